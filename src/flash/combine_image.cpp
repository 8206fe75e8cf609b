// Image combination: a combined image carries components for many adapter
// models; the update buffer gets only this adapter's, patched for it, at
// their own offsets, with a time-stamped copy of the layout table at 0.
#include <cstring>
#include <string>

#include "combine_links.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"

namespace {

using flash::Bytes;
using flash::MutableBytes;

// The component's bytes in the update buffer, after the copy from the image.
// Empty when the component does not lie inside both buffers.
MutableBytes copy_component(MutableBytes updated, Bytes image, const ILT_Region_t& region) {
    uint64_t off = vnfu_region_offset(region), len = vnfu_region_size(region);
    // Each offset is checked before it is subtracted, so the unsigned difference cannot wrap, and
    // off + len is never formed, as that sum could overflow. For a 100-byte image, off = 90 and
    // len = 20 fail because 20 is more than the 10 bytes left.
    if (off > image.size() || len > image.size() - off || off > updated.size() || len > updated.size() - off)
        return {};
    std::memcpy(updated.data() + off, image.data() + off, len);
    // A region of size zero also gives an empty span, so the result alone does not tell it from a
    // failed check; callers must decide which they mean.
    return updated.subspan(off, len);
}

// Bundles what a writer needs so that all writers share one signature and can sit in the
// CombineRow tables. It owns nothing: the buffers, region and identifiers belong to the caller and
// must outlive the call.
struct WriterArgs {
    MutableBytes updated;
    Bytes image;
    const ILT_Region_t* region;
    const vnfuHbaIdentifiers* ids;
    // Comes from the matching table row and is 0 where the writer patches nothing.
    uint16_t patchDevice;
};

// Boot code whose chain ends in a flash-layout locator must carry a valid
// one; a chain without a locator passes.
bool locator_ok(MutableBytes updated, MutableBytes component) {
    // The component's offset is found by subtracting pointers, so it must be a non-empty part of
    // the same update buffer. The check gets the whole buffer as well as the component's position
    // and size.
    return flash_links::boot_code_locator_ok(Bytes(updated.data(), updated.size()),
                                             static_cast<size_t>(component.data() - updated.data()), component.size());
}

// Writes a component that needs no patching. An empty result is a failure only if the region
// claims a size, so a zero-length region succeeds with nothing copied.
bool copy_only(const WriterArgs& a, const char* finished) {
    if (copy_component(a.updated, a.image, *a.region).empty() && vnfu_region_size(*a.region) != 0) return false;
    vnfuLogMessage(VNFU_LOG_DEBUG, "%s", finished);
    return true;
}

// This and the next wrappers exist to give copy_only the plain function shape that the tables
// store; they add only the closing log line.
bool vnfuUpdateR4VFirmware(const WriterArgs& a) { return copy_only(a, "UpdateR4VFirmware: Finished!"); }
bool vnfuUpdateGeneric(const WriterArgs& a) { return copy_only(a, "UpdateR4VFirmware: Finished!"); }
bool vnfuUpdateR4VCRBInitRegion(const WriterArgs& a) { return copy_only(a, "UpdateR4VCRBInitRegion: Finished!"); }
bool vnfuUpdateR4VPegTuneRegion(const WriterArgs& a) { return copy_only(a, "UpdateR4VPegTuneRegion: Finished!"); }
bool vnfuUpdateR4VBoardConfigRegion(const WriterArgs& a) {
    return copy_only(a, "UpdateR4VBoardConfigRegion: Finished!");
}
bool vnfuUpdateR4VBootLoaderRegion(const WriterArgs& a) {
    return copy_only(a, "UpdateR4VBootLoaderRegion: Finished!");
}
// Used by the Kestra and Vintra tables for NIC boot code. Unlike vnfuUpdateR4VNICBootCode, it does
// not look for a locator.
bool vnfuUpdateKestraNICBootCode(const WriterArgs& a) { return copy_only(a, "UpdateR4VNICBootCode: Finished!"); }
bool vnfuUpdateR4VNICPartition(const WriterArgs& a) { return copy_only(a, "UpdateR4VNICPartition: Finished!"); }

// Patches the copy in the update buffer, not the source image, with this adapter's subsystem ids
// and model. Zero means success to write_boot_code.
int patch_all(const WriterArgs& a, MutableBytes c) {
    return flash_links::update_all_pci_headers(c, a.ids->vendorId, a.ids->deviceId, a.patchDevice, a.ids->acHBAModel);
}
// Takes the same inputs as patch_all but goes through the iSCSI header update.
int patch_iscsi(const WriterArgs& a, MutableBytes c) {
    return flash_links::update_iscsi_pci_headers(c, a.ids->vendorId, a.ids->deviceId, a.patchDevice,
                                                 a.ids->acHBAModel);
}

// How one kind of boot code is written: its PCI-header patch, whether its
// chain must end in a valid flash-layout locator (R4V), and its log lines.
struct BootCodeWriter {
    int (*patch)(const WriterArgs&, MutableBytes);  // nullptr: copied as it is
    const char* patchFailed;                         // nullptr: no line
    bool checkLocator;
    bool finishedAlways;  // the "Finished!" line even when the patch failed
    const char* name;
};

// With no patch step, a failed copy does not take the early exit in write_boot_code; it is
// reported by the locator branch instead.
constexpr BootCodeWriter kR4VNICBoot = {nullptr, nullptr, true, false, "UpdateR4VNICBootCode"};
constexpr BootCodeWriter kR4VFCoEBoot = {patch_all, "UpdateR4VFCoEBootCode: UpdateAllPciHeaders failed!", true, false,
                                         "UpdateR4VFCoEBootCode"};
// Differs from the R4V entry only in skipping the locator check.
constexpr BootCodeWriter kKestraFCoEBoot = {patch_all, "UpdateR4VFCoEBootCode: UpdateAllPciHeaders failed!", false,
                                            false, "UpdateR4VFCoEBootCode"};
constexpr BootCodeWriter kR4ViSCSIBoot = {patch_iscsi, nullptr, true, false, "UpdateR4ViSCSIBootCode"};
// With finishedAlways set, a failed copy or patch still logs "Finished!", yet the writer returns
// false, so the log line alone does not prove success.
constexpr BootCodeWriter kKestraiSCSIBoot = {patch_iscsi, nullptr, false, true, "UpdateR4ViSCSIBootCode"};

// Copies the component, patches the copy, then checks its locator. The order matters: the patch
// works on bytes already in the update buffer, and the locator is checked in the form that will be
// kept.
bool write_boot_code(const BootCodeWriter& w, const WriterArgs& a) {
    MutableBytes c = copy_component(a.updated, a.image, *a.region);
    // An empty component counts as a failure here, even for a zero-sized region, unlike in
    // copy_only. The patch is not called on an empty span.
    const bool ok = !c.empty() && (!w.patch || w.patch(a, c) == 0);
    if (!ok && w.patch && !w.finishedAlways) {
        if (w.patchFailed) vnfuLogMessage(VNFU_LOG_DEBUG, "%s", w.patchFailed);
        return false;
    }
    // The ok test comes first, so locator_ok never gets an empty component, whose data pointer
    // would not lie in the update buffer.
    if (w.checkLocator && (!ok || !locator_ok(a.updated, c))) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s: Unable to validate FLTDS.", w.name);
        return false;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "%s: Finished!", w.name);
    // Not simply true, because a writer with finishedAlways gets this far after a failed patch.
    return ok;
}

// These wrappers tie one settings record to a plain function, so that a table row needs no extra
// column for it.
bool vnfuUpdateR4VNICBootCode(const WriterArgs& a) { return write_boot_code(kR4VNICBoot, a); }
bool vnfuUpdateR4VFCoEBootCode(const WriterArgs& a) { return write_boot_code(kR4VFCoEBoot, a); }
bool vnfuUpdateKestraFCoEBootCode(const WriterArgs& a) { return write_boot_code(kKestraFCoEBoot, a); }
bool vnfuUpdateR4ViSCSIBootCode(const WriterArgs& a) { return write_boot_code(kR4ViSCSIBoot, a); }
bool vnfuUpdateKestraiSCSIBootCode(const WriterArgs& a) { return write_boot_code(kKestraiSCSIBoot, a); }

// Says how one region type is handled: which writer runs, which device it patches for, and what is
// logged around it.
struct CombineRow {
    uint16_t regionType;
    bool (*writer)(const WriterArgs&);
    uint16_t patchDevice;
    // Must not be 0, because combine_region returns it as its result and 0 there means success.
    uint8_t failure;
    const char* before;
    const char* after;  // nullptr: no completion line
};

// The search stops at the first row with the region's type, so a type should appear once per
// table. Types may share a writer: 0x74 and 0x97 both go to vnfuUpdateR4VFirmware.
constexpr CombineRow kR4VRows[] = {
    {0x07, vnfuUpdateR4VFCoEBootCode, 0x8021, 0xEE, "Updating R4V FCOE Bootcode...", "R4V FCOE Bootcode updated"},
    {0x2E, vnfuUpdateR4VNICBootCode, 0, 0xF1, "Updating NIC Bootcode...", "NIC Bootcode updated"},
    {0x4F, vnfuUpdateR4ViSCSIBootCode, 0x8022, 0xEB, "Updating R4V iSCSI Bootcode...", "R4V iSCSI Bootcode updated"},
    {0x70, vnfuUpdateR4VCRBInitRegion, 0, 0xF1, "Updating CRBINIT...", "R4V CRBINIT Updated to updateBuffer"},
    {0x71, vnfuUpdateR4VBoardConfigRegion, 0, 0xF1, "Updating R4V Board Config ...",
     "R4V Board Config Updated to updateBuffer"},
    {0x72, vnfuUpdateR4VBootLoaderRegion, 0, 0xF1, "Updating R4V Boot Loader...", "R4V Boot Loader updated"},
    {0x73, vnfuUpdateR4VPegTuneRegion, 0, 0xF1, "Updating R4V Pegtune...", "R4V Pegtune updated"},
    {0x74, vnfuUpdateR4VFirmware, 0, 0xED, "Updating R4V Firmware", "R4V Firmware updated"},
    {0x97, vnfuUpdateR4VFirmware, 0, 0xED, "Updating R4V Firmware", "R4V Firmware updated"},
    {0x78, vnfuUpdateR4VNICBootCode, 0, 0xEE, "Updating R4V Boot Code Function 0 (NIC)...",
     "R4V Boot Code Function 0 updated"},
    {0x79, vnfuUpdateR4VNICBootCode, 0, 0xEE, "Updating R4V Boot Code Function 1 (NIC)...",
     "R4V Boot Code Function 1 updated"},
    {0x7A, vnfuUpdateR4VNICPartition, 0, 0xEE, "Updating R4V Boot Code Function 2 (NIC partition)...",
     "R4V Boot Code Function 2 updated"},
    {0x7B, vnfuUpdateR4VNICPartition, 0, 0xEE, "Updating R4V Boot Code Function 3 (NIC partition)...", nullptr},
    {0x7C, vnfuUpdateR4ViSCSIBootCode, 0x8022, 0xEE, "Updating R4V Boot Code Function 4 (iSCSI)...",
     "R4V Boot Code Function 4 updated"},
    {0x7D, vnfuUpdateR4ViSCSIBootCode, 0x8022, 0xEE, "Updating R4V Boot Code Function 5 (iSCSI)...",
     "R4V Boot Code Function 5 updated"},
    {0x7E, vnfuUpdateR4VFCoEBootCode, 0x8021, 0xEE, "Updating R4V Boot Code Function 6 (FCoE)...",
     "R4V Boot Code Function 6 updated"},
    {0x7F, vnfuUpdateR4VFCoEBootCode, 0x8021, 0xEE, "Updating R4V Boot Code Function 7 (FCoE)...",
     "R4V Boot Code Function 7 updated"},
};

// One writer can serve two components through the patchDevice column: vnfuUpdateKestraFCoEBootCode
// patches for 0x2031 on type 0x07 and for 0x8031 on type 0xA2.
constexpr CombineRow kKestraRows[] = {
    {0x01, vnfuUpdateR4VFirmware, 0, 0xED, "Updating FC Firmware", "FC Firmware updated"},
    {0x07, vnfuUpdateKestraFCoEBootCode, 0x2031, 0xEB, "Updating FC Bootcode...", "FC Bootcode updated"},
    {0x2E, vnfuUpdateKestraNICBootCode, 0, 0xF1, "Updating NIC Bootcode...", "NIC Bootcode updated"},
    {0x4F, vnfuUpdateKestraiSCSIBootCode, 0x8032, 0xEB, "Updating iSCSI Bootcode...", "iSCSI Bootcode updated"},
    {0x70, vnfuUpdateR4VCRBInitRegion, 0, 0xF1, "Updating CRBINIT...", "CRBINIT Updated to updateBuffer"},
    {0x72, vnfuUpdateR4VBootLoaderRegion, 0, 0xF1, "Updating Boot Loader...", "Boot Loader updated"},
    {0x73, vnfuUpdateR4VPegTuneRegion, 0, 0xF1, "Updating Pegtune...", "Pegtune updated"},
    {0x97, vnfuUpdateR4VFirmware, 0, 0xED, "Updating Firmware", "Firmware updated"},
    {0xA2, vnfuUpdateKestraFCoEBootCode, 0x8031, 0xEE, "Updating FCOE Bootcode...", "FCOE Bootcode updated"},
    {0xA4, vnfuUpdateR4VFirmware, 0, 0xED, "Updating FCoE Firmware", "FCoE Firmware updated"},
};

// A type's meaning depends on the table. There is no 0x07 row here, so such a region only draws a
// warning, though the R4V and Kestra tables both write it.
constexpr CombineRow kVintraRows[] = {
    {0x2E, vnfuUpdateKestraNICBootCode, 0, 0xF1, "Updating NIC Bootcode...", "NIC Bootcode updated"},
    {0x4F, vnfuUpdateKestraiSCSIBootCode, 0x8042, 0xEB, "Updating iSCSI Bootcode...", "iSCSI Bootcode updated"},
    {0x70, vnfuUpdateR4VCRBInitRegion, 0, 0xF1, "Updating CRBINIT...", "CRBINIT Updated to updateBuffer"},
    {0x71, vnfuUpdateR4VBoardConfigRegion, 0, 0xF1, "Updating Board Config ...",
     "Board Config Updated to updateBuffer"},
    {0x72, vnfuUpdateR4VBootLoaderRegion, 0, 0xF1, "Updating Boot Loader...", "Boot Loader updated"},
    {0x73, vnfuUpdateR4VPegTuneRegion, 0, 0xF1, "Updating Pegtune...", "Pegtune updated"},
    {0x97, vnfuUpdateR4VFirmware, 0, 0xED, "Updating Firmware", "Firmware updated"},
    {0xA2, vnfuUpdateKestraFCoEBootCode, 0x8044, 0xEE, "Updating FCOE Bootcode...", "FCOE Bootcode updated"},
    {0xA3, vnfuUpdateGeneric, 0, 0xEE, "Updating Minidump Template...", "Minidump Template updated"},
    {0xB1, vnfuUpdateGeneric, 0, 0xEE, "Updating Reset Sequence...", "Reset Sequence updated"},
};

// Holds all that differs between adapter families, so combine_region and combine_all need no
// family-specific branches.
struct Family {
    const CombineRow* rows;
    size_t count;
    const char* prefix;     // before the writer's lines
    // This and the unknown text are used as format strings with the region type as their one
    // argument, so each must keep exactly one integer conversion.
    const char* typeLine;   // region type
    const char* unknown;    // unrecognised region type (warning)
};

constexpr Family kR4V = {kR4VRows, std::size(kR4VRows), "CombineR4VImage: ", "CombineR4VImage: region type=0x%x",
                         "CombineR4VImage: Unrecognized Image Region Type 0x%x"};
constexpr Family kKestra = {kKestraRows, std::size(kKestraRows), "CombineKestraImage: ",
                            "CombineKestraImage: region type=0x%x",
                            "CombineKestraImage: Unrecognized Image Region Type 0x%x"};
constexpr Family kVintra = {kVintraRows, std::size(kVintraRows), "vnfuCombineVintraImage: ",
                            "vnfuCombineVintraImage: region type=0x%x",
                            "vnfuCombineVintraImage: Unrecognized Image Region Type 0x%x"};

uint8_t combine_region(const Family& f, MutableBytes updated, const ILT_Region_t* region, Bytes image,
                       const vnfuHbaIdentifiers& ids) {
    // Matters for the public single-region functions, which pass on the caller's pointer;
    // combine_all always passes a real region.
    if (!region) return VNFU_COMBINE_FAIL_OTHER;
    vnfuLogMessage(VNFU_LOG_DEBUG, f.typeLine, region->regionType);
    for (size_t i = 0; i < f.count; ++i) {
        const CombineRow& row = f.rows[i];
        if (row.regionType != region->regionType) continue;
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s%s", f.prefix, row.before);
        // The braces fill WriterArgs by position, so the order here must follow its fields. On
        // failure the row's code is returned and the completion line is left out.
        if (!row.writer({updated, image, region, &ids, row.patchDevice})) return row.failure;
        if (row.after) vnfuLogMessage(VNFU_LOG_DEBUG, "%s%s", f.prefix, row.after);
        return 0;
    }
    // An unrecognised type is not an error: nothing is copied, and the 0 lets combine_all go on,
    // so an image may carry newer component types.
    vnfuLogMessage(VNFU_LOG_WARNING, f.unknown, region->regionType);
    return 0;
}

int16_t combine_all(const Family& f, MutableBytes updated, Bytes image, int16_t cardType,
                    const vnfuHbaIdentifiers& ids) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "CombineR4VImageComponentsInBuffer: cardtype %d", cardType);
    int16_t count = 0;
    // With no entries the loop is skipped, but the layout table is still stamped, and a good stamp
    // gives a result of 0.
    int entries = vnfuILT_RegionCount(image);
    for (int i = 0; i < entries; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) continue;
        // A chipRevision of 0 suits every chip; any other value must equal the adapter's. With
        // chipRev 2, regions marked 0 or 2 are kept and one marked 1 is skipped.
        if (r->chipRevision != 0 && r->chipRevision != ids.chipRev) continue;
        if (!flash_links::card_type_matches(r->swapModeCardType, cardType)) continue;
        uint8_t rc = combine_region(f, updated, &*r, image, ids);
        // The first failure ends the run. Components already copied stay in the update buffer and
        // the layout table is not stamped, so the buffer should not be used after a failure.
        if (rc != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "CombineR4VImageComponentsInBuffer: CombineR4VImage failed!");
            return rc;
        }
        // Counts each region that passed the filters without failing, including those
        // combine_region only warned about.
        ++count;
    }
    // Runs once all selected regions have gone through. Its failure gives -1, while a component's
    // failure gives that row's code.
    if (!vnfuUdpateTimeStamp(updated, image)) return -1;
    vnfuLogMessage(VNFU_LOG_DEBUG, "CombineR4VImageComponentsInBuffer: combined/updated %d images for cardtype %d",
                   count, cardType);
    return count;
}

}  // namespace

vnfuHbaIdentifiers vnfu_hba_identifiers(uint32_t ssDeviceID, uint32_t ssVendorID, uint32_t deviceID,
                                        uint16_t chipVersion, const char* acAdapterModel) {
    // Zeroing everything first is what ends the model string: strncpy below fills at most all but
    // the last byte, which stays 0.
    vnfuHbaIdentifiers ids{};
    // Keeps the low 16 bits, so 0x1234ABCD becomes 0xABCD.
    ids.vendorId = ssVendorID & 0xFFFF;
    ids.deviceId = ssDeviceID & 0xFFFF;
    ids.region = 0xFF;
    ids.deviceCHX = static_cast<uint16_t>(deviceID);
    ids.chipRev = chipVersion;
    // A longer model name is cut to fit, and a null pointer leaves the model empty.
    if (acAdapterModel) std::strncpy(ids.acHBAModel, acAdapterModel, sizeof ids.acHBAModel - 1);
    return ids;
}

// The family is fixed by which of these three functions is called; vnfu_combine_for_device picks
// it from the device id instead.
int16_t vnfuCombineR4VImageComponentsInBuffer(MutableBytes updated, Bytes image, uint16_t, int16_t cardType,
                                              vnfuHbaIdentifiers subSystemInfo) {
    return combine_all(kR4V, updated, image, cardType, subSystemInfo);
}
int16_t vnfuCombineKestraImageComponentsInBuffer(MutableBytes updated, Bytes image, uint16_t, int16_t cardType,
                                                 vnfuHbaIdentifiers subSystemInfo) {
    return combine_all(kKestra, updated, image, cardType, subSystemInfo);
}
int16_t vnfuCombineVintraImageComponentsInBuffer(MutableBytes updated, Bytes image, uint16_t, int16_t cardType,
                                                 vnfuHbaIdentifiers subSystemInfo) {
    return combine_all(kVintra, updated, image, cardType, subSystemInfo);
}
// Handles a single region without the chip revision and card type filters of combine_all, and
// without stamping the layout table. The caller must do both if needed.
uint8_t vnfuCombineR4VImage(MutableBytes updated, const ILT_Region_t* region, Bytes image,
                            vnfuHbaIdentifiers subSystemInfo) {
    return combine_region(kR4V, updated, region, image, subSystemInfo);
}
uint8_t vnfuCombineKestraImage(MutableBytes updated, const ILT_Region_t* region, Bytes image,
                               vnfuHbaIdentifiers subSystemInfo) {
    return combine_region(kKestra, updated, region, image, subSystemInfo);
}
uint8_t vnfuCombineVintraImage(MutableBytes updated, const ILT_Region_t* region, Bytes image,
                               vnfuHbaIdentifiers subSystemInfo) {
    return combine_region(kVintra, updated, region, image, subSystemInfo);
}

int16_t vnfu_combine_for_device(uint32_t deviceID, MutableBytes updated, Bytes image, int16_t cardType,
                                const vnfuHbaIdentifiers& ids) {
    int32_t id = static_cast<int32_t>(deviceID);
    // The families are tried in this order and the first match decides which table is used.
    if (vnfuIsR4VDevice(id)) return combine_all(kR4V, updated, image, cardType, ids);
    if (vnfuIsKestraDevice(id)) return combine_all(kKestra, updated, image, cardType, ids);
    if (vnfuIsVintraDevice(id)) return combine_all(kVintra, updated, image, cardType, ids);
    // No family claims the device, so the update buffer is left untouched. A failed time stamp
    // gives the same value.
    return -1;
}
