// The diagnostic tool mode: its switch grammar run as the lanvora program on
// a simulated host with an R4V adapter (eth1, eth2) and a Kestra adapter
// (eth3, eth4), and in process with recording stand-ins for the test
// handlers where an outcome or a call order must be forced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cna/cna_porttest.h"
#include "cna/wqm_binding.h"
#include "commands/commands.h"
#include "display/vndiag.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Puts -vndiag ahead of the words of a case, so the tables below list only the switches that
// follow it.
testsupport::RunResult lanvora(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-vndiag"};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::run_program("lanvora", all, testsupport::sim_host(), "", testsupport::sim_host());
}

// An empty help text leaves two blanks after the colon; the -z test matches that form with
// banner("").
std::string banner(const std::string& help) { return "============== TEST: " + help + " ==============\n"; }

constexpr const char* kHelpLine = "Usage: vndiag [command-options-and-arguments]";
constexpr const char* kNeedsInterface = "Interface must be specified with -i option. See help (-h) for details.\n";

class VndiagProgram : public ::testing::Test {
protected:
    // The host is set up once per test, so all rows of a table test run against the same four
    // ports, eth1 to eth4.
    void SetUp() override { testsupport::reset_sim_host({"--adapters", "r4v,kestra"}); }
};

TEST_F(VndiagProgram, SwitchGrammar) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> inOrder;  // expected in this order
        std::vector<std::string> absent;
        int result;
        // Looked for in the error stream only and in no fixed order. The default lets the rows
        // that expect no error line leave it out.
        std::vector<std::string> errors = {};  // error lines
    };
    // Switch names are case-sensitive: -R is the register test, while -r gets the usage text and
    // 100. Switches act in the order given, so "-L -h" runs the loopback test before it prints the
    // usage, but -i may follow the test it serves, as in "-F -i eth1". A missing or malformed
    // value for -i or -c ends with 100 before any test starts.
    const Case cases[] = {
        {{"-i", "eth1", "-D", "-nL", "-nF"},
         {banner("Perform Default tests only"), "=== Register Test for 1. CNA Port Index ===\n",
          "Skipping (user request): FLASH Test (default)\n", "=== Interrupt Test for 1. CNA Port Index ===\n",
          "Link Test Results:\n", "Skipping (user request): Internal loop-back Test (default)\n",
          "=== Hardware Test for 1. CNA Port Index ===\n", "=== LED Test for 1. CNA Port Index ===\n",
          "Successfully executed test: Perform Default tests only\n"},
         {"Flash Test Starts", "Loopback Test ... Please wait", "Failed to execute"},
         0},
        {{"-F", "-i", "eth1"}, {banner("FLASH Test (default)"), "Flash Test Results:\n", "Successfully executed test: FLASH Test (default)\n"}, {}, 0},
        {{"-i", "eth1", "-L", "-h"},
         {banner("Internal loop-back Test (default)"), "Internal Loopback Test Results:\n",
          "Successfully executed test: Internal loop-back Test (default)\n", kHelpLine},
         {},
         0},
        {{"-R"}, {}, {"Register Test Starts"}, 100, {kNeedsInterface}},
        {{"-i", "eth9", "-R"}, {}, {"Register Test Starts", kNeedsInterface, kHelpLine}, 100},
        {{"-i"}, {}, {kHelpLine, "TEST:"}, 100},
        {{"-i", "-R"}, {}, {kHelpLine, "Register Test Starts"}, 100},
        {{"-i", "eth1", "-r"}, {kHelpLine}, {"Register Test Starts"}, 100},
        {{"-i", "eth1", "--cregs"}, {kHelpLine}, {"Register Test Starts"}, 100},
        {{"-vi"},
         {" 1. CNA: 1 CNA Port index: 1 (CNA Physical Port: 1) CNA Model: ", "    Interface ID: \"eth1\"\n",
          " 4. CNA: 2 CNA Port index: 4 (CNA Physical Port: 2) CNA Model: ", "    Interface ID: \"eth4\"\n"},
         {kNeedsInterface},
         0},
        // Counts: digits only; 0 runs one loop.
        {{"-i", "eth1", "-c", "0", "-L"}, {"Internal Loopback Test Results:\n", "  Passed: 1,  Failed: 0\n"}, {}, 0},
        {{"-i", "eth1", "-c", "5x", "-L"}, {}, {"Please wait"}, 100},
        {{"-i", "eth1", "-c", "abc", "-L"}, {}, {"Please wait"}, 100},
        {{"-i", "eth1", "-c", "99999999999", "-L"}, {}, {"Please wait"}, 100},
        {{"-i", "eth1", "-c"}, {}, {"Please wait"}, 100},
        {{"-v"}, {"Velnor Diagnostic Tool: VNDiag version: 1.1.03.60\n"}, {kHelpLine}, 0},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& a : c.args) words += a + " ";
        // Names the failing row by its switches, since all rows share the same assertions.
        SCOPED_TRACE(words);
        const auto r = lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.result) << r.out << r.err;
        expect_in_order(r.out, c.inOrder);
        for (const std::string& a : c.errors) EXPECT_TRUE(has(r.err, a)) << a << "\n" << r.err;
        // Both streams are searched, so a forbidden text is caught wherever it is printed.
        for (const std::string& a : c.absent) EXPECT_FALSE(has(r.out + r.err, a)) << a << "\n" << r.out << r.err;
    }
}

// -z on the two ports of one adapter: every test of every port, then the sum.
TEST(VndiagAllPorts, EveryPortFramedWithItsOutcome) {
    // One adapter only, which keeps the sweep to two ports and makes the frame count below exact.
    testsupport::reset_sim_host({"--adapters", "r4v"});
    const auto r = lanvora({"-z"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string frame = "===========================================\n";
    expect_in_order(r.out, {banner(""), frame, " 1. CNA: 1 CNA Port index: 1 ", frame,
                            "=== Register Test for 1. CNA Port Index ===\n",
                            "Successfully executed test: External Full Duplex loop-back Test\n", "Success for eth1\n",
                            frame, " 2. CNA: 1 CNA Port index: 2 ", frame, "=== LED Test for 2. CNA Port Index ===\n",
                            "Success for eth2\n", "Success for ALL Ports\n"});
    // Two frame lines around the heading of each port, times two ports. The ordered check alone
    // would not notice extra frames.
    EXPECT_EQ(count_of(r.out, frame), 4);
}

// ---- in process ------------------------------------------------------------------------

// The order the stand-in handlers ran in, with the port each saw.
std::vector<std::string> g_calls;
int g_failOn = -1;  // the 0-based port on which the register stand-in fails
std::string g_loopCount;

// A row without a value reads as empty text, so a comparison fails cleanly instead of following a
// null pointer. It suits only rows whose value is text.
std::string row_text(int row) {
    const void* cell = PortParam[row].value;
    return cell ? static_cast<const char*>(cell) : "";
}

int record(const char* name) {
    g_calls.push_back(std::string(name) + "@" + std::to_string(nicadapter_get_current_instance()));
    return 0;
}
// The call is logged before the outcome is chosen, so a failing test still shows in g_calls. The
// 102 is the code the real register test also ends with when its status read fails.
int fake_register() {
    record("R");
    return nicadapter_get_current_instance() == g_failOn ? 102 : 0;
}
int fake_interrupt() { return record("I"); }
int fake_hw() { return record("H"); }
int fake_led() { return record("l"); }
int fake_int() {
    g_loopCount = row_text(8);
    return record("L");
}
int fake_ext() { return record("E"); }

// The entries are positional and the six handlers share one signature, so swapping two would still
// compile and show only as wrong letters in g_calls. The loopback setters and checks are the real
// ones, which lets -c reach the parameter rows. There is no entry for the flash test, so it never
// appears in g_calls.
const VNDIAG_UPPER_SERVICES kFakes = {&fake_register, &fake_interrupt, &fake_hw, &fake_led, &fake_int, &fake_ext,
                                      &set_Loopback_number_of_tests, &check_Loopback_number_of_tests,
                                      &set_Loopback_onerror, &check_Loopback_onerror};

// Every status read of a register test fails; the other tests' reads reach
// the API. Failing only the first read would leave the result to whichever
// of the poll's end and the test's worker came first.
CNA_STATUS register_status_48(CNA_HANDLE test, CNA_PORT_TEST_STATUS* status) {
    // The real read has to come first: TestID is looked at only once that read has succeeded, and
    // a read that fails by itself keeps its own code.
    const CNA_STATUS read = cnaGetPortTestStatus(test, status);
    if (read != 0 || status->TestID != CNA_PORT_TEST_REGISTER) return read;
    *status = {};
    // The register handler turns this status into the 102 that the test below expects.
    return 48;
}

// These tests run the mode inside the test process, where the port table, configuration, library
// state and switch table outlive a run. SetUp and TearDown therefore both put that state back, so
// that no test depends on the one before it.
class Vndiag : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "r4v,kestra"});
        cfgn_init_trace_cfg_values();
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        cnainterface_reset_calls();
        nicadapter_initPortTable();
        // The tests address ports by index 0 to 3, standing for eth1 to eth4, so nothing below
        // makes sense with another count.
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
        nicadapter_set_current_instance(0);
        g_calls.clear();
        g_failOn = -1;
        g_loopCount.clear();
        ASSERT_TRUE(vndiag_bind_upper(&kFakes));
        // A run with a loopback suppressed clears its marks for the process.
        for (VNDIAG_SWITCH_PAIR* row = vndiag_switch_table(); row->shortName != nullptr; ++row) {
            // The internal loopback belongs to both the -D and the -a set, so it gets both marks
            // back; the external one runs only under -a and gets one.
            if (std::strcmp(row->shortName, "-L") == 0) row->isDefault = row->isTest = 1;
            if (std::strcmp(row->shortName, "-E") == 0) row->isTest = 1;
        }
    }
    void TearDown() override {
        forget_selected_instance();
        nicadapter_unloadAdapters();
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        // Drops any call a test replaced, such as the failing status read, before the next test
        // uses the API.
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
    }
    // The mode run on `words`, as the command table runs it; its output,
    // then its error lines.
    static std::string run(std::vector<std::string> words, int& rc) {
        // The words are kept in a static member because argv_ holds pointers into these strings,
        // which must stay valid through both calls below.
        words_ = std::move(words);
        argv_.clear();
        for (std::string& w : words_) argv_.push_back(w.data());
        tracen_init_glob_vars();
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        rc = cl2_vndiag_params(static_cast<int>(argv_.size()), argv_.data());
        // The mode itself runs only when its arguments were accepted, so rc is either the refusal
        // or the result of the run.
        if (rc == 0) rc = cl2_vndiag();
        // Flushed before the capture ends, so that text still held by the tracer is part of the
        // result.
        tracen_flush_console();
        const std::string out = testsupport::captured_stdout();
        // Error lines follow all normal output, whatever the order they were printed in. Ordered
        // checks on this text say nothing about timing between the two streams.
        return out + testsupport::captured_stderr();
    }
    static std::string help(int& rc) {
        tracen_init_glob_vars();
        testsupport::capture_stdout();
        rc = vndiag_action_help(nullptr);
        tracen_flush_console();
        return testsupport::captured_stdout();
    }
    static inline std::vector<std::string> words_;
    static inline std::vector<char*> argv_;
};

// Internal loopback switched off for R4V adapters by configuration.
void internal_suppressed() {
    // This changes configuration shared by the whole process. The fixture initialises it again
    // before and after each test, so the setting lasts only for the test that makes it.
    CFGN_TEXT& k = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_21;
    std::snprintf(k.value, sizeof k.value, "%s", "0x1");
    k.active = 1;
}

TEST_F(Vndiag, FirstFailureIsTheResultAndLaterSwitchesStillRun) {
    // The real handlers: the register test's status cannot be read, the
    // flash test passes.
    ASSERT_TRUE(cl2_vndiag_bind_upper());
    cnainterface_calls().getPortTestStatus = &register_status_48;
    int rc = -1;
    const std::string out = run({"-i", "eth1", "-R", "-F"}, rc);
    // The register test's own code (its failed read, mapped), not the flash
    // test's 0.
    EXPECT_EQ(rc, 102) << out;
    // A failed status read must not be followed by a results heading.
    EXPECT_FALSE(has(out, "Register Test Results:")) << out;
    // This is not the order of execution: -R runs first, but its failure line is an error line and
    // run() places those last.
    expect_in_order(out, {"Flash Test Results:\n", "Successfully executed test: FLASH Test (default)\n",
                          "Failed to execute test: Control Registers test (default)\n"});

    // A failure before -h is kept too.
    g_calls.clear();
    ASSERT_TRUE(vndiag_bind_upper(&kFakes));
    g_failOn = 0;
    EXPECT_TRUE(has(run({"-i", "eth1", "-R", "-h", "-I"}, rc), kHelpLine));
    EXPECT_EQ(rc, 102);
    // The -h ends the run, so the -I after it never reaches its handler, and the 102 from -R is
    // not replaced by the success of the help.
    EXPECT_EQ(g_calls, std::vector<std::string>{"R@0"});
}

TEST_F(Vndiag, SelectionAndTheSetsInTableOrder) {
    int rc = -1;
    run({"-a", "-i", "eth3"}, rc);
    EXPECT_EQ(rc, 0);
    // The sets follow the switch table, not the order of kFakes: the internal loopback comes
    // third, before the hardware test.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"R@2", "I@2", "L@2", "H@2", "l@2", "E@2"}));

    g_calls.clear();
    // Blanks around the interface name are dropped, and a long negation is stored under the short
    // name of its test, so --noHw becomes "-H". With R and H negated, -D leaves I, L and l.
    run({"-i", " eth2 ", "-nR", "--noHw", "-D"}, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"I@1", "L@1", "l@1"}));
    const VNDIAG_INFO* info = vndiag_get_vndiag();
    EXPECT_STREQ(info->interfaceName, "eth2");
    ASSERT_EQ(info->suppressionCount, 2);
    EXPECT_STREQ(info->suppression[0], "-R");
    EXPECT_STREQ(info->suppression[1], "-H");

    // 32 entries are kept; the 33rd negation is ignored.
    g_calls.clear();
    // Repeated negations are not merged: 32 times -nl fills the list, so the following -nR finds
    // no room. The LED test is left out and the register test still runs.
    std::vector<std::string> words(32, "-nl");
    words.insert(words.end(), {"-nR", "-i", "eth1", "-D"});
    run(words, rc);
    EXPECT_EQ(vndiag_get_vndiag()->suppressionCount, 32);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"R@0", "I@0", "L@0", "H@0"}));

    // A failing test in a set: 100, the others still run.
    g_calls.clear();
    g_failOn = 0;
    const std::string out = run({"-i", "eth1", "-D"}, rc);
    // A set reports 100 for a failure inside it, not the failing test's own 102, which appears
    // only when -R is given by itself.
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(g_calls.size(), 5u);
    expect_in_order(out, {"Successfully executed test: LED Test (default)\n",
                          "Failed to execute test: Control Registers test (default)\n",
                          "Failed to execute test: Perform Default tests only\n"});
}

TEST_F(Vndiag, LoopCountIsClampedIntoTheLoopbackRow) {
    struct Case {
        const char* count;
        const char* written;
    };
    // Counts are held to 1 through 65535: 0 rises to 1, 70000 drops to 65535, and 7 and the limit
    // itself pass unchanged. 2147483647 is still accepted and clamped, whereas the grammar test
    // shows 99999999999 refused.
    const Case cases[] = {{"0", "1"}, {"70000", "65535"}, {"65535", "65535"}, {"7", "7"}, {"2147483647", "65535"}};
    for (const Case& c : cases) {
        int rc = -1;
        g_loopCount.clear();
        run({"-i", "eth1", "-c", c.count, "-L"}, rc);
        EXPECT_EQ(rc, 0) << c.count;
        EXPECT_EQ(g_loopCount, c.written) << c.count;
        // Only row 8 follows the count; row 9 reads "0" whatever is given to -c.
        EXPECT_EQ(row_text(9), "0") << c.count;
    }
}

TEST_F(Vndiag, InternalLoopbackSuppressedByConfiguration) {
    int rc = -1;
    std::string shown = help(rc);
    // Checked first without the suppression, so that the absence tested below cannot come from a
    // misspelt help line.
    EXPECT_TRUE(has(shown, "    -L, --IntLB     :"));
    EXPECT_TRUE(has(shown, "   -nL, --noIntLB   :"));

    internal_suppressed();
    shown = help(rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(has(shown, "-L, --IntLB")) << shown;
    EXPECT_FALSE(has(shown, "-nL, --noIntLB")) << shown;
    EXPECT_TRUE(has(shown, "    -c, --count     :"));
    EXPECT_TRUE(has(shown, "   -E,  --ExtLB     :"));

    const std::string out = run({"-i", "eth1", "-a", "-D", "-L"}, rc);
    EXPECT_EQ(rc, 100);
    // Five calls from -a and four from -D, none of them L: the sets pass over the suppressed test,
    // while asking for it by name with -L is reported as a failure.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"R@0", "I@0", "H@0", "l@0", "E@0", "R@0", "I@0", "H@0", "l@0"}));
    EXPECT_TRUE(has(out, "Internal Loopback is not available for this adapter - ")) << out;
    EXPECT_TRUE(has(out, "Failed to execute test: Internal loop-back Test (default)\n"));
}

TEST_F(Vndiag, AllPortsWithAFailureAndAPortWithoutHostInterface) {
    // Port 2 has no entry in the host interface list.
    std::strcpy(nicadapter_get_instance_port(1)->interace_attr.Name, "gone0");
    // Index 2, so the failure is expected on eth3.
    g_failOn = 2;
    int rc = -1;
    const std::string out = run({"-z"}, rc);
    EXPECT_EQ(rc, 100);
    expect_in_order(out, {"Success for eth1\n", "Success for 2\n", "FAILURE for eth3\n", "Success for eth4\n",
                          "FAILURE for ALL or some Ports\n"});
    EXPECT_EQ(g_calls.size(), 4u * 6u);
}

TEST_F(Vndiag, ArgumentFunctionWithoutWords) {
    tracen_init_glob_vars();
    testsupport::capture_stdout();
    // A valid but empty argument list, as opposed to the null list tried further down.
    char* none[] = {nullptr};
    const int rc = cl2_vndiag_params(0, none);
    tracen_flush_console();
    const std::string out = testsupport::captured_stdout();
    EXPECT_EQ(rc, 100);
    EXPECT_TRUE(has(out, kHelpLine));
    EXPECT_EQ(cl2_vndiag_params(1, nullptr), 100);
    // After refused arguments the mode itself also returns 100 when it is called anyway.
    EXPECT_EQ(cl2_vndiag(), 100);
}

}  // namespace
