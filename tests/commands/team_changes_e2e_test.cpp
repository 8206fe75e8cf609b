// The team change switches run as the real program on a simulated host
// whose team table is empty: every team number names no team.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::SimHost;

// One run of the program. The text may come from either output stream, since the two are joined
// before the search, so a row does not pin down which of them carried the message.
struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
};

// Each row starts the program afresh on the same host. The checks are EXPECT and not ASSERT, so a
// failing row prints its arguments and both outputs and the rows after it still run.
void expect_runs(const SimHost& host, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << e2e::joined(c.args) << r.out << r.err;
    }
}

TEST(TeamChangesE2E, NoTeamsOnThisPlatform) {
    const SimHost host({"--virtual-ifs"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    // Code 100 comes from two stages. A name like my.team is refused by its word check, while the
    // name x passes that check and fails in the action, which prints its message. For -vt_n the
    // team is optional: left out, the run ends with 0 and the no-teams line; 1 gives 103 and x
    // gives 113.
    expect_runs(host, {
        {{"-teamdel", "1"}, 0, "*** No Teams available ***\n"},
        {{"-teamdel", "ALL"}, 0, "*** No Teams available ***\n"},
        {{"-teamdel"}, 100, ""},
        {{"-teamdel", "x"}, 100, ""},
        {{"-team_unsetprimary", "1"}, 100, "Failed to clear Primary Team Member...\n"},
        {{"-team_setprimary", "1", "desc"}, 100, "Failed to set Primary Team Member...\n"},
        {{"-team_setprimary", "1"}, 100, ""},
        {{"-team_setname", "1", "x"}, 100, "Failed to change Team Name...\n"},
        {{"-team_setname", "1", "my.team"}, 100, ""},
        {{"-vt_n", "1", "User_Assigned_Name", "x"}, 103, ""},
        {{"-vt_n", "User_Assigned_Name", "x"}, 0, "*** No Teams available ***\n"},
        {{"-vt_n", "x", "User_Assigned_Name", "y"}, 113, ""},
        {{"-vt_prim_set", "1", "desc"}, 190, "Function not implemented."},
        {{"-vt_prim_clear", "1"}, 190, "Function not implemented."},
        {{"-vt_prim_clear"}, 100, ""},
        {{"-vtparview"}, 190, "Function not implemented."},
        {{"-vtparconfig", "1", "Frame_Size", "9000"}, 190, "Function not implemented."},
        {{"-vtparconfig"}, 100, ""},
    });
    // The config file is rewritten on the same host. Switches that got as far as their action
    // above, such as -teamdel 1 with code 0, now end with 183.
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "");
    expect_runs(host, {
        {{"-teamdel", "1"}, 183, ""},
        {{"-team_setname", "1", "x"}, 183, ""},
        {{"-team_setprimary", "1", "d"}, 183, ""},
        {{"-vt_n", "User_Assigned_Name", "x"}, 183, ""},
    });
}

TEST(TeamChangesE2E, VtParConfigTakesAFrameSizeWhereThePortHasOne) {
    // Tazmir ports come first (1-2): their frame size is the jumbo on/off
    // rows, so Frame_Size is refused there as it is for -n; R4V port 3 has it.
    const SimHost host({"--adapters", "r4v,tazmir"});
    // Size 9000 lies within 68 to 9600, so on port 3 it passes the value check and reaches the
    // action, which answers 190. Size 9601 is one too many and stops at the check with 100.
    expect_runs(host, {
        {{"-allowedvalues", "1", "Frame_Size"}, 0, "Parameter Frame_Size not supported for the selected port"},
        {{"-n", "1", "Frame_Size", "9000"}, 100, "Parameter Frame_Size is not supported for this adapter/port/OS.\n"},
        {{"-vtparconfig", "1", "Frame_Size", "9000"}, 100, "Parameter Frame_Size is invalid.\n"},
        {{"-allowedvalues", "3", "Frame_Size"}, 0, "Frame_Size : (68 .. 9600)\n"},
        {{"-vtparconfig", "3", "Frame_Size", "9000"}, 190, "Function not implemented."},
        {{"-vtparconfig", "3", "Frame_Size", "9601"}, 100, "Parameter Frame_Size is invalid.\n"},
    });
}

TEST(TeamChangesE2E, NoAdapters) {
    const SimHost host({"--adapters", "none"});
    // Without any words -vtparconfig gives 100 here too, so the missing words are noticed before
    // the missing adapters.
    expect_runs(host, {
        {{"-team_setname", "1", "newname"}, 103, ""},
        {{"-team_unsetprimary", "1"}, 103, ""},
        {{"-teamdel", "1"}, 103, ""},
        {{"-vtparconfig"}, 100, ""},
        {{"-vtparconfig", "1", "a", "b"}, 103, ""},
    });
}

}  // namespace
