// The display switch table: every switch of it is a row of the command
// table whose argument function and action are there.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "commands/cl_display_switches.h"
#include "commands/front_end.h"

namespace {

TEST(DisplaySwitches, EveryRowIsACommandWithAnAction) {
    std::set<std::string> seen;
    for (const auto& row : cl2_display_switches) {
        EXPECT_TRUE(seen.insert(row.sw).second) << row.sw << " twice";
        EXPECT_EQ(cl2_find_display_switch(row.sw), &row);
        EXPECT_NE(row.one_port, nullptr) << row.sw;
        EXPECT_TRUE(row.kind == CL2_ALL_LOOP || row.all_ports != nullptr) << row.sw;
        bool bound = false;
        for (const auto& cmd : cfi_cmdline)
            if (cmd.name != nullptr && std::strcmp(cmd.name, row.sw) == 0) bound = cmd.action != nullptr && cmd.args != nullptr;
        EXPECT_TRUE(bound) << row.sw;
    }
    EXPECT_EQ(cl2_find_display_switch("-trans"), nullptr);
}

}  // namespace
