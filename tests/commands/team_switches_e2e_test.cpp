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
    // The team word is checked before the table is looked at: x or a second word gives 100, while
    // a number passes and ends with 0 and the no-teams line. For -vlaninfo a list such as 1,2
    // counts as one word, two separate words are refused, and so is all in small letters.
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
    // The config file stays the same for all rows, so their differences come from the words alone.
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << e2e::joined(c.args) << r.out << r.err;
    }
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "");
    // These four run without further words, as they did in the table above with code 0; only the
    // config file differs, and now each ends with 183.
    for (const char* sw : {"-teamlist", "-teaminfo", "-team_primarypreview", "-vlaninfo"}) {
        EXPECT_EQ(host.lanvora({sw}).exit_code, 183) << sw;
    }
    // This switch stands apart because it needs its team word. Without one it would end with 100,
    // as in the table, before showing the refusal.
    EXPECT_EQ(host.lanvora({"-vt_c", "1"}).exit_code, 183);
}

TEST(TeamSwitchesE2E, NewTeamAndItsPermission) {
    const SimHost host({});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> shows;
    };
    // The large port numbers guard against cutting to 32 bits: 4294967297 is 2^32 + 1 and would
    // turn into port 1, 4294967298 into port 2. Both must be refused as out of range, like the
    // port named twice in 1,1. An out-of-range team type is printed back as typed.
    const Case cases[] = {
        {{"-teamnew", "3", "1,2"}, 100, {"Selected Team Type: 3 is out of range.\n"}},
        {{"-teamnew", "99999999999", "1,2"}, 100, {"Selected Team Type: 99999999999 is out of range.\n"}},
        {{"-teamnew", "1", "1,2", "my.team"}, 100, {}},
        {{"-teamnew", "1"}, 100, {}},
        {{"-teamnew", "1", "1,1"}, 102, {"One or more values out of range.\n", "Unable to set a port.\n"}},
        {{"-teamnew", "1", "4294967297"},
         102,
         {"User selected CNA Port Indices: 4294967297\n", "One or more values out of range.\n", "Unable to set a port.\n"}},
        {{"-teamnew", "1", "1,4294967298"}, 102, {"One or more values out of range.\n", "Unable to set a port.\n"}},
        {{"-teamnew", "1", "1,2", "my_team"},
         29,
         {"User selected CNA Port Indices: 1,2\n", "Selected ports : 1, 2\n", "About to create the team. Please wait ...\n",
          "Unable to create a team. (Function is not supported by this hardware/driver/api stack)\n"}},
        {{"-team_allowCNAsIn8023adTeam", "ON"}, 29, {"Feature not supported.\n"}},
        {{"-team_allowCNAsIn8023adTeam", "yes"}, 100, {"Parameter yes is invalid.\n"}},
        {{"-team_allowCNAsIn8023adTeam"}, 100, {"Missing parameter.\n"}},
        {{"-teamnew_portspreview"}, 0, {" 1. CNA: 1 CNA Port index: 1 ", " 4. CNA: 2 CNA Port index: 4 "}},
    };
    for (const Case& c : cases) {
        // The simulated host keeps its clock in a file, so the time a run took is the difference
        // between two readings of it. This one has to come before the program starts.
        const std::string before = testsupport::read_text(host.root() + "/sim/clock");
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        // The outputs are joined with the error text last, so the order of the messages holds
        // within each stream but not between the two.
        testsupport::expect_in_order(r.out + r.err, c.shows);
        // A refused port list must end the run before the selection is announced, or the user
        // would read of ports that were never chosen.
        if (c.code == 102) {
            EXPECT_EQ(r.out.find("Selected ports :"), std::string::npos) << e2e::joined(c.args) << r.out;
        }
        // Code 29 also ends the -team_allowCNAsIn8023adTeam ON row, which has no wait to measure,
        // so the switch is compared as well.
        if (c.code == 29 && c.args[0] == "-teamnew") {
            // The request is followed by the 30-second wait.
            const long long waited =
                std::stoll(testsupport::read_text(host.root() + "/sim/clock")) - std::stoll(before);
            // The clock counts in milliseconds. The lower bound shows that the wait takes place
            // even though the team was not created; the upper one leaves less than a second for
            // everything else, so a second wait would fail.
            EXPECT_GE(waited, 30000);
            EXPECT_LT(waited, 31000);
        }
    }
}

TEST(TeamSwitchesE2E, NoPortsForANewTeam) {
    // Kestra ports alone are not offered without the feature bit.
    const SimHost host({"--adapters", "kestra"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    const auto r = host.lanvora({"-teamnew_portspreview"});
    // A host without adapters gives 103 for this switch too, so the texts checked next are what
    // tell the two situations apart.
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"No ports available to create new teams.\n",
                                         "NOTE: Ports that have a VLAN ID assigned to them are not available for a team.\n"});
}

TEST(TeamSwitchesE2E, NoAdapters) {
    const SimHost host({"--adapters", "none"});
    for (const char* sw : {"-teamlist", "-teaminfo", "-team_primarypreview", "-teamnew_portspreview"}) {
        EXPECT_EQ(host.lanvora({sw}).exit_code, 103) << sw;
    }
}

}  // namespace
