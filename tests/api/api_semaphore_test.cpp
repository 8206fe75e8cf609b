// The cross-process access semaphore on a real System V set.
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"

#include "platform/platform.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks the lock that keeps processes apart, on a semaphore set of two values: the first is 1
// when free and 0 when held, the second starts at 1000 and falls by one with each nested level.
// The fixture creates the set by name and destroys it after the test. Tests lock and unlock it
// from one thread, from other threads and from forked children, and read the values to see that a
// refused call changed nothing. Some waits are measured on the platform clock, those for another
// live process in real time.
class AccessMutex : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        id_ = create();
        ASSERT_NE(id_, 0u);
    }
    void TearDown() override {
        // A test that destroys the set itself puts id_ to 0, so it is not destroyed twice. The
        // call after it drops the process's own records.
        if (id_) cnaDestroyNetWQMAccessMutex(static_cast<int>(id_));
        freeAccessMutexMemory();
    }
    CNA_UINT32 create() { return cnaCreateNetWQMAccessMutex(name_.data(), static_cast<unsigned>(name_.size())); }
    int id() const { return static_cast<int>(id_); }
    int access() const { return cna::access_mutex_value(id_, 0); }
    int depth() const { return cna::access_mutex_value(id_, 1); }

    std::string name_ = "lanvora-test-semaphore";
    CNA_UINT32 id_ = 0;
};

TEST_F(AccessMutex, NestedLockCountsDownAndReleasesAtTheOutermostLevel) {
    EXPECT_EQ(access(), 1);
    EXPECT_EQ(depth(), 1000);
    struct Step {
        bool lock;
        int access, depth;
    };
    // Only the outermost lock and unlock touch the first value; the nested pair moves the depth
    // alone, 999 to 998 and back.
    const Step steps[] = {{true, 0, 999}, {true, 0, 998}, {false, 0, 999}, {false, 1, 1000}};
    for (const Step& s : steps) {
        CNA_STATUS st = s.lock ? cnaLockNetWQMAccessMutex(id(), 100) : cnaUnlockNetWQMAccessMutex(id());
        EXPECT_EQ(st, 0u);
        EXPECT_EQ(access(), s.access);
        EXPECT_EQ(depth(), s.depth);
    }
    // Free again: another thread takes it at its first attempt.
    CNA_STATUS other = 99;
    std::thread([&] {
        other = cnaLockNetWQMAccessMutex(id(), 10);
        cnaUnlockNetWQMAccessMutex(id());
    }).join();
    EXPECT_EQ(other, 0u);
}

TEST_F(AccessMutex, AnotherThreadGivesUpAfterItsAttempts) {
    ASSERT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u);
    struct Case {
        unsigned timeout;
        uint64_t waited_ms;  // on the platform clock: 100 ms after each failed attempt
    };
    // The time-out divided by 10, rounded down, gives the number of 100 ms waits: 100 gives 10 and
    // 1000 ms, 25 gives 2 and 200 ms, 5 and 9 give none.
    for (Case c : {Case{100, 1000}, Case{5, 0}, Case{9, 0}, Case{25, 200}}) {
        CNA_STATUS st = 0;
        uint64_t before = plat::monotonic_ms();
        std::thread([&] { st = cnaLockNetWQMAccessMutex(id(), c.timeout); }).join();
        EXPECT_EQ(st, CNA_STATUS_MUTEX_ERROR) << c.timeout;
        EXPECT_EQ(plat::monotonic_ms() - before, c.waited_ms) << c.timeout;
        EXPECT_EQ(access(), 0);
        EXPECT_EQ(depth(), 999) << "a caller that did not get the set changed it";
    }
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
}

TEST_F(AccessMutex, NestingPastTheLimitIsRefused) {
    for (int level = 1; level <= kAccessMutexDepthLimit; ++level)
        ASSERT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u) << level;
    // The limit is 1000 levels: the depth has run down from 1000 to 0, and one more lock must be
    // refused without changing it.
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(cnaLockNetWQMAccessMutex(id(), 100), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(depth(), 0);
    for (int level = 1; level <= kAccessMutexDepthLimit; ++level) ASSERT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
    EXPECT_EQ(access(), 1);
    EXPECT_EQ(depth(), 1000);
}

TEST_F(AccessMutex, OnlyTheHolderReleases) {
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), CNA_STATUS_MUTEX_ERROR) << "released a free set";
    // A release let through here would raise the value to 2 and let two callers in.
    EXPECT_EQ(access(), 1);
    ASSERT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u);
    CNA_STATUS st = 0;
    std::thread([&] { st = cnaUnlockNetWQMAccessMutex(id()); }).join();
    EXPECT_EQ(st, CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(access(), 0);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
}

TEST_F(AccessMutex, BadIdsAreRefused) {
    EXPECT_EQ(cnaLockNetWQMAccessMutex(0, 100), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(0), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaDestroyNetWQMAccessMutex(0), CNA_STATUS_MUTEX_ERROR);
    CNA_UINT32 gone = create();
    ASSERT_EQ(gone, id_);
    ASSERT_EQ(cnaDestroyNetWQMAccessMutex(static_cast<int>(gone)), 0u);
    id_ = 0;
    uint64_t before = plat::monotonic_ms();
    // A time-out of 1000 would allow 100 waits, so an unchanged clock shows that the missing set
    // was noticed at once.
    EXPECT_EQ(cnaLockNetWQMAccessMutex(static_cast<int>(gone), 1000), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(plat::monotonic_ms(), before) << "waited on a set that does not exist";
}

TEST_F(AccessMutex, CreatedForTheOwnerOnly) { EXPECT_EQ(cna::access_mutex_mode(id_), 0600); }

TEST_F(AccessMutex, SecondCreateOpensTheSameSetWithAnotherRecord) {
    // The set is held before the second create, so a create that set the values again would show
    // up as access 1.
    ASSERT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u);
    uint64_t before = plat::monotonic_ms();
    EXPECT_EQ(create(), id_);
    EXPECT_EQ(plat::monotonic_ms(), before) << "an initialised set is opened at once";
    EXPECT_EQ(cna::access_mutex_record_count(id_), 2u);
    EXPECT_EQ(access(), 0) << "opening must not reset a held set";
    // Re-entry is still recognised through the first record.
    EXPECT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u);
    EXPECT_EQ(depth(), 998);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
    freeAccessMutexMemory();
    EXPECT_EQ(cna::access_mutex_record_count(id_), 0u);
}

TEST_F(AccessMutex, OpenerWaitsForAnUninitialisedSetThenRepairsIt) {
    // A creator that made the set and died before setting its values.
    std::string name = "lanvora-test-half-made";
    int key = static_cast<int>(cnaAccessMutexKey(name.data(), static_cast<unsigned>(name.size())));
    // IPC_EXCL makes this fail if the set already exists, so the opener surely meets one whose
    // values nobody has set.
    int raw = plat::sem_get(key, 2, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(raw, 0);
    uint64_t before = plat::monotonic_ms();
    CNA_UINT32 opened = cnaCreateNetWQMAccessMutex(name.data(), static_cast<unsigned>(name.size()));
    uint64_t waited = plat::monotonic_ms() - before;
    ASSERT_NE(opened, 0u);
    // The opener gives a creator at least a second of platform time to finish, then sets 1 and
    // 1000 itself.
    EXPECT_GE(waited, 1000u);
    EXPECT_LE(waited, 5000u);
    EXPECT_EQ(cna::access_mutex_value(opened, 0), 1);
    EXPECT_EQ(cna::access_mutex_value(opened, 1), 1000);
    EXPECT_EQ(cnaLockNetWQMAccessMutex(static_cast<int>(opened), 100), 0u);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(static_cast<int>(opened)), 0u);
    cnaDestroyNetWQMAccessMutex(static_cast<int>(opened));
}

TEST_F(AccessMutex, KilledHolderReleasesTheSet) {
    // The child reports through ready, then blocks on hold, to which nobody writes. It has its own
    // copy of the write end, so the read does not see an end of file either.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = cnaLockNetWQMAccessMutex(id(), 100) == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(hold[0], &c, 1) < 0) _exit(3);  // held until killed
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    EXPECT_EQ(access(), 0);
    EXPECT_EQ(cnaLockNetWQMAccessMutex(id(), 20), CNA_STATUS_MUTEX_ERROR);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], hold[0], hold[1]}) close(fd);
    // SIGKILL gives the child no chance to unlock, so the kernel's undo at process exit has to
    // restore 0 to 1 and 999 to 1000. The waitpid above makes sure that the exit is over.
    EXPECT_EQ(access(), 1);
    EXPECT_EQ(depth(), 1000);
    EXPECT_EQ(cnaLockNetWQMAccessMutex(id(), 100), 0u);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(id()), 0u);
}

// Another process runs in real time whatever the simulated clock says: the
// waits for it must too.
uint64_t real_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

TEST_F(AccessMutex, OpenerWaitsInRealTimeForALateCreator) {
    const std::string name = "lanvora-test-late-creator";
    const int key = static_cast<int>(cnaAccessMutexKey(name.data(), static_cast<unsigned>(name.size())));
    int made[2];
    ASSERT_EQ(pipe(made), 0);
    pid_t creator = fork();
    ASSERT_GE(creator, 0);
    if (creator == 0) {
        int raw = plat::sem_get(key, 2, IPC_CREAT | IPC_EXCL | 0600);
        char c = raw >= 0 ? 'y' : 'n';
        if (write(made[1], &c, 1) != 1 || raw < 0) _exit(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a slow creator
        // The last two operations leave the value at 1, but unlike SETVAL they record an operation
        // time on the set, the usual sign that a creator has finished. IPC_NOWAIT makes the child
        // fail with 3, not hang, if the set is already taken.
        bool ok = plat::sem_ctl_setval(raw, 0, 1) == 0 && plat::sem_ctl_setval(raw, 1, 1000) == 0 &&
                  plat::sem_op(raw, 0, -1, SEM_UNDO | IPC_NOWAIT) == 0 && plat::sem_op(raw, 0, 1, SEM_UNDO) == 0;
        _exit(ok ? 0 : 3);
    }
    char got = 0;
    ASSERT_EQ(read(made[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    const uint64_t before = real_ms();
    CNA_UINT32 opened = cnaCreateNetWQMAccessMutex(name.data(), static_cast<unsigned>(name.size()));
    // Part of the 1500 ms may be gone before the clock is read, hence 1400.
    EXPECT_GE(real_ms() - before, 1400u) << "the opener did not wait for the creator";
    ASSERT_NE(opened, 0u);
    EXPECT_EQ(cnaLockNetWQMAccessMutex(static_cast<int>(opened), 100), 0u);
    int status = -1;
    waitpid(creator, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The creator has exited by now, so any undo of its operations has been applied and the values
    // show the opener's lock alone: 0 and 999.
    EXPECT_EQ(cna::access_mutex_value(opened, 0), 0) << "the creator released the opener's lock";
    EXPECT_EQ(cna::access_mutex_value(opened, 1), 999);
    EXPECT_EQ(cnaUnlockNetWQMAccessMutex(static_cast<int>(opened)), 0u);
    for (int fd : made) close(fd);
    cnaDestroyNetWQMAccessMutex(static_cast<int>(opened));
}

TEST_F(AccessMutex, ATakerWaitsInRealTimeForASlowHolder) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        char c = cnaLockNetWQMAccessMutex(id(), 100) == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1 || c != 'y') _exit(2);
        std::this_thread::sleep_for(std::chrono::seconds(6));  // a long flash update
        _exit(cnaUnlockNetWQMAccessMutex(id()) == 0 ? 0 : 3);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    CNA_UINT32 saved = gNPARMutexID.load();
    // The guard works on the set in gNPARMutexID, so the fixture's set is put there and the old ID
    // restored afterwards.
    gNPARMutexID.store(id_);
    const uint64_t before = real_ms();
    {
        // take() without an argument has to outlast the holder's 6 seconds. The block ends the
        // guard, and with it the lock, before the value is read below.
        cna::AccessMutexGuard guard;
        EXPECT_EQ(guard.take(), 0u) << "gave up on the holder";
        EXPECT_GE(real_ms() - before, 5500u);
    }
    gNPARMutexID.store(saved);
    int status = -1;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : ready) close(fd);
    EXPECT_EQ(access(), 1);
}

TEST_F(AccessMutex, TwoProcessesNeverOverlap) {
    testsupport::TempDir dir;
    const std::string counter = dir.file("counter");
    testsupport::write_text(counter, "0");
    constexpr int kRounds = 1000;
    // Each round reads, adds one and writes as separate steps, so an overlap could lose an
    // increment and leave the sum below 2 * 1000 = 2000.
    auto worker = [&] {
        for (int i = 0; i < kRounds; ++i) {
            // A generous time-out: the other process holds the set only for
            // a read and a write.
            if (cnaLockNetWQMAccessMutex(id(), 100000000) != 0) _exit(2);
            long value = 0;
            {
                std::ifstream in(counter);
                in >> value;
            }
            {
                // The block closes the file before the unlock; otherwise the new number could
                // still sit in the stream's buffer when the other process reads.
                std::ofstream out(counter, std::ios::trunc);
                out << value + 1;
            }
            if (cnaUnlockNetWQMAccessMutex(id()) != 0) _exit(3);
        }
        _exit(0);
    };
    pid_t a = fork();
    ASSERT_GE(a, 0);
    // worker ends in _exit, so the first child does not reach the second fork.
    if (a == 0) worker();
    pid_t b = fork();
    ASSERT_GE(b, 0);
    if (b == 0) worker();
    for (pid_t p : {a, b}) {
        int status = -1;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(testsupport::read_text(counter), std::to_string(2 * kRounds));
    EXPECT_EQ(access(), 1);
}

TEST_F(AccessMutex, GuardHoldsOnlyAfterItsTake) {
    CNA_UINT32 saved = gNPARMutexID.load();
    gNPARMutexID.store(id_);
    {
        cna::AccessMutexGuard outer;
        EXPECT_EQ(access(), 1) << "held before the take";
        ASSERT_EQ(outer.take(100), 0u);
        {
            cna::AccessMutexGuard inner;
            EXPECT_EQ(inner.take(100), 0u);
            // The inner guard is a second level: 1000 to 999 to 998, and back to 999 when its
            // block ends.
            EXPECT_EQ(depth(), 998);
        }
        CNA_STATUS other = 0;
        std::thread([&] {
            cna::AccessMutexGuard g;
            other = g.take(50);
        }).join();
        EXPECT_EQ(other, CNA_STATUS_MUTEX_ERROR);
        EXPECT_EQ(access(), 0) << "a guard that did not get the set released it";
        EXPECT_EQ(depth(), 999);
    }
    EXPECT_EQ(access(), 1);
    gNPARMutexID.store(saved);
}

TEST(Crc32, KnownValues) {
    struct Case {
        std::string text;
        unsigned long value;
    };
    // 0xCBF43926 for "123456789" is the standard check value of CRC-32. The empty text gives 0, as
    // the starting value and the final XOR cancel.
    const Case cases[] = {
        {"NPARMutexKey", 0xD95B59B9UL},
        {"123456789", 0xCBF43926UL},
        {"", 0UL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crc(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()), c.value) << c.text;
    // A running value continues over split input.
    unsigned long part = update_crc(0xffffffffUL, reinterpret_cast<const unsigned char*>("NPARM"), 5);
    // The first call starts from 0xffffffff and the final XOR comes once, after the last part; 5
    // and 7 characters make up the 12 of "NPARMutexKey".
    part = update_crc(part, reinterpret_cast<const unsigned char*>("utexKey"), 7) ^ 0xffffffffUL;
    EXPECT_EQ(part, 0xD95B59B9UL);
    EXPECT_EQ(kNPARMutexKey, 0xD95B59B9u);
}

TEST(AccessMutexKey, SimulatedHostKeysDifferFromTheRealOne) {
    testsupport::sim_host();
    CNA_UINT32 key = cnaAccessMutexKey(kNPARMutexName, sizeof kNPARMutexName - 1);
    // A key of its own keeps tests on the simulated host away from the set that goes with
    // kNPARMutexKey.
    EXPECT_NE(key, kNPARMutexKey);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(key, cnaAccessMutexKey(kNPARMutexName, sizeof kNPARMutexName - 1));
}

}  // namespace
