// The team list, team information and fail-safe preview switches, run as the
// real program on a simulated host whose API answers team reads with 29.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::SimHost;

TEST(TeamSwitchesE2E, NoTeamsOnThisPlatform) {
    const SimHost host({"--virtual-ifs"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {{"-teamlist"}, 0, "*** No Teams available ***\n"},
        {{"-team_primarypreview"}, 0, "*** No Teams available ***\n"},
        {{"-teaminfo"}, 0, "*** No Teams available ***\n"},
        {{"-teaminfo", "ALL"}, 0, "*** No Teams available ***\n"},
        {{"-teaminfo", "1"}, 0, "*** No Teams available ***\n"},
        {{"-teaminfo", "1", "2"}, 100, ""},
        {{"-teaminfo", "x"}, 100, ""},
        {{"-teamlist", "x"}, 100, "Unexpected argument."},
        {{"-vt_c", "1"}, 0, "*** No Teams available ***\n"},
        {{"-vt_c"}, 100, ""},
        {{"-vt_c", "1", "2"}, 100, ""},
        // The VLAN lists answer 29 here: the table stays empty.
        {{"-vlaninfo"}, 0, "No VLANS to display.\n"},
        {{"-vlaninfo", "100"}, 0, "No VLANS to display.\n"},
        {{"-vlaninfo", "1,2"}, 0, "No VLANS to display.\n"},
        {{"-vlaninfo", "all"}, 100, ""},
        {{"-vlaninfo", "1", "2"}, 100, ""},
    };
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << e2e::joined(c.args) << r.out << r.err;
    }
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "");
    for (const char* sw : {"-teamlist", "-teaminfo", "-team_primarypreview", "-vlaninfo"}) {
        EXPECT_EQ(host.lanvora({sw}).exit_code, 183) << sw;
    }
    EXPECT_EQ(host.lanvora({"-vt_c", "1"}).exit_code, 183);
}

TEST(TeamSwitchesE2E, NoAdapters) {
    const SimHost host({"--adapters", "none"});
    for (const char* sw : {"-teamlist", "-teaminfo", "-team_primarypreview"}) {
        EXPECT_EQ(host.lanvora({sw}).exit_code, 103) << sw;
    }
}

}  // namespace
