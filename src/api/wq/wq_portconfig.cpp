// Settings a converged-adapter port keeps in the adapter's port-configuration
// region: pause and priority pause, DCBX, the FCoE class of service and
// bandwidth split, and the MPI firmware version beside it. A change reads
// the whole region, edits one port's block, renews the checksums and writes
// the region back, all under the cross-process semaphore, so that two
// processes changing one adapter never lose each other's change.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port_records.h"
#include "cna/cna_pref.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using cna::wq::get_field;
using cna::wq::set_field;

// How one call reaches its port's block.
struct Access {
    const char* op;            // the calling operation, named in its messages
    CNA_UINT32 need;           // bytes needed from the port configuration's start
    bool port_from_handle;     // the port number is the handle's (priority pause)
    const char* write_error;   // logged when the write fails
    // Zero keeps the region read's own status. Of the Access constants below only kGetFlowControl
    // sets it, so wqGetFlowControl answers CNA_STATUS_FLASH_READ_ERROR whatever the region read
    // returned; the original status then shows only in the log.
    CNA_STATUS read_failure = 0;  // replaces a failed region read's status
};

// Both texts are used as the format string of the log call in update_config, so a replacement must
// take exactly an int and a string, in that order.
constexpr const char* kPortConfigWriteError = "Error writing Port Configuration Param changes to Flash: %d:%s";
constexpr const char* kDcbxWriteError = "Error writing PortConfig changes to Flash: %d:%s";

// The port's region 65 with the offset of its port configuration.
struct PortRegion {
    // The whole region, not just this port's block: a change writes the region back, so the other
    // port's bytes have to travel along unchanged.
    std::vector<CNA_UINT8> bytes;
    CNA_UINT32 port = 0;
    CNA_UINT32 config = 0;
    // Borrowed from the port handle, which goes on owning it; nothing here closes it.
    int device = 0;
    // Usable only once read_port_region has succeeded, as that is where the size is checked
    // against the offset. The pointer goes stale if bytes is resized.
    CNA_UINT8* cfg() { return bytes.data() + config; }
};

// Fills r in a fixed order: port number, checked device, region bytes, then the offset and size
// check. On success the bytes from cfg() up to cfg() + a.need exist, which lets the callbacks read
// fields without checks of their own.
CNA_STATUS read_port_region(CNA_HANDLE portHandle, const Access& a, PortRegion& r) {
    CNA_UINT32 instance = 0;
    if (!a.port_from_handle) {
        if (CNA_STATUS s = getWQPortIndex(portHandle, &instance, &r.port)) return s;
    }
    // This call may find the port again and store a new device and port number in the handle. The
    // handle's port number is therefore copied after it, or the block of the old port number could
    // be picked.
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &r.device)) {
        CNA_LOG_ERROR("%s() - wqGetPortDeviceHandle() failed with error %d:%s", a.op, static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    if (a.port_from_handle) {
        cna_port_data id{};
        if (cnaCopyPortHandleData(portHandle, &id) != CNA_STATUS_SUCCESS) return CNA_STATUS_INVALID_HANDLE;
        r.port = id.devicePortNo;
    }
    if (CNA_STATUS s = cna::wq::read_region(r.device, WQ_REGION_MPI_PORT_CONFIG, r.bytes)) {
        CNA_LOG_ERROR("%s() - cnaGetFlashRegion(0x%x) returned error: %u:%s", a.op, WQ_REGION_MPI_PORT_CONFIG, s,
                      cnaGetStatusDescription(s));
        return a.read_failure ? a.read_failure : s;
    }
    // Only an offset is computed here; it is not used to reach into the bytes until the two size
    // checks below have passed.
    r.config = cna::wq::port_config_offset(r.port);
    if (r.bytes.empty()) {
        CNA_LOG_ERROR("%s() - cnaGetFlashRegion(0x%x) response buf is NULL", a.op, WQ_REGION_MPI_PORT_CONFIG);
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    // The sum is made in size_t, so on a 64-bit build a large offset plus need cannot wrap round
    // to a small number and pass the check.
    if (r.bytes.size() < static_cast<size_t>(r.config) + a.need) {
        CNA_LOG_ERROR("%s() - cnaGetFlashRegion(0x%x) - response buf len (%u) too small", a.op,
                      WQ_REGION_MPI_PORT_CONFIG, static_cast<unsigned>(r.bytes.size()));
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

// Reads the port's configuration and hands it to `read`.
CNA_STATUS read_config(CNA_HANDLE portHandle, const Access& a, const std::function<void(PortRegion&)>& read) {
    // Unlike update_config, this path takes no semaphore itself: it does a single region read and
    // writes nothing back.
    PortRegion r;
    if (CNA_STATUS s = read_port_region(portHandle, a, r)) return s;
    // Runs only after a successful read, so on failure the callers' output arguments stay as they
    // were.
    read(r);
    return CNA_STATUS_SUCCESS;
}

// Read-modify-write of the port's configuration: `edit` changes the block
// and says whether anything changed; only then is the region written.
CNA_STATUS update_config(CNA_HANDLE portHandle, const Access& a, const std::function<bool(PortRegion&)>& edit) {
    // Declared before the region so that read, edit and write all fall within its scope. If it
    // were taken only around the write, another process could write between our read and our
    // write, and its change would be overwritten with the old bytes.
    cna::AccessMutexGuard semaphore;
    if (CNA_STATUS st = semaphore.take()) {
        CNA_LOG_ERROR("%s() - the access semaphore could not be taken", a.op);
        return st;
    }
    PortRegion r;
    if (CNA_STATUS s = read_port_region(portHandle, a, r)) return s;
    // A setting that already has the wanted value counts as success and costs no flash write.
    if (!edit(r)) return CNA_STATUS_SUCCESS;
    const CNA_UINT32 size = static_cast<CNA_UINT32>(r.bytes.size());
    // Has to come after the edit, because the checksums cover the edited bytes, and before the
    // write. The length written is then taken from the buffer by getMPIBufLen and is not simply
    // the size that was read.
    if (CNA_STATUS s = updateMPICheckSums(r.bytes.data(), size)) return s;
    if (CNA_STATUS s = cna::wq::write_region(r.device, WQ_REGION_MPI_PORT_CONFIG, r.bytes.data(),
                                             getMPIBufLen(r.bytes.data(), size))) {
        CNA_LOG_ERROR(a.write_error, static_cast<int>(s), cnaGetStatusDescription(s));
        return s;
    }
    return CNA_STATUS_SUCCESS;
}

// Sets one field; true when it changed.
bool change(CNA_UINT8* cfg, cna::wq::MpiField f, CNA_UINT32 value) {
    // The return value is what decides in update_config whether the region is written, so an equal
    // value must answer false.
    if (get_field(cfg, f) == value) return false;
    set_field(cfg, f, value);
    return true;
}

// Both pause getters read the same field and differ only in the value they count as enabled. Any
// other value in the field, including the other kind of pause, reads as disabled.
CNA_STATUS get_pause(CNA_HANDLE portHandle, const Access& a, CNA_UINT32 enabled_when, CNA_UINT32* setting,
                     CNA_UINT32* operValue) {
    if (!setting) return CNA_STATUS_INVALID_PARAM;
    return read_config(portHandle, a, [&](PortRegion& r) {
        *setting = get_field(r.cfg(), cna::wq::kPauseConfiguration) == enabled_when ? WQ_SETTING_ENABLED
                                                                                    : WQ_SETTING_DISABLED;
        // The optional operating value is a copy of the configured one; no live state is asked
        // from the port.
        if (operValue) *operValue = *setting;
    });
}

// Standard and priority pause share one field, so the new value depends on the current one. It is
// worked out inside the edit, from bytes read under the semaphore, and not from an earlier read.
CNA_STATUS set_pause(CNA_HANDLE portHandle, const Access& a, bool priority, CNA_UINT32 setting) {
    return update_config(portHandle, a, [&](PortRegion& r) {
        const CNA_UINT32 pause = get_field(r.cfg(), cna::wq::kPauseConfiguration);
        return change(r.cfg(), cna::wq::kPauseConfiguration, cna::wq::pause_after_set(pause, setting, priority));
    });
}

constexpr Access kGetFlowControl{"wqGetFlowControl", WQ_MPI_PORT_CONFIG_SIZE, false, kPortConfigWriteError,
                                 CNA_STATUS_FLASH_READ_ERROR};
constexpr Access kSetFlowControl{"wqSetFlowControl", WQ_MPI_PORT_CONFIG_SIZE, false, kPortConfigWriteError};
// With the flag set, the port number comes from the handle after its device was checked. The other
// operations ask getWQPortIndex, which in cache mode may answer from the cache.
constexpr Access kGetPriorityFlowControl{"wqGetPriorityFlowControl", WQ_MPI_PORT_CONFIG_SIZE, true,
                                         kPortConfigWriteError};
constexpr Access kSetPriorityFlowControl{"wqSetPriorityFlowControl", WQ_MPI_PORT_CONFIG_SIZE, true,
                                         kPortConfigWriteError};
// The DCBX block lies 0x2D0 bytes past the port configuration.
constexpr CNA_UINT32 kDcbxNeed = WQ_MPI_DCBX_CONFIG - WQ_MPI_PORT_CONFIG + WQ_MPI_DCBX_CONFIG_SIZE;
// The need has to reach the end of the DCBX block, 0x2D0 plus the block's own size, since this
// getter reads past the port configuration itself.
constexpr Access kGetDCBXFlashParams{"wqGetDCBXFlashParams", kDcbxNeed, false, kDcbxWriteError};
constexpr Access kGetDCBXEnabled{"wqGetDCBXEnabled", WQ_MPI_DCBX_CONFIG_SIZE, false, kDcbxWriteError};
constexpr Access kSetDCBXEnabled{"wqSetDCBXEnabled", WQ_MPI_PORT_CONFIG_SIZE, false, kDcbxWriteError};
constexpr Access kGetFCTrafficCOS{"wqGetFCTrafficCOS", WQ_MPI_PORT_CONFIG_SIZE, false, kDcbxWriteError};
constexpr Access kSetFCTrafficCOS{"wqSetFCTrafficCOS", WQ_MPI_PORT_CONFIG_SIZE, false, kDcbxWriteError};
constexpr Access kGetBandwidthConfig{"wqGetBandwidthConfig", WQ_MPI_PORT_CONFIG_SIZE, false, kPortConfigWriteError};
constexpr Access kSetBandwidthConfig{"wqSetBandwidthConfig", WQ_MPI_PORT_CONFIG_SIZE, false, kPortConfigWriteError};

}  // namespace

CNA_STATUS wqGetFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue) {
    return get_pause(portHandle, kGetFlowControl, WQ_PAUSE_STANDARD, setting, operValue);
}

CNA_STATUS wqSetFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting) {
    return set_pause(portHandle, kSetFlowControl, false, setting);
}

CNA_STATUS wqGetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue) {
    return get_pause(portHandle, kGetPriorityFlowControl, WQ_PAUSE_PRIORITY, setting, operValue);
}

CNA_STATUS wqSetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting) {
    return set_pause(portHandle, kSetPriorityFlowControl, true, setting);
}

CNA_STATUS wqGetMPIFWVersion(CNA_HANDLE portHandle, char* version, CNA_SIZE ver_size) {
    // The longest version, "255.255.255", is 11 characters, and the terminator makes 12.
    if (!version || ver_size < 12) return CNA_STATUS_INVALID_PARAM;
    CNA_UINT32 instance = 0, port = 0;
    if (CNA_STATUS s = getWQPortIndex(portHandle, &instance, &port)) {
        CNA_LOG_ERROR("wqGetMPIFWVersion() - getWQPortIndex() failed with error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    int device = 0;
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &device)) {
        CNA_LOG_ERROR("wqGetMPIFWVersion() - wqGetPortDeviceHandle() failed with error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    // The version is in the region's first 20 bytes: no more is read.
    constexpr CNA_UINT32 kVersionEnd = 20;
    std::vector<CNA_UINT8> region;
    if (CNA_STATUS s = cna::wq::read_region(device, WQ_REGION_MPI_FIRMWARE, region, kVersionEnd)) {
        CNA_LOG_ERROR("wqGetMPIFWVersion() - cnaGetFlashRegion(0x%x) returned error: %u:%s", WQ_REGION_MPI_FIRMWARE,
                      s, cnaGetStatusDescription(s));
        return s;
    }
    // A read may succeed and still give fewer bytes; bytes 17 to 19 are indexed below, so all 20
    // must be there.
    if (region.size() < kVersionEnd) return CNA_STATUS_FLASH_READ_ERROR;
    std::memset(version, 0, static_cast<size_t>(ver_size));
    // One byte for each part, printed in decimal: bytes 1, 35 and 11 give "1.35.11".
    std::snprintf(version, static_cast<size_t>(ver_size), "%u.%u.%u", region[17], region[18], region[19]);
    CNA_LOG_DEBUG("wqGetMPIFWVersion() version =%s", version);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetDCBXFlashParams(CNA_HANDLE portHandle, mpi_dcbx_flash_config* pDcbxFlash) {
    if (!pDcbxFlash) return CNA_STATUS_INVALID_PARAM;
    return read_config(portHandle, kGetDCBXFlashParams, [&](PortRegion& r) {
        // This offset counts from the start of the region, not from cfg(), so it is added to
        // bytes.data().
        const CNA_UINT8* block = r.bytes.data() + cna::wq::dcbx_config_offset(r.port);
        // Words are put together from bytes, lowest first, so the result depends on neither the
        // host's byte order nor the block's alignment: 78 56 34 12 becomes 0x12345678. The size
        // check covers WQ_MPI_DCBX_CONFIG_SIZE bytes, so the word array must not grow beyond that.
        for (size_t w = 0; w < std::size(pDcbxFlash->word); ++w)
            pDcbxFlash->word[w] = static_cast<CNA_UINT32>(block[4 * w]) | static_cast<CNA_UINT32>(block[4 * w + 1]) << 8 |
                                  static_cast<CNA_UINT32>(block[4 * w + 2]) << 16 |
                                  static_cast<CNA_UINT32>(block[4 * w + 3]) << 24;
    });
}

CNA_STATUS wqGetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled) {
    if (!enabled) return CNA_STATUS_INVALID_PARAM;
    return read_config(portHandle, kGetDCBXEnabled,
                       [&](PortRegion& r) { *enabled = get_field(r.cfg(), cna::wq::kDCBXEnable) ? CNA_TRUE : CNA_FALSE; });
}

CNA_STATUS wqSetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled) {
    // Any nonzero argument becomes 1 before the comparison, so enabling an enabled port is not
    // taken for a change.
    return update_config(portHandle, kSetDCBXEnabled,
                         [&](PortRegion& r) { return change(r.cfg(), cna::wq::kDCBXEnable, enabled ? 1 : 0); });
}

// The output is left untouched, so a caller must look at the status before reading it.
CNA_STATUS wqGetOperDCBXEnabled(CNA_HANDLE /*portHandle*/, CNA_BOOLEAN* /*enabled*/) {
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS wqGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo) {
    if (!portNo) return CNA_STATUS_INVALID_PARAM;
    CNA_UINT32 instance = 0;
    // May also update the instance and port number kept in the handle when the port has moved. On
    // failure portNo is not written.
    return getWQPortIndex(portHandle, &instance, portNo);
}

CNA_STATUS wqGetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8* COS) {
    if (!COS) return CNA_STATUS_INVALID_PARAM;
    bool found = false;
    CNA_STATUS s = read_config(portHandle, kGetFCTrafficCOS, [&](PortRegion& r) {
        const CNA_UINT32 tags = get_field(r.cfg(), cna::wq::kCoSTagsInFCoEFIFO);
        // The lowest set bit wins when several classes are tagged: a mask of 0x28 has bits 3 and 5
        // set and gives class 3.
        for (CNA_UINT8 n = 0; n < 8 && !found; ++n)
            if (tags & (1u << n)) {
                *COS = n;
                found = true;
            }
    });
    // Tested first because found is also false after a failed read, which would otherwise be
    // reported as a value not available.
    if (s != CNA_STATUS_SUCCESS) return s;
    // No class carries FCoE traffic: there is no value to give.
    return found ? CNA_STATUS_SUCCESS : cna::wq::kStatusNotAvailable;
}

CNA_STATUS wqSetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8 COS) {
    // The mask is replaced as a whole, so classes set before are dropped: class 3 stores 0x08. A
    // class of 8 or more stores an empty mask, after which wqGetFCTrafficCOS answers
    // kStatusNotAvailable.
    const CNA_UINT32 tags = COS < 8 ? 1u << COS : 0;
    return update_config(portHandle, kSetFCTrafficCOS,
                         [&](PortRegion& r) { return change(r.cfg(), cna::wq::kCoSTagsInFCoEFIFO, tags); });
}

CNA_STATUS wqGetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig) {
    if (!bandwidthConfig) return CNA_STATUS_INVALID_PARAM;
    // The structure is filled only after a successful read and is not cleared first.
    return read_config(portHandle, kGetBandwidthConfig, [&](PortRegion& r) {
        const CNA_UINT8* cfg = r.cfg();
        bandwidthConfig->StrictPriority = static_cast<CNA_BOOLEAN>(get_field(cfg, cna::wq::kFCoEStrictPriMode));
        bandwidthConfig->FCoEStrictCOS = static_cast<CNA_UINT8>(get_field(cfg, cna::wq::kFCoEStrictPriCos));
        bandwidthConfig->FCoEBandwidthPercent = static_cast<CNA_UINT8>(get_field(cfg, cna::wq::kFCoEPctLinkBW));
        bandwidthConfig->FCoEBandwidthRefresh =
            static_cast<CNA_BOOLEAN>(get_field(cfg, cna::wq::kFCoEBandwidthRefresh));
        bandwidthConfig->NICBandwidthRefresh = static_cast<CNA_BOOLEAN>(get_field(cfg, cna::wq::kNicBandwidthRefresh));
    });
}

CNA_STATUS wqGetOperBandwidthConfig(CNA_HANDLE /*portHandle*/, CNA_BANDWIDTH_CONFIG* bandwidthConfig) {
    if (!bandwidthConfig) return CNA_STATUS_INVALID_PARAM;
    // Cleared although the call is not supported, so a caller that ignores the status sees zeros
    // and not leftover memory.
    std::memset(bandwidthConfig, 0, sizeof *bandwidthConfig);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS wqSetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG bandwidthConfig) {
    // A share above the whole link is refused before anything is read.
    if (bandwidthConfig.FCoEBandwidthPercent > 100) return CNA_STATUS_OUT_OF_RANGE;
    return update_config(portHandle, kSetBandwidthConfig, [&](PortRegion& r) {
        CNA_UINT8* cfg = r.cfg();
        // Each field is compared as the whole byte given, so a value that
        // does not fit its field counts as a change.
        bool changed = false;
        // Every field is set in the buffer, changed or not. That does no harm when all are equal,
        // because the buffer is then dropped without a write.
        auto put = [&](cna::wq::MpiField f, CNA_UINT32 given, CNA_UINT32 stored) {
            if (get_field(cfg, f) != given) changed = true;
            set_field(cfg, f, stored);
        };
        // Flags are reduced to 0 or 1 on both sides; a raw 2 from the caller would otherwise
        // differ from a stored 1 and force a write.
        put(cna::wq::kFCoEStrictPriMode, bandwidthConfig.StrictPriority != 0, bandwidthConfig.StrictPriority != 0);
        put(cna::wq::kFCoEStrictPriCos, bandwidthConfig.FCoEStrictCOS, bandwidthConfig.FCoEStrictCOS);
        put(cna::wq::kFCoEPctLinkBW, bandwidthConfig.FCoEBandwidthPercent, bandwidthConfig.FCoEBandwidthPercent);
        put(cna::wq::kFCoEBandwidthRefresh, bandwidthConfig.FCoEBandwidthRefresh != 0,
            bandwidthConfig.FCoEBandwidthRefresh != 0);
        put(cna::wq::kNicBandwidthRefresh, bandwidthConfig.NICBandwidthRefresh != 0,
            bandwidthConfig.NICBandwidthRefresh != 0);
        return changed;
    });
}

namespace {

// Copies the first record to a block the caller frees with cnaFreeMem.
CNA_STATUS hand_out(const CNA_FCOE_LINKAGE& record, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount) {
    auto* out = static_cast<CNA_FCOE_LINKAGE*>(cnaZMalloc(sizeof(CNA_FCOE_LINKAGE)));
    // Neither output is touched here, so the caller keeps the null pointer that wqGetFCoELinkage
    // stored at its start.
    if (!out) return CNA_STATUS_MALLOC_ERROR;
    *out = record;
    *linkageRecords = out;
    *recordCount = 1;
    return CNA_STATUS_SUCCESS;
}

}  // namespace

// Builds one record from three sources: the library's node and port properties, two flash regions,
// and an alias from the preferences. In cache mode a cached record is handed out instead.
// recordCount is written only on success.
CNA_STATUS wqGetFCoELinkage(CNA_HANDLE portHandle, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount) {
    if (!linkageRecords || !recordCount) return CNA_STATUS_INVALID_PARAM;
    *linkageRecords = nullptr;
    int device = 0;
    // Comes before the cache lookup, so a port that can no longer be found gives an error even
    // when the cache still has a record for it.
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &device)) {
        CNA_LOG_ERROR("wqGetPortDeviceHandle() failed with error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    if (cnaIsCacheDataMode()) {
        // A cache miss is not an error: control falls through to the library and the flash.
        if (const CacheCNAPort* c = FindCacheCNAPortByCNAPortHandle(portHandle))
            return hand_out(c->CnaPortFCoELinkageProperty[c->PortNumber ? 1 : 0], linkageRecords, recordCount);
    }
    CNA_UINT32 instance = 0, port = 0;
    // The port number selects both the offset in the port-configuration region and which FCoE data
    // region is read below.
    if (CNA_STATUS s = getWQPortIndex(portHandle, &instance, &port)) return s;
    CNA_FCOE_LINKAGE record{};
    DEVICENODEPROPERTY node{};
    if (WQ_UINT32 st = wqWQGetHbaDeviceNodeProperty(device, &node); st != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error reading Device Node data: %d:%s", static_cast<int>(st), wqWQGetErrorString(st));
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    DEVICEPORTPROPERTY portprop{};
    // The library's port index is 0 whatever the adapter port number is, just as in port0_wwn:
    // each instance is asked for its own first port.
    if (WQ_UINT32 st = wqWQGetHbaDevicePortProperty(device, 0, &portprop); st != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error reading Device Port data: %d:%s", static_cast<int>(st), wqWQGetErrorString(st));
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    std::memcpy(record.FCPortWWN.Data, portprop.WWN, 8);
    std::memcpy(record.FCAddr.Data, portprop.PortID, 3);
    std::memcpy(record.FCNodeWWN.Data, node.WWN, 8);

    // Of each region only the bytes up to the end of what is taken are read.
    const CNA_UINT32 at = cna::wq::port_config_offset(port);
    std::vector<CNA_UINT8> config;
    if (CNA_STATUS s = cna::wq::read_region(device, WQ_REGION_MPI_PORT_CONFIG, config, at + WQ_MPI_PORT_CONFIG_SIZE)) {
        CNA_LOG_ERROR("Error reading Port Config data from Flash: %u:%s", s, cnaGetStatusDescription(s));
        return s;
    }
    // The requested length is an upper bound, not a promise, so the bytes received are checked
    // before the field is taken.
    if (config.size() < static_cast<size_t>(at) + WQ_MPI_PORT_CONFIG_SIZE) return CNA_STATUS_FLASH_READ_ERROR;
    // The class-of-service tags as the mask they are in flash.
    record.COS = static_cast<CNA_UINT8>(get_field(config.data() + at, cna::wq::kCoSTagsInFCoEFIFO));
    // These two flags are fixed values, not read from the adapter.
    record.IsTagged = CNA_TRUE;
    record.IsVirtualFCPort = CNA_FALSE;

    constexpr size_t kEnodeMac = 64, kEnodeMacEnd = 96;
    std::vector<CNA_UINT8> fcoe;
    // Port 0 has its own region; every other port number uses the port 1 region.
    const CNA_UINT32 fcoe_region = port == 0 ? WQ_REGION_FCOE_DATA_PORT0 : WQ_REGION_FCOE_DATA_PORT1;
    if (CNA_STATUS s = cna::wq::read_region(device, fcoe_region, fcoe, kEnodeMacEnd)) {
        CNA_LOG_ERROR("Error reading FcOE data from Flash: %u:%s", s, cnaGetStatusDescription(s));
        return s;
    }
    if (fcoe.size() < kEnodeMacEnd) return CNA_STATUS_FLASH_READ_ERROR;
    // Takes bytes 64 to 69, well inside the 96 bytes checked above.
    std::memcpy(record.MACAddr.Data, fcoe.data() + kEnodeMac, 6);

    char wwnn[32], wwpn[32], key[128];
    cnaWWNToPropertyStr(record.FCNodeWWN, wwnn, sizeof wwnn);
    cnaWWNToPropertyStr(record.FCPortWWN, wwpn, sizeof wwpn);
    // The key cannot be cut short: the fixed text is 24 characters and each name at most 31, so 86
    // plus the terminator fits in 128. The node name goes before the port name.
    std::snprintf(key, sizeof key, "adapter.wwnn.%s.wwpn.%s.name", wwnn, wwpn);
    // A missing key, or an alias that does not fit the record, is no alias.
    if (cnaDemoGetString(nullptr, key, record.Alias, sizeof record.Alias) != CNA_STATUS_SUCCESS) {
        CNA_LOG_WARNING("Alias Data not found");
        // The failed lookup may have left part of an alias behind, so the field is cleared. The
        // record is still returned, as the alias is optional.
        std::memset(record.Alias, 0, sizeof record.Alias);
    }
    return hand_out(record, linkageRecords, recordCount);
}
