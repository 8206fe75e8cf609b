// The port model loaded from simulated hosts in process: selection by
// typed numbers, the current port across refreshes, what refreshes leave
// open, a failed library close, the reset, the loopback questions per
// family and the menu gates.
#include "portmodel/feature_switches.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/menu_items.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/wqm_binding.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "test_upper.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Standard input holding exactly `text`, then its end; the menu layer
// forgets any earlier end of input on the way in and out.
class StdinText : testsupport::StdinLines {
public:
    explicit StdinText(const std::string& text) : StdinLines(text, true) { cfi_ui_resetInput(); }
    ~StdinText() { cfi_ui_resetInput(); }
};

// What `run` writes to standard output, then to standard error.
template <typename F>
std::string output_of(F&& run) {
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    run();
    tracen_flush_console();
    const std::string err = testsupport::captured_stderr();
    return testsupport::captured_stdout() + err;
}

// The tool library lists Vintra's ports only when asked to.
constexpr bool kShowVintra = true;

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        // A storage-library load that failed on an earlier test's host is
        // remembered for the process; the hosts here may have its adapters.
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        uint32_t none = 0;
        cfgn_feature_update(&none);
        cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{0});
    }
    void TearDown() override {
        cnainterface_reset_calls();
        nicadapter_unloadAdapters();
        bind_test_model_services();
        cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{0});
        cfgn_init_trace_cfg_values();
        uint32_t none = 0;
        cfgn_feature_update(&none);
    }
    // Loads the model of a host made with the generator's `options`.
    static void load(const std::vector<std::string>& options, bool showVintra = false) {
        testsupport::reset_sim_host(options);
        // The load hands the configured mask to the tool library.
        if (showVintra) set_key(&CFGN_TRACE_CONFIG::net_cli_trace_param_vntools_mask_1_bit_4, "L64-1");
        // As at start-up: the library loaded with the configured masks.
        cnainterface_init();
        ASSERT_EQ(cnainterface_loadLibrary(), 0);
        std::string out = output_of([] { ASSERT_EQ(nicadapter_loadAdapters(0), 0); });
        (void)out;
    }
    static void set_key(CFGN_TEXT CFGN_TRACE_CONFIG::*key, const char* text) {
        CFGN_TEXT& k = cfgn_get_trace_cfg_values()->*key;
        std::snprintf(k.value, sizeof k.value, "%s", text);
        k.active = 1;
    }
};

TEST_F(Model, SelectionByTypedNumbers) {
    load({"--adapters", "r4v,kestra"});  // four ports
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
    // After "Invalid input." (an error line) the selection waits for a key.
    static constexpr const char* kInvalid = "Press a key to continue.\n";
    struct Case {
        const char* input;
        int result;
        int current;          // afterwards, 0-based
        const char* shown;    // in the output, or null
    };
    const Case cases[] = {
        {"0\n", 1, 1, kInvalid},  // no port 0; then the input ends
        {"4\n", 0, 3, "Set value 3\n"},     // the last port, shown 0-based
        {" e\n", 1, 1, kInvalid},
        {"exit\n", 1, 1, kInvalid},
        {"2  \n", 0, 1, "Set value 1\n"},   // trailing blanks are taken
        {"e\n", 0, 1, nullptr},             // leaves without a change
        {"E\n", 0, 1, nullptr},
        {"9\nx\n3\n", 0, 2, "Set value 2\n"},  // asked again after the key
        {"", 100, 1, nullptr},              // end of input ends the selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input '") + c.input + "'");
        nicadapter_set_current_instance(1);
        int rc = -1;
        const std::string out = output_of([&] {
            StdinText in(c.input);
            rc = nicadapter_selectPortInstance();
        });
        EXPECT_EQ(rc, c.result) << out;
        EXPECT_EQ(nicadapter_get_current_instance(), c.current) << out;
        if (c.shown != nullptr) {
            EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("Set value") == std::string::npos, c.shown == nullptr || c.result != 0) << out;
    }
}

TEST_F(Model, CurrentInstanceOutsideTheTableIsNone) {
    load({"--adapters", "r4v,kestra", "--set", "eth2:mac=00:00:00:00:00:00"});
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 3);
    // The disabled port exists with an all-zero entry but is no instance.
    ASSERT_EQ(nicadapter_get_number_of_ports(0), 2);
    EXPECT_EQ(nicadapter_is_active(0, 1), 0);
    EXPECT_EQ(nicadapter_get_instance_based_on_adater(0, 1), 3);
    nicadapter_set_current_instance(5);
    EXPECT_EQ(nicadapter_get_current_instance(), -1);
    EXPECT_EQ(nicadapter_CNAS_detected(), 0);
    nicadapter_set_current_instance(2);
    EXPECT_EQ(nicadapter_get_current_instance(), 2);
}

// The interface's current MAC becomes all zero, so its port is disabled.
void disable_port(const std::string& ifname) {
    const std::string path = "sim/if/" + ifname + "/driver";
    std::string kv = testsupport::sim_read(path);
    const size_t at = kv.find("\nmac=");
    ASSERT_NE(at, std::string::npos) << kv;
    kv.replace(at + 5, kv.find('\n', at + 1) - at - 5, "00:00:00:00:00:00");
    testsupport::sim_write(path, kv);
    testsupport::sim_write("/sys/class/net/" + ifname + "/address", "00:00:00:00:00:00\n");
}

// The one walk over the ports visits each in turn and, told to end during
// one port, begins no further port, whatever the step does: a walk written
// with it keeps that rule without a check of its own.
TEST_F(Model, ThePortWalkGoesToNoFurtherPortOnceToldToEnd) {
    load({"--adapters", "r4v,kestra"});  // four ports
    std::string visited;
    nicadapter_each_port([&](int instance) { visited += std::to_string(instance); });
    EXPECT_EQ(visited, "0123");
    for (const int at : {0, 2}) {
        SCOPED_TRACE(at);
        const testsupport::ProgramRun run = testsupport::run_as_program([at] {
            nicadapter_each_port([at](int instance) {
                const std::string line = std::to_string(instance) + "\n";
                if (::write(testsupport::g_programLog, line.data(), line.size()) < 0) ::_exit(3);
                if (instance == at) ::kill(::getpid(), SIGTERM);
            });
            if (::write(testsupport::g_programLog, "returned\n", 9) < 0) ::_exit(3);
        });
        EXPECT_TRUE(run.ended_by(SIGTERM)) << run.status << run.out;
        EXPECT_EQ(run.log, at == 0 ? "0\n" : "0\n1\n2\n");
    }
}

TEST_F(Model, DeveloperPrintOuts) {
    load({"--adapters", "r4v,kestra", "--set", "eth2:mac=00:00:00:00:00:00"});
    // Every port entry with its instance; the disabled one gives the count.
    const std::string numbering = output_of([] { EXPECT_EQ(nicadapter_get_instance_based_on_adater_TESTER(), 0); });
    EXPECT_EQ(numbering,
              "adapter_idx=0 port_idx=0 current_idx =0\n"
              "adapter_idx=0 port_idx=1 current_idx =3\n"
              "adapter_idx=1 port_idx=0 current_idx =1\n"
              "adapter_idx=1 port_idx=1 current_idx =2\n");
    EXPECT_EQ(nicadapter_test_DispalyInterfaces(nullptr, 0), CLI_ERR_CLI_INV);
    const std::string table = output_of([] {
        EXPECT_EQ(nicadapter_test_DispalyInterfaces(getLoaded_Interfaces(), getLoaded_Interfaces_Count()), 0);
    });
    EXPECT_EQ(table.rfind("Description", 0), 0u) << table;
    EXPECT_NE(table.find("\"eth3\"\n"), std::string::npos) << table;
    // Without the teaming layer its test is not there to run.
    EXPECT_EQ(nicadapter_test(), CLI_ERR_CLI_NOT_SUPPORTED);
}

TEST_F(Model, RefreshKeepsTheCurrentPortByItsMacOrFallsBack) {
    load({"--adapters", "r4v,kestra"});
    nicadapter_set_current_instance(2);
    std::string out = output_of([] { EXPECT_EQ(nicadapter_refreshAdapters(), 0); });
    EXPECT_EQ(nicadapter_get_current_instance(), 2);
    EXPECT_NE(out.find("Reset to 3. CNA (Physical MAC=02:4c:56:11:00:00)\n"), std::string::npos) << out;

    // The current port's interface goes away: the first available port
    // takes its place.
    nicadapter_set_current_instance(3);
    disable_port("eth4");
    out = output_of([] { EXPECT_EQ(nicadapter_refreshAdapters(), 0); });
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 3) << out;
    EXPECT_EQ(nicadapter_get_current_instance(), 0);
    EXPECT_NE(out.find("Reset to 1. CNA (Physical MAC=02:4c:56:10:00:00)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Done.\n"), std::string::npos) << out;
}

// The simulated storage library hands out the lowest free device slot: a
// probe's number grows when devices are left open.
int probe_library_slot() {
    int device = -1;
    if (wqWQOpenDevice(0, &device) != 0) return -1;
    wqWQCloseDevice(device);
    return device;
}

TEST_F(Model, HundredRefreshesLeaveNoHandleOrDeviceOpen) {
    // The storage-library family: its ports hold library devices as well as
    // API handles. (ModelLoad repeats refreshes over the other families.)
    load({"--adapters", "tazmir:2"});
    const int ports = nicadapter_get_number_of_active_ports();
    ASSERT_EQ(ports, 4);
    const size_t handles = cna::handle_ids().size();
    const int slot = probe_library_slot();
    ASSERT_GT(slot, 0);
    const std::string out = output_of([&] {
        for (int i = 0; i < 100; ++i) ASSERT_EQ(nicadapter_refreshAdapters(), 0) << "refresh " << i;
    });
    EXPECT_EQ(nicadapter_get_number_of_active_ports(), ports);
    EXPECT_EQ(cna::handle_ids().size(), handles);
    EXPECT_EQ(probe_library_slot(), slot);
}

TEST_F(Model, FailedLibraryCloseStillReloadsAndReportsIt) {
    load({"--adapters", "r4v,kestra"});
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
    // The library closes but reports that it was not loaded.
    cnainterface_calls().freeLibrary = [] {
        cnaFreeLibrary();
        return CNA_STATUS{CNA_STATUS_LIBRARY_NOT_LOADED};
    };
    int rc = 0;
    const std::string out = output_of([&] { rc = nicadapter_reloadAdapters(); });
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("Unloading adapters failed with rc="), std::string::npos) << out;
    EXPECT_EQ(nicadapter_get_number_of_active_ports(), 4);
    EXPECT_EQ(nicadapter_get_current_instance(), 0);
}

// The adapter's answers to the DCBX switch, port by port.
CNA_STATUS g_dcbxAnswers[2];
int g_dcbxCalls = 0;
CNA_STATUS answer_dcbx(CNA_HANDLE, CNA_BOOLEAN) { return g_dcbxAnswers[g_dcbxCalls++ % 2]; }

TEST_F(Model, DcbxCommandsOverAllPortsGiveTheFirstFailure) {
    load({"--adapters", "r4v"});  // two ports
    cnainterface_calls().setDCBXEnabled = &answer_dcbx;
    struct Case {
        CNA_STATUS first, second;
        bool expect_second;  // the command's code is the second port's
    };
    const Case cases[] = {
        {CNA_STATUS_SUCCESS, CNA_STATUS_NOT_FOUND, true},
        {CNA_STATUS_INVALID_HANDLE, CNA_STATUS_NOT_FOUND, false},
        {CNA_STATUS_SUCCESS, CNA_STATUS_SUCCESS, false},
    };
    for (const Case& c : cases) {
        g_dcbxAnswers[0] = c.first;
        g_dcbxAnswers[1] = c.second;
        g_dcbxCalls = 0;
        int all = -1;
        const std::string out = output_of([&] { all = nicadapter_dcbx_enable_for_all_ports(); });
        g_dcbxCalls = 0;
        const int one = nicadapter_dcbx_enable_by_instance(0);
        const int two = nicadapter_dcbx_enable_by_instance(1);
        EXPECT_EQ(all, c.expect_second ? two : one) << out;
        EXPECT_EQ(out.find(c.first == 0 ? "Successful DCBX enable for 1. CNA Port\n" : "Failed DCBX enable for 1. CNA Port\n"),
                  0u) << out;
        EXPECT_NE(out.find(c.second == 0 ? "Successful DCBX enable for 2. CNA Port\n" : "Failed DCBX enable for 2. CNA Port\n"),
                  std::string::npos) << out;
    }
    // Reset is not offered by the adapters: both fail with 29, the command
    // gives 29 (not their sum).
    int rc = 0;
    const std::string out = output_of([&] { rc = nicadapter_dcbx_reset_for_all_ports(); });
    EXPECT_EQ(rc, CLI_ERR_WQM_NOT_SUPPORTED);
    EXPECT_EQ(out, "Failed DCBX reset for 1. CNA Port\nFailed DCBX reset for 2. CNA Port\n");
    // Without ports: the all-ports form says nothing, one port gives 103.
    nicadapter_unloadAdapters();
    EXPECT_EQ(output_of([&] { rc = nicadapter_dcbx_disable_for_all_ports(); }), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(nicadapter_dcbx_disable_by_instance(0), CLI_ERR_CLI_NO_PORT);
}

// The parameter layer's DCBX_Enable row as the dialogue sees it.
struct DcbxParam {
    std::vector<std::string> stored;  // every text set, in order
    int read_result = 0;
    int value = 0;
} g_param;
int param_set(const char* text) {
    g_param.stored.push_back(text);
    return 0;
}
int param_read(NICADAPTER_PORT_ENTRY*, const char*) { return g_param.read_result; }
int param_value() { return g_param.value; }
CNA_STATUS dcbx_is_on(CNA_HANDLE, CNA_BOOLEAN* enabled) {
    *enabled = 1;
    return CNA_STATUS_SUCCESS;
}

TEST_F(Model, DcbxOnOffDialogue) {
    load({"--adapters", "r4v"});
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 2);  // the current port is looked at below
    NICADAPTER_UPPER_SERVICES services = test_model_services();
    services.askDcbxEnable = [](NICADAPTER_PORT_ENTRY* port, int enabled, int* wanted) {
        param_set(enabled == 1 ? "on" : "off");
        if (const int rc = param_read(port, "DCBX_Enable [%s]: ")) return rc;
        *wanted = param_value();
        return 0;
    };
    services.keepDcbxEnable = [](int enabled) { param_set(enabled == 1 ? "on" : "off"); };
    bind_test_model_services(services);
    cnainterface_calls().getDCBXEnabled = &dcbx_is_on;
    cnainterface_calls().setDCBXEnabled = &answer_dcbx;
    g_dcbxAnswers[0] = g_dcbxAnswers[1] = CNA_STATUS_SUCCESS;
    struct Case {
        int read_result, value, result;
        std::vector<std::string> stored;
        int dcbx_enabled;
        const char* line;
    };
    const Case cases[] = {
        {0, 1, 0, {"on", "on"}, 1, "Successful DCBX enable for 1. CNA Port\n"},
        {0, 2, 0, {"on", "off"}, 0, "Successful DCBX disable for 1. CNA Port\n"},
        {0, 3, 1, {"on"}, 1, nullptr},
        {44, 2, 44, {"on"}, 1, nullptr},  // an empty line keeps the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_param = DcbxParam{{}, c.read_result, c.value};
        int rc = -1;
        const std::string out = output_of([&] { rc = nicadapter_dcbx_enable_disable(); });
        EXPECT_EQ(rc, c.result) << out;
        EXPECT_EQ(g_param.stored, c.stored);
        EXPECT_EQ(nicadapter_get_current_instance_port()->port_misc.dcbx_enabled, c.dcbx_enabled);
        EXPECT_EQ(out, c.line ? c.line : "");
    }
    // A failed disable leaves the parameter and the flag.
    g_dcbxAnswers[0] = g_dcbxAnswers[1] = CNA_STATUS_NOT_FOUND;
    g_param = DcbxParam{{}, 0, 2};
    EXPECT_NE(nicadapter_dcbx_enable_disable(), 0);
    EXPECT_EQ(g_param.stored, std::vector<std::string>{"on"});
    nicadapter_set_current_instance(7);
    EXPECT_EQ(output_of([] { EXPECT_EQ(nicadapter_dcbx_enable_disable(), CLI_ERR_CLI_NO_PORT); }),
              "Unable to Enable/Disable DCBX\n");
}

TEST_F(Model, ResetOfAPortIsNotSupported) {
    load({"--adapters", "r4v"});
    int rc = 0;
    const std::string out = output_of([&] { rc = nicadapter_reset_instance(1); });
    EXPECT_EQ(rc, CLI_ERR_WQM_NOT_SUPPORTED);
    EXPECT_NE(out.find("Reset of 1. CNA Port is not supported.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Done."), std::string::npos) << out;
    EXPECT_EQ(nicadapter_reset_instance(2), CLI_ERR_CLI_NO_PORT);
    EXPECT_EQ(nicadapter_reset_instance(-1), CLI_ERR_CLI_NO_PORT);
}

TEST_F(Model, LoopbackQuestionsPerFamily) {
    // Instances: Tazmir 0-1, R4V 2-3, Kestra 4-5, Vintra 6-9.
    load({"--adapters", "r4v,kestra,vintra,tazmir"}, kShowVintra);
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 10);
    using C = CFGN_TRACE_CONFIG;
    struct Case {
        CFGN_TEXT C::*key;  // null: none
        const char* text;
        uint32_t mask;      // the program's feature mask
        // internal, external answers on Tazmir, R4V, Kestra, Vintra ports
        int answers[4][2];
    };
    const Case cases[] = {
        {nullptr, "", 0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
        {&C::net_cli_trace_generic_params_21, "0x3", 0, {{1, 1}, {1, 1}, {0, 0}, {0, 0}}},
        {&C::net_cli_trace_generic_params_21, "0x2", 0, {{1, 1}, {0, 1}, {0, 0}, {0, 0}}},
        {&C::net_cli_trace_generic_params_21, "3", 0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
        {nullptr, "", 0x1, {{1, 1}, {0, 0}, {1, 0}, {0, 0}}},
        {nullptr, "", 0x2, {{1, 1}, {0, 0}, {0, 1}, {0, 0}}},
        {&C::net_cli_trace_generic_params_31, "l", 0, {{1, 1}, {0, 0}, {0, 0}, {1, 0}}},
        {&C::net_cli_trace_generic_params_32, "Linux", 0, {{1, 1}, {0, 0}, {0, 0}, {0, 1}}},
        {&C::net_cli_trace_generic_params_31, "w", 0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
        // Torm Orbent switches: none of these adapters is one.
        {&C::net_cli_trace_generic_params_33, "l", 0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
    };
    const int first_of_family[4] = {0, 2, 4, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mask " + std::to_string(c.mask));
        cfgn_init_trace_cfg_values();
        if (c.key) set_key(c.key, c.text);
        cfgn_feature_update(&c.mask);
        for (int f = 0; f < 4; ++f) {
            nicadapter_set_current_instance(first_of_family[f]);
            EXPECT_EQ(CNA_is_internal_lopppack_suppressed(0), c.answers[f][0]) << "family " << f;
            EXPECT_EQ(CNA_is_external_lopppack_suppressed(0), c.answers[f][1]) << "family " << f;
        }
    }
    // The refusal names the adapter's model; the all-ports questions do not
    // look at the family.
    cfgn_init_trace_cfg_values();
    uint32_t none = 0;
    cfgn_feature_update(&none);
    nicadapter_set_current_instance(0);
    const std::string out = output_of([] { EXPECT_EQ(CNA_is_internal_lopppack_suppressed(1), 1); });
    EXPECT_NE(out.find("Internal Loopback is not available for this adapter - VT8242\n"), std::string::npos) << out;
    EXPECT_EQ(CNA_is_internal_lopppack_suppressed_for_ALL(0), 0);
    set_key(&C::net_cli_trace_generic_params_31, "l");
    nicadapter_set_current_instance(2);
    EXPECT_EQ(CNA_is_internal_lopppack_suppressed_for_ALL(0), 1);
    EXPECT_EQ(CNA_is_external_lopppack_suppressed_for_ALL(0), 0);
    // No valid current port: no answer and no message.
    nicadapter_set_current_instance(10);
    EXPECT_EQ(CNA_is_internal_lopppack_suppressed(1), 0);
}

int statistics_unavailable(int, int) { return 0; }

TEST_F(Model, MenuGatesAnswerAtOnceWithPausingOff) {
    struct Case {
        const char* name;
        int (*handler)();
        int result;
    };
    const Case without_ports[] = {
        {"CNA level", &CNA_CNALevelInfoAndOperationsMenu, CLI_ERR_CLI_NO_PORT},
        {"port level", &CNA_PORTLevelInfoAndOperationsMenu, CLI_ERR_CLI_NO_PORT},
        {"link", &CNA_PORTLevelLinkMenu, CLI_ERR_CLI_NO_PORT},
        {"settings", &CNA_PORTLevelSettingsMenu, CLI_ERR_CLI_NO_PORT},
        {"statistics", &CNA_PORTLevelStatisticsMenu, CLI_ERR_CLI_NO_PORT},
        {"CNA information", &CNA_dispCNAInfo, CLI_ERR_CLI_NO_PORT},
    };
    testsupport::reset_sim_host({"--adapters", "none"});
    output_of([] { nicadapter_loadAdapters(0); });
    StdinText no_input("");
    for (const Case& c : without_ports) {
        SCOPED_TRACE(c.name);
        int rc = 0;
        const std::string out = output_of([&] { rc = c.handler(); });
        EXPECT_EQ(rc, c.result);
        EXPECT_NE(out.find("No CNAs Detected in system\n"), std::string::npos) << out;
    }
    // VLAN/teaming switched off by the configuration.
    set_key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_25, "l");
    EXPECT_EQ(CNA_ConfigureTeamsMenu(), CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED);
    EXPECT_EQ(CNA_ConfigureVLANsMenu(), CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED);

    // Statistics unavailable for the current port.
    load({"--adapters", "r4v"});
    NICADAPTER_UPPER_SERVICES services = test_model_services();
    services.statisticsAvailable = &statistics_unavailable;
    bind_test_model_services(services);
    EXPECT_EQ(CNA_PORTLevelStatisticsMenu(), CLI_ERR_CLI_STATS_UNAVAILABLE);

    // Every exit ends its menu and asks nothing.
    struct Exit {
        int (*handler)();
        CFI_MENU* menu;
    };
    const Exit exits[] = {
        {&CNA_HOSTLevelInfoAndOperationsExitMenu, &cfi_hostLevelInfoAndOperationsTbl},
        {&CNA_CNALevelInfoAndOperationsExitMenu, &cnaLevelInfoAndOperationsTbl},
        {&CNA_PORTLevelInfoAndOperationsExitMenu, &cfi_portLevelInfoAndOperationsTbl},
        {&CNA_ConfigureTeamsExitMenu, &CNA_ConfigureTeamsMenuTbl},
        {&CNA_ConfigureVLANsExitMenu, &CNA_ConfigureVLANsMenuTbl},
        {&CNA_linkConfigExitMenu, &cfi_portLinkConfigTbl},
        {&CNA_settingsConfigExitMenu, &portSettingsConfigTbl},
        {&CNA_statisticsConfigExitMenu, &portStatisticsConfigTbl},
        {&CNA_LoopBackTestExitMenu, &CNA_LoopBackTestMenuTbl},
        {&CNA_CnaLevelParamsExitMenu, &cnaLevelParamsTbl},
    };
    for (const Exit& e : exits) {
        e.menu->active = 1;
        int rc = -1;
        const std::string out = output_of([&] { rc = e.handler(); });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(e.menu->active, 0);
        EXPECT_EQ(out, "");
    }
    // The adapter-level parameters menu is entered without a gate and left
    // by its exit row (its items come from a higher layer).
    CFI_PARAM_ROW items[] = {pm_menu::exit_item(&CNA_CnaLevelParamsExitMenu), cfi_endRow()};
    cnaLevelParamsTbl.items = items;
    StdinText exit_row("E\n");
    std::string menu;
    menu = output_of([] { EXPECT_EQ(CNA_CnaLevelParametersMenu(), 0); });
    cnaLevelParamsTbl.items = nullptr;
    cnaLevelParamsTbl.numbered = 0;
    EXPECT_NE(menu.find("CNA Level Parameters Menu"), std::string::npos) << menu;
    EXPECT_NE(menu.find(" 1. Exit\n"), std::string::npos) << menu;
    EXPECT_EQ(cnaLevelParamsTbl.active, 0);
}

}  // namespace
