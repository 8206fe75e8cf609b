// The cross-process access semaphore on a System V semaphore set.
#include "cna/cna_semaphore.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"

#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <vector>

std::atomic<CNA_UINT32> gNPARMutexID{0};

namespace {

// ---- CRC-32 ----
unsigned long gCrcTable[256];
std::once_flag gCrcOnce;

void build_crc_table() {
    for (unsigned long n = 0; n < 256; ++n) {
        unsigned long c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
        gCrcTable[n] = c;
    }
}

// ---- per-process records ----
constexpr unsigned long kNoThread = ~0UL;
constexpr short kSemAccess = 0;
constexpr short kSemDepth = 1;
constexpr int kDepthTop = 1000;

typedef struct _lock_info {
    CNA_UINT32 mutexId;
    CNA_UINT32 systemLockFlag;  // 1 while a thread of this process holds the set
    unsigned long systemLock;   // that thread; all bits set after a release
} LOCK_INFO;

std::mutex gLockInfoMutex;
std::vector<LOCK_INFO> gLockInfo;

unsigned long self_id() { return static_cast<unsigned long>(pthread_self()); }

// The API id is the system id plus one, so that the system's id 0 stays
// usable while 0 keeps meaning "no semaphore".
bool decode(CNA_UINT32 id, int& semid) {
    if (id == 0) return false;
    semid = static_cast<int>(id - 1);
    return true;
}
CNA_UINT32 encode(int semid) { return static_cast<CNA_UINT32>(semid) + 1; }

LOCK_INFO* find_record(CNA_UINT32 id) {
    for (LOCK_INFO& r : gLockInfo)
        if (r.mutexId == id) return &r;
    return nullptr;
}

// A semop leaves its time in the set; the creator makes one right after
// setting the values, so a set with no such time is not initialised yet.
bool mark_initialised(int semid) {
    if (plat::sem_op(semid, kSemAccess, -1, SEM_UNDO | IPC_NOWAIT) != 0) return false;
    return plat::sem_op(semid, kSemAccess, 1, SEM_UNDO) == 0;
}

bool initialise(int semid) {
    return plat::sem_ctl_setval(semid, kSemAccess, 1) == 0 && plat::sem_ctl_setval(semid, kSemDepth, kDepthTop) == 0;
}

bool is_initialised(int semid) {
    unsigned mode = 0;
    int64_t otime = 0;
    return plat::sem_stat(semid, mode, otime) == 0 && otime != 0;
}

// Bounded wait of an opener for the creator; a creator that died before it
// initialised the set would otherwise leave every process waiting forever.
constexpr int kInitPolls = 100;
constexpr unsigned kInitPollMs = 20;

bool wait_initialised(int semid) {
    for (int i = 0; i < kInitPolls; ++i) {
        if (is_initialised(semid)) return true;
        if (plat::interrupted()) return false;
        plat::sleep_for_peer_ms(kInitPollMs);
    }
    if (is_initialised(semid)) return true;
    CNA_LOG_WARNING("CreateNetWQMAccessMutex: semaphore %d never initialised by its creator - initialising", semid);
    return initialise(semid) && mark_initialised(semid);
}

// Tells the user, once per process, why the adapters cannot be locked.
void tell_user_once(const char* why, CNA_UINT32 key) {
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    plat::console_printf(2, "The adapter lock (key 0x%08x) %s. (%d)\n",
                         static_cast<unsigned>(plat::sem_system_key(static_cast<int>(key))), why,
                         static_cast<int>(CNA_STATUS_MUTEX_ERROR));
}

// A set someone else made first may be left held for good or have another
// shape: only one that the running user or root made and owns, with both
// semaphores, is used.
bool trusted_set(int semid, CNA_UINT32 key) {
    unsigned uid = 0, cuid = 0;
    int nsems = 0;
    const unsigned me = plat::effective_uid();
    const auto ours = [me](unsigned u) { return u == me || u == 0; };
    if (plat::sem_owner(semid, uid, cuid, nsems) == 0 && ours(uid) && ours(cuid) && nsems == 2) return true;
    CNA_LOG_ERROR("CreateNetWQMAccessMutex: semaphore set 0x%x (owner %u, creator %u, %d semaphores) refused: "
                  "not made by this user or root with two semaphores",
                  key, uid, cuid, nsems);
    tell_user_once("was made by another user or has the wrong shape; remove it (ipcrm) and run again", key);
    return false;
}

int CreateNetWQMAccessMutex(CNA_UINT32 key) {
    int semid = plat::sem_get(static_cast<int>(key), 2, IPC_CREAT | IPC_EXCL | 0600);
    if (semid >= 0) {
        if (!initialise(semid) || !mark_initialised(semid)) {
            CNA_LOG_ERROR("InitNetWQMccessMutex: failed to initialise semaphore %d", semid);
            plat::sem_remove(semid);
            return -1;
        }
    } else if (semid == -EEXIST) {
        // Opened whatever its size, so that its shape is checked, not guessed.
        semid = plat::sem_get(static_cast<int>(key), 0, 0600);
        if (semid < 0) {
            CNA_LOG_ERROR("CreateNetWQMAccessMutex: semget(0x%x) open failed with %d", key, -semid);
            if (semid == -EACCES) tell_user_once("belongs to another user; run as root", key);
            return -1;
        }
        if (!trusted_set(semid, key) || !wait_initialised(semid)) return -1;
    } else {
        CNA_LOG_ERROR("CreateNetWQMAccessMutex: semget(0x%x) failed with %d", key, -semid);
        return -1;
    }
    std::lock_guard<std::mutex> g(gLockInfoMutex);
    gLockInfo.push_back(LOCK_INFO{encode(semid), 0, kNoThread});
    return semid;
}

}  // namespace

void make_crc_table(void) { std::call_once(gCrcOnce, build_crc_table); }

unsigned long update_crc(unsigned long c, const unsigned char* buf, size_t len) {
    make_crc_table();
    for (size_t n = 0; n < len; ++n) c = gCrcTable[(c ^ buf[n]) & 0xff] ^ (c >> 8);
    return c;
}

unsigned long crc(const unsigned char* buf, size_t len) {
    return (update_crc(0xffffffffUL, buf, len) ^ 0xffffffffUL) & 0xffffffffUL;
}

CNA_UINT32 cnaAccessMutexKey(const char* name, unsigned nameLen) {
    std::string bytes(name ? name : "", name ? nameLen : 0);
    if (plat::is_simulated()) bytes = plat::sim_root() + '\0' + bytes;
    auto key = static_cast<CNA_UINT32>(crc(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return key == IPC_PRIVATE ? 1 : key;
}

CNA_UINT32 cnaCreateNetWQMAccessMutex(const char* name, unsigned nameLen) {
    if (!name) return 0;
    int semid = CreateNetWQMAccessMutex(cnaAccessMutexKey(name, nameLen));
    return semid < 0 ? 0 : encode(semid);
}

CNA_STATUS cnaLockNetWQMAccessMutex(int id, unsigned timeout) {
    int semid = 0;
    if (!decode(static_cast<CNA_UINT32>(id), semid)) return CNA_STATUS_MUTEX_ERROR;
    const unsigned long me = self_id();
    bool reentry = false;
    {
        std::lock_guard<std::mutex> g(gLockInfoMutex);
        const LOCK_INFO* r = find_record(static_cast<CNA_UINT32>(id));
        reentry = r && r->systemLockFlag == 1 && r->systemLock == me;
    }
    if (reentry) {
        // Never waits: at the depth limit the holder itself would be the one
        // to raise the counter again.
        if (plat::sem_op(semid, kSemDepth, -1, SEM_UNDO | IPC_NOWAIT) != 0) {
            CNA_LOG_ERROR("LockNetWQMAccessMutex: nesting past %d levels refused", kAccessMutexDepthLimit);
            return CNA_STATUS_MUTEX_ERROR;
        }
        return CNA_STATUS_SUCCESS;
    }
    bool obtained = false;
    for (unsigned attempt = 0, attempts = timeout / 10; attempt < attempts; ++attempt) {
        int r = plat::sem_op(semid, kSemAccess, -1, SEM_UNDO | IPC_NOWAIT);
        if (r == 0) {
            obtained = true;
            break;
        }
        if (r != -EAGAIN) {
            CNA_LOG_ERROR("LockNetWQMAccessMutex: semop on %d failed with %d", semid, -r);
            return CNA_STATUS_MUTEX_ERROR;
        }
        // A run told to end gives up the wait, so that it reaches its end.
        if (plat::interrupted()) {
            CNA_LOG_ERROR("LockNetWQMAccessMutex: the wait for %d ended by a signal", semid);
            return CNA_STATUS_MUTEX_ERROR;
        }
        plat::sleep_for_peer_ms(100);
    }
    if (!obtained) return CNA_STATUS_MUTEX_ERROR;
    if (plat::sem_ctl_setval(semid, kSemDepth, kDepthTop) != 0 ||
        plat::sem_op(semid, kSemDepth, -1, SEM_UNDO | IPC_NOWAIT) != 0) {
        // Give the set back: a caller told 21 must leave nothing held.
        plat::sem_op(semid, kSemAccess, 1, SEM_UNDO | IPC_NOWAIT);
        return CNA_STATUS_MUTEX_ERROR;
    }
    std::lock_guard<std::mutex> g(gLockInfoMutex);
    if (LOCK_INFO* r = find_record(static_cast<CNA_UINT32>(id))) {
        r->systemLockFlag = 1;
        r->systemLock = me;
    } else {
        // The records go with a library free while the id is kept: without
        // one the holder's own nested take would wait on itself.
        gLockInfo.push_back(LOCK_INFO{static_cast<CNA_UINT32>(id), 1, me});
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaUnlockNetWQMAccessMutex(int id) {
    int semid = 0;
    if (!decode(static_cast<CNA_UINT32>(id), semid)) return CNA_STATUS_MUTEX_ERROR;
    {
        // Only the holder may release: a stray release would let two
        // holders in at once.
        std::lock_guard<std::mutex> g(gLockInfoMutex);
        const LOCK_INFO* r = find_record(static_cast<CNA_UINT32>(id));
        if (r && (r->systemLockFlag != 1 || r->systemLock != self_id())) return CNA_STATUS_MUTEX_ERROR;
    }
    int depth = plat::sem_ctl_getval(semid, kSemDepth);
    if (depth < 0) return CNA_STATUS_MUTEX_ERROR;
    if (depth != kDepthTop) {
        plat::sem_op(semid, kSemDepth, 1, SEM_UNDO | IPC_NOWAIT);
        if (depth != kDepthTop - 1) return CNA_STATUS_SUCCESS;  // an inner level
    }
    {
        std::lock_guard<std::mutex> g(gLockInfoMutex);
        if (LOCK_INFO* r = find_record(static_cast<CNA_UINT32>(id))) {
            r->systemLockFlag = 0;
            r->systemLock = kNoThread;
        }
    }
    return plat::sem_op(semid, kSemAccess, 1, SEM_UNDO | IPC_NOWAIT) == 0 ? CNA_STATUS_SUCCESS
                                                                            : CNA_STATUS_MUTEX_ERROR;
}

CNA_STATUS cnaDestroyNetWQMAccessMutex(int id) {
    int semid = 0;
    if (!decode(static_cast<CNA_UINT32>(id), semid)) return CNA_STATUS_MUTEX_ERROR;
    return plat::sem_remove(semid) == 0 ? CNA_STATUS_SUCCESS : CNA_STATUS_MUTEX_ERROR;
}

CNA_UINT32 getNPARMutexID(void) {
    CNA_UINT32 id = gNPARMutexID.load();
    if (id != 0) return id;
    id = cnaCreateNetWQMAccessMutex(kNPARMutexName, sizeof kNPARMutexName - 1);
    gNPARMutexID.store(id);
    return id;
}

void freeAccessMutexMemory(void) {
    std::lock_guard<std::mutex> g(gLockInfoMutex);
    gLockInfo.clear();
    gLockInfo.shrink_to_fit();
}

namespace cna {

int access_mutex_value(CNA_UINT32 id, int semnum) {
    int semid = 0;
    if (!decode(id, semid)) return -EINVAL;
    return plat::sem_ctl_getval(semid, semnum);
}

int access_mutex_mode(CNA_UINT32 id) {
    int semid = 0;
    if (!decode(id, semid)) return -EINVAL;
    unsigned mode = 0;
    int64_t otime = 0;
    int r = plat::sem_stat(semid, mode, otime);
    return r < 0 ? r : static_cast<int>(mode);
}

size_t access_mutex_record_count(CNA_UINT32 id) {
    std::lock_guard<std::mutex> g(gLockInfoMutex);
    size_t n = 0;
    for (const LOCK_INFO& r : gLockInfo) n += r.mutexId == id;
    return n;
}

CNA_STATUS AccessMutexGuard::take(unsigned timeout) {
    if (held_) return CNA_STATUS_SUCCESS;
    id_ = getNPARMutexID();
    CNA_STATUS st = id_ == 0 ? CNA_STATUS_MUTEX_ERROR : cnaLockNetWQMAccessMutex(static_cast<int>(id_), timeout);
    if (st != 0) CNA_LOG_ERROR("cross-process semaphore not obtained (%u)", st);
    held_ = st == 0;
    return st;
}

AccessMutexGuard::~AccessMutexGuard() {
    if (held_) cnaUnlockNetWQMAccessMutex(static_cast<int>(id_));
}

}  // namespace cna
