// Boot-code chain walks: patching for an adapter and validation against it.
#include "flash/vnfu_bootcode.h"

#include "flash/vnfu_bios.h"
#include "flash/vnfu_rom.h"
#include "wqm_internal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

using flash::Bytes;
using flash::MutableBytes;
using flash::RomLib;

namespace {

// What differs between the generations: the PCI-image test, the per-image
// operations, and the log their lines go to.
struct Gen {
    // Handed to pci_image_at at every step of a walk, so the headers are judged by the rules of
    // the same generation as the operations below.
    RomLib lib;
    // The three update functions are called with ssdid before ssvid, the reverse of update_all's
    // own parameters. Both have the same type, so the compiler would not notice a swap.
    VN_UINT8 (*update_bios)(VN_UINT32, VN_UINT32, MutableBytes, const char*, const char*, std::size_t);
    VN_UINT8 (*update_efi)(VN_UINT32, VN_UINT32, MutableBytes, const char*, std::size_t);
    VN_UINT8 (*update_fcode)(VN_UINT32, VN_UINT32, MutableBytes, const char*, std::size_t);
    bool (*checksum)(bool, MutableBytes, std::size_t);
    VN_UINT8 (*validate)(Bytes, const char*, std::size_t);
    VN_UINT8 (*validate_efi)(Bytes, const char*, std::size_t);
    VN_UINT8 (*validate_fcode)(Bytes, const char*, int, std::size_t);
    // Its result 31 is told apart from other failures by validate_nic, which logs it as bad boot
    // code.
    VN_UINT8 (*validate_bios_id)(Bytes, VN_UINT16);
    VN_UINT8 (*validate_nic_fcode)(Bytes, VN_UINT16);
    // Selects the log and small differences in wording. It does not change which images are
    // visited or checked.
    bool older;
};

// The initializers are matched to the fields by position. Two neighbours of the same type, such as
// the BIOS and FCode ID checks, could be exchanged without a compile error.
constexpr Gen kNewer{RomLib::Newer,        vnfuUpdateImage,   vnfuUpdateImageEFI, vnfuUpdateImageFCode,
                     vnfuComputeChecksum,  vnfuValidate,      vnfuValidateEFI,    vnfuValidateFCode,
                     ValidateBIOS,         ValidateNicFCode,  false};
constexpr Gen kOlder{RomLib::Older,
                     flash::older::UpdateImage,
                     flash::older::UpdateImageEFI,
                     flash::older::updateImageFCode,
                     flash::older::ComputeChecksum,
                     flash::older::Validate,
                     flash::older::ValidateEFI,
                     flash::older::validateFCode,
                     flash::older::ValidateBIOS,
                     flash::older::ValidateNicFCode,
                     true};

// The attribute lets the compiler check the arguments against the format, which is the second
// parameter, with the values starting at the third.
void glog(const Gen& g, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void glog(const Gen& g, const char* fmt, ...) {
    // Longer messages are cut to 255 characters; vsnprintf still terminates them.
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The finished line is passed as an argument to "%s", so a percent sign in it is not read as a
    // format again.
    if (g.older)
        wqmflash::log(WQM_LOG_DEBUG, "%s", line);
    else
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s", line);
}

// Patches each image of the chain in place and stops at the first failure. Images before the
// failing one keep their changes, so the caller must not use the buffer unless the result is 0.
VN_UINT8 update_all(const Gen& g, MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                    const char* model) {
    // Two names for the same device: the chip text goes to the update functions, the hardware text
    // to the validation.
    const std::string chip = flash::chip_type_text(deviceID);
    const std::string hw = flash::hw_type_text(deviceID);
    glog(g, "UpdateAllPciHeaders: Entry for %s!", chip.c_str());
    VN_UINT8 status = 0;
    std::size_t off = 0;
    for (;;) {
        auto im = flash::pci_image_at(chain, off, g.lib);
        // Reached when the bytes at the offset are no PCI image, which includes a chain that runs
        // out before an image marked last.
        if (!im) {
            status = 22;
            break;
        }
        // Narrowed to this one image, so the operations get offset 0 and a span that ends where
        // the next image begins.
        MutableBytes img = chain.subspan(off, im->length());
        if (vnfuIsBIOSImage(im->data)) {
            glog(g, "UpdateAllPciHeaders: Updating BIOS Image");
            status = g.update_bios(ssdid, ssvid, img, model, chip.c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateAllPciHeaders: Unable to update BIOS boot code");
                break;
            }
            // Patching changed the bytes, so the checksum is renewed before the image is
            // validated. In the other order the validation would see a stale checksum.
            g.checksum(true, img, 0);
            status = g.validate(img, hw.c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateAllPciHeaders: Unable to Validate for BIOS");
                break;
            }
            glog(g, "UpdateAllPciHeaders: BIOS image header/data updated successfully.");
        } else if (IsPXEImage(im->data)) {
            // A PXE image stays as it is and leaves the status at 0.
            glog(g, "UpdateAllPciHeaders: Not Updating PXE Image");
        } else if (vnfuIsEfiImage(im->data)) {
            glog(g, "UpdateAllPciHeaders: Updating EFI Image");
            // Unlike the BIOS branch, the EFI and FCode branches have no checksum or validation
            // step here; the result of the update function decides alone.
            status = g.update_efi(ssdid, ssvid, img, chip.c_str(), 0);
            if (status != 0) {
                glog(g, g.older ? "UpdateAllPciHeaders: Unable to update EFI boot code"
                                : "UUpdateAllPciHeaders: Unable to update EFI boot code");
                break;
            }
            glog(g, "UpdateAllPciHeaders: EFI image header updated successfully.");
        } else if (vnfuIsFcodeImage(im->data)) {
            glog(g, g.older ? "UpdateAllPciHeaders: Updating FCode" : "UpdateAllPciHeaders: Updating FCODE Image");
            status = g.update_fcode(ssdid, ssvid, img, chip.c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateAllPciHeaders: Unable to update FCode boot code");
                break;
            }
            glog(g, "UpdateAllPciHeaders: FCode image header updated successfully.");
        }
        // Images of a kind not recognized above also get here, and are stepped over unchanged.
        if (im->last()) {
            glog(g, g.older ? "UpdateAllPciHeaders: Last Image Updated" : "UpdateAllPciHeaders: Last Image Udpated");
            break;
        }
        // Each image starts where the one before it ends: lengths of 0x8000 and 0x4000 put the
        // third image at 0xC000.
        off += im->length();
    }
    if (g.older)
        glog(g, "UpdateAllPciHeaders: return %d", status);
    else
        glog(g, "UpdateAllPciHeaders:.......Exit!");
    return status;
}

// Runs `check` on every image of the chain up to the last one: true when the
// chain ends with a last image and every check gave 0. Not a PCI image, or a
// failed check, ends the walk before the last image.
template <class Check>
bool walk_valid(const Gen& g, Bytes chain, Check check) {
    std::size_t off = 0;
    for (;;) {
        auto im = flash::pci_image_at(chain, off, g.lib);
        // The check receives both the parsed header, to tell the kind of image, and the image's
        // own bytes. It is not called when the header cannot be read.
        if (!im || check(*im, chain.subspan(off, im->length())) != 0) return false;
        if (im->last()) return true;
        off += im->length();
    }
}

// The FCoE and iSCSI validations: every image a PCI image, a last image at the
// end, and EFI and FCode images for this device. `prefix` names the walk.
int validate_protocol(const Gen& g, Bytes chain, VN_UINT16 deviceID, const char* prefix, const char* fcode_done) {
    const std::string hw = flash::hw_type_text(deviceID);
    glog(g, "%sEntry for %s!", prefix, hw.c_str());
    const bool ok = walk_valid(g, chain, [&](const flash::RomImage& im, Bytes img) {
        // Starts as passed, so a BIOS image or one of an unrecognized kind is accepted without a
        // look at its contents. Its header must still be readable for the walk to go on.
        VN_UINT8 rc = 0;
        if (vnfuIsBIOSImage(im.data)) {
            glog(g, "%sValidate BIOS Image Done", prefix);
        } else if (vnfuIsEfiImage(im.data)) {
            glog(g, "%sValidate EFI Image", prefix);
            rc = g.validate_efi(img, hw.c_str(), 0);
            if (rc == 0) glog(g, "%sValidate EFI Image Done", prefix);
        } else if (vnfuIsFcodeImage(im.data)) {
            glog(g, "%sValidate FCODE Image", prefix);
            rc = g.validate_fcode(img, hw.c_str(), 0, 0);
            if (rc == 0) glog(g, "%s", fcode_done);
        }
        // An image built for another device fails the chain.
        if (rc != 0) glog(g, "%s[ERROR] %s", prefix, rc == 12 ? "ERROR_MISMATCH_CHECKSUM" : "ERROR_INVALID_SSID");
        return rc;
    });
    // This line also appears after a failed check, because walk_valid returns the same false for
    // both cases. The error logged before it tells them apart.
    if (!ok) glog(g, "%sLast Image not found\n", prefix);
    // Here 1 means valid and 0 invalid, the opposite of the update functions, where 0 is success.
    return ok ? 1 : 0;
}

// Stricter on BIOS images than validate_protocol: they are checked against the device ID, as are
// images of code type 2.
int validate_nic(const Gen& g, Bytes chain, VN_UINT16 deviceID) {
    const std::string hw = flash::hw_type_text(deviceID);
    const char* dots = g.older ? "" : "...";
    glog(g, "ValidateNICPciHeaders: Entry for %s!", hw.c_str());
    const bool ok = walk_valid(g, chain, [&](const flash::RomImage& im, Bytes img) {
        VN_UINT8 rc = 0;
        if (vnfuIsBIOSImage(im.data) || im.data.codetype == 2) {
            // Both kinds go through the same check; this flag just selects the text that is
            // logged.
            const bool pxe = !vnfuIsBIOSImage(im.data);
            if (pxe)
                glog(g, "ValidateNICPciHeaders: Validating NIC/PXE Image...");
            else
                glog(g, "ValidateNICPciHeaders: Validate NIC/BIOS Image%s", dots);
            rc = g.validate_bios_id(img, deviceID);
            if (rc == 31)
                glog(g, "ValidateNICPciHeaders: Invalid BIOS Boot code");
            else if (rc != 0)
                glog(g, "ValidateNICPciHeaders: Invalid SSID");
            else
                glog(g, pxe ? "ValidateNICPciHeaders: NIC/PXE Image OK" : "ValidateNICPciHeaders: NIC/BIOS Image OK");
        } else if (vnfuIsEfiImage(im.data)) {
            glog(g, "ValidateNICPciHeaders: Validate NIC/EFI Image%s", dots);
            // The EFI check takes the hardware text, while the BIOS and FCode checks of this walk
            // take the numeric device ID.
            rc = g.validate_efi(img, hw.c_str(), 0);
            glog(g, rc ? "ValidateNICPciHeaders: Invalid SSID" : "ValidateNICPciHeaders: NIC/EFI Image OK");
        } else if (vnfuIsFcodeImage(im.data)) {
            glog(g, "ValidateNICPciHeaders: Validate NIC/FCODE Image%s", dots);
            rc = g.validate_nic_fcode(img, deviceID);
            glog(g, rc ? "ValidateNICPciHeaders: Invalid SSID" : "ValidateNICPciHeaders: NIC/FCODE Image OK");
        }
        // Any non-zero value ends the walk, so images behind the failing one are not examined.
        return rc;
    });
    if (!ok) glog(g, "ValidateNICPciHeaders: Last Image not found\n");
    return ok ? 1 : 0;
}

}  // namespace

VN_UINT8 vnfuUpdateAllPciHeaders(MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                                 const char* model) {
    return update_all(kNewer, chain, ssvid, ssdid, deviceID, model);
}

// Walks the chain like update_all, but for the newer generation alone and with an iSCSI update for
// BIOS images. PXE images have no branch of their own.
VN_UINT8 vnfuUpdateiSCSIPciHeaders(MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                                   const char* model) {
    const Gen& g = kNewer;
    const std::string chip = flash::chip_type_text(deviceID);
    glog(g, "UpdateiSCSIPciHeaders: Entry for %s!", chip.c_str());
    // This value stands until an image has been updated, so a chain that has no PCI image at its
    // start returns 22.
    VN_UINT8 status = 22;
    std::size_t off = 0;
    for (;;) {
        auto im = flash::pci_image_at(chain, off, g.lib);
        if (!im) {
            glog(g, "UpdateiSCSIPciHeaders: Invalid PCI header!");
            break;
        }
        // A view into the caller's buffer, not a copy, so the updates below change the chain
        // itself.
        MutableBytes img = chain.subspan(off, im->length());
        if (vnfuIsBIOSImage(im->data)) {
            glog(g, "UpdateiSCSIPciHeaders: Updating BIOS Image");
            status = vnfuUpdateiSCSIImage(ssdid, ssvid, img, model, chip.c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateiSCSIPciHeaders: [ERROR] ERROR_UNKNOWN_HBA");
                break;
            }
            // Must follow the update and precede the validation, for the same reason as in
            // update_all.
            vnfuComputeChecksum(true, img, 0);
            status = vnfuValidate(img, flash::hw_type_text(deviceID).c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateiSCSIPciHeaders: Unable to Validate for BIOS");
                break;
            }
        } else if (vnfuIsEfiImage(im->data) || vnfuIsFcodeImage(im->data)) {
            // EFI and FCode differ only in the function called and the text logged, so they share
            // one branch.
            const bool efi = vnfuIsEfiImage(im->data);
            glog(g, efi ? "UpdateiSCSIPciHeaders: Updating EFI Image" : "UpdateiSCSIPciHeaders: Updating FCODE Image");
            status = efi ? vnfuUpdateImageEFI(ssdid, ssvid, img, chip.c_str(), 0)
                         : vnfuUpdateImageFCode(ssdid, ssvid, img, chip.c_str(), 0);
            if (status != 0) {
                glog(g, "UpdateiSCSIPciHeaders: [ERROR] ERROR_UNKNOWN_HBA");
                break;
            }
            glog(g, efi ? "UpdateiSCSIPciHeaders: Updating EFI Image Done"
                        : "UpdateiSCSIPciHeaders: Updating FCODE Image Done");
        }
        if (im->last()) {
            glog(g, "UpdateiSCSIPciHeaders: Last Image Udpated");
            break;
        }
        off += im->length();
    }
    glog(g, "UpdateiSCSIPciHeaders: return %d", status);
    return status;
}

int vnfuValidateFCoEPciHeaders(Bytes chain, VN_UINT16 deviceID) {
    // The prefix goes in front of the walk's own lines, while the last argument is logged whole
    // and so carries its own prefix.
    return validate_protocol(kNewer, chain, deviceID, "ValidateFCoEPciHeaders: ",
                             "UpdateAllPciHeaders: Validate FCODE Image Done");
}
int vnfuValidateiSCSIPciHeaders(Bytes chain, VN_UINT16 deviceID) {
    return validate_protocol(kNewer, chain, deviceID, "ValidateiSCSIPciHeaders: ",
                             "ValidateiSCSIPciHeaders: Validate FCODE Image Done");
}
// Returns 1 if the chain is valid for the device and 0 if not.
int vnfuValidateNICPciHeaders(Bytes chain, VN_UINT16 deviceID) { return validate_nic(kNewer, chain, deviceID); }

namespace flash::older {

// Same walk and same results as vnfuUpdateAllPciHeaders, with the older generation's operations
// and log.
VN_UINT8 UpdateAllPciHeaders(MutableBytes chain, VN_UINT32 ssvid, VN_UINT32 ssdid, VN_UINT16 deviceID,
                             const char* model) {
    return update_all(kOlder, chain, ssvid, ssdid, deviceID, model);
}
int ValidateFCoEPciHeaders(Bytes chain, VN_UINT16 deviceID) {
    return validate_protocol(kOlder, chain, deviceID, "ValidateFCoEPciHeaders: ",
                             "UpdateAllPciHeaders: Validate FCODE Image Done");
}
int ValidateiSCSIPciHeaders(Bytes chain, VN_UINT16 deviceID) {
    return validate_protocol(kOlder, chain, deviceID, "ValidateiSCSIPciHeaders: ",
                             "ValidateiSCSIPciHeaders: Validate FCODE Image Done");
}
int ValidateNICPciHeaders(Bytes chain, VN_UINT16 deviceID) { return validate_nic(kOlder, chain, deviceID); }

// The lightest of the validations: it asks only whether the end of the boot code can be found. The
// device ID is used for the log line alone, so images are not matched against the device.
int ValidateNICPartitionPciHeaders(Bytes chain, VN_UINT16 deviceID) {
    glog(kOlder, "ValidateNICPartitionHeaders: Entry for %s!", flash::hw_type_text(deviceID).c_str());
    // The end position itself is not needed; that one was found is the whole answer.
    if (flash::boot_code_end(chain, RomLib::Older)) return 1;
    glog(kOlder, "ValidateNICPartitionHeaders: Last Image not found\n");
    return 0;
}

}  // namespace flash::older
