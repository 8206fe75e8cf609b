// Load and free of the API library, and its memory and version calls.
#include "cna/cna_library.h"
#include "cna/cna_driver_lock.h"
#include "cna/cna_handles.h"
#include "cna/cna_log.h"
#include "cna/cna_pref.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/wqm_binding.h"

#include "driver/vn_npar.h"
#include "driver/vntools.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Brings the API library up and down, and offers memory, version and driver-feature calls.
// vnStaticLock serialises load and free, and gLibLoaded makes the setup run once until the next
// free. There is no load count: one free ends the library however many loads came before. Teardown
// stops the port tests first, then closes the kept device, retires the process lock and closes the
// WQM library.
std::atomic<int> gLibLoaded{0};
VN_DATALOCK_T vnStaticLock = {};
std::atomic<int> gNPAREnabled{0};
int gStoredHandle = -1;
char gModuleDir[256] = {};
char gSystemDir[256] = {};

namespace {

// While this is null, stopping the port tests does nothing.
std::atomic<CNA_PORT_TEST_STOP_FN> gPortTestStop{nullptr};

constexpr unsigned kMgmtSlots = 256;
constexpr unsigned kMgmtSlotSize = 64;

void query_npar_management() {
    // Cleared first, so that a failed lock or query leaves NPAR marked as off.
    gNPAREnabled.store(0);
    // One fixed-size name slot per function: 256 * 64 = 16,384 bytes.
    std::vector<char> names(kMgmtSlots * kMgmtSlotSize, '\0');
    VN_UINT32 port = 0, count = 0;
    cna::AccessMutexGuard guard;
    if (guard.take() != 0) return;
    if (vn_npar_get_mgmt_func(names.data(), &port, &count, kMgmtSlots) == 0 && count > 0) gNPAREnabled.store(1);
}

void keep_one_device_open() {
    WQ_UINT32 count = wqWQGetNumberOfAdapters();
    // All ones is not used as a count; the first 128 instances are tried instead.
    if (count == 0xFFFFFFFFu) count = 128;
    for (WQ_UINT32 instance = 0; instance < count; ++instance) {
        int handle = -1;
        // An instance that does not open is passed over. If none opens, gStoredHandle keeps -1 and
        // cnaFreeLibrary has nothing to close.
        if (wqWQOpenDevice(instance, &handle) == 0) {
            gStoredHandle = handle;
            return;
        }
    }
}

}  // namespace

CNA_STATUS cnaLoadLibrary(void) {
    CNA_LOG_DEBUG("cnaLoadLibrary()");
    if (!vnCloseLock(&vnStaticLock)) return CNA_STATUS_SUCCESS;
    if (!gLibLoaded.load()) {
        // The lock first: any call that sees the library loaded uses it.
        vnCreateLock(&gProcessLock, 0);
        gLibLoaded.store(1);
        // The id is stored before the flash lock hooks are installed and before the NPAR query,
        // since both use the access mutex. The - 1 leaves out the name's terminator.
        gNPARMutexID.store(cnaCreateNetWQMAccessMutex(kNPARMutexName, sizeof kNPARMutexName - 1));
        cnaInstallDriverFlashLock();
        gSystemDir[0] = '\0';
        gModuleDir[0] = '\0';
        query_npar_management();
        cnaInitDemo();
        wqOpenVNWQMLibrary();
        keep_one_device_open();
    }
    vnOpenLock(&vnStaticLock);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaFreeLibrary(void) {
    if (!vnCloseLock(&vnStaticLock)) return CNA_STATUS_SUCCESS;
    vn_module_cleanup();
    if (gLibLoaded.load()) {
        // Running port tests take the process lock: they end before it goes.
        if (CNA_PORT_TEST_STOP_FN stop = gPortTestStop.load()) stop();
        gLibLoaded.store(0);
        // The device is closed while the WQM library is still open.
        if (gStoredHandle != -1) {
            wqWQCloseDevice(gStoredHandle);
            gStoredHandle = -1;
        }
        if (VN_DATALOCK_T* lock = gProcessLock) {
            // Taking it once more waits for a holder still inside a call.
            vnCloseLock(lock);
            // From here on, pointers that the parse calls gave out for deleted handles are
            // invalid.
            cna::release_retired_handles();
            // Cleared before the lock is released, so that later calls find null and not a lock
            // about to be destroyed. The local copy is what remains to unlock and destroy it.
            gProcessLock = nullptr;
            vnOpenLock(lock);
            vnDestroyLock(lock);
        }
        wqCloseVNWQMLibrary();
    }
    gLibLoaded.store(0);
    vnOpenLock(&vnStaticLock);
    // The hooks go before the mutex memory they depend on. Both steps run even if the library was
    // not loaded.
    cnaRemoveDriverFlashLock();
    freeAccessMutexMemory();
    return CNA_STATUS_SUCCESS;
}

void cnaSetPortTestStopHook(CNA_PORT_TEST_STOP_FN stopAll) { gPortTestStop.store(stopAll); }

void cnaStopPortTestsForDeletion() {
    if (CNA_PORT_TEST_STOP_FN stop = gPortTestStop.load()) stop();
}

void* cnaMalloc(size_t size) {
    // Null can therefore mean a zero size as well as a lack of memory.
    if (size == 0) {
        CNA_LOG_DEBUG("CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...");
        return nullptr;
    }
    return std::malloc(size);
}

void* cnaZMalloc(size_t size) {
    void* p = cnaMalloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

CNA_STATUS cnaFreeMem(void* block) {
    // Unlike free, a null block is reported as an error.
    if (!block) {
        CNA_LOG_DEBUG("CoreFree: Attempted to free NULL pointer...");
        return CNA_STATUS_INVALID_PARAM;
    }
    std::free(block);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetVersion(char* buffer, CNA_SIZE size) {
    if (!buffer || size < 1) return CNA_STATUS_INVALID_PARAM;
    constexpr CNA_SIZE len = sizeof kCnaLibraryVersion - 1;
    // The terminator needs room too. A 7-character version needs size 8; with size 7 the caller
    // gets six characters, a terminator and CNA_STATUS_BUFFER_TOO_SMALL.
    if (size > len) {
        std::memcpy(buffer, kCnaLibraryVersion, len + 1);
        return CNA_STATUS_SUCCESS;
    }
    std::memcpy(buffer, kCnaLibraryVersion, static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
    return CNA_STATUS_BUFFER_TOO_SMALL;
}

CNA_STATUS cnaVNToolsGetAPIFeatures(CNA_VNTOOLS_API_FEATURES* features) {
    if (!features) return CNA_STATUS_INVALID_PARAM;
    *features = CNA_VNTOOLS_API_FEATURES{};
    VNTOOLS_API_FEATURES mask{};
    VN_STATUS st = vn_nic_get_api_features(&mask);
    if (st != 0) {
        CNA_LOG_ERROR("cnaVNToolsGetAPIFeatures: vn_nic_get_api_features() failed with VN_STATUS: %u", st);
        return cnaVNStatusToCNAStatus(st);
    }
    // A plain byte copy, here and in the setter below, so the two structures must keep the same
    // size and layout.
    std::memcpy(features, &mask, sizeof *features);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES features) {
    VNTOOLS_API_FEATURES mask{};
    std::memcpy(&mask, &features, sizeof mask);
    VN_STATUS st = vn_nic_set_api_features(mask);
    if (st != 0) {
        CNA_LOG_ERROR("cnaVNToolsSetAPIFeatures: vn_nic_set_api_features() failed with VN_STATUS: %u", st);
        return cnaVNStatusToCNAStatus(st);
    }
    return CNA_STATUS_SUCCESS;
}
