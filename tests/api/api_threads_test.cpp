// The threading layer: the recursive lock, workers and relative time.
#include "cna/vn_lock.h"
#include "cna/vn_thread.h"

#include "platform/platform.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Exercises time arithmetic on seconds and nanoseconds, a lock that its owner may take repeatedly,
// and workers that call a callback again and again. Callbacks report through an atomic counter on
// the test's stack, so each started worker is destroyed, and thereby joined, before that counter
// goes away. A callback ends its worker by setting the done flag; otherwise the worker runs until
// it is destroyed.
TEST(RelativeTime, IncrementTable) {
    struct Case {
        long sec, ms;
        int add;
        long want_sec, want_ms;
    };
    const Case cases[] = {
        {5, 999, 2, 6, 1},
        {5, 0, -1000, 4, 0},
        {5, 0, -1, 4, 999},
        {5, 500, 0, 5, 500},
        {5, 500, 2600, 8, 100},
        {5, 500, -2600, 2, 900},
        {0, 0, 0x7FFFFFFF, 2147483, 647},
    };
    // Negative steps borrow from the seconds, keeping milliseconds in 0 to 999: 5 s 500 ms minus
    // 2600 ms is 2 s 900 ms.
    for (const Case& c : cases) {
        VN_REALTIME_T t{};
        t.tv_sec = c.sec;
        t.tv_nsec = c.ms * 1000000 + 123456;  // the sub-millisecond part is dropped
        ASSERT_EQ(vnIncRTime(&t, c.add), 1);
        EXPECT_EQ(t.tv_sec, c.want_sec) << c.sec << "s " << c.ms << "ms " << c.add;
        EXPECT_EQ(t.tv_nsec, c.want_ms * 1000000) << c.sec << "s " << c.ms << "ms " << c.add;
    }
    EXPECT_EQ(vnIncRTime(nullptr, 1), 0);
}

TEST(RelativeTime, CompareAndDifference) {
    VN_REALTIME_T a{}, b{};
    a.tv_sec = 10;
    a.tv_nsec = 250000000;
    b.tv_sec = 8;
    b.tv_nsec = 750000000;
    EXPECT_GT(vnCompRTime(&a, &b), 0);
    EXPECT_LT(vnCompRTime(&b, &a), 0);
    EXPECT_EQ(vnCompRTime(&a, &a), 0);
    // 10.25 s minus 8.75 s needs a borrow from the seconds and gives 1500 ms.
    EXPECT_EQ(vnMSDiffRTime(&a, &b), 1500u);
}

// The exact equalities need a platform clock that advances by the requested sleep and nothing
// else; on a real clock they would be flaky.
TEST(RelativeTime, SleepAndClockRunOnThePlatformClock) {
    testsupport::sim_host();
    VN_REALTIME_T before{}, after{};
    ASSERT_EQ(vnRTime(&before), 1);
    EXPECT_EQ(before.tv_nsec % 1000000, 0);
    uint64_t start = plat::monotonic_ms();
    vnmsleep(0);
    EXPECT_EQ(plat::monotonic_ms(), start);
    vnmsleep(2600);
    EXPECT_EQ(plat::monotonic_ms() - start, 2600u);
    ASSERT_EQ(vnRTime(&after), 1);
    EXPECT_EQ(vnMSDiffRTime(&after, &before), 2600u);
}

// Close takes the lock and open releases it. Two takes by one thread need two releases before
// another thread can get in.
TEST(RecursiveLock, HeldUntilTheLastRelease) {
    VN_DATALOCK_T* lock = nullptr;
    ASSERT_EQ(vnCreateLock(&lock, 0), 1);
    ASSERT_EQ(vnCloseLock(lock), 1);
    ASSERT_EQ(vnCloseLock(lock), 1);

    std::atomic<bool> acquired{false};
    // Blocks inside vnCloseLock until the main thread has released twice.
    std::thread other([&] {
        vnCloseLock(lock);
        acquired = true;
        vnOpenLock(lock);
    });
    // Probes the underlying mutex without blocking and gives it back at once if the probe took it.
    auto mutex_free = [&] {
        if (pthread_mutex_trylock(&lock->mutex) != 0) return false;
        pthread_mutex_unlock(&lock->mutex);
        return true;
    };
    // A release by a thread that does not hold it changes nothing.
    int foreign = -1;
    // Joining first makes the plain int readable without a race.
    std::thread([&] { foreign = vnOpenLock(lock); }).join();
    EXPECT_EQ(foreign, 0);

    ASSERT_EQ(vnOpenLock(lock), 1);
    EXPECT_FALSE(mutex_free()) << "free after the first of two releases";
    EXPECT_FALSE(acquired.load());
    ASSERT_EQ(vnOpenLock(lock), 1);
    // The other thread must have released the lock before the test checks that it is free and
    // destroys it.
    other.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(vnOpenLock(lock), 0) << "released a free lock";
    EXPECT_EQ(vnDestroyLock(lock), 1);
}

void* count_once(VN_THREAD_T*, void* data, int* done) {
    ++*static_cast<std::atomic<int>*>(data);
    *done = 1;
    return nullptr;
}

// Never sets the done flag, so the worker keeps calling it until destroyed.
void* count_until_cancelled(VN_THREAD_T* self, void* data, int*) {
    ++*static_cast<std::atomic<int>*>(data);
    vnThreadTestCancelled(self);
    return nullptr;
}

TEST(Worker, RunsTheCallbackUntilDone) {
    std::atomic<int> calls{0};
    VN_THREAD_T* t = nullptr;
    ASSERT_EQ(vnCreateThread(&t, count_once, &calls), 1);
    EXPECT_EQ(vnDestroyThread(t), 1);  // joins a worker that has ended
    EXPECT_EQ(calls.load(), 1);

    // A non-null dummy, never dereferenced, shows that a failed create resets the caller's pointer
    // to null.
    VN_THREAD_T* none = reinterpret_cast<VN_THREAD_T*>(1);
    EXPECT_EQ(vnCreateThread(&none, nullptr, nullptr), 0);
    EXPECT_EQ(none, nullptr);
}

// Waiting for three calls proves that the worker loops before it is cancelled.
TEST(Worker, DestroyCancelsBetweenCalls) {
    std::atomic<int> calls{0};
    VN_THREAD_T* t = nullptr;
    ASSERT_EQ(vnCreateThread(&t, count_until_cancelled, &calls), 1);
    while (calls.load() < 3) std::this_thread::yield();
    EXPECT_EQ(vnDestroyThread(t), 1);
    int after = calls.load();
    EXPECT_GE(after, 3);
    EXPECT_EQ(vnThreadWait(nullptr, 5), 0);
}

void* wait_very_long(VN_THREAD_T* self, void* data, int*) {
    ++*static_cast<std::atomic<int>*>(data);
    vnThreadWait(self, 0xFFFFFFFE);  // about 49 days
    return nullptr;
}

// The counter shows that the callback has been entered before destroy is called. Without an early
// wake-up, the join would last as long as the wait.
TEST(Worker, DestroyWakesAWaitingWorker) {
    std::atomic<int> calls{0};
    VN_THREAD_T* t = nullptr;
    ASSERT_EQ(vnCreateThread(&t, wait_very_long, &calls), 1);
    while (calls.load() < 1) std::this_thread::yield();
    EXPECT_EQ(vnDestroyThread(t), 1);  // returns: the wait ends, no further call starts
    EXPECT_EQ(calls.load(), 1);
}

}  // namespace
