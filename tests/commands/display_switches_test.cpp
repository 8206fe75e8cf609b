// The display switch table: every switch of it is a row of the command
// table whose argument function and action are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <set>
#include <vector>
#include <string>
#include <unistd.h>
#include <utility>

#include "commands/cl_display_switches.h"
#include "commands/commands.h"
#include "commands/front_end.h"
#include "display/dsp_reports.h"
#include "portmodel/cnainterface_calls.h"
#include "params/conf_caps.h"
#include "portmodel/nicadapter.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"

namespace {

TEST(DisplaySwitches, EveryRowIsACommandWithAnAction) {
    std::set<std::string> seen;
    for (const CL2_DISPLAY_SWITCH* r : cl2_display_switches) {
        const CL2_DISPLAY_SWITCH& row = *r;
        EXPECT_TRUE(seen.insert(row.sw).second) << row.sw << " twice";
        // Only the statistics reset also says that the instance is invalid.
        EXPECT_EQ(row.notes_invalid_instance, std::strcmp(row.sw, "-sreset") == 0) << row.sw;
        EXPECT_NE(row.one_port, nullptr) << row.sw;
        EXPECT_TRUE(row.kind == CL2_ALL_LOOP || row.all_ports != nullptr) << row.sw;
        bool bound = false;
        for (const auto& cmd : cfi_cmdline)
            if (cmd.name != nullptr && std::strcmp(cmd.name, row.sw) == 0) bound = cmd.action != nullptr && cmd.args != nullptr;
        EXPECT_TRUE(bound) << row.sw;
    }
}

// The simulator has no way to make one port's configuration display fail,
// so the row's action fails on the ports a case names and runs the real
// display on the others.
std::set<int> g_failing;
int (*g_portConfiguration)(int instance) = nullptr;
int failing_on_chosen_ports(int instance) {
    return g_failing.count(instance) != 0 ? 1 : g_portConfiguration(instance);
}

TEST(DisplaySwitches, PortConfigurationOfEveryPortGivesTheFirstFailure) {
    testsupport::reset_sim_host();
    ASSERT_EQ(nicadapter_initPortTable(), 0);
    const int last = nicadapter_get_number_of_active_ports() - 1;
    ASSERT_GE(last, 2);
    const CL2_DISPLAY_SWITCH* const* c_row =
        std::find_if(std::begin(cl2_display_switches), std::end(cl2_display_switches),
                     [](const CL2_DISPLAY_SWITCH* r) { return std::strcmp(r->sw, "-c") == 0; });
    ASSERT_NE(c_row, std::end(cl2_display_switches));
    CL2_DISPLAY_SWITCH row = **c_row;
    g_portConfiguration = row.one_port;
    row.one_port = &failing_on_chosen_ports;
    struct Case {
        std::set<int> failing;
        int all_ports;
        std::vector<int> one_port;  // ports 0 .. last
    };
    const Case cases[] = {
        {{}, 0, {}},
        // A failure of an earlier port is not hidden by a later port that worked.
        {{0}, 1, {1, 0}},
        {{last}, 1, {0, 0}},
        {{1, last}, 1, {0, 1}},
    };
    for (const auto& c : cases) {
        g_failing = c.failing;
        EXPECT_EQ(cl2_run_display_switch(row), c.all_ports) << "failing ports " << c.failing.size();
        for (size_t i = 0; i < c.one_port.size(); ++i)
            EXPECT_EQ(row.one_port(static_cast<int>(i)), c.one_port[i]) << "port " << i;
    }
    // The row turned the support tests to the Get masks for the process.
    params_setMaskAsGet(0);
    nicadapter_unloadAdapters();
}

// The transceiver and range reports of every port, told to end during
// port 1's driver read, read no further port. The simulated host has no
// signal point in these walks: a process of its own plays the program, and
// each port's read is logged, the first followed by SIGTERM.
void port_read() {
    if (::write(testsupport::g_programLog, "read\n", 5) < 0) ::_exit(3);
    static bool first = true;
    if (std::exchange(first, false)) ::kill(::getpid(), SIGTERM);
}
decltype(CNAINTERFACE_API_CALLS::getParsedTransceiverDMIData) g_dmi = nullptr;
CNA_STATUS logged_dmi(CNA_HANDLE port, PCNA_DMI_MEDIA media, PCNA_DMI_ENVIRONMENT sensor) {
    port_read();
    return g_dmi(port, media, sensor);
}
decltype(CNAINTERFACE_API_CALLS::getFlowControlCapabilities) g_flow = nullptr;
CNA_STATUS logged_flow(CNA_HANDLE port, CNA_FLOWCONTROL_CAPABILITIES* caps) {
    port_read();
    return g_flow(port, caps);
}

TEST(DisplaySwitches, AReportOfEveryPortToldToEndReadsNoFurtherPort) {
    testsupport::reset_sim_host({"--adapters", "r4v,kestra"});
    ASSERT_EQ(nicadapter_initPortTable(), 0);
    ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
    const struct {
        const char* sw;
        int (*action)();
        void (*fake)(CNAINTERFACE_API_CALLS&);
    } cases[] = {
        {"-trans", &cl2_dmi, [](CNAINTERFACE_API_CALLS& c) {
             g_dmi = c.getParsedTransceiverDMIData;
             c.getParsedTransceiverDMIData = &logged_dmi;
         }},
        {"-viewranges", &cl2_viewranges, [](CNAINTERFACE_API_CALLS& c) {
             g_flow = c.getFlowControlCapabilities;
             c.getFlowControlCapabilities = &logged_flow;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        const testsupport::ProgramRun r = testsupport::run_as_program([&c] {
            c.fake(cnainterface_calls());
            c.action();
        });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        EXPECT_EQ(r.log, "read\n");
    }
    nicadapter_unloadAdapters();
}

}  // namespace
