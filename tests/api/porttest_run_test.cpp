// Port tests on a simulated port: loops, events, end states, destroy and
// free while workers run.
#include "cna/cna_events.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_mk.h"
#include "cna/cna_porttest.h"

#include "mk_testing.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


namespace {

using namespace mktest;

// Events as the handler saw them; the handler runs on the worker thread.
std::mutex g_mutex;
std::condition_variable g_cv;
std::vector<CNA_PORT_TEST_STATUS> g_events;
// Called with the status of every event, on the worker, before it is recorded.
void (*g_on_event)(CNA_HANDLE, const CNA_PORT_TEST_STATUS&) = nullptr;

CNA_STATUS record_event(CNA_EVENT* e) {
    if (g_on_event) g_on_event(e->eventSource, e->Payload.testStatus);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(e->Payload.testStatus);
    g_cv.notify_all();
    return 0;
}

// Threads of this process that are not on their way out: a thread already
// joined may still be listed for a moment while the kernel finishes its
// exit, but it is marked exiting (PF_EXITING in the flags of its stat line)
// before any join can return.
size_t thread_count() {
    constexpr unsigned long kExiting = 0x4;
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string stat = testsupport::read_text(e.path().string() + "/stat");
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;  // gone meanwhile
        // After the name: state ppid pgrp session tty_nr tpgid flags.
        unsigned long flags = 0;
        if (std::sscanf(stat.c_str() + end + 1, " %*c %*d %*d %*d %*d %*d %lu", &flags) == 1 && (flags & kExiting))
            continue;
        ++n;
    }
    return n;
}

void set_ilb_result(const char* ifName, int value) {
    const std::string path = std::string("sim/if/") + ifName + "/selftests";
    std::string text = testsupport::sim_read(path);
    const std::string key = "Internal_Loopback_offline=";
    size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    size_t end = text.find('\n', at);
    text.replace(at, end - at, key + std::to_string(value));
    testsupport::sim_write(path, text);
}

class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1: R4V
        cnaLoadLibrary();
        g_events.clear();
        g_on_event = nullptr;
        ASSERT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, record_event), 0u);
        port_ = mk_handle("eth1", 0x8020, CNA_ACCESS_MODE_MK);
    }
    void TearDown() override {
        cnaFreeLibrary();
        cnaFreeEventConsumers();
    }

    static CNA_PORT_TEST_CFG single_pass(CNA_UINT32 id) {
        CNA_PORT_TEST_CFG c;
        std::memset(&c, 0, sizeof c);
        c.TestID = id;
        return c;
    }

    static CNA_PORT_TEST_CFG loopback(CNA_UINT32 id, CNA_UINT32 count, bool stop_on_error = false,
                                      bool continuous = false) {
        CNA_PORT_TEST_CFG c;
        std::memset(&c, 0, sizeof c);
        c.LoopBack.TestID = id;
        c.LoopBack.LoopCount = count;
        c.LoopBack.StopOnError = stop_on_error;
        c.LoopBack.LoopContinuously = continuous;
        return c;
    }

    // Waits (a real-time bound only as a safety net) until an event ends
    // the test, or until `events` events have arrived.
    static std::vector<CNA_PORT_TEST_STATUS> wait_events(size_t events = 0) {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_cv.wait_for(lock, std::chrono::seconds(30), [events] {
            if (events) return g_events.size() >= events;
            return !g_events.empty() && g_events.back().Status != CNA_PORT_TEST_STATUS_RUNNING;
        });
        return g_events;
    }

    CNA_HANDLE port_ = 0;
};

TEST_F(PortTest, InternalLoopbackCountsItsLoops) {
    const uint64_t clock_before = std::stoull("0" + testsupport::sim_read("sim/clock"));
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 3), &t), 0u);
    ASSERT_NE(t, 0u);
    auto ev = wait_events();
    ASSERT_EQ(ev.size(), 3u);
    for (CNA_UINT32 i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].Passed, i + 1);
        EXPECT_EQ(ev[i].Failed, 0u);
        EXPECT_EQ(ev[i].TestID, CNA_PORT_TEST_INTERNAL_LOOPBACK);
        EXPECT_EQ(ev[i].Status, i < 2 ? 1u : 2u);
    }
    // Each loop waits 2.6 s on the platform clock.
    EXPECT_GE(std::stoull("0" + testsupport::sim_read("sim/clock")), clock_before + 3 * 2600);
    CNA_PORT_TEST_STATUS s{};
    EXPECT_EQ(cnaGetPortTestStatus(t, &s), 0u);
    EXPECT_EQ(s.Status, 2u);
    EXPECT_EQ(cnaDestroyPortTest(t), 0u);
    EXPECT_EQ(cnaGetPortTestStatus(t, &s), 10u);
}

TEST_F(PortTest, OneFailedLoopOfFiveFinishesWithFailures) {
    // Loop 3 fails: the handler switches the driver's result between loops.
    g_on_event = [](CNA_HANDLE, const CNA_PORT_TEST_STATUS& s) {
        if (s.Passed == 2 && s.Failed == 0) set_ilb_result("eth1", 1);
        if (s.Failed == 1) set_ilb_result("eth1", 0);
    };
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 5), &t), 0u);
    auto ev = wait_events();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev.back().Status, 3u);
    EXPECT_EQ(ev.back().Passed, 4u);
    EXPECT_EQ(ev.back().Failed, 1u);
    EXPECT_EQ(cnaDestroyPortTest(t), 0u);
}

TEST_F(PortTest, ExternalLoopbackWithNoCountRunsOneLoop) {
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_EXTERNAL_LOOPBACK, 0), &t), 0u);
    auto ev = wait_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].Passed + ev[0].Failed, 1u);
    EXPECT_NE(ev[0].Status, 1u);
    EXPECT_EQ(cnaDestroyPortTest(t), 0u);
}

// Tests that end with their first event.
TEST_F(PortTest, TestsEndingWithTheirFirstEvent) {
    const struct Row {
        const char* name;
        const char* fault;
        int ilb_result;
        CNA_PORT_TEST_CFG cfg;
        CNA_UINT32 status, passed, failed;
    } rows[] = {
        {"stop on error ends at the first failure", "", 1, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 5, true), 4, 0, 1},
        {"single pass without a tool handle is not run", "eth1 ethtool GDRVINFO errno=EIO\n", 0,
         single_pass(CNA_PORT_TEST_HARDWARE), 4, 0, 0},
        {"single pass link test", "", 0, single_pass(CNA_PORT_TEST_LINK), 2, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        set_ilb_result("eth1", r.ilb_result);
        testsupport::sim_set_faults(r.fault);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_events.clear();
        }
        CNA_HANDLE t = 0;
        ASSERT_EQ(cnaStartPortTest(port_, r.cfg, &t), 0u);
        auto ev = wait_events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].Status, r.status);
        EXPECT_EQ(ev[0].Passed, r.passed);
        EXPECT_EQ(ev[0].Failed, r.failed);
        EXPECT_EQ(ev[0].TestID, r.cfg.TestID);
        EXPECT_EQ(cnaDestroyPortTest(t), 0u);
    }
}

TEST_F(PortTest, DestroyingARunningTestJoinsItsWorker) {
    const size_t threads = thread_count();
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 0, false, true), &t), 0u);
    wait_events(2);
    EXPECT_EQ(cnaDestroyPortTest(t), 0u);
    EXPECT_EQ(thread_count(), threads);
    CNA_PORT_TEST_STATUS s;
    EXPECT_EQ(cnaGetPortTestStatus(t, &s), 10u);
    EXPECT_EQ(cnaDestroyPortTest(t), 10u);
}

CNA_STATUS g_self_destroy = 0;

TEST_F(PortTest, AHandlerCannotDestroyItsOwnTest) {
    g_self_destroy = 0;
    g_on_event = [](CNA_HANDLE source, const CNA_PORT_TEST_STATUS&) {
        if (!g_self_destroy) g_self_destroy = cnaDestroyPortTest(source);
    };
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 2), &t), 0u);
    auto ev = wait_events();
    EXPECT_EQ(g_self_destroy, 17u);
    EXPECT_EQ(ev.back().Status, 2u);  // the test ran on
    EXPECT_EQ(cnaDestroyPortTest(t), 0u);
}

TEST_F(PortTest, FreeStopsRunningTests) {
    const size_t threads = thread_count();
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 0, false, true), &t), 0u);
    wait_events(1);
    cnaFreeLibrary();
    EXPECT_EQ(thread_count(), threads);
    cnaLoadLibrary();  // for TearDown
}

TEST_F(PortTest, DeletingAllHandlesStopsRunningTests) {
    const size_t threads = thread_count();
    CNA_HANDLE t = 0;
    ASSERT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 0, false, true), &t), 0u);
    wait_events(1);
    cnaDeleteCacheHandles();
    // A joined thread can stay listed for a moment while the kernel reaps it.
    for (int i = 0; i < 10000 && thread_count() != threads; ++i) std::this_thread::yield();
    EXPECT_EQ(thread_count(), threads);
    CNA_PORT_TEST_STATUS s;
    EXPECT_EQ(cnaGetPortTestStatus(t, &s), 10u);
}

TEST_F(PortTest, StartRefusals) {
    CNA_HANDLE t = 77;
    EXPECT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 1), nullptr), 1u);
    EXPECT_EQ(cnaStartPortTest(port_ + 100, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 1), &t), 10u);
    t = 77;
    EXPECT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 0), &t), 20u);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(cnaStartPortTest(port_, loopback(CNA_PORT_TEST_PING, 1), &t), 29u);
    EXPECT_EQ(cnaStartPortTest(port_, loopback(2, 1), &t), 29u);
    CNA_HANDLE wq = mk_handle("eth1", 0x8020, CNA_ACCESS_MODE_WQ);
    t = 77;
    EXPECT_EQ(cnaStartPortTest(wq, loopback(CNA_PORT_TEST_INTERNAL_LOOPBACK, 1), &t), 29u);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(cnaStopPortTest(t), 29u);

    CNA_PORT_TEST_CAPABILITIES caps;
    std::memset(&caps, 0x55, sizeof caps);
    EXPECT_EQ(cnaGetPortTestCapabilities(wq, &caps), 0u);
    EXPECT_EQ(caps.SupportedTestIDMap, 0u);
    EXPECT_EQ(cnaGetPortTestCapabilities(port_, &caps), 0u);
    EXPECT_EQ(caps.SupportedTestIDMap, 0x1FDu);
    EXPECT_EQ(caps.FramesPerLoop, 16u);
    EXPECT_EQ(caps.LoopCountSupported, 1);
    EXPECT_EQ(caps.TestDataSupported, 1);
    EXPECT_EQ(caps.reserved[5], 0);
    EXPECT_EQ(cnaGetPortTestCapabilities(port_, nullptr), 1u);
    EXPECT_EQ(cnaGetPortTestCapabilities(port_ + 100, &caps), 10u);
    EXPECT_EQ(cnaGetPortTestStatus(port_, nullptr), 1u);
    EXPECT_EQ(g_events.size(), 0u);
}

}  // namespace
