// Version texts of an image and of an adapter's flash, and board-
// configuration edits from a description file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_flash_steps.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_vnfu.h"
#include "cna/cna_vnglue.h"
#include "driver/vn_flash.h"
#include "flash/vnfu_boardcfg.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_versions.h"
#include "platform/platform.h"

#include "cna_update_identity.h"

// copy_versions() moves the library's structure into the API's with one memcpy, so a difference in
// size stops the build here. Equal size says nothing of the order of the fields: a change to one
// structure has to be repeated in the other at the same place.
static_assert(sizeof(CNA_IMAGEVERSIONS) == sizeof(VNFU_FW_IMAGE_VERSIONS));

namespace {

using cnaflash::ToolHandle;

// The library's texts in the API's order: the two-digit multiboot form first.
void copy_versions(const VNFU_FW_IMAGE_VERSIONS& v, CNA_IMAGEVERSIONS* out) {
    std::memcpy(out, &v, sizeof v);
}

}  // namespace

// Works on a buffer in memory alone, so it takes no adapter handle and no mutex and does not ask
// whether the library was loaded. The output is cleared before parsing and filled after success,
// so a failed parse leaves empty texts, not those of an earlier call.
CNA_STATUS cnaGetFlashImageVersion(CNA_IMAGEVERSIONS* imageVersions, CNA_UINT8* imageBuffer,
                                   CNA_UINT32 imageBufferSize) {
    if (!imageVersions || !imageBuffer) return CNA_STATUS_INVALID_PARAM;
    std::memset(imageVersions, 0, sizeof *imageVersions);
    cnaVNFUInit();
    VNFU_FW_IMAGE_VERSIONS v{};
    VNFU_STATUS st = vnfuGetFirmwareImageVersion(&v, flash::Bytes(imageBuffer, imageBufferSize));
    if (st != 0) {
        CNA_LOG_ERROR("cnaGetFlashImageVersion: vnfuGetFirmwareImageVersion() returns error: %u",
                      static_cast<unsigned>(st));
        return cnaVNFUStatusToCNAStatus(st);
    }
    copy_versions(v, imageVersions);
    return 0;
}

// Goes from handle to cached record to driver handle, and only then reads the flash. The output is
// cleared before the mutex is taken, so each return after that point, the early successes
// included, leaves zeros unless the versions were really read.
CNA_STATUS cnaGetAdapterVersions(CNA_HANDLE adapterHandle, CNA_IMAGEVERSIONS* imageVersions) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!imageVersions) return CNA_STATUS_INVALID_PARAM;
    std::memset(imageVersions, 0, sizeof *imageVersions);
    // Taken before the handle is resolved and kept in scope to the end, so the cache lookup and
    // the flash read happen under the same lock.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = cnaParseAdapterHandle(adapterHandle, &a)) {
        CNA_LOG_ERROR("cnaGetAdapterVersions(): validateAdapterHandle() failed with error %u:%s", st,
                      cnaGetStatusDescription(st));
        return st;
    }
    // A demo adapter succeeds with all-zero texts and its hardware is not touched.
    if (a->accessMode == CNA_ACCESS_MODE_DEMO) return 0;
    if (a->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    CacheCNAPort* rec = FindCacheCNAAdapterBySN(a->serialNo);
    if (!rec) return CNA_STATUS_INVALID_HANDLE;
    // Success here also comes with the zeroed structure, so a caller has to take empty texts as
    // "no versions", not as an error.
    if (rec->CnaAdapterProperty.PhysicalPortIDCount == 0) {
        CNA_LOG_ERROR("cnaGetAdapterVersions: invalide adapterProperties.PhysicalPortIDCount=%u", 0u);
        return 0;
    }
    ToolHandle th;
    if (VN_STATUS vs = th.open(reinterpret_cast<const char*>(rec->WMI_GuidInstName))) return cnaVNStatusToCNAStatus(vs);
    VN_UINT32 rev = 0;
    if (VN_STATUS vs = vn_get_chip_revision_bin(th.h, &rev)) return cnaVNStatusToCNAStatus(vs);
    // The library call below gets a handle, a device ID and a chip revision; the driver operations
    // it is to use are registered here by device ID, so this has to come first.
    cnaVNFUInit();
    VNFU_FW_IMAGE_VERSIONS v{};
    // The handle's own device ID wins; zero there means unset, and the cached property is used
    // instead.
    const CNA_UINT16 device = a->deviceID ? a->deviceID : rec->CnaAdapterProperty.DeviceID;
    VNFU_STATUS st = vnfuGetFlashVersions(th.h, device, rev, &v);
    if (st != 0) {
        CNA_LOG_ERROR("cnaGetAdapterVersions: vnfuGetFlashVersions() failed with error %d", st);
        return cnaVNFUStatusToCNAStatus(st);
    }
    copy_versions(v, imageVersions);
    return 0;
}

namespace {

// Common body of the update and the replace call. The flag picks the log prefix, the device
// families accepted, whether the subsystem IDs are needed, and the library function. Refusals that
// need no hardware come first, and the file is read before the mutex is taken, so a bad path does
// not hold up other users of the lock.
CNA_STATUS board_config(CNA_HANDLE adapterHandle, CNA_UINT8* filePath, bool replace) {
    const char* who = replace ? "cnaReplaceBoardConfig(): " : "cnaUpdateBoardConfig(): ";
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!filePath) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = cnaParseAdapterHandle(adapterHandle, &a)) return st;
    // A null record is tolerated until the mode and family checks are done: an unsupported adapter
    // is then reported as not supported even when it is not in the cache.
    CacheCNAPort* rec = a->accessMode == CNA_ACCESS_MODE_MK ? FindCacheCNAAdapterBySN(a->serialNo) : nullptr;
    const CNA_UINT16 device = a->deviceID ? a->deviceID : rec ? rec->CnaAdapterProperty.DeviceID : 0;
    // An R4V device passes for both operations, a Vintra device only for the update. With replace
    // true the second half is false, so a Vintra device that is not R4V ends in
    // CNA_STATUS_NOT_SUPPORTED.
    const bool family = vnfuIsR4VDevice(device) || (!replace && vnfuIsVintraDevice(device));
    if (a->accessMode != CNA_ACCESS_MODE_MK || !family) return CNA_STATUS_NOT_SUPPORTED;
    if (!cnaIsCacheDataMode()) {
        CNA_LOG_ERROR("%sCache mode required for R4V validate image", who);
        return CNA_STATUS_NOT_SUPPORTED;
    }
    if (!rec) {
        CNA_LOG_ERROR("%sFindCacheCNAAdapterBySN failed", who);
        return CNA_STATUS_INVALID_HANDLE;
    }
    ToolHandle th;
    if (VN_STATUS vs = th.open(reinterpret_cast<const char*>(rec->WMI_GuidInstName))) return cnaVNStatusToCNAStatus(vs);
    const char* path = reinterpret_cast<const char*>(filePath);
    std::string text;
    if (plat::read_input_file(path, text) != 0) {
        CNA_LOG_ERROR("%sunable to open file [%s]", who, path);
        return CNA_STATUS_FILE_ACCESS;
    }
    // A file that opens but holds nothing is reported as a corrupt image, apart from the access
    // error above.
    if (text.empty()) {
        CNA_LOG_ERROR("%simage [%s] file is empty", who, path);
        return CNA_STATUS_IMAGE_CORRUPT;
    }
    // The region is read, patched and written whole: another process's
    // change between the read and the write would be undone.
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take(); st != CNA_STATUS_SUCCESS) return st;
    cnaVNFUInit();
    // The update writes only where the adapter's subsystem IDs match the
    // file's: IDs that stand for a failed read match nothing they should.
    if (CNA_STATUS ids = replace ? 0 : cnaflash::ensure_update_identity(*rec, who, false)) return ids;
    // This refers to the same record the identity check may just have filled in, so the IDs passed
    // below are the ones read again.
    const CNA_ADAPTER_PROPERTIES& p = rec->CnaAdapterProperty;
    VNFU_STATUS st = replace ? vnfuReplaceBoardConfigData(th.h, device, static_cast<VN_UINT32>(text.size()), text.data())
                             : vnfuUpdateBoardConfigData(th.h, device, p.SubSystemID, p.SubVendorID,
                                                         static_cast<VN_UINT32>(text.size()), text.data());
    if (st != 0) {
        CNA_LOG_ERROR("%sboard configuration failed with error %d", who, st);
        return cnaVNFUStatusToCNAStatus(st);
    }
    return 0;
}

}  // namespace

CNA_STATUS cnaUpdateBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath) {
    return board_config(adapterHandle, filePath, false);
}

CNA_STATUS cnaReplaceBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath) {
    return board_config(adapterHandle, filePath, true);
}

// One size serves both buffers, so each must hold at least iMaxSize bytes. The first is passed as
// a read-only view, the second as the one to be changed. Whatever non-zero code the library
// returns becomes the same API status, so the caller cannot tell the causes apart.
CNA_STATUS cnavnfuPreserveCHXDefaults(CNA_UINT8* biosOriBuf, CNA_UINT8* pBuffer, CNA_UINT32 iMaxSize) {
    if (!biosOriBuf || !pBuffer) return CNA_STATUS_INVALID_PARAM;
    const int rc =
        vnfuPreserveCHXDefaults(flash::Bytes(biosOriBuf, iMaxSize), flash::MutableBytes(pBuffer, iMaxSize), iMaxSize);
    return rc == 0 ? CNA_STATUS{0} : CNA_STATUS{CNA_STATUS_FLASH_INVALID_DATA};
}
