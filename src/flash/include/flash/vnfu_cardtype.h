// Whether an image fits an adapter: its card type in the image's card-type
// lists, its chip revision, which components it receives, and whether each of
// those is valid for its chip family.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_ilt.h"

// ---- card types ------------------------------------------------------------------
void vnfuResetSwapBit(VN_UINT16* cardType);
// `cardType_1` a region entry's swapModeCardType, `cardType_2` the adapter's.
bool vnfuCardTypeCompare(VN_UINT16 cardType_1, VN_UINT16 cardType_2);

bool vnfuILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t* entry, VN_UINT16 deviceID,
                                           VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId);
bool vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(flash::Bytes image, VN_UINT16 deviceID,
                                                           VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId);
// The adapter's card type, -1 when no list serves it. Default lists are
// skipped unless the table has exactly one list.
int vnfuILT_CardTypeList_GetMyCardTypeFromCardList(flash::Bytes image, VN_UINT16 deviceID, VN_UINT16 subsysDeviceId,
                                                   VN_UINT16 subsysVendorId);
// The same over every list (a default list yields 0).
int vnfuILT_R4VCardTypeList_GetMyCardTypeFromCardList(flash::Bytes image, VN_UINT16 deviceID,
                                                      VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId);

// ---- chip revisions ----------------------------------------------------------------
// 0 accepted, 3 revision not supported, 2 family not handled.
VNFU_STATUS vnfuValidateChipRevision(VN_UINT32 deviceID, VN_UINT32 chipRevision);
// 0 when the image carries firmware for the revision (region 0x74 for 0x54,
// 0x97 otherwise, none for 0) and names it where entries name revisions;
// 5 image below 32 bytes, 6 no ILT signature, 26 otherwise.
VNFU_STATUS vnfuValidateILTChipVersion(VN_UINT32 chipRevision, flash::Bytes image);

// ---- image against an adapter ---------------------------------------------------------
// 0; 25 a table that fails the structural check or has an unsupported
// version; 5 too small or no card type for the adapter; 6 no ILT signature.
VNFU_STATUS vnfuValidateILTImageHeader(VN_UINT16 deviceID, VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId,
                                       flash::Bytes image);

// Region entries the adapter receives (chip revision 0 or its own, card type
// matching; a card type with bit 15 set is compared as 0).
int vnfuHowManyImagesForCardType(flash::Bytes image, VN_UINT16 cardType, VN_UINT16 chipRevision);
// True when two of those entries (of a non-zero size) share bytes of the
// image, unless one is the other listed again: every component is copied to
// its own offset of one buffer and patched there, so one would be written
// with the other's patch. The two region types go to `first` and `second`.
bool vnfu_components_overlap(flash::Bytes image, VN_UINT16 cardType, VN_UINT16 chipRevision, bool chipFilter,
                             VN_UINT16* first, VN_UINT16* second);
// Validates those entries with the family's validator: their count, or -1 at
// the first failure. `totalImages` is not used.
int vnfuValidateImageComponents(VN_UINT32 deviceID, VN_UINT16 chipRevision, flash::Bytes image, int totalImages,
                                VN_UINT16 cardType, MultibootVersions* versions);
// Both of the above: 0 when the adapter receives at least one component and
// all of them are valid; 9 when it receives none (an image with nothing for
// the adapter is never reported as written) or one fails.
VNFU_STATUS vnfuValidateImageForCardType(VN_UINT32 deviceID, VN_UINT16 chipRevision, flash::Bytes image,
                                         VN_UINT16 cardType, MultibootVersions* versions);

// Family validators: 0 valid or not checked, a negative code for a failing component.
int vnfuValidateImages(const ILT_Region_t& region, flash::Bytes image, MultibootVersions* versions);
int vnfuValidateR4VImages(const ILT_Region_t& region, flash::Bytes image, MultibootVersions* versions);
int vnfuValidateKestraImages(const ILT_Region_t& region, flash::Bytes image, MultibootVersions* versions);
int vnfuValidateVintraImages(const ILT_Region_t& region, flash::Bytes image, MultibootVersions* versions);

// The versions of every component of an image, without an adapter: 0, 2 (a
// Tazmir component other than MPI firmware) or 9 (a component failed).
VNFU_STATUS vnfuGetImageFWVersions(flash::Bytes image, MultibootVersions* versions);
