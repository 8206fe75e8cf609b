// The image checks of the update side, in the forms the combination, the
// drivers and the validation call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/byte_reader.h"
#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_cardtype.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_flt.h"
#include "flash/vnfu_rom.h"

namespace flash_links {

// The signed card type keeps its 16 bits in the cast, so -1 is compared as 0xFFFF.
inline bool card_type_matches(uint16_t regionCardType, int16_t cardType) {
    return vnfuCardTypeCompare(regionCardType, static_cast<uint16_t>(cardType));
}

// Patches the chain in place. The 8-bit status widens to int unchanged, so failures are positive
// codes such as 22, never -1.
inline int update_all_pci_headers(flash::MutableBytes chain, uint32_t ssvid, uint32_t ssdid, uint16_t deviceID,
                                  const char* model) {
    return vnfuUpdateAllPciHeaders(chain, ssvid, ssdid, deviceID, model);
}

// Unlike the walk above, a non-PCI image is an error here only if no image was patched before it.
inline int update_iscsi_pci_headers(flash::MutableBytes chain, uint32_t ssvid, uint32_t ssdid, uint16_t deviceID,
                                    const char* model) {
    return vnfuUpdateiSCSIPciHeaders(chain, ssvid, ssdid, deviceID, model);
}

// Boot code whose chain is followed by more bytes must have a valid flash
// layout locator there; a chain that fills its component passes.
inline bool boot_code_locator_ok(flash::Bytes updated, size_t offset, size_t length) {
    // The caller must ensure that offset + length stays within `updated`, as subspan does not
    // check it.
    flash::Bytes component = updated.subspan(offset, length);
    std::optional<size_t> end = vnfuGetBootCodeEnd(component);
    // A chain whose end cannot be found also passes, so true does not prove the chain well formed.
    if (!end || *end >= component.size()) return true;
    // With a 4096-byte component ending its chain at 4000, the locator is read from the 96 bytes
    // left; fewer than 16 fail.
    return vnfuValidateFLTLocator(component.subspan(*end));
}

// On -1, images already changed stay changed, so the buffer should not be written.
inline int preserve_chx_defaults(flash::Bytes oldBootCode, flash::MutableBytes newBootCode) {
    return vnfuPreserveCHXDefaults(oldBootCode, newBootCode, newBootCode.size());
}

// The IDs go device first, then ssdid before ssvid, the reverse of the patch functions; swapped
// arguments would still compile.
inline VNFU_STATUS validate_ilt_image_header(uint32_t deviceID, uint32_t ssdid, uint32_t ssvid, flash::Bytes image) {
    return vnfuValidateILTImageHeader(static_cast<uint16_t>(deviceID), static_cast<uint16_t>(ssdid),
                                      static_cast<uint16_t>(ssvid), image);
}

// Returns -1 when no list serves the adapter, while 0 is a valid result from a default list.
inline int16_t my_card_type(flash::Bytes image, uint32_t deviceID, uint32_t ssdid, uint32_t ssvid) {
    return static_cast<int16_t>(vnfuILT_R4VCardTypeList_GetMyCardTypeFromCardList(
        image, static_cast<uint16_t>(deviceID), static_cast<uint16_t>(ssdid), static_cast<uint16_t>(ssvid)));
}

// Rule out -1 first: as 0xFFFF it has bit 15 set and would be counted as card type 0.
inline int images_for_card_type(flash::Bytes image, int16_t cardType, uint16_t chipRevision) {
    return vnfuHowManyImagesForCardType(image, static_cast<uint16_t>(cardType), chipRevision);
}

// `n` has no effect on the result. Failure is -1, whereas 0 means that no component matched the
// adapter.
inline int validate_image_components(uint32_t deviceID, uint16_t chipRevision, flash::Bytes image, int n,
                                     int16_t cardType, MultibootVersions* versions) {
    return vnfuValidateImageComponents(deviceID, chipRevision, image, n, static_cast<uint16_t>(cardType), versions);
}

inline VNFU_STATUS validate_chip_revision(uint32_t deviceID, uint16_t chipRevision) {
    return vnfuValidateChipRevision(deviceID, chipRevision);
}

// Looks for firmware for this revision in the image; validate_chip_revision judges the adapter
// alone.
inline VNFU_STATUS validate_ilt_chip_version(uint16_t chipRevision, flash::Bytes image) {
    return vnfuValidateILTChipVersion(chipRevision, image);
}

}  // namespace flash_links
