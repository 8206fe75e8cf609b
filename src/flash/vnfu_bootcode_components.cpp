// Boot-code components: their validators, the boot-version reader and the
// chip-defaults carry-over.
#include "flash/vnfu_bios.h"
#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_flt.h"
#include "flash/vnfu_rom.h"

#include <algorithm>
#include <cstring>

using flash::ByteReader;
using flash::Bytes;
using flash::MutableBytes;

namespace {

using Field = VN_UINT8 MultibootVersions::*;

// Where each kind of image of a protocol's chain records its major and minor.
struct VersionRow {
    // Compared with the caller's boot kind to pick the row. In each pair below, index 0 is the
    // major field and index 1 the minor.
    VN_UINT32 type;
    Field bios[2];
    Field fcode[2];
    Field efi[2];
};

using MV = MultibootVersions;
constexpr VersionRow kVersionRows[] = {
    {VNFU_BOOT_NIC,
     {&MV::NewPxeBootVersionMajor, &MV::NewPxeBootVersionMinor},
     {&MV::NewNicFCodeVersionMajor, &MV::NewNicFCodeVersionMinor},
     {&MV::NewNicEfiVersionMajor, &MV::NewNicEfiVersionMinor}},
    {VNFU_BOOT_FCOE,
     {&MV::NewFCoEBiosVersionMajor, &MV::NewFCoEBiosVersionMinor},
     {&MV::NewFCoEFCodeVersionMajor, &MV::NewFCoEFCodeVersionMinor},
     {&MV::NewFCoEEFIVersionMajor, &MV::NewFCoEEFIVersionMinor}},
    {VNFU_BOOT_ISCSI,
     {&MV::NewiSCSIBiosVersionMajor, &MV::NewiSCSIBiosVersionMinor},
     {&MV::NewiSCSIFCodeVersionMajor, &MV::NewiSCSIFCodeVersionMinor},
     {&MV::NewiSCSIEfiVersionMajor, &MV::NewiSCSIEfiVersionMinor}},
    {VNFU_BOOT_FC,
     {&MV::NewBiosVersionMajor, &MV::NewBiosVersionMinor},
     {&MV::NewFCodeVersionMajor, &MV::NewFCodeVersionMinor},
     {&MV::NewEFIVersionMajor, &MV::NewEFIVersionMinor}},
};

using ChainCheck = int (*)(Bytes, VN_UINT16);

// Shared path of the boot-code validators below: cut the region out of the image, check its PCI
// headers for the device, walk the chain for versions, then check the locator if asked to.
// Versions are stored before the locator is checked, so a false result can leave them already
// overwritten.
bool validate_boot(Bytes image, const ILT_Region_t& region, MultibootVersions* versions, ChainCheck check,
                   VN_UINT16 deviceID, VN_UINT32 type, bool locator) {
    auto comp = vnfu_component(image, region);
    // Only a result of 1 counts as a pass; any other value from the header check is a failure.
    if (!comp || check(*comp, deviceID) != 1) return false;
    MultibootVersions scratch{};
    if (vnfuGetImageBootVersions(*comp, versions ? versions : &scratch, type) != VNFU_STATUS_SUCCESS) return false;
    if (!locator) return true;
    auto end = vnfuGetBootCodeEnd(*comp);
    // Nothing behind the chain: no locator to check.
    if (!end || comp->size() - *end < FLT_LOCATOR_SIZE) return true;
    return vnfuValidateFLTLocator(comp->subspan(*end, FLT_LOCATOR_SIZE));
}

}  // namespace

// Walks the chain image by image and stores each version in the fields its kind selects. Returns 0
// after the image marked last, 4 for a type without a row, 3 when no image can be read at the
// current offset and 2 for an image of unknown kind. Versions stored before a failure stay, and a
// second image of one kind overwrites the first.
VNFU_STATUS vnfuGetImageBootVersions(Bytes chain, MultibootVersions* versions, VN_UINT32 type) {
    const VersionRow* row = nullptr;
    for (const VersionRow& r : kVersionRows)
        if (r.type == type) row = &r;
    if (!row) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetImageBootVersions: Invalid BOOTCODE Type %u", type);
        return 4;
    }
    std::size_t off = 0;
    for (;;) {
        auto im = flash::pci_image_at(chain, off, flash::RomLib::Newer);
        if (!im) return 3;
        const Field* pair = nullptr;
        if (vnfuIsBIOSImage(im->data) || vnfuIsPXEImage(im->data))
            pair = row->bios;
        else if (vnfuIsFcodeImage(im->data))
            pair = row->fcode;
        else if (vnfuIsEfiImage(im->data))
            pair = row->efi;
        if (!pair) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetImageBootVersions: Unknown Image");
            return 2;
        }
        if (versions) {
            // The revision word is stored low byte first: bytes 25 03 in hex give major 3 and
            // minor 0x25, that is 37.
            versions->*pair[0] = im->data.revisionlevel[1];
            versions->*pair[1] = im->data.revisionlevel[0];
        }
        if (im->last()) return 0;
        off += im->length();
    }
}

bool vnfuValidateNICBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateNICPciHeaders, 0x8000, VNFU_BOOT_NIC, true);
}
bool vnfuValidateFCoEBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateFCoEPciHeaders, 0x8001, VNFU_BOOT_FCOE, true);
}
bool vnfuValidateR4VNICBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateNICPciHeaders, 0x8020, VNFU_BOOT_NIC, true);
}
bool vnfuValidateR4VFCoEBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateFCoEPciHeaders, 0x8021, VNFU_BOOT_FCOE, true);
}
bool vnfuValidateR4ViSCSIBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateiSCSIPciHeaders, 0x8022, VNFU_BOOT_ISCSI, true);
}
// The device ID comes from the caller so that one validator serves two families: the tables in
// vnfu_cardtype.cpp pass 0x8030 for Kestra and 0x8040 for Vintra. The locator step is switched off
// here.
bool vnfuValidateKestraNICBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                   VN_UINT16 deviceID) {
    return validate_boot(image, region, versions, vnfuValidateNICPciHeaders, deviceID, VNFU_BOOT_NIC, false);
}
bool vnfuValidateKestraFCoEBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                    VN_UINT16 deviceID) {
    return validate_boot(image, region, versions, vnfuValidateFCoEPciHeaders, deviceID, VNFU_BOOT_FCOE, false);
}
bool vnfuValidateKestraiSCSIBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                     VN_UINT16 deviceID) {
    return validate_boot(image, region, versions, vnfuValidateiSCSIPciHeaders, deviceID, VNFU_BOOT_ISCSI, false);
}
bool vnfuValidateKestraFCBootCode(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_boot(image, region, versions, vnfuValidateNICPciHeaders, 0x2031, VNFU_BOOT_FCOE, false);
}

namespace {

constexpr char kMarker[] = "MECHX ";
// Leaves out the terminating zero of the literal, so the compare covers just the six characters,
// trailing blank included.
constexpr std::size_t kMarkerLen = 6;
constexpr std::size_t kDefaultsLen = 512;

// First marker within the first `limit` bytes of `b`.
std::optional<std::size_t> find_marker(Bytes b, std::size_t limit) {
    // A marker has to lie wholly inside the first n bytes: with n at 10 the last start tried is 4.
    // Testing i + kMarkerLen <= n avoids an unsigned subtraction that would wrap on short input.
    const std::size_t n = std::min(limit, b.size());
    for (std::size_t i = 0; i + kMarkerLen <= n; ++i)
        if (std::memcmp(b.data() + i, kMarker, kMarkerLen) == 0) return i;
    return std::nullopt;
}

}  // namespace

// Patches the BIOS images of newBootCode in place and passes over other kinds. Returns -1 if the
// first image cannot be read or a BIOS image has an unusable size, otherwise 0, even when no
// marker was found. Images patched before a -1 stay patched.
int vnfuPreserveCHXDefaults(Bytes oldBootCode, MutableBytes newBootCode, std::size_t maxSize) {
    ByteReader old_r(oldBootCode);
    std::size_t off = 0;
    for (bool first = true;; first = false) {
        auto im = flash::rom_image_at(newBootCode, off);
        if (!im) return first ? -1 : 0;
        if (vnfuIsBIOSImage(im->data)) {
            // The size byte counts 512-byte blocks: 0x80 gives 128 * 512 = 65536 bytes.
            const std::size_t size = std::size_t{newBootCode[off + BIOS_SIZE_BLOCKS]} * 512;
            vnfuLogMessage(VNFU_LOG_DEBUG, first ? "initial BIOS Image size is %d.\n" : "next BIOS Image size is %d.\n",
                           static_cast<int>(size));
            if (size == 0 || size > maxSize || newBootCode.size() - off < size) {
                vnfuLogMessage(VNFU_LOG_ERROR,
                               first ? "Skipping initial image with length %d.\n" : "Skipping next image with length %d.\n",
                               static_cast<int>(size));
                return -1;
            }
            MutableBytes img = newBootCode.subspan(off, size);
            if (old_r.equals(28, "SVID", 4) && ByteReader(img).equals(28, "SVID", 4)) {
                img[32] = *old_r.u8(32);
                img[33] = *old_r.u8(33);
            }
            // Guards the unsigned subtraction: a maxSize of 4 gives 0, and the search then finds
            // nothing.
            const std::size_t limit = maxSize > kMarkerLen ? maxSize - kMarkerLen : 0;
            auto old_at = find_marker(oldBootCode, limit);
            auto new_at = find_marker(img, limit);
            if (old_at && new_at) {
                // The defaults start at "CHX"; the copy stops at the end of the
                // old boot code and of the new image.
                const std::size_t from = *old_at + 2, to = *new_at + 2;
                // Neither difference can wrap, as the six-byte marker was found whole and from and
                // to lie two bytes into it. With an old boot code of 1300 bytes and its marker at
                // 1000, from is 1002 and at most 298 bytes are copied.
                const std::size_t n =
                    std::min({kDefaultsLen, oldBootCode.size() - from, img.size() - to});
                std::copy_n(oldBootCode.begin() + from, n, img.begin() + to);
                // Has to follow the copy, since the copied bytes change the contents the checksum
                // covers.
                vnfuComputeChecksum(true, img, 0);
            }
        }
        // A zero length would leave off unchanged and repeat the same image forever.
        if (im->last() || im->length() == 0) return 0;
        off += im->length();
    }
}
