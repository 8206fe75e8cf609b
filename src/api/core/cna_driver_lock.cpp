/*
 * Lets the driver take and release the shared access mutex through two callbacks. Each looks up
 * the mutex id when it is called, and an id of 0 makes the take fail.
 */
#include "cna/cna_driver_lock.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"

#include "driver/vn_flash_lock.h"

namespace {

int take_access_mutex() {
    CNA_UINT32 id = getNPARMutexID();
    if (id == 0) return CNA_STATUS_MUTEX_ERROR;
    return static_cast<int>(cnaLockNetWQMAccessMutex(static_cast<int>(id), kAccessMutexDefaultLockTimeout));
}

void give_access_mutex() { cnaUnlockNetWQMAccessMutex(static_cast<int>(getNPARMutexID())); }

}  // namespace

void cnaInstallDriverFlashLock(void) {
    // Static, so that the pointer given to the driver stays valid after the return.
    static const VN_FLASH_LOCK_HOOKS hooks = {take_access_mutex, give_access_mutex};
    vn_set_flash_lock_hooks(&hooks);
}

void cnaRemoveDriverFlashLock(void) { vn_set_flash_lock_hooks(nullptr); }
