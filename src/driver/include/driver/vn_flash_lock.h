// The lock that keeps flash read-modify-writes of different processes apart.
// It lives above this library (the management API's cross-process
// semaphore), so the layer above hands its take and give down as a record;
// without one installed, nothing is taken.
#pragma once

#include "driver/vn_types.h"
#include "platform/platform.h"

struct VN_FLASH_LOCK_HOOKS {
    // 0 when the lock is held by the calling thread (re-entrant); anything
    // else when it could not be obtained.
    int (*take)(void);
    // Releases one level taken by `take`.
    void (*give)(void);
};

// Installs the hooks, a record that stays valid while installed; nullptr
// removes them.
void vn_set_flash_lock_hooks(const VN_FLASH_LOCK_HOOKS* hooks);

namespace vn::flash {

// Holds the flash lock for a scope: from the first read of a
// read-modify-write to its last write. status() is 0 when held (or when no
// lock is installed) and 21 when it could not be obtained; a caller that
// does not hold it changes nothing. The scope is a write sequence as well:
// once it wrote, its waits no longer end on a signal.
class RmwLock {
public:
    RmwLock();
    ~RmwLock();
    RmwLock(const RmwLock&) = delete;
    RmwLock& operator=(const RmwLock&) = delete;
    VN_STATUS status() const { return status_; }

private:
    plat::WriteSequence sequence_;
    void (*give_)(void) = nullptr;
    VN_STATUS status_ = VN_STATUS_SUCCESS;
};

}  // namespace vn::flash
