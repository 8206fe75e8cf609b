// Worker threads, signals and relative time over POSIX threads.
#include "cna/vn_thread.h"

#include "platform/platform.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Cancellation is cooperative: it is looked at between two callback calls
// and where the callback asks for it, and ends the worker by unwinding its
// own frames (no asynchronous thread cancellation).
struct ThreadCancelled {};

// The acquire load pairs with the release store in vnDestroyThread.
bool cancel_requested(const VN_THREAD_T* thread) {
    return __atomic_load_n(&thread->cancelRequested, __ATOMIC_ACQUIRE) != 0;
}

// The callback runs at least once, even if cancellation came first, and repeats until it sets done
// or the flag is seen between calls. A ThreadCancelled thrown by vnThreadTestCancelled inside the
// callback unwinds to the catch here.
void* worker_main(void* arg) {
    auto* thread = static_cast<VN_THREAD_T*>(arg);
    int done = 0;
    try {
        do {
            thread->pFunc(thread, thread->pData, &done);
        } while (done == 0 && !cancel_requested(thread));
    } catch (const ThreadCancelled&) {
    }
    // Both ways out of the loop reach this call, which balances background_worker_started in
    // vnCreateThread.
    plat::background_worker_ended();
    return nullptr;
}

}  // namespace

int vnCreateSignal(VN_SIGNAL_T** signal) {
    if (!signal) return 0;
    *signal = nullptr;
    auto* s = static_cast<VN_SIGNAL_T*>(std::calloc(1, sizeof(VN_SIGNAL_T)));
    if (!s) return 0;
    if (pthread_mutex_init(&s->signalLock, nullptr) != 0) {
        std::free(s);
        return 0;
    }
    if (pthread_cond_init(&s->signal, nullptr) != 0) {
        pthread_mutex_destroy(&s->signalLock);
        std::free(s);
        return 0;
    }
    *signal = s;
    return 1;
}

int vnLockSignalData(VN_SIGNAL_T* signal) { return signal && pthread_mutex_lock(&signal->signalLock) == 0 ? 1 : 0; }

int vnUnlockSignalData(VN_SIGNAL_T* signal) {
    return signal && pthread_mutex_unlock(&signal->signalLock) == 0 ? 1 : 0;
}

// The caller must hold signalLock, which the wait releases and takes again. A wake-up, a timeout
// and a spurious return all give 1, so the caller has to test its own condition afterwards.
int vnWaitForSignal(VN_SIGNAL_T* signal, unsigned timeout) {
    if (!signal) return 0;
    if (timeout == kVnWaitForever) {
        pthread_cond_wait(&signal->signal, &signal->signalLock);
        return 1;
    }
    // A wait on a signal is a real wait that another thread ends early; its
    // deadline is taken on the clock the condition variable measures.
    auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeout);
    // Splits the absolute deadline into whole seconds and a rest: 5,250 ms after the epoch gives
    // tv_sec 5 and tv_nsec 250000000.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    pthread_cond_timedwait(&signal->signal, &signal->signalLock, &ts);
    return 1;
}

int vnBroadCastSignal(VN_SIGNAL_T* signal) { return signal && pthread_cond_broadcast(&signal->signal) == 0 ? 1 : 0; }

int vnDestroySignal(VN_SIGNAL_T* signal) {
    if (!signal) return 0;
    pthread_cond_destroy(&signal->signal);
    pthread_mutex_destroy(&signal->signalLock);
    std::free(signal);
    return 1;
}

int vnCreateThread(VN_THREAD_T** thread, VN_THREADCALLBACK_T callback, void* data) {
    if (!thread) return 0;
    *thread = nullptr;
    if (!callback) return 0;
    auto* t = static_cast<VN_THREAD_T*>(std::calloc(1, sizeof(VN_THREAD_T)));
    if (!t) return 0;
    t->pData = data;
    t->pFunc = callback;
    if (!vnCreateSignal(&t->threadCancelled)) {
        std::free(t);
        return 0;
    }
    // Counted before the start, because a short worker could otherwise report its end before it
    // was counted. A failed start takes the count back below.
    plat::background_worker_started();
    if (plat::start_thread(t->threadHandle, worker_main, t) != 0) {
        plat::background_worker_ended();
        vnDestroySignal(t->threadCancelled);
        std::free(t);
        return 0;
    }
    *thread = t;
    return 1;
}

// Requests cancellation, wakes a worker blocked in vnThreadWait, and returns only after the join.
// A callback that neither returns nor tests for cancellation holds the caller here.
int vnDestroyThread(VN_THREAD_T* thread) {
    if (!thread) return 0;
    if (vnLockSignalData(thread->threadCancelled)) {
        __atomic_store_n(&thread->cancelRequested, 1, __ATOMIC_RELEASE);
        vnBroadCastSignal(thread->threadCancelled);
        vnUnlockSignalData(thread->threadCancelled);
    } else {
        __atomic_store_n(&thread->cancelRequested, 1, __ATOMIC_RELEASE);
    }
    // The worker uses this structure and its signal until worker_main ends, so both are released
    // only after the join.
    plat::join_thread(thread->threadHandle);
    vnDestroySignal(thread->threadCancelled);
    std::free(thread);
    return 1;
}

// Waits at most once and gives 1 for a timeout, a wake-up or a cancellation alike; the callback
// learns which by calling vnThreadTestCancelled or by returning to worker_main.
int vnThreadWait(VN_THREAD_T* thread, unsigned timeout) {
    if (!thread) return 0;
    if (timeout == 0) return 1;
    if (vnLockSignalData(thread->threadCancelled)) {
        // The flag is set under this mutex, so a destroy cannot slip in
        // between the test and the wait.
        if (!cancel_requested(thread)) vnWaitForSignal(thread->threadCancelled, timeout);
        vnUnlockSignalData(thread->threadCancelled);
    }
    return 1;
}

void vnThreadTestCancelled(VN_THREAD_T* thread) {
    // Thrown only on the worker's own thread, since the handler is in worker_main and no other
    // thread's stack has it.
    if (thread && vnThreadIsCurrent(thread) && cancel_requested(thread)) throw ThreadCancelled{};
}

void vnThreadSleep(VN_THREAD_T* thread, unsigned ms) {
    // In steps that add up to the whole: a simulated clock moves as far.
    constexpr unsigned kStepMs = 100;
    // 250 ms become steps of 100, 100 and 50. The flag is read before each step, so a cancelled
    // worker finishes at most the step it is in. With a null thread the full time is slept.
    for (unsigned left = ms; left > 0 && !(thread && cancel_requested(thread));) {
        const unsigned step = std::min(left, kStepMs);
        plat::sleep_ms(step);
        left -= step;
    }
}

int vnThreadIsCurrent(VN_THREAD_T* thread) {
    return thread && pthread_equal(thread->threadHandle, pthread_self()) ? 1 : 0;
}

unsigned long vnCurrentThreadID(void) { return static_cast<unsigned long>(pthread_self()); }

int vnRTime(VN_REALTIME_T* t) {
    if (!t) return 0;
    uint64_t ms = plat::wall_time_ms();
    t->tv_sec = static_cast<time_t>(ms / 1000);
    t->tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return 1;
}

// Works in whole milliseconds, so any part of tv_nsec below one millisecond is dropped.
int vnIncRTime(VN_REALTIME_T* t, int ms) {
    if (!t) return 0;
    // 64-bit on purpose: a large increment must not wrap.
    int64_t total = t->tv_nsec / 1000000 + static_cast<int64_t>(ms);
    t->tv_sec += static_cast<time_t>(total / 1000);
    t->tv_nsec = static_cast<long>((total % 1000) * 1000000);
    // Division truncates toward zero, so a negative total needs a borrow: 10 s 200 ms plus -500
    // gives total -300, tv_sec 10 and tv_nsec -300000000, which becomes 9 s and 700000000.
    if (t->tv_nsec < 0) {
        t->tv_sec -= 1;
        t->tv_nsec += 1000000000L;
    }
    return 1;
}

// The sign orders the two times, with seconds deciding before nanoseconds. A null argument gives
// 0, the same as equal times.
int vnCompRTime(const VN_REALTIME_T* a, const VN_REALTIME_T* b) {
    if (!a || !b) return 0;
    int32_t d = static_cast<int32_t>(a->tv_sec - b->tv_sec);
    if (d != 0) return d;
    return static_cast<int32_t>(a->tv_nsec - b->tv_nsec);
}

unsigned vnMSDiffRTime(const VN_REALTIME_T* a, const VN_REALTIME_T* b) {
    if (!a || !b) return 0;
    uint32_t s = static_cast<uint32_t>(a->tv_sec - b->tv_sec);
    int32_t ns = static_cast<int32_t>(a->tv_nsec - b->tv_nsec);
    return s * 1000u + static_cast<uint32_t>(ns / 1000000);
}

void vnmsleep(unsigned ms) {
    if (ms) plat::sleep_ms(ms);
}
