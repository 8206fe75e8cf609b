// Load and free of the API library on a simulated host, its version text
// and its memory calls.
#include "cna/cna_features.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/vn_thread.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "tazmir"});
        // The loaded state is process-wide, so a library left loaded by an earlier test is freed
        // before this one starts.
        cnaFreeLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;  // a failed load elsewhere in this process is not ours
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
    }
    void TearDown() override {
        // The hook goes first, since the free that follows would otherwise call into a test that
        // is already over.
        cnaSetPortTestStopHook(nullptr);
        cnaFreeLibrary();
        // A failed storage-library load is remembered for the process; the
        // next test starts without that memory.
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        // Freeing the library leaves the access mutex set in place, so it is destroyed here by its
        // id. An id of 0 means there is none, and storing 0 afterwards keeps the next test from
        // using a destroyed set.
        if (CNA_UINT32 id = gNPARMutexID.load()) cnaDestroyNetWQMAccessMutex(static_cast<int>(id));
        gNPARMutexID.store(0);
    }
    // Devices of the storage library that are open now (closes them).
    static int close_open_devices() {
        int open = 0;
        // Tries every handle from 1 to 64 and counts the closes that succeed with 0. The count is
        // taken by closing, so a second call would find none of those devices.
        for (int h = 1; h <= 64; ++h) open += wqWQCloseDevice(h) == 0;
        return open;
    }
};

TEST_F(Library, LoadFreeLoadKeepsOneOfEverything) {
    EXPECT_EQ(cnaLoadLibrary(), 0u);
    EXPECT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_EQ(gLibLoaded.load(), 0);
    EXPECT_EQ(gProcessLock, nullptr);
    EXPECT_EQ(gStoredHandle, -1);
    CNA_UINT32 id = gNPARMutexID.load();
    ASSERT_NE(id, 0u) << "the set outlives the free";
    // The set itself stays but holds no record after the free. The next load adds its record to
    // the same id and makes no second set.
    EXPECT_EQ(cna::access_mutex_record_count(id), 0u);

    EXPECT_EQ(cnaLoadLibrary(), 0u);
    VN_DATALOCK_T* lock = gProcessLock;
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(gLibLoaded.load(), 1);
    EXPECT_EQ(gNPARMutexID.load(), id);
    EXPECT_NE(gStoredHandle, -1);
    // A load of a loaded library makes nothing new.
    EXPECT_EQ(cnaLoadLibrary(), 0u);
    EXPECT_EQ(gProcessLock, lock);
    // One record and one open device after two loads in a row show that the second load neither
    // registered again nor opened the device twice.
    EXPECT_EQ(cna::access_mutex_record_count(id), 1u);
    EXPECT_EQ(close_open_devices(), 1);
    // The device was closed above without the library knowing. Setting -1 keeps the free in
    // TearDown from working with a stale handle.
    gStoredHandle = -1;
}

TEST_F(Library, FreeOfAnUnloadedLibraryIsHarmless) {
    EXPECT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_EQ(gLibLoaded.load(), 0);
    // Nothing that needs the process lock works before a load.
    cna_port_data d{};
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnaCreatePortHandle(&h, &d), CNA_STATUS_MUTEX_ERROR);
}

// The worker thread, the stop hook and the test share these, so the counter and the flag are
// atomic.
std::atomic<int> gRounds{0};
std::atomic<bool> gStopSawLoaded{false};
VN_THREAD_T* gWorker = nullptr;

// A port test's worker: takes the process lock on every round.
void* locking_worker(VN_THREAD_T*, void*, int*) {
    // vnCloseLock takes the lock and vnOpenLock releases it. The function does one round and
    // returns, and the thread calls it again until it is destroyed.
    if (vnCloseLock(gProcessLock)) {
        ++gRounds;
        vnOpenLock(gProcessLock);
    }
    return nullptr;
}

void stop_workers() {
    // The state is recorded before the worker is destroyed, which proves that the free calls the
    // hook while the library still counts as loaded and the lock exists.
    gStopSawLoaded = gLibLoaded.load() == 1 && gProcessLock != nullptr;
    vnDestroyThread(gWorker);
    gWorker = nullptr;
}

TEST_F(Library, FreeStopsPortTestsBeforeTheLockGoes) {
    cnaLoadLibrary();
    ASSERT_EQ(vnCreateThread(&gWorker, locking_worker, nullptr), 1);
    // The wait for ten rounds below makes sure the worker is really using the lock when the free
    // begins. Had the lock gone first, the worker would be left using a destroyed one.
    cnaSetPortTestStopHook(stop_workers);
    while (gRounds.load() < 10) std::this_thread::yield();
    EXPECT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_TRUE(gStopSawLoaded.load()) << "the tests must be stopped while the lock still exists";
    EXPECT_EQ(gWorker, nullptr);
    EXPECT_EQ(gProcessLock, nullptr);
}

TEST_F(Library, StorageLibraryNotAllowedLeavesNoDeviceOpen) {
    // The body ends in _exit, so it runs in a process of its own and the failed storage-library
    // state stays there.
    const int ending = testsupport::ending_of([&] {
        cnaSetAPIFeatures(CNA_API_FEATURES{0});
        cnaLoadLibrary();
        // The load itself still succeeds without the storage library: only the device handle stays
        // at -1 and the status records the failure.
        bool ok = gLibLoaded.load() == 1 && gStoredHandle == -1 && VNWQMInitStatus == VNWQM_FAILED;
        cnaFreeLibrary();
        // _exit skips TearDown, so the mutex set that outlives the free has to be destroyed here.
        if (CNA_UINT32 id = gNPARMutexID.load()) cnaDestroyNetWQMAccessMutex(static_cast<int>(id));
        _exit(ok ? 0 : 1);
    });
    EXPECT_PRED2(testsupport::exited_with, ending, 0);
}

TEST(LibraryVersion, SizesOfTheBuffer) {
    struct Case {
        CNA_SIZE size;
        CNA_STATUS status;
        const char* text;  // NULL: nothing written
    };
    // The text has 8 characters, so 9 is the smallest size that holds it with its terminator. A
    // size of 8 gives "02.00.2" and status 2, and a size of 1 leaves room for the terminator
    // alone. Zero and negative sizes are refused with 1.
    const Case cases[] = {
        {9, 0, "02.00.25"}, {64, 0, "02.00.25"}, {8, 2, "02.00.2"}, {1, 2, ""}, {0, 1, nullptr}, {-1, 1, nullptr},
    };
    for (const Case& c : cases) {
        char buf[64];
        // The fill shows whether a refused call wrote to the buffer: its first byte must still be
        // 'x'.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(cnaGetVersion(buf, c.size), c.status) << c.size;
        if (c.text) EXPECT_STREQ(buf, c.text) << c.size;
        else EXPECT_EQ(buf[0], 'x') << c.size;
    }
    EXPECT_EQ(cnaGetVersion(nullptr, 9), CNA_STATUS_INVALID_PARAM);
}

TEST(LibraryMemory, AllocationAndRelease) {
    EXPECT_EQ(cnaMalloc(0), nullptr);
    EXPECT_EQ(cnaZMalloc(0), nullptr);
    // A null pointer is reported as a bad parameter, unlike free(), which ignores it.
    EXPECT_EQ(cnaFreeMem(nullptr), CNA_STATUS_INVALID_PARAM);
    auto* block = static_cast<unsigned char*>(cnaZMalloc(32));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
    EXPECT_EQ(cnaFreeMem(block), 0u);
}

// Run only in a fresh process (below): nothing has set the mask yet.
TEST(LibraryFeaturesFresh, DISABLED_DefaultUntilFirstSet) {
    CNA_API_FEATURES f{};
    ASSERT_EQ(cnaGetAPIFeatures(&f), 0u);
    EXPECT_EQ(f.bitmask1, 2u);
}

TEST(LibraryFeatures, DefaultInAFreshProcess) {
    // The test program starts itself again with a filter for the one disabled test, so that no
    // earlier test has set the mask. Without the second flag that test would be skipped.
    testsupport::RunResult r = testsupport::run_program(
        "/proc/self/exe", {"--gtest_filter=LibraryFeaturesFresh.*", "--gtest_also_run_disabled_tests"},
        testsupport::sim_host());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // A filter that matches nothing can also end with exit code 0, so the output has to show that
    // one test really ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(LibraryFeatures, SetReplacesTheWholeMask) {
    CNA_API_FEATURES f{};
    EXPECT_EQ(cnaGetAPIFeatures(nullptr), CNA_STATUS_INVALID_PARAM);
    ASSERT_EQ(cnaSetAPIFeatures(CNA_API_FEATURES{0}), 0u);
    ASSERT_EQ(cnaGetAPIFeatures(&f), 0u);
    EXPECT_EQ(f.bitmask1, 0u);
    // The mask goes from 0 to 0x3F and reads back exactly as set each time, so a set replaces the
    // old bits and does not merge with them.
    ASSERT_EQ(cnaSetAPIFeatures(CNA_API_FEATURES{0x3F}), 0u);
    ASSERT_EQ(cnaGetAPIFeatures(&f), 0u);
    EXPECT_EQ(f.bitmask1, 0x3Fu);
    // The mask belongs to the whole process, so the default is put back for the tests that run
    // later.
    cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
}

}  // namespace
