// Port self-tests and loopback tests in process on a simulated host with a
// Tazmir adapter (ports 1-2, no tests offered) and an R4V adapter (ports
// 3-4). Outcomes come from the interfaces' simulated driver state; answers
// the simulator cannot give (a test that never ends, failing reads) come
// from fakes in the gateway's call table. Waits move the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cna/cna_events.h"
#include "cna/cna_porttest.h"
#include "display/dsp_diag.h"
#include "display/menu_items.h"
#include "framework/cfgn.h"
#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "adapter_host.h"
#include "report_capture.h"
#include "testsupport.h"

namespace {

using display_test::kR4V;
using display_test::kTazmir;
using report_test::captured;
using testsupport::count_of;
using testsupport::expect_in_order;

constexpr const char* kNotSupported = "Function is not supported by this hardware/driver/api stack\n";

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// No registration of `handler` for test events is left.
bool unregistered(CNA_EVENT_HANDLER* handler) { return cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler) == 5; }

// Fakes: the status a fake read gives, the reads counted and the last test
// handle they were asked about.
CNA_PORT_TEST_STATUS g_status;
// A non-zero value makes the read fail, and the status is filled in all the same. 48 is what the
// gateway turns into the CLI's 102.
CNA_STATUS g_readAnswer;
int g_reads;
// The code under test does not return its handle; kept here, it lets a test ask the API afterwards
// whether that port test is gone.
CNA_HANDLE g_readHandle;
CNA_STATUS fake_read(CNA_HANDLE test, CNA_PORT_TEST_STATUS* status) {
    ++g_reads;
    g_readHandle = test;
    *status = g_status;
    return g_readAnswer;
}
CNA_STATUS answer_48(CNA_HANDLE, CNA_PORT_TEST_CFG, CNA_HANDLE*) { return 48; }
CNA_STATUS destroy_48(CNA_HANDLE) { return 48; }
// A start that hands out a handle the API never made.
CNA_STATUS start_stale(CNA_HANDLE, CNA_PORT_TEST_CFG, CNA_HANDLE* test) {
    *test = 0x7fff0000;
    // Success sends the caller on with the made-up handle, which the real API answers with 10 when
    // asked about it. To get through its last step as well, a caller needs destroy_any beside this
    // fake.
    return 0;
}
CNA_STATUS destroy_any(CNA_HANDLE) { return 0; }

// Resets the fakes' globals before each test and the configuration after it, since both are
// process-wide and outlive the fixture object; the call table itself is put back by the base
// class.
class Diag : public display_test::TazmirAndR4V {
protected:
    void SetUp() override {
        TazmirAndR4V::SetUp();
        // A fatal failure in the base set-up only leaves that function, so without this check the
        // loop below would reach for ports that were not loaded.
        if (HasFatalFailure()) return;
        g_status = {};
        g_readAnswer = 0;
        g_reads = 0;
        g_readHandle = 0;
        for (int i = 0; i < 4; ++i) set_loopback_active_defaults(nicadapter_get_instance_port(i));
    }
    void TearDown() override {
        cfgn_init_trace_cfg_values();
        TazmirAndR4V::TearDown();
    }
};

using Implementation = int (*)(int, CNA_HANDLE);
struct Family {
    const char* name;
    Implementation run;
};
constexpr Family kFamily[] = {
    {"Hardware", &diag_HardwareDiagnostis_Implementation}, {"Register", &diag_RegisterTest_Implementation},
    {"Flash", &diag_FlashTest_Implementation},             {"Interrupt", &diag_InterruptTest_Implementation},
    {"LED", &diag_LEDTest_Implementation},                 {"Link", &diag_LinkTest_Implementation},
};

TEST_F(Diag, TazmirPortsOfferNoSelfTest) {
    for (const Family& f : kFamily) {
        int rc = -1;
        EXPECT_EQ(captured([&] { rc = f.run(kTazmir, port_of(kTazmir)); }), kNotSupported) << f.name;
        EXPECT_EQ(rc, 29) << f.name;
        EXPECT_TRUE(unregistered(&MiscTestEventHandler)) << f.name;
    }
}

TEST_F(Diag, RegisterTestPassesOnAnR4VPort) {
    int rc = -1;
    const std::string out = captured([&] { rc = diag_RegisterTest_Implementation(kR4V, port_of(kR4V)); });
    EXPECT_EQ(rc, 0);
    expect_in_order(out, {"Register Test Starts ...\n",
                          "\nTest Status:                         Passed  (Passed=1, Failed=0, ErrorCode=0)\n",
                          "Register Test Results:\n", "  Status=Passed\n", "  Passed=1,  Failed=0, ErrorCode=0\n"});
    EXPECT_TRUE(unregistered(&MiscTestEventHandler));
}

TEST_F(Diag, FailedLinkTestIsPrintedAndStillAnswers0) {
    const std::string state = std::string("sim/if/") + nicadapter_get_instance_port(kR4V)->port.IfName + "/driver";
    std::string text = testsupport::sim_read(state);
    // The 1 becomes a 0 in text of the same length, so the rest of the driver state stays as it
    // was. The assertion guards the replacement, which would throw on a position that was not
    // found.
    const size_t at = text.find("link=1");
    ASSERT_NE(at, std::string::npos);
    testsupport::sim_write(state, text.replace(at, 6, "link=0"));
    int rc = -1;
    const std::string out = captured([&] { rc = diag_LinkTest_Implementation(kR4V, port_of(kR4V)); });
    // The return value tells whether the test could be carried out, not how it ended: the failure
    // shows only in the printed block.
    EXPECT_EQ(rc, 0);
    expect_in_order(out, {"Link Test Results:\n", "  Status=Failed\n", "  Passed=0,  Failed=1, ErrorCode="});
}

TEST_F(Diag, TestStillRunningAfterItsWaitIsDestroyedAndAnswers44) {
    // The fake never reports an end, so the wait runs out. Only the read is replaced; start and
    // destroy are the real ones, which makes the handle a genuine one that the API can be asked
    // about later.
    g_status.Status = CNA_PORT_TEST_STATUS_RUNNING;
    g_status.Passed = 3;
    calls().getPortTestStatus = &fake_read;
    int rc = -1;
    const std::string out = captured([&] { rc = diag_RegisterTest_Implementation(kR4V, port_of(kR4V)); });
    EXPECT_EQ(rc, 44);
    // 61 reads, each found it running and was followed by a one-second
    // wait, then the final read.
    EXPECT_EQ(g_reads, 62);
    expect_in_order(out, {"Register Test Results:\n", "  Status=Running\n", "  Passed=3,  Failed=0, ErrorCode=0\n"});
    // Destroyed: the API no longer knows the handle.
    CNA_PORT_TEST_STATUS s;
    EXPECT_EQ(cnaGetPortTestStatus(g_readHandle, &s), 10u);
    EXPECT_TRUE(unregistered(&MiscTestEventHandler));
}

TEST_F(Diag, FailedFinalReadStillDestroysTheTest) {
    // Nothing but the reads fails. The test is started and destroyed for real, and the success of
    // the destroy must not cover the 102 of the read.
    g_readAnswer = 48;
    calls().getPortTestStatus = &fake_read;
    int rc = -1;
    const std::string out = captured([&] { rc = diag_RegisterTest_Implementation(kR4V, port_of(kR4V)); });
    EXPECT_EQ(rc, 102);
    EXPECT_FALSE(has(out, "Results")) << out;
    CNA_PORT_TEST_STATUS s;
    EXPECT_EQ(cnaGetPortTestStatus(g_readHandle, &s), 10u);
    EXPECT_TRUE(unregistered(&MiscTestEventHandler));
}

// Which steps go through the gateway (whose 48 is the CLI's 102) and which
// straight to the API (whose status comes back as it is).
TEST_F(Diag, StepCodesFollowTheirRoute) {
    struct Case {
        const char* what;
        void (*fake)();
        Implementation run;
        int result;
    };
    // The second row tells the routes apart: its start hands out an unknown handle, and a read
    // through the gateway would reach the fake, which answers 0 and counts. The API answers 10
    // instead, and that comes back unchanged. The other rows fail one gateway step each with 48
    // and expect 102.
    const Case cases[] = {
        {"hardware start through the gateway", [] { cnainterface_calls().startPortTest = &answer_48; },
         &diag_HardwareDiagnostis_Implementation, 102},
        {"hardware status read straight from the API",
         [] {
             cnainterface_calls().startPortTest = &start_stale;
             cnainterface_calls().getPortTestStatus = &fake_read;  // not used by this test
         },
         &diag_HardwareDiagnostis_Implementation, 10},
        {"register status read through the gateway", [] { g_readAnswer = 48; cnainterface_calls().getPortTestStatus = &fake_read; },
         &diag_RegisterTest_Implementation, 102},
        {"LED destroy through the gateway", [] { cnainterface_calls().destroyPortTest = &destroy_48; },
         &diag_LEDTest_Implementation, 102},
    };
    for (const Case& c : cases) {
        // Table and globals are reset before the case installs its fake, because the third row's
        // fake also changes g_readAnswer; the other way round its 48 would be lost.
        cnainterface_reset_calls();
        g_readAnswer = 0;
        g_reads = 0;
        c.fake();
        int rc = -1;
        captured([&] { rc = c.run(kR4V, port_of(kR4V)); });
        EXPECT_EQ(rc, c.result) << c.what;
        if (std::strncmp(c.what, "hardware status", 15) == 0) {
            EXPECT_EQ(g_reads, 0) << c.what;
        }
        EXPECT_TRUE(unregistered(&MiscTestEventHandler)) << c.what;
    }
    cnainterface_reset_calls();
    // The gateway's destroy failed above; the test is gone once it works.
    cnaStopAllPortTests();
}

TEST_F(Diag, LoopbackAfterASelfTestPrintsOnlyItsOwnProgress) {
    // Run for what it may leave behind: were its event handler still registered, its progress
    // lines, marked by "(Passed=", would mix with those of the loopback test.
    captured([&] { diag_RegisterTest_Implementation(kR4V, port_of(kR4V)); });
    // A copy, so raising the number of tests leaves the stored settings alone. With two tests one
    // progress line is expected for each: Running at the first, Passed at the second.
    LOOPBACK_PARAMS p = nicadapter_get_instance_port(kR4V)->port_misc.loopback_active;
    p.NumberOfTests = 2;
    int rc = -1;
    const std::string out = captured([&] { rc = intloop_testInternalLoopBack(kR4V, p); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count_of(out, "\nTest Status: "), 2) << out;
    EXPECT_EQ(count_of(out, "(Passed="), 0) << out;
    expect_in_order(out, {"Internal Loopback Test ... Please wait ...\n",
                          "\nTest Status:     Running     Passed=1, Failed=0\n",
                          "\nTest Status:      Passed     Passed=2, Failed=0\n", "Internal Loopback Test Results:\n",
                          "  Status: Passed\n", "  Passed: 2,  Failed: 0\n"});
    EXPECT_TRUE(unregistered(&intloop_InternalLoopbackEventHandler));
}

TEST_F(Diag, LoopbackWaitGrowsWithTheNumberOfTests) {
    g_status.Status = CNA_PORT_TEST_STATUS_RUNNING;
    calls().startPortTest = &start_stale;
    calls().getPortTestStatus = &fake_read;
    calls().destroyPortTest = &destroy_any;
    LOOPBACK_PARAMS p = nicadapter_get_instance_port(kR4V)->port_misc.loopback_active;
    p.NumberOfTests = 3;
    const uint64_t before = plat::monotonic_ms();
    int rc = -1;
    const std::string out = captured([&] { rc = intloop_testInternalLoopBack(kR4V, p); });
    // Measured on the virtual clock, so the value can be exact: 106 seconds for three tests,
    // against the 61 one-second waits of a self-test that does not end.
    EXPECT_EQ(plat::monotonic_ms() - before, 106000u);
    EXPECT_EQ(rc, 44);
    // Neither passed nor failed loops: no result block.
    EXPECT_FALSE(has(out, "Results")) << out;
}

TEST_F(Diag, LoopbackWithoutCountsPrintsNoResultBlock) {
    // Passed, but with both counts at zero as set-up left them. The result block depends on the
    // counts and not on the status, so it is left out while the answer is still 0.
    g_status.Status = CNA_PORT_TEST_STATUS_PASSED;
    calls().getPortTestStatus = &fake_read;
    int rc = -1;
    const std::string out = captured(
        [&] { rc = intloop_testInternalLoopBack(kR4V, nicadapter_get_instance_port(kR4V)->port_misc.loopback_active); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "Internal Loopback Test ... Please wait ...\n"));
    EXPECT_FALSE(has(out, "Results")) << out;
    CNA_PORT_TEST_STATUS s;
    EXPECT_EQ(cnaGetPortTestStatus(g_readHandle, &s), 10u);
}

// Internal loopback switched off for R4V adapters by configuration.
void internal_suppressed() {
    // Set in memory, not through a file; the fixture's tear-down initialises the configuration
    // again, or later tests would find internal loopback still off.
    CFGN_TEXT& k = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_21;
    std::snprintf(k.value, sizeof k.value, "%s", "0x1");
    k.active = 1;
}

TEST_F(Diag, OnlyExternalOfferedWhenInternalIsSuppressed) {
    nicadapter_set_current_instance(kR4V);
    // A reference and not a copy, so the checks below see what the calls write. Instance -1 in
    // those calls stands for the current one, set just above.
    LOOPBACK_PARAMS& stored = nicadapter_get_instance_port(kR4V)->port_misc.loopback_active;
    int rc = -1;
    const std::string out = captured([&] {
        internal_suppressed();
        rc = PORTDIAG_LoopBack_ResetTestParameters_implementation(-1);
        EXPECT_EQ(stored.Loopback_Type, 1);
        testsupport::StdinLines input("5\n1\n\n");
        rc = PORTDIAG_LoopBack_ConfigureTestParameters_implementation(-1);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "Number of test(s)(1-65535) [1]: Abort On Error (0=Ignore; 1=Abort) [0]: "
              "LoopBack Type  (1=External) [1]: Parameters set.\n");
    EXPECT_EQ(stored.NumberOfTests, 5);
    EXPECT_EQ(stored.OnError, 1);
    const std::string shown = captured([&] { rc = PORTDIAG_LoopBack_DisplayTestParameters_implementation(kR4V); });
    expect_in_order(shown, {"Number of test(s)(1-65535)  : 5\n", "On Error                    : Abort\n",
                            "LoopBack Type               : External loopBack\n"});
    // Internal loopback is refused while suppressed.
    captured([&] {
        internal_suppressed();
        // The two empty lines accept the values offered, so only the loopback type 4 can be the
        // cause of the refusal.
        testsupport::StdinLines input("\n\n4\n");
        rc = PORTDIAG_LoopBack_ConfigureTestParameters_implementation(-1);
    });
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(stored.Loopback_Type, 1);
}

TEST_F(Diag, RefusedAnswersKeepTheStoredSettings) {
    nicadapter_set_current_instance(kR4V);
    const LOOPBACK_PARAMS before = nicadapter_get_instance_port(kR4V)->port_misc.loopback_active;
    struct Case {
        const char* input;
        const char* message;
    };
    // The rows fail at each of the three prompts. With the answers 2, 1 and 3 the first two are
    // good and only the type is refused, yet nothing is stored: the settings change only once all
    // three answers have passed. 70000 and 0 lie on either side of the range 1 to 65535.
    const Case cases[] = {
        {"abc\n", "Entered value must be numeric.\n"},
        {"2\nabc\n", "Entered value must be numeric.\n"},
        {"2\n1\nabc\n", "Entered value must be numeric.\n"},
        {"70000\n", "Entered value is out of range.\n"},
        {"0\n", "Entered value is out of range.\n"},
        {"2\n2\n", "Entered value is out of range.\n"},
        {"2\n1\n3\n", "Entered value is out of range.\n"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        testsupport::capture_stderr();
        captured([&] {
            testsupport::StdinLines input(c.input);
            rc = PORTDIAG_LoopBack_ConfigureTestParameters_implementation(-1);
        });
        const std::string err = testsupport::captured_stderr();
        EXPECT_EQ(rc, 100) << c.input;
        EXPECT_TRUE(has(err, c.message)) << c.input << err;
        const LOOPBACK_PARAMS now = nicadapter_get_instance_port(kR4V)->port_misc.loopback_active;
        EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << c.input;
    }
}

TEST_F(Diag, LoopbackDisplayWithoutAnAdapterEntryIsSilent) {
    // Without a current instance there is nothing to show, and that counts as success: 0, unlike
    // the menu tests below, which give 1 when there is no port.
    nicadapter_set_current_instance(-1);
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = PORTDIAG_LoopBack_DisplayTestParameters(); }), "");
    EXPECT_EQ(rc, 0);
}

TEST_F(Diag, MenuTestsWithoutAPortAnswer1Silently) {
    // Takes the ports away before the menu entries look for one. The fixture's tear-down unloads
    // again, so unloading must stand being done twice.
    nicadapter_unloadAdapters();
    for (auto test : {&diag_HardwareDiagnostis, &diag_RegisterTest, &diag_FlashTest, &diag_InterruptTest,
                      &diag_LEDTest, &diag_LinkTest}) {
        int rc = -1;
        EXPECT_EQ(captured([&] { rc = test(); }), "");
        EXPECT_EQ(rc, 1);
    }
}

}  // namespace
