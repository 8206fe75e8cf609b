// The display switch table: every switch of it is a row of the command
// table whose argument function and action are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "commands/cl_display_switches.h"
#include "commands/front_end.h"
#include "display/dsp_reports.h"
#include "portmodel/nicadapter.h"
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
    nicadapter_unloadAdapters();
}

}  // namespace
