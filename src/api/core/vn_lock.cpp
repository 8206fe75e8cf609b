// The recursive process lock.
#include "cna/vn_lock.h"

#include <cstdlib>
#include <new>

// A heap-allocated mutex that its holding thread may take again. vnCloseLock acquires and
// vnOpenLock releases, with the owner's id and a nesting count kept beside the mutex. After two
// closes by one thread, only the second open lets another thread in.
VN_DATALOCK_T* gProcessLock = nullptr;

int vnCreateLock(VN_DATALOCK_T** lock, unsigned /*key*/) {
    if (!lock) return 0;
    *lock = nullptr;
    auto* l = static_cast<VN_DATALOCK_T*>(std::calloc(1, sizeof(VN_DATALOCK_T)));
    if (!l) return 0;
    if (pthread_mutex_init(&l->mutex, nullptr) != 0) {
        std::free(l);
        return 0;
    }
    *lock = l;
    return 1;
}

int vnCloseLock(VN_DATALOCK_T* lock) {
    if (!lock) return 0;
    // Only the owner can have stored its own id, so this unlocked read is safe.
    if (lock->lockedByThread != 0 && pthread_equal(lock->lockedByThread, pthread_self())) {
        ++lock->count;
        return 1;
    }
    if (pthread_mutex_lock(&lock->mutex) != 0) return 0;
    lock->lockedByThread = pthread_self();
    lock->count = 1;
    return 1;
}

int vnOpenLock(VN_DATALOCK_T* lock) {
    if (!lock || lock->lockedByThread == 0 || !pthread_equal(lock->lockedByThread, pthread_self())) return 0;
    if (--lock->count != 0) return 1;
    // The owner is cleared while the mutex is still held. After the unlock, this store could erase
    // the id the next holder had just written.
    lock->lockedByThread = 0;
    return pthread_mutex_unlock(&lock->mutex) == 0 ? 1 : 0;
}

int vnDestroyLock(VN_DATALOCK_T* lock) {
    if (!lock) return 0;
    int ok = pthread_mutex_destroy(&lock->mutex) == 0 ? 1 : 0;
    std::free(lock);
    return ok;
}
