// The API's recursive in-process lock. Note the names: vnCloseLock ACQUIRES
// the lock and vnOpenLock RELEASES it.
#pragma once

#include <pthread.h>

typedef struct vn_datalock_s {
    char initialized;           // not used by the lock operations
    pthread_mutex_t mutex;
    pthread_t lockedByThread;   // 0 when free
    int count;                  // owner's nesting depth
} VN_DATALOCK_T;

// 1 success, 0 failure; a NULL record gives 0.
int vnCreateLock(VN_DATALOCK_T** lock, unsigned key);
int vnCloseLock(VN_DATALOCK_T* lock);
int vnOpenLock(VN_DATALOCK_T* lock);
int vnDestroyLock(VN_DATALOCK_T* lock);

// The process lock: handle list, log settings, event registrations, port-test
// status, port IDs. Exists only while the API library is loaded.
extern VN_DATALOCK_T* gProcessLock;

// Holds gProcessLock for a scope. held() is false when it could not be
// taken (or the library is not loaded); the scope must then leave the
// guarded data alone.
class ProcessLockGuard {
public:
    ProcessLockGuard() : held_(vnCloseLock(gProcessLock) != 0) {}
    ~ProcessLockGuard() {
        if (held_) vnOpenLock(gProcessLock);
    }
    ProcessLockGuard(const ProcessLockGuard&) = delete;
    ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
    [[nodiscard]] bool held() const { return held_; }

private:
    bool held_;
};
