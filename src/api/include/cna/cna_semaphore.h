// The cross-process access semaphore: a System V set of two semaphores that
// serialises NIC-partitioning, flash-image and snapshot work between
// processes, re-entered by the holding thread without blocking.
//   semaphore 0: 1 free, 0 held
//   semaphore 1: 1000 minus the holder's nesting depth
// Every operation carries SEM_UNDO, so a holder that dies releases the set.
#pragma once

#include "cna/cna_types.h"
#include "platform/platform.h"

#include <atomic>
#include <cstddef>

// Standard reflected CRC-32 (polynomial 0xEDB88320).
void make_crc_table(void);
unsigned long update_crc(unsigned long crc, const unsigned char* buf, size_t len);
unsigned long crc(const unsigned char* buf, size_t len);

inline constexpr const char kNPARMutexName[] = "NPARMutexKey";
inline constexpr CNA_UINT32 kNPARMutexKey = 0xD95B59B9;  // crc of the name; shared with the maker's tools
inline constexpr int kAccessMutexDepthLimit = 1000;
// Default wait of every taker, in milliseconds (600 s): longer than the
// longest holder (a flash update followed by a chip reset and its settle
// time), yet bounded, so a holder that hangs does not hang every later run.
inline constexpr unsigned kAccessMutexDefaultTimeout = 600000;
// The same wait as the lock's time-out, which counts steps of 10 ms (one
// attempt per 10 of it, 100 ms apart).
inline constexpr unsigned kAccessMutexDefaultLockTimeout = kAccessMutexDefaultTimeout / 10;

// The key of a named set: the name's CRC-32 on a real host. A simulated host
// mixes in its state directory so that simulated runs never share a set with
// each other or with the real one.
CNA_UINT32 cnaAccessMutexKey(const char* name, unsigned nameLen);

// Creates (mode 0600) or opens the set; its id, 0 on failure. An opener
// waits a bounded time for the creator to initialise the set.
CNA_UINT32 cnaCreateNetWQMAccessMutex(const char* name, unsigned nameLen);
// 0 acquired; 21 not obtained (none of timeout / 10 attempts, made 100 ms
// apart, succeeded, so the wait lasts timeout x 10 ms; a termination signal
// ended the wait; a re-entry past 1000 levels; an id that names no set).
CNA_STATUS cnaLockNetWQMAccessMutex(int id, unsigned timeout);
// Releases one level; 0, or 21 when the final release fails.
CNA_STATUS cnaUnlockNetWQMAccessMutex(int id);
// Removes the set from the system; 0 or 21.
CNA_STATUS cnaDestroyNetWQMAccessMutex(int id);
// The "NPARMutexKey" set, created on first use; 0 when it cannot be.
CNA_UINT32 getNPARMutexID(void);
// Drops this process's records of the sets (the library's free).
void freeAccessMutexMemory(void);

// The id of the API's semaphore (0 = none), kept across frees.
extern std::atomic<CNA_UINT32> gNPARMutexID;

namespace cna {

// Value of one semaphore of a set, or a negative errno.
int access_mutex_value(CNA_UINT32 id, int semnum);
// Permission bits of a set, or a negative errno.
int access_mutex_mode(CNA_UINT32 id);
// Number of this process's records for the set.
size_t access_mutex_record_count(CNA_UINT32 id);

// Holds the API's semaphore for a scope. Nothing is held until take(),
// whose status the caller must act on: 0 obtained, 21 not obtained (and then
// the caller changes nothing). The scope is a write sequence as well: what a
// holder began writing (an image, a board configuration, partition settings)
// it finishes, its waits no longer ending on a signal once it wrote.
class AccessMutexGuard {
public:
    AccessMutexGuard() = default;
    ~AccessMutexGuard();
    AccessMutexGuard(const AccessMutexGuard&) = delete;
    AccessMutexGuard& operator=(const AccessMutexGuard&) = delete;
    [[nodiscard]] CNA_STATUS take(unsigned timeout = kAccessMutexDefaultLockTimeout);

private:
    plat::WriteSequence sequence_;
    CNA_UINT32 id_ = 0;
    bool held_ = false;
};

}  // namespace cna
