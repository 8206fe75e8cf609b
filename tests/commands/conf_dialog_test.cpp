// The configuration dialogues answered through standard input, the DCBX
// saves against gateway rows that record what reaches the adapter, and the
// two DCBX setting switches.
#include "commands/cl2_params.h"
#include "commands/commands.h"
#include "commands/menu_items.h"
#include "e2e_host.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "params/conf_alias.h"
#include "params/conf_dialog.h"
#include "params/conf_upper.h"
#include "params/port_params.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "test_params.h"
#include "testsupport.h"
#include "trace_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Entry = NICADAPTER_PORT_ENTRY;
using testsupport::count_of;
using testsupport::expect_in_order;

// Runs the configuration dialogues and the DCBX saves with scripted standard input, then checks
// the prompts, the return codes, the port entry and the records handed to the adapter calls. The
// fixture loads a simulated host and swaps some gateway calls for small functions that take their
// answers from the global g and record into it. A test sets g, runs a step through answered, and
// then reads g and the port entry. Loading assigns a new Gateway, so a test's settings have to
// come after it. The end-to-end class at the bottom starts the real program instead and judges it
// by exit code and output.
struct Gateway {
    CNA_PARAM_SUPPORT support{};
    CNA_DCBX_CAPABILITIES caps{};
    // Grows by one for each record that reaches setDCBxConfig, refused ones included, because the
    // replacement call stores the record before it returns setAnswer.
    std::vector<CNA_DCBX_PORT_CONFIG> sent;
    // Copied out by getDCBxConfig whatever readAnswer is, so a failing read still fills the
    // caller's record.
    CNA_DCBX_PORT_CONFIG adapterRecord{};
    CNA_STATUS readAnswer = 0;
    // Shared by the DCBX write and the alias write; a test that sets it makes both fail.
    CNA_STATUS setAnswer = 0;
    // The address call is the one replacement that adds a name here, so an empty list means that
    // no local address was sent to the adapter.
    std::vector<std::string> calls;
};
// The replacement calls capture nothing, so a global is how a test hands them their answers and
// gets the records back. SetUp leaves it fresh for each test through load.
Gateway g;

// Switches the parameter on by giving it a text and off by giving it null. The text is static
// because the parameter table keeps the pointer after this function has returned.
void interactive(bool on) {
    static char text[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
    cfi_ui_resetInput();
}

// PortParam is shared by the whole process, so a value typed in one test would still be in its
// cell in the next. The loop stops before PORTPARAM_END_ROW, which is not cleared.
void clear_cells() {
    for (int i = 0; i < PORTPARAM_END_ROW; ++i) cfi_FW_clearParam(PortParam, i);
    forget_selected_instance();
}

class Dialogue : public ::testing::Test {
protected:
    void SetUp() override { load({}); }
    // Undoes load and whatever the test switched on. The gateway calls, the bound services, the
    // interactive parameter, the registered table, the current instance and the cells outlive the
    // fixture object, so anything left here would leak into the next test.
    void TearDown() override {
        cnainterface_reset_calls();
        bind_test_param_services();
        interactive(false);
        cfi_setPortParamTable(nullptr);
        nicadapter_set_current_instance(-1);
        nicadapter_unloadAdapters();
        clear_cells();
    }
    // A fresh host of the given adapters (default: R4V ports 0, 1, Kestra 2, 3).
    static void load(const std::vector<std::string>& options) {
        nicadapter_unloadAdapters();
        testsupport::reset_sim_host(options);
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_setPortParamTable(PortParam);
        // ASSERT returns from load alone, which is why load is void; on a failure the steps below
        // are skipped and the replacement calls are not installed.
        ASSERT_EQ(nicadapter_initPortTable(), 0);
        g = Gateway{};
        g.caps.SetDCBXConfig = 1;
        g.caps.DCBXConfigIeeeExt = 1;
        PARAMS_UPPER_SERVICES services = test_param_services();
        // The test services are copied and one member is exchanged, so that parameters are read by
        // CNA_readParam_gen while the other services stay the test ones.
        services.readParam = &CNA_readParam_gen;
        bind_test_param_services(services);
        // Installed after the port table was built, so that the table comes from the simulated
        // host and not from the blank records in g.
        auto& calls = cnainterface_calls();
        calls.getCNAParamSupportInfo = [](CNA_HANDLE, CNA_PARAM_SUPPORT* s) -> CNA_STATUS {
            *s = g.support;
            return 0;
        };
        calls.getDCBxCapabilities = [](CNA_HANDLE, CNA_DCBX_CAPABILITIES* c) -> CNA_STATUS {
            *c = g.caps;
            return 0;
        };
        // Records first and answers second, so a test can look at what was sent even when the
        // write is made to fail.
        calls.setDCBxConfig = [](CNA_HANDLE, CNA_DCBX_PORT_CONFIG* r) -> CNA_STATUS {
            g.sent.push_back(*r);
            return g.setAnswer;
        };
        calls.getDCBxConfig = [](CNA_HANDLE, CNA_DCBX_PORT_CONFIG* r) -> CNA_STATUS {
            *r = g.adapterRecord;
            return g.readAnswer;
        };
        calls.setLocalAdminAddress_V2 = [](CNA_HANDLE, CNA_MACADDR, CNA_BOOLEAN) -> CNA_STATUS {
            g.calls.emplace_back("setLocalAdminAddress_V2");
            return 0;
        };
        calls.setPortAlias = [](CNA_HANDLE, char*) -> CNA_STATUS { return g.setAnswer; };
        clear_cells();
    }
    // Dereferences the lookup without a check, so the instance has to be a port of the loaded
    // host.
    static Entry& port(int instance = 0) { return *nicadapter_get_instance_port(instance); }
    // Runs `step` with `input` on standard input (ending after it) and
    // returns its result with what it printed.
    static int answered(const std::string& input, const std::function<int()>& step, std::string* printed) {
        // The input is in place before the reset and the step, and the capture starts before the
        // step runs, so what is printed belongs to this one step.
        testsupport::StdinLines lines(input, true);
        cfi_ui_resetInput();
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        const int rc = step();
        // Flushed before the captured text is read, or console trace text still waiting would be
        // missing from it. The stderr text is appended to the stdout text, so positions in the
        // result do not tell which stream was written first.
        tracen_flush_console();
        *printed = testsupport::captured_stdout() + testsupport::captured_stderr();
        return rc;
    }
    // What the gateway makes of the fake's refusal.
    static int refused_write() {
        // Learns the expected return code by sending a blank record through the same wrapper the
        // save uses, instead of writing that code into the tests. g.setAnswer must already hold a
        // failure. The probe itself lands in g.sent, so the list is emptied, along with anything
        // recorded earlier.
        CNA_DCBX_PORT_CONFIG r{};
        const int rc = cnainterface_setDCBxConfig(0, &r);
        g.sent.clear();
        EXPECT_NE(rc, 0);
        return rc;
    }
    // The counterpart for reads: g.readAnswer has to be set first, and g.sent is left alone.
    static int refused_read() {
        CNA_DCBX_PORT_CONFIG r{};
        return cnainterface_getDCBxConfig(0, &r);
    }
    // One newline is one empty answer, which keeps the value shown. n must not be negative, as the
    // cast would turn it into a huge length.
    static std::string empty_lines(int n) { return std::string(static_cast<size_t>(n), '\n'); }
};

// The DCBX part of a record sent to the adapter, field by field.
struct DcbxSent {
    // Filled by position, so the order of these members matters. For example {1, 0, 2, 3, 4, 1,
    // 60, 40, 1, 0} means enabled, not willing, pause type 2, SAN CoS 3, FCoE CoS 4, transmit mode
    // 1, LAN 60 and SAN 40 percent, LAN to SAN on and SAN to LAN off.
    CNA_BOOLEAN enabled, willing;
    CNA_UINT32 pauseType, sanCos, fcoeCos, txMode, lanPercent, sanPercent;
    CNA_BOOLEAN lanToSan, sanToLan;
};
// Uses EXPECT throughout, so one run reports each field that differs. The group percentages and
// the IEEE switches are not compared here; tests that care about them do it themselves.
void expect_sent(const CNA_DCBX_PORT_CONFIG& r, const DcbxSent& want) {
    EXPECT_EQ(r.IsDCBXEnabled, want.enabled);
    EXPECT_EQ(r.IsWilling, want.willing);
    EXPECT_EQ(r.Port_Pause_Type, want.pauseType);
    EXPECT_EQ(r.SAN_Priority_CoS, want.sanCos);
    EXPECT_EQ(r.FCoE_Priority_CoS, want.fcoeCos);
    EXPECT_EQ(r.PriorityTXMode, want.txMode);
    EXPECT_EQ(r.LAN_Bandwidth_Percentage, want.lanPercent);
    EXPECT_EQ(r.SAN_Bandwidth_Percentage, want.sanPercent);
    EXPECT_EQ(r.LAN_BW_to_SAN, want.lanToSan);
    EXPECT_EQ(r.SAN_BW_to_LAN, want.sanToLan);
}

// ---- port settings dialogue ------------------------------------------------------------

TEST_F(Dialogue, PortSettingsAskTheRowsTheSetMasksAllow) {
    interactive(true);
    std::string out;

    // The second and fourth members are the Set masks. With both zero there is nothing to
    // configure, and the dialogue gives 0 with a message, not an error.
    g.support = {~0u, 0, ~0u, 0};  // the Get masks only
    EXPECT_EQ(answered("", [] { return conf_configuredPortSettings(0); }, &out), 0);
    EXPECT_EQ(out, "\n\nNo configuration is available for this Adapter/Port.\n");

    // One Set bit gives one prompt. Five empty lines are supplied but a single "]: " is counted,
    // since each prompt ends with that text.
    g.support = {0, 0x1000, 0, 0};
    EXPECT_EQ(answered(empty_lines(5), [] { return conf_configuredPortSettings(0); }, &out), 0) << out;
    EXPECT_NE(out.find("Frame_Size (68 .. 9600)["), std::string::npos) << out;  // the port's range
    EXPECT_EQ(out.find("Jumbo_Frames"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "]: "), 1);

    g.support = {0, ~0u, 0, ~0u};
    // A copy taken before the dialogue, compared byte by byte afterwards to show that empty
    // answers changed nothing in the port entry.
    const Entry before = port();
    EXPECT_EQ(answered(empty_lines(60), [] { return conf_configuredPortSettings(0); }, &out), 0) << out;
    expect_in_order(out, {"Checksum_Offload_Enable (on, off)[", "LOCAL_Administered_Address_MAC [",
                          "WOL available options:\n 0 = Disabled,\n 1 = Wake on Magic Frame,\n",
                          "Port_Wake_On_LAN_Option [", "Port_PXE_Enable (on, off)[", "VLAN_ID (1..4094) [",
                          "Modes :\n 1 = CPU,\n 2 = Throughput,\n", "Chimney_Mode [", "Priority_Tagging ",
                          "Flow_Control ", "Vlan_Tagging (on, off)[", "Max_Offload_Connections {0 .. 1024}[",
                          "Modes :\n 1 = Default,\n 2 = IP Forward,\n", "Port_Optimize [",
                          "Completion_Queue_Size (1024, 2048, 4096, 8192, 16384, 32768)[",
                          "Interrupt_Moderation (on, off)["});
    EXPECT_EQ(out.find("Large_Receive_Offload"), std::string::npos);  // never offered here
    EXPECT_EQ(out.find("No configuration is available"), std::string::npos);
    // Empty answers keep every value: nothing put, no edit flag.
    EXPECT_EQ(std::memcmp(&before.port, &port().port, sizeof before.port), 0);
    for (int flag : port().changed) EXPECT_EQ(flag, 0);
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(Dialogue, PortSettingsOnATazmirPortAskTheJumboSwitches) {
    // Changes the device id in the loaded model, not on the host, so port 0 of the R4V host is
    // handled as a Tazmir port.
    nicadapter_get_instance_adapter(0)->adapter.DeviceID = 0x8000;
    interactive(true);
    // The same bit that gives the Frame_Size range on the R4V port; here the adapter family turns
    // it into an on/off question.
    g.support = {0, 0x1000, 0, 0};
    std::string out;
    EXPECT_EQ(answered("\n", [] { return conf_configuredPortSettings(0); }, &out), 0) << out;
    EXPECT_NE(out.find("Jumbo_Frames_MTU_Enable (on, off)["), std::string::npos) << out;
    EXPECT_EQ(out.find("Frame_Size"), std::string::npos) << out;
}

TEST_F(Dialogue, ThreeRefusedAnswersEndThePortSettingsDialogue) {
    interactive(true);
    // Two bits, so that a second row is there to be asked if the dialogue went on after the third
    // refusal of the first.
    g.support = {0, 0x1 | 0x2, 0, 0};
    std::string out;
    EXPECT_EQ(answered("x\nx\nx\n", [] { return conf_configuredPortSettings(0); }, &out), 100);
    EXPECT_EQ(count_of(out, "CNA parameter value x invalid for Checksum_Offload_Enable.\n"), 3);
    EXPECT_EQ(out.find("Large_Send_Offload_Enable"), std::string::npos);
    EXPECT_NE(out.find("Encountered errors while configuring port parameters.\n"), std::string::npos) << out;
}

TEST_F(Dialogue, AnAcceptedAddressIsPutIntoThePortEntryOnly) {
    interactive(true);
    g.support = {0, 0x10000, 0, 0};
    std::string out;
    EXPECT_EQ(answered("02:00:00:00:00:07\n", [] { return conf_configuredPortSettings(0); }, &out), 0) << out;
    // 32 is the length of the text searched for, so current begins right after the opening
    // bracket, where the present address is shown; the next check looks for the bracket that
    // closes it.
    const std::string current = out.substr(out.find("LOCAL_Administered_Address_MAC [") + 32);
    EXPECT_NE(current.find("]: "), std::string::npos) << out;
    // The edit is marked in the port entry and the six bytes are stored there, while no address
    // call is made.
    EXPECT_EQ(port().changed[4], 1);
    const CNA_UINT8 wanted[6] = {0x02, 0, 0, 0, 0, 0x07};
    EXPECT_EQ(std::memcmp(port().port.LocalAdminAddr.Data, wanted, sizeof wanted), 0);
    EXPECT_TRUE(g.calls.empty());
}

// ---- DCBX dialogues --------------------------------------------------------------------

TEST_F(Dialogue, DcbxDialogueAsksTheRowsOfTheAdapter) {
    interactive(true);
    std::string out;
    EXPECT_EQ(answered(empty_lines(20), [] { return conf_DCBxConfiguredPortSettings(0); }, &out), 0) << out;
    EXPECT_EQ(count_of(out, "]: "), 10) << out;
    expect_in_order(out, {"DCBx_Enabled (on,off)[", "DCBx_Willing (on,off)[",
                          "Port Pause Type options:\n 0 = Disabled,\n 1 = Standard,\n 2 = Per Priority Pause,\n",
                          "Port_Pause_Type [", "FCOE_Priority_CoS [", "Priority Tx Mode options:\n",
                          "SAN_Unused_Bandwidth_To_LAN [", "SAN_Bandwidth_Percentage [", "LAN_Bandwidth_Percentage ["});
    // Instance 2 is a Kestra port, which is asked for priority group percentages where the R4V
    // port is asked for the SAN bandwidth percentage.
    EXPECT_EQ(answered(empty_lines(20), [] { return conf_DCBxConfiguredPortSettings(2); }, &out), 0) << out;
    EXPECT_EQ(count_of(out, "]: "), 16) << out;
    expect_in_order(out, {"Priority_Group_0_Percentage [", "Priority_Group_7_Percentage ["});
    EXPECT_EQ(out.find("SAN_Bandwidth_Percentage"), std::string::npos);
}

TEST_F(Dialogue, ARefusedDcbxRowLetsTheNextRowsBeAsked) {
    interactive(true);
    std::string out;
    // The first empty line keeps DCBx_Enabled, the three "maybe" lines use up the tries of
    // DCBx_Willing, "2" goes to the pause type, and the ten empty lines cover the rows that
    // follow. Unlike the port settings dialogue, this one goes on after a refused row and
    // remembers the failure in its return code.
    const int rc = answered("\nmaybe\nmaybe\nmaybe\n2\n" + empty_lines(10),
                            [] { return conf_DCBxConfiguredPortSettings(0); }, &out);
    EXPECT_EQ(rc, 100);  // row 72's, though the rows after it were accepted
    EXPECT_EQ(count_of(out, "CNA parameter value maybe invalid for DCBx_Willing.\n"), 3);
    EXPECT_NE(out.find("Port_Pause_Type ["), std::string::npos);
    EXPECT_EQ(port().dcbx.Port_Pause_Type, 2u);
    // The accepted pause type marks the DCBX values as changed although the dialogue as a whole
    // gave 100.
    EXPECT_EQ(port().dcbx_changed, 1);

    const std::string trace = testsupport::traced([&] {
        EXPECT_EQ(answered("\non\n" + empty_lines(10), [] { return conf_DCBxConfiguredPortSettings(0); }, &out), 0);
    });
    EXPECT_EQ(port().dcbx.IsWilling, 1);
    EXPECT_NE(trace.find("PortParam[PORTPARAM_DCBX_WILLING].value = 1\n"), std::string::npos) << trace;
    // The LAN share was answered with an empty line, so its 60 is the value the port already had;
    // kept values are traced as well as typed ones.
    EXPECT_NE(trace.find("PortParam[PORTPARAM_DCBX_LAN_BW_PERCENTAGE].value = 60\n"), std::string::npos) << trace;
}

TEST_F(Dialogue, IeeeDialogueGivesItsFirstFailure) {
    interactive(true);
    std::string out;
    // The three x lines are spent on the first row, and the three "on" lines answer the remaining
    // rows. The result stays 100 although the last row was accepted and stored, as the next check
    // on PFCConfigWilling shows.
    EXPECT_EQ(answered("x\nx\nx\non\non\non\n", [] { return conf_IEEEDCBxConfiguredPortSettings(0); }, &out), 100);
    expect_in_order(out, {"IEEE DCBx_Enabled (on,off)[", "IEEE DCBX MakeRecommendation (on,off)[",
                          "IEEE DCBX ETSCFGWilling (on,off)[", "IEEE DCBX PFCCFGWilling (on,off)["});
    EXPECT_EQ(port().dcbx.PFCConfigWilling, 1);
    EXPECT_EQ(answered("on\n\n\n\n", [] { return conf_IEEEDCBxConfiguredPortSettings(0); }, &out), 0);
    EXPECT_EQ(port().dcbx.IsIEEEDCBXEnabled, 1);
}

TEST_F(Dialogue, DcbxDialogueWithoutTheConfigurationCapability) {
    // A missing capability is reported to the user but is not a failure: the dialogue gives 0 and
    // asks nothing.
    g.caps.SetDCBXConfig = 0;
    interactive(true);
    std::string out;
    EXPECT_EQ(answered("", [] { return conf_DCBxConfiguredPortSettings(0); }, &out), 0);
    EXPECT_EQ(out, "DCBx Configuration function is not available in this release.\n");
    EXPECT_EQ(answered("", [] { return conf_DCBxConfiguredPortSettings(-1); }, &out), 0);  // no record for -1
    EXPECT_EQ(out, "");
}

// ---- DCBX saves -------------------------------------------------------------------------

TEST_F(Dialogue, DcbxSaveSendsThePortEntrysValues) {
    // The values are set straight in the port entry without a dialogue, which shows that the save
    // takes them from there and not from the parameter cells.
    NICADAPTER_PORT_DCBX& d = port().dcbx;
    d.IsDCBXEnabled = 1;
    d.IsWilling = 0;
    d.Port_Pause_Type = 2;
    d.SAN_Priority_CoS = 3;
    d.FCoE_Priority_CoS = 4;
    d.PriorityTXMode = 1;
    d.LAN_Bandwidth_Percentage = 60;
    d.SAN_Bandwidth_Percentage = 40;
    d.LAN_BW_to_SAN = 1;
    d.SAN_BW_to_LAN = 0;
    // Gives the groups 10 to 17, all different, so a shifted or swapped byte would show in the
    // comparison.
    for (int i = 0; i < 8; ++i) d.GroupPercentages[i] = static_cast<CNA_UINT8>(10 + i);
    // Any failure serves here; it shows that the save passes the write's return code on, while the
    // record is still caught.
    g.setAnswer = 7;
    EXPECT_EQ(conf_DCBxConfiguredPortSave(0), refused_write());
    ASSERT_EQ(g.sent.size(), 1u);
    const CNA_DCBX_PORT_CONFIG& r = g.sent[0];
    expect_sent(r, {1, 0, 2, 3, 4, 1, 60, 40, 1, 0});
    EXPECT_EQ(std::memcmp(r.GroupPercentages, d.GroupPercentages, 8), 0);  // even on an R4V adapter
}

TEST_F(Dialogue, DcbxSaveWithoutTheCapabilitySendsNothing) {
    g.caps.SetDCBXConfig = 0;
    std::string out;
    // The message depends on the interactive switch; the result 0 and the absence of a write do
    // not.
    for (bool on : {true, false}) {
        interactive(on);
        EXPECT_EQ(answered("", [] { return conf_DCBxConfiguredPortSave(0); }, &out), 0);
        EXPECT_EQ(out, on ? "DCBx Configuration function is not available in this release.\n" : "");
    }
    EXPECT_TRUE(g.sent.empty());
}

TEST_F(Dialogue, IeeeSaveWritesOnlyTheFourSwitchesOfAVintraAdapter) {
    // For these two families the save does nothing and still gives 0.
    for (int instance : {0, 2}) EXPECT_EQ(conf_IEEEDCBxConfiguredPortSave(instance), 0);  // R4V, Kestra
    EXPECT_TRUE(g.sent.empty());

    nicadapter_get_instance_adapter(0)->adapter.DeviceID = 0x8040;
    // The save reads the adapter's record first. When that read fails, its code is returned and
    // nothing is written, since there is no record to put the switches into.
    g.readAnswer = 9;
    EXPECT_EQ(conf_IEEEDCBxConfiguredPortSave(0), refused_read());
    EXPECT_TRUE(g.sent.empty());

    g.readAnswer = 0;
    g.adapterRecord.IsDCBXEnabled = 1;
    g.adapterRecord.Port_Pause_Type = 2;
    g.adapterRecord.GroupPercentages[5] = 55;
    g.adapterRecord.ETSConfigWilling = 1;
    NICADAPTER_PORT_DCBX& d = port().dcbx;
    // Blanked so that the two switches not set below are 0 in the port entry. ETSConfigWilling is
    // 1 on the adapter, so the save has to turn it off as well as turn others on.
    d = NICADAPTER_PORT_DCBX{};
    d.IsIEEEDCBXEnabled = 1;
    d.MakeRecommendation = 1;
    d.Port_Pause_Type = 0;  // not one of the four: the adapter's value stays
    EXPECT_EQ(conf_IEEEDCBxConfiguredPortSave(0), 0);
    ASSERT_EQ(g.sent.size(), 1u);
    // Starts from the adapter's record and changes the four switches. The whole record is
    // compared, so losing the pause type 2 or the 55 percent of group 5 would fail the test.
    CNA_DCBX_PORT_CONFIG wanted = g.adapterRecord;
    wanted.IsIEEEDCBXEnabled = 1;
    wanted.MakeRecommendation = 1;
    wanted.ETSConfigWilling = 0;
    wanted.PFCConfigWilling = 0;
    EXPECT_EQ(std::memcmp(&g.sent[0], &wanted, sizeof wanted), 0);
}

TEST_F(Dialogue, AFailedIeeeSaveSaysSoAndLeavesThePortAsTheAdapterHoldsIt) {
    nicadapter_get_instance_adapter(0)->adapter.DeviceID = 0x8040;
    // The menu action takes no argument, so it works on the current instance.
    nicadapter_set_current_instance(0);
    g.caps.GetDCBXConfig = 1;
    g.adapterRecord.IsIEEEDCBXEnabled = 1;
    // The entry says 0 and the adapter's record says 1. After the refused write the entry is back
    // at 1, so the edit is dropped in favour of what the adapter holds.
    port().dcbx.IsIEEEDCBXEnabled = 0;  // the dialogue's edit
    g.setAnswer = 29;
    interactive(true);
    std::string out;
    EXPECT_EQ(answered("\n", &PORT_IEEEDCBXConfigSave, &out), 29);
    EXPECT_EQ(g.sent.size(), 1u);
    EXPECT_NE(out.find("rc=29 (0x1d)"), std::string::npos) << out;
    EXPECT_EQ(port().dcbx.IsIEEEDCBXEnabled, 1);
}

// ---- the DCBX number rows ------------------------------------------------------------

TEST_F(Dialogue, DcbxNumbersAreDigitsThatFitTheirField) {
    struct Case {
        int row;
        const char* text;
        int check;
    };
    // Each limit is tried on both sides. Rows 83 and 77 hold one byte: 255 fits, while 256 would
    // wrap to 0 and 257 to 1 if they were let through. Row 74 holds 32 bits, so 4294967295 passes
    // and 4294967296 does not. Signs, letters and an empty text are refused too.
    const Case cases[] = {
        {83, "40", 0},   {83, "257", 100},        {83, "abc", 100},        {83, "", 100},
        {77, "255", 0},  {77, "256", 100},        {74, "4294967295", 0},   {74, "4294967296", 100},
        {74, "-1", 100}, {88, "100", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PortParam[c.row].name) + " " + c.text);
        port().dcbx = NICADAPTER_PORT_DCBX{};
        // Storing the text succeeds for bad values as well; it is check that judges them.
        ASSERT_EQ(PortParam[c.row].set(c.text), 0);
        EXPECT_EQ(PortParam[c.row].check(), c.check);
    }
    port().dcbx = NICADAPTER_PORT_DCBX{};
    PortParam[83].set("40");
    // Row 83 writes group 3 and leaves the other seven groups at 0.
    ASSERT_EQ(PortParam[83].put(&port(), PortParam), 0);
    const CNA_UINT8 groups[8] = {0, 0, 0, 40, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(port().dcbx.GroupPercentages, groups, 8), 0);

    port().dcbx.LAN_Bandwidth_Percentage = 100;
    char shown[256] = {};
    ASSERT_EQ(PortParam[88].get(&port(), shown), 0);
    EXPECT_STREQ(shown, "100");
}

// ---- alias kept only when stored -----------------------------------------------------

TEST_F(Dialogue, ARefusedAliasLeavesTheModelsCopy) {
    std::strcpy(port().port.Alias, "before");
    PortParam[PORTPARAM_PORT_ALIAS].set("refused");
    g.setAnswer = 102;
    // The model's copy follows the adapter: with the write refused, the code 102 comes back
    // unchanged and the old alias stays.
    EXPECT_EQ(conf_change_port_Alias_by_instance(0), 102);
    EXPECT_STREQ(port().port.Alias, "before");
    g.setAnswer = 0;
    PortParam[PORTPARAM_PORT_ALIAS].set(std::string(40, 'a').c_str());
    EXPECT_EQ(conf_change_port_Alias_by_instance(0), 0);
    // Forty characters are typed and the model keeps the first 31, still with result 0.
    EXPECT_EQ(std::string(port().port.Alias), std::string(31, 'a'));
}

// ---- the switches ---------------------------------------------------------------------

class DcbxSwitches : public Dialogue {
protected:
    // Plays the command line for one switch: the argument function first, and the action when that
    // gave 0. words is taken by value because argv needs writable text that lives until the step
    // is done. argv holds just the words after the switch and has no closing null, so its length
    // is what bounds it.
    static int run(int (*params)(int, char**), int (*action)(), std::vector<std::string> words,
                   const std::string& input, std::string* out) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return answered(
            input,
            [&] {
                int rc = params(static_cast<int>(argv.size()), argv.data());
                if (rc == 0) rc = action();
                return rc;
            },
            out);
    }
    static int dcbxparam(std::vector<std::string> words, const std::string& input, std::string* out) {
        return run(&cl2_DCBX_CFG_SETTINGS_params, &cl2_DCBX_CFG_SETTINGS, std::move(words), input, out);
    }
};

TEST_F(DcbxSwitches, SetDcbxParamSavesOnlyACompleteDialogue) {
    std::string out;
    g.setAnswer = 5;
    // The answers follow the order of the prompts, where the SAN percentage comes before the LAN
    // one: "30" then "70". DcbxSent lists LAN first, hence 70, 30 below. The 0 and 1 before them
    // are LAN to SAN and SAN to LAN.
    EXPECT_EQ(dcbxparam({"1"}, "on\noff\n1\n3\n4\n1\n0\n1\n30\n70\n", &out), refused_write()) << out;
    ASSERT_EQ(g.sent.size(), 1u);
    expect_sent(g.sent[0], {1, 0, 1, 3, 4, 1, 70, 30, 0, 1});

    g.sent.clear();
    // The dialogue's failure keeps the save from being reached, so g.sent stays empty.
    EXPECT_EQ(dcbxparam({"1"}, "", &out), 100) << out;  // no input: every row refused
    EXPECT_TRUE(g.sent.empty());
}

// The real program on a simulated host, answers through standard input.
class DialogueE2E : public ::testing::Test {
protected:
    static testsupport::RunResult lanvora(const std::vector<std::string>& args, const std::string& input) {
        return testsupport::run_program("lanvora", args, testsupport::sim_host(), input);
    }
};

// Port level, settings menu: display, configure and save (its question
// answered empty), each with its pause; out of the three menus.
TEST_F(DialogueE2E, PortSettingsMenuDisplayConfigureAndSave) {
    struct Case {
        const char* host;
        bool demo;  // the demo folder as the working folder of the run
        std::string configureAnswers;
        std::vector<std::string> inOrder;
    };
    const Case cases[] = {
        {"simulated", false, std::string(9, '\n'),  // the port's nine empty answers
         {"Port_Alias                          : None", "Press the Enter key to continue.",
          "Frame_Size (68 .. 9600)[1500]: ", "Transmit_Buffer_Size (", "Press the Enter key to continue.",
          "Nothing saved.", "Press the Enter key to continue."}},
        {"demo", true, "",  // the demo port offers no setting
         {"Port_Alias", "Press the Enter key to continue.",
          "\n\nNo configuration is available for this Adapter/Port.\n", "Press the Enter key to continue.",
          "Nothing saved.", "Press the Enter key to continue."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // Read as keys: 6 and 4 go down to the settings menu; 1 displays and an empty line ends
        // the pause; 2 configures, followed by its answers and a pause; 5 saves, with one empty
        // line for the question and one for the pause; three E leave the menus.
        const std::string input = "6\n4\n1\n\n2\n" + c.configureAnswers + "\n5\n\n\nE\nE\nE\n";
        testsupport::RunResult r;
        if (c.demo) {
            r = e2e::DemoHost().lanvora({}, input);
        } else {
            testsupport::reset_sim_host();
            r = lanvora({}, input);
        }
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        expect_in_order(r.out, c.inOrder);
        EXPECT_EQ(count_of(r.out, "Press the Enter key to continue."), 3);
        // Also guards the number of answers: one too many or too few would shift the later lines
        // onto the wrong question or menu.
        EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
        EXPECT_EQ(count_of(r.out + r.err, "Function not implemented"), 0);
    }
}

TEST_F(DialogueE2E, DcbxSwitchesWithoutAPortOrOnATazmirPort) {
    testsupport::reset_sim_host();
    for (const char* word : {"-set_dcbxparam", "-set_dcbxieee"}) {
        const auto r = lanvora({word}, "");
        EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string("A CNA port is needed: ") + word + " <cna_port_inst>\n"), std::string::npos)
            << r.out;
    }
    // An unsupported family is told so with exit code 0, unlike the missing port number above,
    // which gives 100.
    const auto ieee = lanvora({"-set_dcbxieee", "1"}, "");
    EXPECT_EQ(ieee.exit_code, 0) << ieee.out << ieee.err;
    EXPECT_NE(ieee.out.find("-set_dcbxieee option is not supported for R4V, Kestra CNAs\n"), std::string::npos);

    testsupport::reset_sim_host({"--adapters", "tazmir"});
    const auto s = lanvora({"-set_dcbxparam", "1"}, "");
    EXPECT_EQ(s.exit_code, 0) << s.out << s.err;
    EXPECT_EQ(s.out.find("]: "), std::string::npos) << s.out;
}

TEST_F(DialogueE2E, DcbxSwitchesOnAPortWithoutStatistics) {
    // Port 2 of the converged adapter is rebuilt from flash: no statistics.
    testsupport::reset_sim_host({"--adapters", "r4v,kestra,vintra,tazmir"});
    // Takes away the files the statistics come from after the host was set up, so the program
    // meets the port in this state when it starts.
    std::filesystem::remove_all(testsupport::sim_host() + "/sim/wqm/001");
    for (const char* word : {"-set_dcbxparam", "-set_dcbxieee"}) {
        const auto r = lanvora({word, "2"}, "");
        EXPECT_EQ(r.exit_code, 186) << word << r.out << r.err;
        // No prompt may appear: both switches have to stop at the port's state, before the
        // dialogue begins.
        EXPECT_EQ(r.out.find("]: "), std::string::npos) << r.out;
    }
}

}  // namespace
