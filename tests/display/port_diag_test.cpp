// Ping from a port, the port beacon, the transceiver data test, the byte
// order routine and the port diagnostic menu, in process on a simulated
// host with a Tazmir adapter (ports 1-2) and an R4V adapter (ports 3-4).
// Ping answers come from fakes in the gateway's call table: the simulated
// API offers no ping.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "cna/cna_events.h"
#include "cna/cna_porttest.h"
#include "display/dsp_diag.h"
#include "display/dsp_reports.h"
#include "framework/cliret.h"
#include "portmodel/menu_items.h"
#include "display/menu_items.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_row.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "adapter_host.h"
#include "report_capture.h"
#include "simhost_fixture.h"
#include "testsupport.h"

namespace {

using display_test::kR4V;
using display_test::kTazmir;
using report_test::captured;
using testsupport::expect_in_order;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Standard output, then the error lines (level 50) of standard error.
template <typename Call>
std::string with_errors(Call&& call) {
    // Standard error is caught around the inner capture of standard output and appended to it. The
    // order between the two streams is therefore lost: error lines stand last in the result,
    // whenever they were written.
    testsupport::capture_stderr();
    std::string out = captured(std::forward<Call>(call));
    return out + testsupport::captured_stderr();
}

// What the fakes saw and answer.
CNA_PORT_TEST_CFG g_cfg;
// Tells whether a ping got as far as starting a test. Refused input must leave it unchanged.
int g_starts;
CNA_PORT_TEST_STATUS g_status;
CNA_STATUS g_readAnswer;
CNA_UINT32 g_beacon;

// Sends a ping response through the API's own event path, so the handler that the ping registers
// is exercised too. The event is handed to the broadcast and not used afterwards. The function has
// to return void because ASSERT_NE leaves by a plain return.
void send_response(CNA_UINT32 code, CNA_UINT32 ms, CNA_UINT32 hops) {
    CNA_EVENT* e = cnaAllocEvent();
    ASSERT_NE(e, nullptr);
    e->EventID = CNA_EVENT_PING_RESPONSE;
    e->Payload.pingResponse = {1, ms, hops, code};
    cnaBroadCastEvent(e);
}
// Answers from inside the start call, before the caller even has the test handle. The ping must
// therefore have its handler registered before it starts the test, and the response lines come out
// ahead of the "Pinging" line.
CNA_STATUS start_and_answer(CNA_HANDLE, CNA_PORT_TEST_CFG cfg, CNA_HANDLE* test) {
    ++g_starts;
    g_cfg = cfg;
    *test = 0x5150;
    send_response(1, 11, 2);
    send_response(2, 0, 0);
    send_response(3, 13, 4);
    send_response(4, 14, 5);
    // Code 9 is none of the codes 1 to 4 that have their own text, so it must fall to the
    // "(Other)" line.
    send_response(9, 19, 6);
    return 0;
}
// Fills in the status even when it answers with an error, so a test can see whether numbers from a
// failed read are used.
CNA_STATUS fake_read(CNA_HANDLE, CNA_PORT_TEST_STATUS* status) {
    *status = g_status;
    return g_readAnswer;
}
CNA_STATUS fake_destroy(CNA_HANDLE) { return 0; }
// SetUp does not reset this one, so a test that changes it has to put it back to 0 itself.
CNA_STATUS g_beaconRead = 0;
CNA_STATUS fake_beacon(CNA_HANDLE, CNA_UINT32* status) {
    *status = g_beacon;
    return g_beaconRead;
}

// Puts the three ping calls of the gateway's table on the fakes and gives the ping its own
// parameter rows. Each test starts from default ping values, a status of passed and no started
// test.
class PortDiag : public display_test::TazmirAndR4V {
protected:
    void SetUp() override {
        TazmirAndR4V::SetUp();
        // A fatal failure in the base set-up returns only from that function, and the ports used
        // below may then not exist.
        if (HasFatalFailure()) return;
        g_cfg = {};
        g_starts = 0;
        g_status = {};
        g_status.Status = CNA_PORT_TEST_STATUS_PASSED;
        g_readAnswer = 0;
        // Accepted ping answers are stored in the port entry and offered again by the next run, so
        // each port is put back to the defaults.
        for (int i = 0; i < 4; ++i) ping_set_ping_defaults(nicadapter_get_instance_port(i));
        rows_ = {};
        for (auto& cell : cells_) cell.fill('\0');
        // The code under test now reads its parameters from this object's rows. TearDown must
        // unhook them before the object is gone.
        dsp_set_param_tables(rows_.data(), nullptr);
        calls().startPortTest = &start_and_answer;
        calls().getPortTestStatus = &fake_read;
        calls().destroyPortTest = &fake_destroy;
    }
    void TearDown() override {
        // The interactive switch is global. Left on, it would make a ping in a later test wait for
        // typed answers.
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
        cfi_ui_resetInput();
        dsp_set_param_tables(nullptr, nullptr);
        TazmirAndR4V::TearDown();
    }
    // The port parameter rows 27 to 31 as the ping switch's words set them.
    void set_row(int row, const char* value) {
        // strncpy fills the rest of the cell with zeros, so a short value leaves nothing of a
        // longer one before it. The last byte is never written and stays the terminator.
        std::strncpy(cells_[row].data(), value, cells_[row].size() - 1);
        rows_[row].value = cells_[row].data();
    }
    void set_rows(const char* target, const char* count, const char* size, const char* timeout, const char* ttl) {
        set_row(27, target);
        set_row(28, count);
        set_row(29, size);
        set_row(30, timeout);
        set_row(31, ttl);
    }
    // Returns the ping's code and hands its text back through out, error lines last. The -1 is
    // seen only if the call never assigned a code.
    int ping(int instance, std::string& out) {
        int rc = -1;
        out = with_errors([&] { rc = ping_pingIPv4_by_instance(instance); });
        return rc;
    }
    // A reference into the live port entry, so it shows what the last run stored there.
    PING_PARAMS& params(int instance) { return nicadapter_get_instance_port(instance)->port_misc.ping; }

    // Sized to reach row 31, the highest that set_rows fills. Each used row points into the cell
    // of the same index, so both arrays have to live equally long.
    std::array<CFI_PARAM_ROW, 40> rows_{};
    std::array<std::array<char, 128>, 40> cells_{};
};

TEST_F(PortDiag, PingWithDefaultsPrintsEachResponseAndTheSummary) {
    g_status.Failed = 2;
    g_status.Passed = 3;
    g_status.Timeouts = 1;
    // Only the target is given. Rows 28 to 31 stay null, and the ping must take its stored
    // defaults without asking.
    set_row(27, "192.0.2.7");
    std::string out;
    EXPECT_EQ(ping(kR4V, out), 0) << out;
    expect_in_order(out, {"------------------\nping IPv4\n------------------\n",
                          "Ping Response Received, roundtrip=11 ms, hops=2\n", "Ping Response Timeout\n",
                          "Ping Response Error TTL Expired, roundtrip=13 ms, hops=4\n",
                          "Ping Response Error Dest Unreachable, roundtrip=14 ms, hops=5\n",
                          "Ping Response Error (Other), roundtrip=19 ms, hops=6\n", "Pinging 192.0.2.7 ...\n",
                          "Summary: ping failed 2, ping success 3 ping timeout 1\n"});
    // The configuration the fake received, which is what the API would have been asked to do.
    // Apart from the target and the test number these are the defaults: 5 pings of 526 bytes, a
    // timeout of 1000 ms and a TTL of 30.
    const CNA_PORT_TEST_PING_CFG& p = g_cfg.Ping;
    EXPECT_EQ(p.TestID, 0x200u);
    EXPECT_EQ(p.PingCount, 5u);
    EXPECT_EQ(p.PacketSize, 526u);
    EXPECT_EQ(p.Timeout, 1000u);
    EXPECT_EQ(p.TTL, 30u);
    EXPECT_EQ(p.TargetAddress.Type, CNA_IPADDR_TYPE_IPV4);
    const CNA_UINT8 want[4] = {192, 0, 2, 7};
    EXPECT_EQ(std::memcmp(p.TargetAddress.Data, want, 4), 0);
    // The handler went with the run: a later event prints nothing.
    EXPECT_EQ(captured([] { send_response(1, 1, 1); }), "");
}

TEST_F(PortDiag, PingWithAllWordsSendsThem) {
    // Each value differs from its default, so a word that went missing or landed in the wrong
    // field would be noticed.
    set_rows("192.0.2.7", "3", "64", "500", "8");
    std::string out;
    EXPECT_EQ(ping(kR4V, out), 0) << out;
    EXPECT_EQ(g_cfg.Ping.PingCount, 3u);
    EXPECT_EQ(g_cfg.Ping.PacketSize, 64u);
    EXPECT_EQ(g_cfg.Ping.Timeout, 500u);
    EXPECT_EQ(g_cfg.Ping.TTL, 8u);
}

TEST_F(PortDiag, PingSummaryOfAFailedReadOrATestThatNeverEnds) {
    set_row(27, "192.0.2.7");
    g_status.Passed = 4;
    // The fake still writes Passed = 4 next to this error. The summary must show zeros and not the
    // 4, and the ping itself still returns 0.
    g_readAnswer = 48;
    std::string out;
    EXPECT_EQ(ping(kR4V, out), 0);
    EXPECT_TRUE(has(out, "Summary: ping failed 0, ping success 0 ping timeout 0\n")) << out;

    g_readAnswer = 0;
    // The status never leaves running, so the ping has to give up by itself. It then returns 44,
    // and the summary shows the counts of the last good read, here 4 passed.
    g_status.Status = CNA_PORT_TEST_STATUS_RUNNING;
    EXPECT_EQ(ping(kR4V, out), 44);
    EXPECT_TRUE(has(out, "Summary: ping failed 0, ping success 4 ping timeout 0\n")) << out;
}

TEST_F(PortDiag, PingValuesThatAreRefused) {
    struct Case {
        const char* count;
        const char* size;
        const char* ttl;
        int rc;
    };
    // 4294967296 is 2 to the power 32 and would become 0 if it were cut to 32 bits; it has to be
    // refused as text. "5x" checks that digits followed by something else do not pass as 5. Only
    // the row with TTL 255 is accepted.
    const Case cases[] = {
        {"0", "64", "30", 100},     {"-3", "64", "30", 100},   {"5x", "64", "30", 100},
        {"7", "0", "30", 100},      {"7", "64", "255", 0},     {"7", "64", "70000", 100},
        {"4294967296", "64", "30", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.size + " " + c.ttl);
        // Without this the count of 7 or the TTL of 255 accepted in one case would still be stored
        // in the next, and the checks below would compare against the wrong starting values.
        ping_set_ping_defaults(nicadapter_get_instance_port(kR4V));
        g_starts = 0;
        set_rows("192.0.2.9", c.count, c.size, "1000", c.ttl);
        std::string out;
        EXPECT_EQ(ping(kR4V, out), c.rc);
        // The message and the code have to agree: the text appears exactly in the cases that are
        // refused.
        EXPECT_EQ(has(out, "Invalid input.\n"), c.rc != 0) << out;
        EXPECT_EQ(g_starts, c.rc == 0 ? 1 : 0);
        // Answers before the refused one stay stored.
        EXPECT_EQ(params(kR4V).PingTarget.Data[3], 9);
        // In these rows the count is accepted before the size or the TTL is looked at. For 7, 0,
        // 30 the size is refused, yet the 7 stays stored.
        if (std::strcmp(c.count, "7") == 0) {
            EXPECT_EQ(params(kR4V).PingCount, 7u);
        }
        // The TTL is the last answer, so it changes only when everything passed: 255 in the
        // accepted row, the default 30 in the others.
        EXPECT_EQ(params(kR4V).TTL, c.rc == 0 ? 255u : 30u);
    }
}

TEST_F(PortDiag, PingTargetsByAddressAndByName) {
    // The comment line is there for the "comment" case below: a word behind the # must not be
    // found as a host name. The last line gives one address two names.
    testsupport::sim_write("/etc/hosts", "127.0.0.1 localhost\n# a comment\n198.51.100.4 far.example far\n");
    struct Case {
        const char* text;
        int ok;
        std::array<CNA_UINT8, 4> bytes;
    };
    const Case cases[] = {
        {"192.0.2.7", 1, {192, 0, 2, 7}},
        {"far", 1, {198, 51, 100, 4}},
        {"FAR.example", 1, {198, 51, 100, 4}},
        {"comment", 0, {}},
        {"unknown.example", 0, {}},
    };
    for (const Case& c : cases) {
        CNA_IPADDR a{};
        const int rc = ping_get_ip_for_hostname(c.text, &a);
        // Only zero or non-zero counts here; the value of the failing code is left open.
        EXPECT_EQ(rc == 0, c.ok == 1) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.Type, CNA_IPADDR_TYPE_IPV4) << c.text;
            EXPECT_EQ(std::memcmp(a.Data, c.bytes.data(), 4), 0) << c.text;
        }
    }
    CNA_IPADDR a{};
    // A null name and a null result address are both refused with 1 instead of being followed.
    EXPECT_EQ(ping_get_ip_for_hostname(nullptr, &a), 1);
    EXPECT_EQ(ping_get_ip_for_hostname("192.0.2.7", nullptr), 1);

    set_row(27, "unknown.example");
    std::string out;
    EXPECT_EQ(ping(kR4V, out), 100);
    EXPECT_TRUE(has(out, "Unable to use this address.\n")) << out;
    // The name is resolved before the test starts, so an unknown one costs no start. The run with
    // "far" afterwards prints the address found and not the name.
    EXPECT_EQ(g_starts, 0);
    set_row(27, "far");
    EXPECT_EQ(ping(kR4V, out), 0);
    EXPECT_TRUE(has(out, "Pinging 198.51.100.4 ...\n")) << out;
}

TEST_F(PortDiag, PingDeclinedByThePortOrWithoutAPort) {
    // Takes the fakes of SetUp out again, so the ping meets the simulated API, which has no ping
    // to offer.
    cnainterface_reset_calls();
    set_row(27, "192.0.2.7");
    std::string out;
    EXPECT_EQ(ping(kR4V, out), 131);
    EXPECT_TRUE(has(out, "Ping test is not supported on the selected port.\n")) << out;
    EXPECT_FALSE(has(out, "Pinging"));
    // The host has instances 0 to 3, so 9 has no port. This is noticed before the "ping IPv4"
    // heading is printed, unlike the refusal above, which comes only after the test was tried.
    EXPECT_EQ(ping(9, out), 103);
    EXPECT_TRUE(has(out, "Unable to ping. No port.\n")) << out;
    EXPECT_FALSE(has(out, "ping IPv4"));
}

// The dialogue: the first run offers the all-zero target; a refused count
// keeps the target typed before it; an empty line keeps the shown value.
TEST_F(PortDiag, PingDialogue) {
    // Static because the global parameter row keeps the pointer beyond this statement; TearDown
    // clears the row.
    static char on[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    std::string out;
    {
        // Answers the target and then spoils the count. The braces end this fed input before the
        // next script begins.
        testsupport::StdinLines input("192.0.2.8\n5x\n");
        EXPECT_EQ(ping(kR4V, out), 100);
    }
    expect_in_order(out, {"Hostname or IPv4 [0.0.0.0]: ", "Ping Count [5]: ", "Invalid input.\n"});
    EXPECT_EQ(params(kR4V).PingTarget.Data[3], 8);
    EXPECT_EQ(g_starts, 0);
    {
        // One line for each of the five questions: the empty ones keep the target, the size and
        // the timeout, while the count becomes 7 and the TTL 255.
        testsupport::StdinLines input("\n7\n\n\n255\n");
        EXPECT_EQ(ping(kR4V, out), 0);
    }
    expect_in_order(out, {"Hostname or IPv4 [192.0.2.8]: ", "Ping Count [5]: ", "Packet Size [526]: ",
                          "Timeout (ms) [1000]: ", "TTL [30]: ", "Pinging 192.0.2.8 ..."});
    EXPECT_EQ(g_cfg.Ping.PingCount, 7u);
    EXPECT_EQ(g_cfg.Ping.TTL, 255u);
    {
        // Four empty lines lead to the TTL question, where 70000 is refused. The count is now
        // offered as 7, and the TTL keeps the 255 accepted in the run before.
        testsupport::StdinLines input("\n\n\n\n70000\n");
        EXPECT_EQ(ping(kR4V, out), 100);
    }
    EXPECT_TRUE(has(out, "Count [7]: ")) << out;
    EXPECT_TRUE(has(out, "Invalid input.\n"));
    EXPECT_EQ(params(kR4V).TTL, 255u);
    // Input that ends before the last answer starts nothing.
    g_starts = 0;
    {
        // Two lines for five questions: the input runs out at the third, and the ping answers 100
        // as it does for refused values.
        testsupport::StdinLines input("\n\n", true);
        EXPECT_EQ(ping(kR4V, out), 100);
    }
    EXPECT_EQ(g_starts, 0);
}

TEST_F(PortDiag, BeaconStatusLines) {
    calls().getBeaconStatus = &fake_beacon;
    struct Case {
        CNA_UINT32 status;
        const char* line;
        int rc;
    };
    // 7 is neither on nor off. The read itself succeeded, which is why the failure line says "No
    // Error" although the call returns 102.
    const Case cases[] = {
        {1, "Beacon status: Enabled\n", 0},
        {2, "Beacon status: Disabled\n", 0},
        {7, "Failed to get Beacon status (No Error)\n", 102},
    };
    for (const Case& c : cases) {
        g_beacon = c.status;
        int rc = -1;
        const std::string out = captured([&] { rc = portDiag_displayPortBeaconStatus_implementation(kR4V); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(rc, c.rc) << c.status;
    }
    EXPECT_EQ(portDiag_displayPortBeaconStatus_implementation(9), 113);
    // A read the wrapper maps to 102 is shown with the CLI text of 102.
    g_beaconRead = 14;
    int rc = -1;
    const std::string out = captured([&] { rc = portDiag_displayPortBeaconStatus_implementation(kR4V); });
    // Put back before the checks, so that a failing one cannot leave the error set for a later
    // test.
    g_beaconRead = 0;
    EXPECT_EQ(rc, 102);
    EXPECT_EQ(out, std::string("Failed to get Beacon status (") + cliret_getDescription(102) + ")\n");
    EXPECT_EQ(out.find("Undefined"), std::string::npos) << out;
}

TEST_F(PortDiag, BeaconSwitch) {
    int rc = -1;
    // The Tazmir port has no beacon to switch. The refusal is 29, and the line carries the reason
    // in brackets.
    std::string out = captured([&] { rc = portDiag_DisableEnableBeacon_implementation(kTazmir, 1); });
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(out, "Failed to set Beacon to: Enabled (Function is not supported by this hardware/driver/api stack)\n");
    out = captured([&] { rc = portDiag_DisableEnableBeacon_implementation(kR4V, 1); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "Successfully set Beacon to: Enabled\n");
    // No beacon fake is installed in this test, so the value read back is the one the simulated
    // API kept from the switch before it.
    out = captured([&] { rc = portDiag_displayPortBeaconStatus_implementation(kR4V); });
    EXPECT_EQ(out, "Beacon status: Enabled\n");
    out = captured([&] { rc = portDiag_DisableEnableBeacon_implementation(kR4V, 0); });
    EXPECT_EQ(out, "Successfully set Beacon to: Disabled\n");
    out = captured([&] { rc = portDiag_displayPortBeaconStatus_implementation(kR4V); });
    EXPECT_EQ(out, "Beacon status: Disabled\n");
    EXPECT_EQ(portDiag_DisableEnableBeacon_implementation(9, 1), 113);
}

TEST(PortDiagBytes, ChangeEndian) {
    struct Case {
        int n;
        const char* before;
        const char* after;
        int rc;
    };
    // The return value is the number of swaps, n / 2 rounded down: 8 bytes take 4, and 5 bytes
    // take 2 with the middle one left in place. Lengths 1 and 0 change nothing.
    const Case cases[] = {
        {8, "12345678", "87654321", 4},
        {5, "12345", "54321", 2},
        {1, "1", "1", 0},
        {0, "", "", 0},
    };
    for (const Case& c : cases) {
        // Eight bytes for the longest case and one that stays zero, so the result can be read as a
        // string.
        unsigned char buf[9] = {};
        std::memcpy(buf, c.before, std::strlen(c.before));
        EXPECT_EQ(portDiag_chg_endian(buf, c.n), c.rc) << c.n;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), c.after) << c.n;
    }
}

TEST(PortDiagMenu, ItemsInOrderAndTheNoAdapterGuard) {
    using Action = int (*)();
    const Action order[] = {&PORTDIAG_Ping,          &CNA_LoopBackTestMenu,   &portDiag_DisplayBeaconStatus,
                            &portDiag_EnableBeacon,  &portDiag_DisableBeacon, &portDiag_BeaconTest,
                            &portDiag_FWMiniDump};
    // Compares the functions and not the titles: the position in the table decides which action a
    // menu choice runs.
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(cfi_portDiag[i].action, order[i]) << i;

    // This test has no fixture and leaves the simulated host without adapters, so a later suite
    // that needs ports has to reset the host itself.
    testsupport::reset_sim_host({"--adapters", "none"});
    nicadapter_initPortTable();
    int rc = -1;
    const std::string out = captured([&] { rc = cfi_PORTDIAG_Menu(); });
    // With no ports the menu returns at once with 103 instead of offering its items.
    EXPECT_EQ(rc, 103);
    EXPECT_TRUE(has(out, "No CNAs Detected in system\n")) << out;
    nicadapter_unloadAdapters();
}

}  // namespace
