// Flash image load, chip reset, image validation and post-validation of an
// adapter. Adapters of the hardware tool library are written by the flash-
// update library through a tool-library handle; adapters of the storage
// library by the older update path on a device record filled here. Every
// load holds the cross-process access semaphore.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_flash_steps.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnfu.h"
#include "cna/cna_vnglue.h"
#include "cna/wqm_binding.h"
#include "driver/vn_device_ids.h"
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"
#include "platform/platform.h"

#include "cna_update_identity.h"

namespace {

// The one region value the oldest load calls accept, also passed to the storage library's update.
constexpr CNA_UINT32 kWholeImage = 255;
// Codes this file sends to the caller's callback itself, in the order 103, 101, 102. The first two
// depend on the options and on success so far; 102 closes the load even if the identity check
// refused it. The flash-update library's own codes arrive through relay_progress.
constexpr CNA_UINT32 kProgressPostValidate = 103, kProgressChipReset = 101, kProgressLoadDone = 102;
constexpr unsigned kResetChecks = 60, kResetPauseMs = 1000, kResetSettleMs = 60000;

// Shared by the whole process, because the library's callback carries a code and no context. It is
// set just before the update call and cleared right after it, both while the access guard is held.
CNA_LOADFLASH_UPDATE_HANDLER gCallback = nullptr;
// The flash-update library reports its steps to a plain function.
void relay_progress(uint32_t code) {
    if (gCallback) gCallback(code);
}

// The adapter behind a handle (the checks every call starts with).
CNA_STATUS adapter_of(CNA_HANDLE handle, cna_adapter_data** data, const char* caller) {
    // caller is a prefix for the log line and has no effect on the result.
    CNA_STATUS st = cnaParseAdapterHandle(handle, data);
    if (st != 0) CNA_LOG_ERROR("%svalidateAdapterHandle() failed with error %u:%s", caller, st,
                               cnaGetStatusDescription(st));
    return st;
}

// Null when the cache has no adapter with this serial number. device_id_of accepts a null record,
// interface_of does not, so callers test the result before opening the interface.
CacheCNAPort* cached(const cna_adapter_data& a) { return FindCacheCNAAdapterBySN(a.serialNo); }

using cnaflash::ToolHandle;

const char* interface_of(CacheCNAPort* rec) { return reinterpret_cast<const char*>(rec->WMI_GuidInstName); }

CNA_UINT16 device_id_of(const cna_adapter_data& a, CacheCNAPort* rec) {
    // The handle's own ID wins if it is not 0, then the cached one; without a record the result is
    // 0.
    return a.deviceID ? a.deviceID : rec ? rec->CnaAdapterProperty.DeviceID : 0;
}

CNA_UINT16 chip_revision(VN_ADAPTER_HANDLE h) {
    VN_UINT32 rev = 0;
    // A failed read gives 0, which callers cannot tell from a revision of 0; they carry on with
    // it. Otherwise the low 16 bits are kept, so 0x12345 would become 0x2345.
    if (vn_get_chip_revision_bin(h, &rev) != 0) return 0;
    return static_cast<CNA_UINT16>(rev);
}

// Health monitoring of port 0: read bypassing the cache, set with reset.
CNA_STATUS health_monitoring(CNA_HANDLE adapter, bool set, CNA_BOOLEAN value, CNA_BOOLEAN* current) {
    CNA_HANDLE port = 0;
    CNA_STATUS st = mkOpenPortByAdapter(adapter, 0, &port);
    if (st != 0) return st;
    cna_port_data* pd = nullptr;
    st = cnaParsePortHandle(port, &pd);
    // value counts only when set is true and current only when it is false, so callers pass 0 or
    // null for the other. pd is used only if the port handle was parsed; the port is closed in
    // either case.
    if (st == 0) st = set ? mkSetHealthMonitoringEnabled(pd, value, 1) : mkGetHealthMonitoringEnabled(pd, current);
    mkClosePort(port);
    return st;
}

}  // namespace

// ---- installed ports and chip reset ----

CNA_STATUS mkGetInstalledPorts(CNA_UINT32* portCount, CNA_MACADDR** ports) {
    // On success the caller owns *ports and frees it with free, as installed() does. No ports is a
    // success too, with count 0 and a null list.
    if (!portCount || !ports) return CNA_STATUS_INVALID_PARAM;
    *portCount = 0;
    *ports = nullptr;
    constexpr VN_UINT32 kMaxNames = 128;
    // One flat block of 128 name slots; name i starts at i * VN_PORT_NAME_SLOT. The cast in the
    // next call views the same block as an array of rows.
    std::vector<char> names(static_cast<size_t>(kMaxNames) * VN_PORT_NAME_SLOT, 0);
    VN_UINT32 count = 0;
    if (vn_get_adapter_ports(reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(names.data()), &count, kMaxNames) != 0)
        return CNA_STATUS_NOT_SUPPORTED;
    if (count == 0) return 0;
    // Sized for every reported name, although some may yield no address; found can therefore not
    // pass the end of the list.
    auto* list = static_cast<CNA_MACADDR*>(std::calloc(count, sizeof(CNA_MACADDR)));
    if (!list) return CNA_STATUS_MALLOC_ERROR;
    CNA_UINT32 found = 0;
    // The second bound keeps the loop inside names if the driver reports more ports than there are
    // slots: with a count of 200, 128 names are tried.
    for (VN_UINT32 i = 0; i < count && i < kMaxNames; ++i) {
        ToolHandle th;
        // A port that cannot be opened is left out and does not fail the list.
        if (th.open(&names[static_cast<size_t>(i) * VN_PORT_NAME_SLOT]) != 0) continue;
        // The address is read straight into the next free element, and found moves on only if that
        // worked, so a failed element is used again. With three names of which the second fails,
        // elements 0 and 1 hold the first and third address and the count is 2.
        if (cna_get_permanent_mac(th.h, list[found].Data, sizeof list[found].Data) == 0)
            ++found;
        else
            CNA_LOG_DEBUG("mkGetInstalledPorts: no permanent MAC for %s", &names[static_cast<size_t>(i) * VN_PORT_NAME_SLOT]);
    }
    if (found == 0) {
        std::free(list);
        return 0;
    }
    *portCount = found;
    *ports = list;
    return 0;
}

CNA_STATUS cnaIsChipResetSupported(CNA_HANDLE adapterHandle, CNA_BOOLEAN* isSupported) {
    if (!isSupported) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* a = nullptr;
    // On a bad handle *isSupported is not written. load() counts on this: it presets 0 and looks
    // at the flag alone.
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "")) return st;
    // Only the first R4V generation resets its chip in place.
    *isSupported = a->accessMode == CNA_ACCESS_MODE_MK && device_id_of(*a, cached(*a)) == vn::devid::nic_id(vn::devid::Family::R4V) ? 1 : 0;
    return 0;
}

namespace {

CNA_STATUS installed(cnaflash::PortList& out) {
    CNA_UINT32 n = 0;
    CNA_MACADDR* list = nullptr;
    CNA_STATUS st = mkGetInstalledPorts(&n, &list);
    // If the listing fails, n is still 0 and list null, so out becomes empty and the free does
    // nothing. The status tells a failed listing from a machine without ports.
    out.assign(list, list + n);
    std::free(list);
    return st;
}

}  // namespace

CNA_STATUS cnaChipReset(CNA_HANDLE adapterHandle) {
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "")) return st;
    if (a->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    CacheCNAPort* rec = cached(*a);
    if (!rec) {
        CNA_LOG_ERROR("cnaChipReset(): Unable to find Cached Adapter by Serial Number");
        return CNA_STATUS_INVALID_HANDLE;
    }
    // A change of its own, also after an update or another card's reset:
    // it asks the gate at its own write, and its waits keep their bounds
    // once the card was told to reset.
    const plat::OwnChange reset;
    // The ports as they stand before the reset, which wait_for_ports gets as its reference. They
    // have to be listed before vn_nic_chip_reset. A failed listing is logged and does not hold up
    // the reset.
    cnaflash::PortList base;
    CNA_STATUS status = installed(base);
    if (status != 0) CNA_LOG_ERROR("cnaChipReset(): mkGetInstalledPorts() failed with error %u", status);
    ToolHandle th;
    VN_STATUS vs = th.open(interface_of(rec));
    if (vs != 0) {
        CNA_LOG_ERROR("cnaChipReset(): cna_open_handle(%s) failed with error %d", interface_of(rec), vs);
        return cnaVNStatusToCNAStatus(vs);
    }
    vs = vn_nic_chip_reset(th.h);
    if (vs != 0) {
        CNA_LOG_ERROR("cnaChipReset(): vn_nic_chip_reset() failed with error %d", vs);
        return cnaVNStatusToCNAStatus(vs);
    }
    CNA_STATUS wait = cnaflash::wait_for_ports(base, installed, kResetChecks, kResetPauseMs, kResetSettleMs);
    // A failed wait comes first, then the status of the first listing. If that listing failed but
    // reset and wait went well, the caller still gets the listing's error, although the chip was
    // reset.
    return wait != 0 ? wait : status;
}

// ---- the tool-library load ----

CNA_STATUS cnaMkLoadFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                               CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                               CNA_LOADFLASH_UPDATE_HANDLER callback) {
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "")) return st;
    cnaVNFUInit();
    // Interface name, subsystem IDs and model are all taken from the cached record, so there is no
    // load without the cache.
    if (!cnaIsCacheDataMode()) {
        CNA_LOG_ERROR("cnaMkLoadFlashImage(): Cache mode required for R4V load image");
        return CNA_STATUS_NOT_SUPPORTED;
    }
    CacheCNAPort* rec = cached(*a);
    if (!rec) {
        CNA_LOG_ERROR("cnaMkLoadFlashImage(): Unable to find Cached Adapter by Serial Number");
        return CNA_STATUS_INVALID_HANDLE;
    }
    // The load reads regions (the VPD among them), edits and writes them
    // back: held throughout so another process's change is not undone. The
    // loads above already hold it; a direct caller gets it here.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    // The boot code receives the cached subsystem IDs and model: an identity
    // that stands for a failed read is never written. Checked before anything
    // on the adapter changes.
    CNA_STATUS status = cnaflash::ensure_update_identity(*rec, "cnaMkLoadFlashImage(): ", true);
    // Kept apart from status, because a failed suspension of health monitoring sets status as
    // well. Only a refused identity skips the write; after a failed suspension the image is still
    // written.
    const bool refused = status != 0;
    // True only if this call switched monitoring off. Monitoring that was off already is thus not
    // switched on at the end.
    bool healthOff = false;
    if (!refused && disableHealthM) {
        CNA_BOOLEAN on = 0;
        CNA_STATUS st = health_monitoring(adapterHandle, false, 0, &on);
        if (st == 0 && on) {
            st = health_monitoring(adapterHandle, true, 0, nullptr);
            healthOff = st == 0;
        }
        // An adapter without health monitoring has nothing to suspend, so that answer is no error.
        // Any other failure is kept as the result and later rules out post-validation and chip
        // reset.
        if (st != 0 && st != CNA_STATUS_NOT_SUPPORTED) {
            CNA_LOG_ERROR("cnaMkLoadFlashImage(): health monitoring could not be suspended (error %u)", st);
            status = st;
        }
    }
    if (!refused) {
        // The handle's scope ends with this block, before post-validation and chip reset open
        // handles of their own on the same interface.
        ToolHandle th;
        VN_STATUS vs = th.open(interface_of(rec));
        if (vs != 0) {
            status = cnaVNStatusToCNAStatus(vs);
        } else {
            // Quiescent mode only eases the write: an adapter a killed run left
            // quiescent refuses to enter it again, and must still take an image.
            vs = vn_change_quiescent_mode(th.h, 1);
            if (vs != 0)
                CNA_LOG_WARNING("cnaMkLoadFlashImage() Enable Quiescent Mode failed with error [%u] - ignoring failure",
                                vs);
            const CNA_ADAPTER_PROPERTIES& p = rec->CnaAdapterProperty;
            // Must be set before the update call, which reports its steps through relay_progress.
            // Without a callback the library gets a null function instead.
            gCallback = callback;
            VNFU_STATUS us = vnfuUpdateFirmwareImage2(th.h, device_id_of(*a, rec), chip_revision(th.h), p.SubSystemID,
                                                      p.SubVendorID, p.Model, imageBufferSize, imageBuffer,
                                                      callback ? relay_progress : nullptr);
            gCallback = nullptr;
            if (us != 0) {
                CNA_LOG_ERROR("cnaMkLoadFlashImage(): vnfuUpdateFirmwareImage failed with error %d", us);
                // The first error is the one returned: after a failed suspension of health
                // monitoring, a failed update shows in the log alone.
                if (status == 0) status = cnaVNFUStatusToCNAStatus(us);
            }
            // Tried even if entering the mode failed, which also covers an adapter that was
            // quiescent before this call.
            vs = vn_change_quiescent_mode(th.h, 0);
            if (vs != 0)
                CNA_LOG_WARNING("cnaMkLoadFlashImage() Disable Quiescent Mode failed with error [%u] - ignoring failure",
                                vs);
        }
    }
    // Runs only if everything so far succeeded. The called function takes the access guard again
    // while this one still holds it, so take() has to allow nesting within the process.
    if (status == 0 && postValidate) {
        if (callback) callback(kProgressPostValidate);
        CNA_STATUS st = cnaPostValidateFlashImage(adapterHandle, imageBuffer, imageBufferSize);
        if (st != 0) {
            CNA_LOG_ERROR("cnaMkLoadFlashImage(): post-validation failed with error %u", st);
            status = st;
        }
    }
    // Health monitoring suspended for the load comes back whatever the load did.
    if (healthOff) {
        CNA_STATUS st = health_monitoring(adapterHandle, true, 1, nullptr);
        // An earlier error is not overwritten. If all went well until here, a failed restore
        // becomes the result and also keeps the chip reset below from running.
        if (st != 0 && status == 0) status = st;
    }
    if (status == 0 && resetChip) {
        // A change of its own: told to end at any moment before the reset's
        // write (during the load too), the step is not announced, nothing is
        // reset and a reboot activates the new flash (46).
        const plat::OwnChange reset;
        if (callback) callback(kProgressChipReset);
        CNA_STATUS st = cnaChipReset(adapterHandle);
        if (st != 0) {
            CNA_LOG_ERROR("cnaMkLoadFlashImage(): Chip Reset failed with error %d", st);
            // Whatever kept the reset from completing, the caller gets 46 and not the reset's own
            // status, which is in the log. The image has been written by then.
            status = 46;
        }
    }
    if (callback) callback(kProgressLoadDone);
    return status;
}

// ---- loads from a buffer and from a file ----

namespace {

CNA_STATUS load(CNA_HANDLE adapterHandle, const char* path, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                CNA_LOADFLASH_UPDATE_HANDLER callback) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // path decides the form of the call. With a path only the empty string is refused and the
    // buffer is ignored; without one, both a buffer and a size above 0 are needed.
    if (path ? path[0] == 0 : (!imageBuffer || imageBufferSize == 0)) return CNA_STATUS_INVALID_PARAM;
    // Asked before the flash is touched, so a reset that is not possible stops the load instead of
    // failing after it. The call's status is not needed: on failure supported stays 0. A bad
    // handle combined with resetChip is therefore reported as not supported.
    if (resetChip) {
        CNA_BOOLEAN supported = 0;
        cnaIsChipResetSupported(adapterHandle, &supported);
        if (!supported) return CNA_STATUS_NOT_SUPPORTED;
    }
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, path ? "cnaLoadFlashImageV3() - " : "")) return st;
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    switch (a->accessMode) {
    // A demo adapter succeeds at once; an image path is not even opened.
    case CNA_ACCESS_MODE_DEMO: return 0;
    case CNA_ACCESS_MODE_WQ: {
        // This branch makes no use of the health, post-validation and callback arguments.
        // resetChip cannot be set here, since the check above passes only adapters of the tool
        // library.
        WQMDevice device{};
        CNA_STATUS st = loadWQMDevice(adapterHandle, &device);
        if (st != 0) {
            CNA_LOG_ERROR("loadWQMDevice() failed with error %d", st);
            return st;
        }
        // The update reaches the flash through these operations, so they are set before it starts.
        wqmFlashSetOps(cnaWqmFlashOps());
        WQ_UINT16 count = 0;
        // The update function takes a non-const name, so it gets a private copy. In the buffer
        // form, "BUFFER" stands in for a path.
        std::string name = path ? path : "BUFFER";
        int32_t rc = updateOptionROMSingleHBA(&device, reinterpret_cast<WQ_UINT8*>(name.data()), &count, kWholeImage,
                                              path ? nullptr : imageBuffer,
                                              path ? 0 : static_cast<int32_t>(imageBufferSize));
        if (!path) wqWQCloseDevice(device.DeviceHandle);
        if (rc == 0) return 0;
        CNA_LOG_ERROR("updateOptionROMSingleHBA() failed with error %d:%s", rc,
                      wqWQGetErrorString(static_cast<WQ_UINT32>(rc)));
        return cnaConvertSCFXToStatus(rc);
    }
    case CNA_ACCESS_MODE_MK: {
        if (!path)
            return cnaMkLoadFlashImage(adapterHandle, imageBuffer, imageBufferSize, resetChip, disableHealthM,
                                       postValidate, callback);
        std::string data;
        // The file is read whole into memory before cnaMkLoadFlashImage starts, so an unreadable
        // file leaves the adapter unchanged. Running out of memory has its own status; other
        // errors count as file access.
        int rc = plat::read_input_file(path, data);
        if (rc != 0) {
            CNA_LOG_ERROR("unable to open file [%s]", path);
            return rc == -ENOMEM ? CNA_STATUS_MALLOC_ERROR : CNA_STATUS_FILE_ACCESS;
        }
        std::vector<CNA_UINT8> image(data.begin(), data.end());
        // An empty file gets the same answer as an empty buffer.
        if (image.empty()) return CNA_STATUS_INVALID_PARAM;
        return cnaMkLoadFlashImage(adapterHandle, image.data(), static_cast<CNA_UINT32>(image.size()), resetChip,
                                   disableHealthM, postValidate, callback);
    }
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

}  // namespace

CNA_STATUS cnaLoadFlashImageBufferV3(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                     CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                                     CNA_LOADFLASH_UPDATE_HANDLER callback) {
    // The null path selects the buffer form of load().
    return load(adapterHandle, nullptr, imageBuffer, imageBufferSize, resetChip, disableHealthM, postValidate,
                callback);
}

CNA_STATUS cnaLoadFlashImageBufferV2(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                     CNA_BOOLEAN resetChip, CNA_LOADFLASH_UPDATE_HANDLER callback) {
    // The two zeros mean that health monitoring is left running and the image is not validated
    // after the write.
    return cnaLoadFlashImageBufferV3(adapterHandle, imageBuffer, imageBufferSize, resetChip, 0, 0, callback);
}

CNA_STATUS cnaLoadFlashImageBuffer(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                   CNA_UINT32 region) {
    // Checked before the library and the handle, so a wrong region is reported first. The load
    // then runs without chip reset and without progress reports.
    if (region != kWholeImage) return CNA_STATUS_INVALID_PARAM;
    CNA_STATUS st = cnaLoadFlashImageBufferV2(adapterHandle, imageBuffer, imageBufferSize, 0, nullptr);
    if (st != 0) CNA_LOG_ERROR("cnaLoadFlashImageBufferV2() failed with error %u:%s", st, cnaGetStatusDescription(st));
    return st;
}

CNA_STATUS cnaLoadFlashImageV3(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                               CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                               CNA_LOADFLASH_UPDATE_HANDLER callback) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // A null path has to be stopped here, because load() takes it for the buffer form. load()
    // repeats the library check; doing it here as well reports a missing library ahead of a null
    // path.
    if (!imagePath) return CNA_STATUS_INVALID_PARAM;
    return load(adapterHandle, reinterpret_cast<const char*>(imagePath), nullptr, 0, resetChip, disableHealthM,
                postValidate, callback);
}

CNA_STATUS cnaLoadFlashImageV2(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                               CNA_LOADFLASH_UPDATE_HANDLER callback) {
    // As in the buffer call of this version, no health suspension and no post-validation.
    CNA_STATUS st = cnaLoadFlashImageV3(adapterHandle, imagePath, resetChip, 0, 0, callback);
    if (st != 0)
        CNA_LOG_ERROR("cnaLoadFlashImageV2() - cnaLoadFlashImageV3() failed with error %u:%s", st,
                      cnaGetStatusDescription(st));
    return st;
}

CNA_STATUS cnaLoadFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_UINT32 region) {
    // Same rule as in cnaLoadFlashImageBuffer: the whole image or nothing.
    if (region != kWholeImage) return CNA_STATUS_INVALID_PARAM;
    CNA_STATUS st = cnaLoadFlashImageV2(adapterHandle, imagePath, 0, nullptr);
    if (st != 0) CNA_LOG_ERROR("cnaLoadFlashImageV2() failed with error %u:%s", st, cnaGetStatusDescription(st));
    return st;
}

// ---- validation and post-validation ----

CNA_STATUS cnaMkValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                   CNA_BOOLEAN* downgrade) {
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "")) return st;
    cnaVNFUInit();
    if (!cnaIsCacheDataMode()) {
        CNA_LOG_ERROR("cnaMkValidateFlashImage(): Cache mode required for R4V validate image");
        return CNA_STATUS_NOT_SUPPORTED;
    }
    CacheCNAPort* rec = cached(*a);
    if (!rec) {
        CNA_LOG_ERROR("cnaMkValidateFlashImage(): Unable to find Cached Adapter by Serial Number");
        return CNA_STATUS_INVALID_HANDLE;
    }
    // Stays 0 for an adapter of the storage library and also if the interface cannot be opened;
    // validation then goes on with 0 instead of failing.
    CNA_UINT16 rev = 0;
    if (a->accessMode == CNA_ACCESS_MODE_MK) {
        ToolHandle th;
        if (th.open(interface_of(rec)) == 0) rev = chip_revision(th.h);
    }
    const CNA_ADAPTER_PROPERTIES& p = rec->CnaAdapterProperty;
    // Here and in post-validation the chip revision follows the subsystem IDs, while in
    // vnfuUpdateFirmwareImage2 it comes before them. A mix-up of these numbers could compile
    // unnoticed.
    VNFU_STATUS vs = vnfuValidateFirmwareImage(device_id_of(*a, rec), p.SubSystemID, p.SubVendorID, rev,
                                               imageBufferSize, imageBuffer);
    if (vs != 0) {
        CNA_LOG_ERROR("cnaMkValidateFlashImage(): vnfuValidateFirmwareImage() failed with error %d", vs);
        return cnaVNFUStatusToCNAStatus(vs);
    }
    // The version comparison is optional and comes after the image has passed, so *downgrade is
    // not written if validation fails. version has room for 15 characters and the terminator.
    if (downgrade) {
        const flash::Bytes image(imageBuffer, imageBufferSize);
        char version[16] = "";
        vnfuILT_Header_GetImageVersion(image, version, sizeof version);
        cnaflash::compare_versions(p.FlashVersion, version, downgrade);
    }
    return 0;
}

CNA_STATUS cnaValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                 CNA_BOOLEAN* downgrade) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!imageBuffer) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "")) return st;
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    switch (a->accessMode) {
    // Success without a look at the image; *downgrade keeps the caller's value.
    case CNA_ACCESS_MODE_DEMO: return 0;
    // Both libraries' adapters share one path. The called function opens a tool handle only for
    // the hardware tool library's mode.
    case CNA_ACCESS_MODE_WQ:
    case CNA_ACCESS_MODE_MK: return cnaMkValidateFlashImage(adapterHandle, imageBuffer, imageBufferSize, downgrade);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

CNA_STATUS cnaPostValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!imageBuffer) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = adapter_of(adapterHandle, &a, "cnaPostValidateFirmwareImage() - ")) return st;
    if (a->accessMode != CNA_ACCESS_MODE_MK) {
        CNA_LOG_ERROR("cnaPostValidateFirmwareImage() - not supported for non r4vseries adapters");
        return CNA_STATUS_NOT_SUPPORTED;
    }
    if (!cnaIsCacheDataMode()) {
        CNA_LOG_ERROR("cnaPostValidateFirmwareImage(): Cache mode required for R4V post validate image");
        return CNA_STATUS_NOT_SUPPORTED;
    }
    cnaVNFUInit();
    // Also reached from cnaMkLoadFlashImage, which holds the guard already. A direct caller gets
    // it here, so the flash is compared under the same hold as a load.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    CacheCNAPort* rec = cached(*a);
    if (!rec) {
        CNA_LOG_ERROR("cnaPostValidateFirmwareImage(): Unable to find Cached Adapter by Serial Number");
        return CNA_STATUS_INVALID_HANDLE;
    }
    ToolHandle th;
    if (VN_STATUS vs = th.open(interface_of(rec))) return cnaVNStatusToCNAStatus(vs);
    // Compared against the adapter's own model and IDs, not ones that stand
    // for a read that failed while the cache was built.
    if (CNA_STATUS st = cnaflash::ensure_update_identity(*rec, "cnaPostValidateFirmwareImage(): ", true)) return st;
    const CNA_ADAPTER_PROPERTIES& p = rec->CnaAdapterProperty;
    // Unlike cnaValidateFlashImage, this takes the open handle and the model as well, so the image
    // can be compared with what the adapter holds.
    VNFU_STATUS vs = vnfuPostValidateFirmwareImage(th.h, device_id_of(*a, rec), p.SubSystemID, p.SubVendorID,
                                                   chip_revision(th.h), p.Model, imageBufferSize, imageBuffer);
    if (vs != 0) {
        CNA_LOG_ERROR("cnaPostValidateFirmwareImage(): vnfuPostValidateFirmwareImage() failed with error %d", vs);
        return cnaVNFUStatusToCNAStatus(vs);
    }
    return 0;
}

// ---- the device record of the storage library's update path ----

CNA_STATUS loadWQMDevice(CNA_HANDLE adapterHandle, WQMDevice* device) {
    // Fills the whole record or returns an error. The record is reset first, so nothing from an
    // earlier use survives, but after a failure it may be partly filled and must not be used.
    if (!device) return CNA_STATUS_INVALID_PARAM;
    *device = WQMDevice{};
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = cnaParseAdapterHandle(adapterHandle, &a)) return st;
    device->DeviceNumber = a->deviceInstance;
    device->DeviceHandle = a->deviceHandle;
    const int d = device->DeviceHandle;
    WQ_UINT32 ws = wqWQGetHbaDeviceChipProperty(d, &device->DeviceChipProperty);
    if (ws != 0) {
        CNA_LOG_ERROR("wqWQGetHbaDeviceChipProperty failed (0x%x) (%s)", ws, wqWQGetErrorString(ws));
        return CNA_STATUS_SYSTEM_ERROR;
    }
    // The chain stops at the first failing read, so ws holds the code of that read when it is
    // logged.
    if ((ws = wqWQGetHbaDeviceDriverProperty(d, &device->DeviceDriverProperty)) != 0 ||
        (ws = wqWQGetHbaDeviceNodeProperty(d, &device->DeviceNodeProperty)) != 0 ||
        (ws = wqWQGetHbaDevicePortProperty(d, 0, &device->DevicePortProperty)) != 0) {
        CNA_LOG_INFO("loadWQMDevice: device property read failed (0x%x) (%s)", ws, wqWQGetErrorString(ws));
        return CNA_STATUS_SYSTEM_ERROR;
    }
    // A failed beacon read does not end the call. The model is looked at only after such a failure
    // and decides whether a line is logged: only for models with "23" in the name.
    if (wqWQGetBeaconControl(d, &device->BeaconControlFlags) != 0 &&
        std::strstr(device->DeviceNodeProperty.Model, "23"))
        CNA_LOG_INFO("loadWQMDevice: beacon control not read");
    // Statistics are optional too, unlike the two NVRAM images below, either of which fails the
    // call.
    if (wqWQGetStatistics(d, 0, &device->DeviceStatistics) != 0) CNA_LOG_INFO("loadWQMDevice: statistics not read");
    if ((ws = wqWQGetNVRam(d, 0, WQ_NVRAM_INITIAL, device->DeviceInitialNVRAM, sizeof device->DeviceInitialNVRAM)) != 0 ||
        (ws = wqWQGetNVRam(d, 0, WQ_NVRAM_CURRENT, device->DeviceCurrentNVRAM, sizeof device->DeviceCurrentNVRAM)) != 0) {
        CNA_LOG_INFO("wqWQGetNVRam failed (0x%x) (%s)", ws, wqWQGetErrorString(ws));
        return CNA_STATUS_SYSTEM_ERROR;
    }
    // The adapter's functions are consecutive instances with its serial number.
    constexpr WQ_UINT32 kMaxInstances = 4096;
    WQ_UINT32 count = 0, index = 0;
    bool begun = false;
    // Instances before the first match are passed over, and the first one after the run ends the
    // search. If 0 and 1 are another adapter, 2 and 3 match, 3 is the device itself and 4 differs,
    // then count is 2 and index is 2.
    for (WQ_UINT32 i = 0; i < kMaxInstances; ++i) {
        int h = -1;
        // A gap before the run is skipped, while a gap after its start ends it. With no match, all
        // 4096 instances are tried.
        if (wqWQOpenDevice(i, &h) != 0) {
            if (begun) break;
            continue;
        }
        DEVICENODEPROPERTY node{};
        DEVICEPORTPROPERTY port{};
        // A failed property read counts as a different adapter and so also ends a run that has
        // begun.
        bool same = wqWQGetHbaDeviceNodeProperty(h, &node) == 0 &&
                    std::memcmp(node.SerialNumber, device->DeviceNodeProperty.SerialNumber, 32) == 0;
        if (same) {
            begun = true;
            // A function whose port properties cannot be read stays part of the run but is not
            // counted, so those after it get a number one lower.
            if (wqWQGetHbaDevicePortProperty(h, 0, &port) == 0) {
                ++count;
                // Node and port name must both match for the function to be the device itself.
                // index takes count after its increment and so starts at 1.
                if (std::memcmp(node.WWN, device->DeviceNodeProperty.WWN, 8) == 0 &&
                    std::memcmp(port.WWN, device->DevicePortProperty.WWN, 8) == 0)
                    index = count;
            }
        }
        // Closed before the test below can leave the loop, so no handle opened here stays open.
        wqWQCloseDevice(h);
        if (!same && begun) break;
    }
    // As numbering starts at 1, 0 means the device was not found among its own adapter's
    // functions.
    if (index == 0) {
        CNA_LOG_INFO("Failed to find 1 or more devices with matching serialno");
        return CNA_STATUS_SYSTEM_ERROR;
    }
    device->PortCount = count;
    device->PortIndex = index;
    CNA_LOG_INFO("loadWQMDevice: handle %d, number %u, ports %u, index %u", device->DeviceHandle, device->DeviceNumber,
                 count, index);
    return 0;
}
