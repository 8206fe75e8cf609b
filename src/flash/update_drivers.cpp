// The per-family update drivers: validate the image against the adapter's
// flash layout, combine it for the adapter, write the family's regions in
// order through the device's callbacks, then bring the VPD up to date.
// Every size is checked before a region buffer is filled, and the first
// failure (a write, a region that cannot be built or read, the VPD) is the
// update's result; the regions after it stay untouched.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "combine_links.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"
#include "flash/vnfu_vpd_edit.h"

namespace {

using flash::Bytes;
using flash::MutableBytes;

// How the finished region buffer reaches the flash: Callback goes through the adapter row's
// vnfuWriteFlashRegion, the other two through the R4V writer functions, which only the R4V rules
// name.
enum class Writer { Callback, Ethernet, FC };

// Tells write_region how to build one region's buffer and who writes it. A region without a rule
// is skipped by run_driver, not treated as an error.
struct RegionRule {
    uint32_t region;
    // A copy of the combined image's layout table follows directly behind the component, so the
    // region must have room for both.
    bool iltAppended;
    // The region's present contents are read first and its defaults carried into the new
    // component; this limits the region to kScratchSize bytes.
    bool defaultsKept;
    Writer writer;
};

enum class Kind { R4V, Kestra, Vintra };

// What differs between the families as data; the remaining differences are tests on `kind` in the
// shared code. `name` is the prefix of the log lines.
struct DriverFamily {
    Kind kind;
    const char* name;
    const RegionRule* rules;
    size_t ruleCount;
};

// The order of the rows has no effect on the order of writing, which comes from
// vnfuInitFlashUpdateSequence; rule_for searches by region code. A code should stand in a table
// once, as the first match wins.
constexpr RegionRule kR4VRules[] = {
    {0x07, true, true, Writer::FC},     {0x2E, true, false, Writer::Ethernet}, {0x4F, true, false, Writer::FC},
    {0x70, false, false, Writer::FC},   {0x72, false, false, Writer::FC},      {0x73, false, false, Writer::FC},
    {0x74, false, false, Writer::FC},   {0x97, false, false, Writer::FC},
};
constexpr RegionRule kKestraRules[] = {
    {0x07, true, true, Writer::Callback},   {0x2E, true, false, Writer::Callback},
    {0xA2, true, true, Writer::Callback},   {0x4F, true, false, Writer::Callback},
    {0x70, false, false, Writer::Callback}, {0x72, false, false, Writer::Callback},
    {0x73, false, false, Writer::Callback}, {0x97, false, false, Writer::Callback},
    {0x01, false, false, Writer::Callback}, {0xA4, false, false, Writer::Callback},
};
// Unlike the other two families, region 0x4F keeps its defaults here, so its size is also held to
// the scratch limit.
constexpr RegionRule kVintraRules[] = {
    {0x2E, true, false, Writer::Callback},  {0xA2, true, true, Writer::Callback},
    {0x4F, true, true, Writer::Callback},   {0x70, false, false, Writer::Callback},
    {0x72, false, false, Writer::Callback}, {0x73, false, false, Writer::Callback},
    {0x97, false, false, Writer::Callback}, {0xA3, false, false, Writer::Callback},
    {0xB1, false, false, Writer::Callback},
};

constexpr DriverFamily kR4VDriver = {Kind::R4V, "vnfuFlashUpdateR4V", kR4VRules, std::size(kR4VRules)};
constexpr DriverFamily kKestraDriver = {Kind::Kestra, "vnfuFlashUpdateKestra", kKestraRules, std::size(kKestraRules)};
constexpr DriverFamily kVintraDriver = {Kind::Vintra, "vnfuFlashUpdateVintra", kVintraRules, std::size(kVintraRules)};

// The chip defaults of a boot-code region are read into a buffer of this
// size; a larger region is refused rather than read past it.
constexpr uint32_t kScratchSize = 0x40000;

// A null result means that this driver does not write the region itself, as with the VPD regions.
const RegionRule* rule_for(const DriverFamily& f, uint32_t region) {
    for (size_t i = 0; i < f.ruleCount; ++i)
        if (f.rules[i].region == region) return &f.rules[i];
    return nullptr;
}

// State of one update run. `fam` and `row` are references into static tables and are not owned;
// the two vectors are sized by run_driver before the first region is written. The members are
// filled by position in run_driver, so their order must match the initialiser there.
struct Update {
    const DriverFamily& fam;
    void* portID;
    int dufIndex;
    // Entries of the row may be null; each one is tested before it is called here, and a missing
    // one counts as a failed call.
    const DEVICE_UPDATE_FUNCTIONS& row;
    uint32_t deviceID;
    uint16_t chipVersion;
    VNFU_UPDATE_STATUS_HANDLER callback;
    // The image combined for this adapter, as long as the input image. Its layout table lies at
    // the start, which is why write_region copies the table from offset 0.
    std::vector<uint8_t> updated;
    // Holds a region's present contents while its defaults are carried over; shared by the regions
    // of a run.
    std::vector<uint8_t> scratch;

    // The format attribute counts the implicit `this` as argument 1, hence 3 and 4. Text beyond
    // 255 characters is cut. The finished text is passed on as an argument, so a percent sign in
    // it is not interpreted again.
    void log(int level, const char* fmt, ...) const __attribute__((format(printf, 3, 4))) {
        char text[256];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
        vnfuLogMessage(level, "%s: %s", fam.name, text);
    }
    void progress(uint32_t code) const {
        if (callback) callback(code);
    }
    // Turns a region code into the status the caller of the update sees, so the result tells which
    // region failed rather than why.
    VNFU_STATUS failure(uint32_t region) const {
        return static_cast<VNFU_STATUS>(vnfuGetUpdateErrorCode(region, deviceID));
    }

    VNFU_STATUS write_region(const ILT_Region_t& r, const RegionRule& rule, const VNFU_FLT_REGION& e);
};

// Builds the complete region in memory and writes it in one call of S bytes: the component at 0,
// the table copy at L, 0xFF after that. With S=0x40000, L=0x3F000 and T=0x800, the component fills
// 0 to 0x3EFFF, the table 0x3F000 to 0x3F7FF, and the rest up to 0x3FFFF stays 0xFF. The size
// checks come before the first copy, and a failed check leaves the flash region unwritten.
VNFU_STATUS Update::write_region(const ILT_Region_t& r, const RegionRule& rule, const VNFU_FLT_REGION& e) {
    const uint32_t code = e.Region, S = e.Size;
    // Held in 64 bits so that adding two 32-bit lengths cannot wrap round and pass the comparison
    // with S. The check below tests the offset against the buffer size before subtracting it, so
    // the subtraction cannot go below zero.
    const uint64_t off = vnfu_region_offset(r), L = vnfu_region_size(r);
    // For a region without a table copy T is 0, which makes the second copy below do nothing and
    // leaves only L to fit.
    const uint64_t T = rule.iltAppended ? vnfuILT_Header_GetTableLength(Bytes(updated)) : 0;
    progress(vnfuRegionProgressCode(code, static_cast<int32_t>(deviceID)));
    log(VNFU_LOG_DEBUG, "Region No=0x%02x Region Size=0x%x (%d)", code, S, S);
    log(VNFU_LOG_DEBUG, "**** iOffset=0x%x regionLen=0x%x", static_cast<unsigned>(off), static_cast<unsigned>(L));
    if (rule.iltAppended) log(VNFU_LOG_DEBUG, "***** regionLen+iltLen=0x%x", static_cast<unsigned>(L + T));
    // Component and layout-table copy must both fit the region, and both
    // must lie in the update buffer.
    if (L + T > S || off > updated.size() || L > updated.size() - off || T > updated.size()) {
        log(VNFU_LOG_ERROR, "Region 0x%x: component 0x%x and table 0x%x do not fit the region (0x%x)", code,
            static_cast<unsigned>(L), static_cast<unsigned>(T), S);
        return failure(code);
    }
    // The read below puts S bytes into `scratch`, which has exactly kScratchSize.
    if (rule.defaultsKept && S > kScratchSize) {
        log(VNFU_LOG_ERROR, "Region 0x%x: region size 0x%x exceeds the defaults buffer", code, S);
        return failure(code);
    }
    std::vector<uint8_t> buf;
    try {
        // 0xFF is the erased state of flash, so the unused tail of the region looks erased after
        // the write.
        buf.assign(S, 0xFF);
    } catch (const std::bad_alloc&) {
        log(VNFU_LOG_ERROR, "ERROR_MEMORY_ALLOC_FAILURE");
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    std::memcpy(buf.data(), updated.data() + off, L);
    std::memcpy(buf.data() + L, updated.data(), T);
    // This must follow the copies above, because the defaults are merged into the new component in
    // place. Only the first L bytes of the buffer are handed over, so the table copy behind the
    // component is out of reach.
    if (rule.defaultsKept) {
        // Clears what an earlier region left in the shared buffer, so its contents cannot be taken
        // for this region's defaults.
        std::fill(scratch.begin(), scratch.end(), 0);
        VNFU_STATUS rs = row.vnfuReadFlashRegion ? row.vnfuReadFlashRegion(portID, code, S, scratch.data())
                                                 : VNFU_STATUS_INVALID_PARAMETER;
        if (rs != 0) {
            log(VNFU_LOG_ERROR, "Region No=0x%02x vnfuReadFlashRegion() failed", code);
            // Without the adapter's own defaults the region would lose them:
            // only Vintra writes it all the same.
            if (fam.kind != Kind::Vintra) return failure(code);
        } else if (flash_links::preserve_chx_defaults(Bytes(scratch.data(), S), MutableBytes(buf.data(), L)) != 0) {
            log(VNFU_LOG_ERROR, "Region No=0x%02x vnfuPreserveCHXDefaults() failed", code);
            if (fam.kind != Kind::Vintra) return failure(code);
        }
    }
    log(VNFU_LOG_DEBUG, "Updating region code=0x%x size=%x (%x)", code, S, S);
    int32_t ws;
    switch (rule.writer) {
    case Writer::Ethernet: ws = vnfuEthernetUpdateR4VOptionRom(portID, dufIndex, buf.data(), code, S); break;
    case Writer::FC: ws = vnfuFCUpdateR4VOptionRom(portID, dufIndex, chipVersion, buf.data(), code, S); break;
    default:
        ws = row.vnfuWriteFlashRegion ? row.vnfuWriteFlashRegion(portID, code, S, buf.data())
                                      : VNFU_STATUS_INVALID_PARAMETER;
        break;
    }
    VNFU_STATUS status = 0;
    if (ws == 0) {
        log(VNFU_LOG_DEBUG, "Region 0x%x successfully updated.", code);
    } else {
        // The writer's own status appears only in this log line; the caller receives the region's
        // update error code instead.
        log(VNFU_LOG_ERROR, "Region 0x%x write failed with error %u", code, static_cast<unsigned>(ws));
        status = failure(code);
    }
    // The pause follows every attempted write, failed or not; the early returns above skip it
    // because nothing was written.
    vnfuOSSSleep(2);
    return status;
}

// One VPD region the update knows. `failure` is both the status returned and the number put into
// `failed`, which serves as a format string and must therefore keep exactly one %d.
struct VpdStep {
    uint32_t region;
    uint32_t progress;
    VNFU_STATUS failure;
    const char* failed;
};
constexpr VpdStep kVpdSteps[] = {
    {0x81, VNFU_PROGRESS_NIC_VPD, 39, "Unable to UpdateAndRestoreR4VVPD (error=%d)"},
    {0x14, VNFU_PROGRESS_FC_VPD_0, 40, "Unable to UpdateAndRestoreKestraVPD(FC_0) (error=%d)"},
    {0x16, VNFU_PROGRESS_FC_VPD_1, 41, "Unable to UpdateAndRestoreKestraVPD(FC_1) (error=%d)"},
};

// The VPD regions of the layout table; the first failure is the result.
// Logged on the exit line only: an adapter without a VPD region is updated all the same.
constexpr VNFU_STATUS kVpdRegionMissing = 18;

// Goes through the regions in the order of the adapter's layout table, not of kVpdSteps. R4V edits
// its first 0x81 region, Vintra each 0x81 region, Kestra also 0x14 and 0x16. A failure ends the
// walk, and VPD regions already edited stay as they are.
VNFU_STATUS vpd_step(const Update& u, const VNFU_FLASH_LAYOUT_TABLE& flt, const MultibootVersions& versions) {
    bool found = false;
    for (const VNFU_FLT_REGION& e : flt.Region) {
        for (const VpdStep& step : kVpdSteps) {
            if (e.Region != step.region) continue;
            if (step.region != 0x81 && u.fam.kind != Kind::Kestra) continue;
            if (u.fam.kind == Kind::R4V && found) continue;  // R4V updates its first VPD region only
            found = true;
            u.progress(step.progress);
            VNFU_STATUS st = step.region == 0x81
                                 ? vnfuUpdateAndRestoreR4VVPD(u.portID, u.dufIndex, u.deviceID, &versions, e.Size)
                                 : vnfuUpdateAndRestoreKestraVPD(u.portID, u.dufIndex, u.deviceID, &versions,
                                                                 step.region, e.Size);
            // The edit's own status is replaced by the step's 39, 40 or 41, which names the VPD
            // that failed.
            if (st != 0) {
                u.log(VNFU_LOG_ERROR, step.failed, step.failure);
                return step.failure;
            }
            u.log(VNFU_LOG_DEBUG, "Region 0x%x successfully updated.", e.Region);
        }
    }
    // Only R4V reports a missing region; run_driver turns this status into 0 for the result.
    if (!found && u.fam.kind == Kind::R4V) {
        u.log(VNFU_LOG_DEBUG, "VPD Region not found");
        return kVpdRegionMissing;
    }
    return 0;
}

// The shared course of all three drivers: read the flash layout, validate the image, combine it,
// write the regions, edit the VPD. `versions` and `cardType` are handed to the validation and used
// by the later steps, so it has to run first.
VNFU_STATUS run_driver(const DriverFamily& fam, void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                       uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel, int imageBufSize,
                       const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback) {
    // The index is tested for a negative value before the cast, and all of this comes before the
    // reference to the table row is formed below.
    if (dufIndex < 0 || static_cast<uint32_t>(dufIndex) >= gDeviceUpdateFunctionCount || !imageBuf ||
        imageBufSize <= 0)
        return VNFU_STATUS_INVALID_PARAMETER;
    Update u{fam, portID, dufIndex, gDeviceUpdateFunctions[dufIndex], deviceID, chipVersion, callback, {}, {}};
    const bool vintra = fam.kind == Kind::Vintra;
    u.log(VNFU_LOG_DEBUG, "Enter...");
    MultibootVersions versions{};
    uint32_t sequence[VNFU_MAX_SEQUENCE];
    uint32_t count = 0;
    vnfuInitFlashUpdateSequence(static_cast<int32_t>(deviceID), chipVersion, 0, sequence, &count);
    vnfuHbaIdentifiers ids = vnfu_hba_identifiers(ssDeviceID, ssVendorID, deviceID, chipVersion, acAdapterModel);
    Bytes image(imageBuf, static_cast<size_t>(imageBufSize));
    try {
        u.updated.assign(image.size(), 0);
        u.scratch.assign(kScratchSize, 0);
    } catch (const std::bad_alloc&) {
        u.log(vintra ? VNFU_LOG_ERROR : VNFU_LOG_DEBUG, "ERROR_MEMORY_ALLOC_FAILURE");
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    VNFU_FLASH_LAYOUT_TABLE flt;
    VN_UINT32 fltSize = 0;
    // A missing callback yields 1 and so takes the same path as a failed read; either way the
    // caller gets VNFU_STATUS_INVALID_PARAMETER, not the callback's status.
    VNFU_STATUS st = u.row.vnfuGetFlashLayoutTable ? u.row.vnfuGetFlashLayoutTable(portID, &flt, &fltSize) : 1;
    if (st != 0 || fltSize == 0) {
        if (vintra)
            u.log(VNFU_LOG_ERROR, st != 0 ? "FAIL - vnfuGetFlashLayoutTable() failed"
                                          : "FAIL - vnfuGetFlashLayoutTable() failed with empty response");
        else
            u.log(VNFU_LOG_DEBUG, "vnfuGetFlashLayoutTable() failed");
        return VNFU_STATUS_INVALID_PARAMETER;
    }
    u.log(vintra ? VNFU_LOG_ERROR : VNFU_LOG_DEBUG, "Region Count=%d", static_cast<int>(flt.Region.size()));
    for (const VNFU_FLT_REGION& e : flt.Region)
        u.log(vintra ? VNFU_LOG_ERROR : VNFU_LOG_DEBUG, "Region No=0x%02x Size=0x%x (%d)", e.Region, e.Size, e.Size);

    // Kept apart because both appear on the exit line and a flash failure takes precedence over a
    // VPD one.
    VNFU_STATUS flashStatus = 0, vpdStatus = 0;
    // Vintra returns at once without reporting VNFU_PROGRESS_DONE; the other families go on to the
    // common exit, which reports it and returns VNFU_STATUS_REGION_READ.
    if (flt.Region.empty()) {
        if (vintra) {
            u.log(VNFU_LOG_ERROR, "No valid region");
            return VNFU_STATUS_INVALID_PARAMETER;
        }
        u.log(VNFU_LOG_DEBUG, "No valid region");
        flashStatus = VNFU_STATUS_REGION_READ;
    } else {
        u.progress(VNFU_PROGRESS_VALIDATE);
        int16_t cardType = -1;
        st = vnfuValidateFlash(deviceID, ssDeviceID, ssVendorID, chipVersion, imageBufSize, imageBuf, &versions,
                               &cardType, &flt);
        if (st != 0) {
            u.log(vintra ? VNFU_LOG_ERROR : VNFU_LOG_DEBUG,
                  vintra ? "FAIL - vnfuValidateFlash returns %d" : "vnfuValidateFlash returns %d", st);
            flashStatus = st;
        } else {
            u.log(VNFU_LOG_DEBUG, "vnfuValidateFlash returns %d", st);
            // `n` is the number of images expected for this card and chip, `c` the number
            // combined. If 9 are expected and 8 combined, the status becomes 8 and no region is
            // written, so an incomplete image never reaches the flash.
            int n = flash_links::images_for_card_type(image, cardType, chipVersion);
            int c = vnfu_combine_for_device(deviceID, MutableBytes(u.updated), image, cardType, ids);
            if (c != n) {
                u.log(VNFU_LOG_DEBUG, "Failed to modify all images!");
                flashStatus = 8;
            }
        }
        // The other families need no return here: the non-zero status keeps the write loop and the
        // VPD step from running, and they leave through the common exit.
        if (vintra && flashStatus != 0) {
            u.progress(VNFU_PROGRESS_DONE);
            return flashStatus;
        }
        // The sequence decides the order of writing, and the whole layout table is searched again
        // for each code. With the sequence 0x07, 0x2E and a table listing 0x2E before 0x07, region
        // 0x07 is still written first.
        for (uint32_t s = 0; s < count && flashStatus == 0; ++s) {
            const uint32_t code = sequence[s];
            u.log(VNFU_LOG_DEBUG, "uCurRegion sequence %d=0x%x", static_cast<int>(s), code);
            const RegionRule* rule = rule_for(fam, code);
            // The table of the combined image, not of the input, so the offsets in its records fit
            // the buffer write_region copies from.
            Bytes table(u.updated);
            int records = vnfuILT_RegionCount(table);
            for (int i = 0; i < records && flashStatus == 0; ++i) {
                std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(table, i);
                if (!r) continue;
                if (r->regionType != code) {
                    u.log(VNFU_LOG_DEBUG, "Skipping ILT region 0x%x", r->regionType);
                    continue;
                }
                // Revision 0 fits any chip. A record with revision 1 is skipped when chipVersion
                // is 2, so an image can carry one component per revision.
                if (r->chipRevision != 0 && r->chipRevision != chipVersion) {
                    u.log(VNFU_LOG_DEBUG, "Skipping ILT region 0x%x - invalid chiprevision 0x%x, sb 0x%x )",
                          r->regionType, r->chipRevision, chipVersion);
                    continue;
                }
                if (!flash_links::card_type_matches(r->swapModeCardType, cardType)) continue;
                u.log(VNFU_LOG_DEBUG, "Updating Region 0x%x...  ChipRevision 0x%x", r->regionType, r->chipRevision);
                if (!rule) continue;  // VPD regions: the VPD step writes them
                // The size comes from the adapter's own table, the component from the image's. A
                // region that the adapter does not list is passed over without an error.
                for (const VNFU_FLT_REGION& e : flt.Region) {
                    if (flashStatus != 0) break;
                    if (e.Region == r->regionType) flashStatus = u.write_region(*r, *rule, e);
                }
            }
        }
        vnfuOSSSleep(1);
        // The VPD is edited only after the writes have succeeded, so a failed write does not leave
        // new version texts beside old firmware.
        if (flashStatus == 0) vpdStatus = vpd_step(u, flt, versions);
        if (vintra) vnfuOSSSleep(1);
    }
    u.progress(VNFU_PROGRESS_DONE);
    // A flash failure wins; otherwise the VPD status counts, except that 18 becomes 0. Flash 0
    // with VPD 39 gives 39, flash 0 with VPD 18 gives 0.
    VNFU_STATUS result = flashStatus != 0 ? flashStatus : vpdStatus == kVpdRegionMissing ? 0 : vpdStatus;
    if (vintra)
        u.log(VNFU_LOG_DEBUG, "exit response=%d", result);
    else
        u.log(VNFU_LOG_DEBUG, "exit (FlashUpdStat=%d, VpdUpdStat=%d)", flashStatus, vpdStatus);
    return result;
}

}  // namespace

// `dufIndex` selects the adapter's row in gDeviceUpdateFunctions. `imageBuf` is only read, as the
// combining works on a copy, and `callback` may be null.
VNFU_STATUS vnfuFlashUpdateR4V(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                               uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                               int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback) {
    return run_driver(kR4VDriver, portID, dufIndex, deviceID, ssDeviceID, ssVendorID, chipVersion, acAdapterModel,
                      imageBufSize, imageBuf, callback);
}

// Same contract as the R4V entry, but regions go through the row's write callback and the two FC
// VPD regions are edited as well.
VNFU_STATUS vnfuFlashUpdateKestra(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback) {
    return run_driver(kKestraDriver, portID, dufIndex, deviceID, ssDeviceID, ssVendorID, chipVersion,
                      acAdapterModel, imageBufSize, imageBuf, callback);
}

// Same contract again; this family still writes a region whose defaults could not be read or
// carried over, where the other two stop.
VNFU_STATUS vnfuFlashUpdateVintra(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback) {
    return run_driver(kVintraDriver, portID, dufIndex, deviceID, ssDeviceID, ssVendorID, chipVersion,
                      acAdapterModel, imageBufSize, imageBuf, callback);
}
