// Boot-code chains as a whole: patching every image of an FC/FCoE or iSCSI
// chain for one adapter, and checking a chain against an adapter's device ID
// before an image is accepted. The chain is patched in place; every walk is
// bounded by the buffer (flash/vnfu_rom.h).
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

// 0 success, 22 an image is not a PCI image, else the failing patch's or
// check's result (9, 1, 10, 12).
VN_UINT8 vnfuUpdateAllPciHeaders(flash::MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                                 const char* model);
// 22 when no image was patched before a non-PCI image (or at all).
VN_UINT8 vnfuUpdateiSCSIPciHeaders(flash::MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                                   const char* model);

// 1 when every image is a PCI image, the chain ends with a last image and no
// image belongs to another device; else 0.
int vnfuValidateFCoEPciHeaders(flash::Bytes chain, VN_UINT16 deviceID);
int vnfuValidateiSCSIPciHeaders(flash::Bytes chain, VN_UINT16 deviceID);
int vnfuValidateNICPciHeaders(flash::Bytes chain, VN_UINT16 deviceID);

// The older library's walks (update path through the storage library): its
// PCI-image test refuses code type 2, and its patches know only 0x8001.
namespace flash::older {
VN_UINT8 UpdateAllPciHeaders(MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                             const char* model);
int ValidateFCoEPciHeaders(Bytes chain, VN_UINT16 deviceID);
int ValidateiSCSIPciHeaders(Bytes chain, VN_UINT16 deviceID);
int ValidateNICPciHeaders(Bytes chain, VN_UINT16 deviceID);
int ValidateNICPartitionPciHeaders(Bytes chain, VN_UINT16 deviceID);
}  // namespace flash::older
