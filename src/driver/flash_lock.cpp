#include "driver/vn_flash_lock.h"
#include "driver/vn_read_once.h"

#include <atomic>

namespace {

// Read by any thread at any time; the record itself is the installer's.
std::atomic<const VN_FLASH_LOCK_HOOKS*> g_hooks{nullptr};

}  // namespace

void vn_set_flash_lock_hooks(const VN_FLASH_LOCK_HOOKS* hooks) {
    g_hooks.store(hooks && hooks->take && hooks->give ? hooks : nullptr);
}

namespace vn::flash {

RmwLock::RmwLock() {
    if (const VN_FLASH_LOCK_HOOKS* h = g_hooks.load()) {
        if (h->take() != 0) {
            status_ = VN_STATUS_MUTEX_ERROR;
            return;
        }
        give_ = h->give;
    }
    // What is written back is built from what the flash holds once the lock
    // is held, never from a read kept from before.
    vn::read_once::forget_flash();
}

RmwLock::~RmwLock() {
    if (give_) give_();
}

}  // namespace vn::flash
