// The new-team wizard and the rules it applies, on a simulated host whose
// API answers are faked where the wizard needs a team to be created, jumbo
// capabilities or teaming settings.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "captured_call.h"
#include "cna/cna_library.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "property_dialogue.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "teaming/conf_vt.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "testsupport.h"

namespace {

using testsupport::Captured;
using testsupport::captured;
using testsupport::expect_in_order;
using testsupport::StdinLines;

// The link between a test and the faked creation. A test sets rc to choose the outcome before
// running the wizard, and afterwards reads calls and cfg to learn whether a request was made and
// what it held. A count of 0 shows that the wizard stopped before it asked for a team.
struct Created {
    int calls = 0;
    CNA_TEAM_CFG cfg{};
    CNA_STATUS rc = 0;
};
Created g_created;

// The request is copied whole, since cfg belongs to the caller and the tests look at it after the
// wizard has returned. Only the latest request is kept.
CNA_STATUS fake_create(CNA_TEAM_CFG* cfg, char* ifName, CNA_UINT32 size) {
    ++g_created.calls;
    g_created.cfg = *cfg;
    // The new interface's name is given only on success. A refusal leaves the caller's buffer
    // untouched, and size bounds the write.
    if (g_created.rc == 0) std::snprintf(ifName, size, "bond9");
    return g_created.rc;
}

// The same answer is given for whatever handle is asked. The structure is cleared first, so the
// one mask set below is all that is reported.
CNA_STATUS jumbo_mtu_settable(CNA_HANDLE, CNA_PARAM_SUPPORT* support) {
    *support = CNA_PARAM_SUPPORT{};
    support->GetSupportedMask = 0x1000;
    return 0;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// SetUp gives each test the default simulated host; a test that needs other adapters calls load
// again. The parameter rows, call table, feature bits and team table are shared by the whole
// process, so a test puts its own fakes in after the last load, and TearDown puts the shared state
// back.
class TeamNew : public ::testing::Test {
protected:
    void SetUp() override { load({}); }
    void load(const std::vector<std::string>& host) {
        TEAM_free_teams();
        nicadapter_unloadAdapters();
        // The host's interfaces are read afresh: what an earlier test's
        // host held says nothing of this one's ports.
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        testsupport::reset_sim_host(host);
        // The call table is reset before createTeam is replaced further down. The other way round
        // the reset would drop the fake.
        cnainterface_reset_calls();
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
        interactive(false);
        nicadapter_initPortTable();
        g_created = Created{};
        cnainterface_calls().createTeam = &fake_create;
        global_allowCNAsIn802_3Teams = 0;
        uint32_t none = 0;
        cfgn_feature_update(&none);
    }
    // Interactive mode goes off first, and the port model gets its own interface list back before
    // the adapters are unloaded. By now the test body has ended, and with it the vector that
    // serve_interfaces lent out.
    void TearDown() override {
        interactive(false);
        // Still null in a test that never called serve_interfaces, and then there is nothing to
        // put back.
        if (saved_ != nullptr) {
            get_pglob()->interfaces = saved_;
            get_pglob()->interface_count = saved_count_;
        }
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
        // Parameter rows outlive a test, so words left by one wizard run could otherwise answer
        // for the next.
        for (int row : {2, 4}) cfi_FW_clearParam(nicAdapterTable, row);
        cfi_FW_clearParam(PortParam, PORTPARAM_VT_NAME);
        // What a configure dialogue after a creation left.
        for (int row = 50; row <= 66; ++row) cfi_FW_clearParam(PortParam, row);
        conf_vt_init_configurable_params();
        bind_test_param_services();
        global_allowCNAsIn802_3Teams = 0;
        uint32_t none = 0;
        cfgn_feature_update(&none);
        TEAM_free_teams();
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    // The row holds a pointer, not a copy, so the text is static and outlives this call; null
    // means off. Every switch also resets the input state, which is why the callers switch before
    // they supply any lines.
    static void interactive(bool on) {
        static char text[] = "on";
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
        cfi_ui_resetInput();
    }
    // Command-line mode: the rows the switch's words fill.
    static Captured wizard(const char* type, const char* ports) {
        interactive(false);
        // The setter only has to accept the word. Even the type 99999999999 is taken here with 0,
        // and it is the wizard that refuses it with 100.
        EXPECT_EQ(CNA_set_TEAM_TYPE(type), 0);
        EXPECT_EQ(CNA_set_TEAMVLAN_PORTS(ports), 0);
        return captured([] { return TEAMS_ConfigureNewTeam(); });
    }
    // The wizard answered with `lines` in a child that plays the program,
    // whose faked change signals: ended by the signal once the change logged
    // as `log` was told by the last line, `told`.
    static void signalled_wizard(const std::string& lines, const std::string& log, const std::string& told) {
        // Replaced API calls must be in the table before this point, because the wizard runs
        // inside the child and its effects are judged only by the status, log and output that come
        // back.
        const auto r = testsupport::run_as_program([&] {
            interactive(true);
            StdinLines input(lines, true);
            TEAMS_ConfigureNewTeam();
        });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        // Compared whole, so a second logged change would fail as surely as a missing one.
        EXPECT_EQ(r.log, log);
        // Guards the subtraction below: with output shorter than told, the unsigned difference
        // would wrap and substr would throw.
        ASSERT_GE(r.out.size(), told.size()) << r.out;
        // The tail is compared rather than searched for, since any text after told would mean that
        // the wizard had gone on working.
        EXPECT_EQ(r.out.substr(r.out.size() - told.size()), told) << r.out;
    }
    // Each line answers one prompt, in the order the wizard asks. The lines are supplied after the
    // switch to interactive mode, which resets the input, and input stays in scope until the
    // captured run is over.
    static Captured wizard_typed(const std::string& lines) {
        interactive(true);
        StdinLines input(lines, true);
        return captured([] { return TEAMS_ConfigureNewTeam(); });
    }
    // Serves the port model's interface list from `list` until the test ends.
    void serve_interfaces(std::vector<CNA_INTERFACE_ATTR>& list) {
        // The list is lent, not copied: the vector must not grow or shrink afterwards, or the
        // pointer may dangle. Call this at most once in a test, as a second call would save the
        // first lent list in place of the port model's own.
        NICADAPTER_GLOB* g = get_pglob();
        saved_ = g->interfaces;
        saved_count_ = g->interface_count;
        g->interfaces = list.data();
        g->interface_count = static_cast<CNA_UINT32>(list.size());
    }

    CNA_INTERFACE_ATTR* saved_ = nullptr;
    CNA_UINT32 saved_count_ = 0;
};

TEST_F(TeamNew, CommandLineRunsReachTheCreation) {
    // This platform: the request is refused after the wait.
    g_created.rc = 29;
    const Captured refused = wizard("1", "1,2");
    // The status of the creation call comes back from the wizard unchanged.
    EXPECT_EQ(refused.rc, 29);
    expect_in_order(refused.out, {"User selected CNA Port Indices: 1,2\n", "Team Type: Fail Over\n",
                                  "Selected ports : 1, 2\n", "About to create the team. Please wait ...\n",
                                  "Unable to create a team. (Function is not supported by this hardware/driver/api "
                                  "stack)\n"});
    EXPECT_EQ(TEAMS_get_teams_count(), 0);

    // A faked success names the members, the mode and the reload marks.
    g_created.rc = 0;
    // Both marks are cleared first, the second because load sets it to 1. Finding them at 1
    // afterwards then shows that this creation set them.
    TEAMS_set_interface_reload_needed(0);
    set_refresh_needed_for_VLANS_Global_interfaces(0);
    ASSERT_EQ(set_VT_NAME("my team"), 0);
    // The ports are given in reverse to show that the order of the answer is kept. Typed numbers
    // count from 1 and instances from 0, so port 2 becomes Members[0] from instance 1, and port 1
    // becomes Members[1] from instance 0.
    const Captured made = wizard("2", "2,1");
    EXPECT_EQ(made.rc, 0) << made.out;
    EXPECT_TRUE(has(made.out, "Successfully created new team.\n")) << made.out;
    // The wizard's type number is not the mode sent to the API: type 2 arrives as mode 8, and its
    // details are read through balanced.
    EXPECT_EQ(g_created.cfg.Mode, 8u);
    EXPECT_EQ(g_created.cfg.balanced.MemberCount, 2u);
    EXPECT_STREQ(g_created.cfg.balanced.Members[0], nicadapter_get_instance_port(1)->interace_attr.Name);
    EXPECT_STREQ(g_created.cfg.balanced.Members[1], nicadapter_get_instance_port(0)->interace_attr.Name);
    EXPECT_STREQ(g_created.cfg.balanced.UName, "my team");
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 1);
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 1);
}

// A creation told to end during its pause (a process of its own playing the
// program, whose faked request signals): the creation is told, and neither
// the reload that was to follow nor anything after it begins.
CNA_STATUS signalling_create(CNA_TEAM_CFG*, char* ifName, CNA_UINT32 size) {
    // If the change could not be signalled, the fake fails the creation, so the success line the
    // test waits for is not reached by accident.
    if (!testsupport::signalled_change("create\n")) return CNA_STATUS_SYSTEM_ERROR;
    std::snprintf(ifName, size, "bond9");
    return 0;
}

TEST_F(TeamNew, TheReloadAfterACreationBeginsOnlyWhenNotToldToEnd) {
    const char* const kAnswers = "1\n1\nno\n";  // failsafe, port 1, no primary, no further answers
    // The undisturbed run comes first to show that these same answers do lead to the refresh. Its
    // absence in the second run is then owed to the signal and not to the answers.
    const Captured undisturbed = wizard_typed(kAnswers);
    ASSERT_EQ(undisturbed.rc, 0) << undisturbed.out;
    expect_in_order(undisturbed.out, {"Successfully created new team.\n", "Refreshing CNA data ...\n"});

    cnainterface_calls().createTeam = &signalling_create;
    signalled_wizard(kAnswers, "create\n", "Successfully created new team.\n");
}

// A creation whose parameters are configured after it: a team of its own
// name, one interface property answered with a new value, and a save whose
// first write signals in a process of its own playing the program. The
// save is told, and neither the rebuild of the team table that was to
// follow nor the refresh of the interfaces it brings begins.
CNA_STATUS named_team(char*, CNA_TEAM_CFG* cfg) {
    *cfg = CNA_TEAM_CFG{};
    // The same configuration is given for whatever name is asked, and everything not set here is
    // zero.
    cfg->activeBackup.Mode = 1;
    std::snprintf(cfg->activeBackup.UName, sizeof cfg->activeBackup.UName, "%s", "mine");
    return 0;
}

// Stands in for the first write of the save. Without a signal it returns an error, so that a
// failed set-up cannot pass for a told save.
CNA_STATUS signalling_property_save(char*, CNA_IF_PROPERTY_LIST*) {
    return testsupport::signalled_change("save\n") ? CNA_STATUS_SUCCESS : CNA_STATUS_SYSTEM_ERROR;
}

TEST_F(TeamNew, ToldToEndDuringTheConfigureSaveAfterACreationNothingFollows) {
    bind_property_dialogue_services();
    cnainterface_calls().getIfPropertyList = &one_jumbo_property;
    cnainterface_calls().getTeamConfig = &named_team;
    // Both writes succeed quietly in the first run. For the second run only the property write is
    // replaced, which puts the signal at the first step of the save.
    cnainterface_calls().setIfPropertyList = [](char*, CNA_IF_PROPERTY_LIST*) -> CNA_STATUS { return 0; };
    cnainterface_calls().setTeamConfig = [](char*, CNA_TEAM_CFG*) -> CNA_STATUS { return 0; };
    // Fail safe, port 1, no primary, no other maker's port, the parameters
    // configured.
    const char* const kAnswers = "1\n1\nno\nno\nyes\n";
    const Captured undisturbed = wizard_typed(kAnswers);
    EXPECT_EQ(undisturbed.rc, 0) << undisturbed.out;
    expect_in_order(undisturbed.out, {"Please configure newly created team:\n", "IFP_Jumbo_Packet_Size",
                                      "Successfully saved parameters.\n", "Refreshing interfaces ... Please wait ...\n"});

    cnainterface_calls().setIfPropertyList = &signalling_property_save;
    signalled_wizard(kAnswers, "save\n", "Successfully saved parameters.\n");
}

TEST_F(TeamNew, PortAnswers) {
    struct Case {
        const char* answer;
        int rc;
        std::vector<int> ports;
        std::vector<std::string> shows;
    };
    // Empty items are skipped, a space ends the reading, and the order typed is kept. A repeated
    // port counts as out of range. The answer "e" succeeds with no ports at all, so callers must
    // check the count as well as the status. 4294967297 is 2 to the 32nd plus 1 and would become
    // port 1 if cut to 32 bits; 4294967298 would become port 2.
    const Case cases[] = {
        {"1,,2", 0, {1, 2}, {}},
        {"1 2", 0, {1}, {}},
        {"2,1", 0, {2, 1}, {}},
        {"1,1", 100, {}, {"One or more values out of range.\n", "Invalid input.\n"}},
        {"1,9", 100, {}, {"One or more values out of range.\n", "Invalid input.\n"}},
        {"1;2", 100, {}, {"Invalid input.\n", "At least one Velnor Port needs to be selected.\n"}},
        // Numbers past an int do not wrap onto a port.
        {"4294967297", 100, {}, {"One or more values out of range.\n", "Invalid input.\n"}},
        {"1,4294967298", 100, {}, {"One or more values out of range.\n", "Invalid input.\n"}},
        {"99999999999999999999999", 100, {}, {"One or more values out of range.\n", "Invalid input.\n"}},
        {"e", 0, {}, {}},
        {"ALL", 0, {1, 2, 3, 4}, {}},
    };
    // The selection is called here directly, without the wizard running before it, so the team
    // table is set up by hand.
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(CNA_set_TEAMVLAN_PORTS(c.answer), 0);
        int numbers[TEAMS_MAX_SELECTED_PORTS] = {};
        int count = 0;
        int shown = 0;
        const Captured r = captured([&] { return TEAMS_getSelectPortInstance(numbers, 256, &count, 1, &shown); });
        EXPECT_EQ(r.rc, c.rc) << r.out;
        // Holds for refused answers too: the number of ports listed does not depend on what is
        // then typed.
        EXPECT_EQ(shown, 4);
        expect_in_order(r.out, c.shows);
        // The numbers are compared only on success; a refused answer promises nothing about the
        // array or the count.
        if (c.rc == 0) {
            EXPECT_EQ(std::vector<int>(numbers, numbers + count), c.ports);
        }
    }
    // The wizard turns a refused selection into its own answer.
    const Captured repeated = wizard("1", "1,1");
    // The selection itself gave 100 for this answer, and the wizard reports 102. With "e" the
    // selection gives 0 and the wizard refuses the empty result with 100.
    EXPECT_EQ(repeated.rc, 102);
    expect_in_order(repeated.out, {"One or more values out of range.\n", "Unable to set a port.\n"});
    const Captured none = wizard("1", "e");
    EXPECT_EQ(none.rc, 100);
    expect_in_order(none.out, {"At least 1 port(s) have to be selected.\n", "Invalid input.\n"});
    EXPECT_EQ(g_created.calls, 0);
}

TEST_F(TeamNew, TeamTypes) {
    // Not allowed over converged ports: types 3..5 are not offered.
    const Captured typed = wizard_typed("3\n");
    // The refusal ends the wizard at its first prompt, so a single line of input is enough.
    EXPECT_EQ(typed.rc, 100);
    EXPECT_FALSE(has(typed.out, "3=802.3ad Static Team")) << typed.out;
    expect_in_order(typed.out, {"    2=Switch Independent Load Balancing\n", "Select Team Type [1]: ",
                                "Selected Team Type is out of range.\n"});
    const Captured again = wizard_typed("99999999999\n");
    EXPECT_EQ(again.rc, 100);
    expect_in_order(again.out, {"Select Team Type [1]: ", "Selected Team Type is out of range.\n"});
    EXPECT_EQ(wizard("99999999999", "1").rc, 100);

    // Allowed: type 4 becomes the active-LACP aggregator.
    global_allowCNAsIn802_3Teams = 1;
    // Reading the settings can itself set the flag, as PermissionForConvergedPorts shows, so the
    // faked settings agree with the value given above.
    cnainterface_calls().getTeamingSettings = [](CNA_TEAMING_SETTINGS* s) -> CNA_STATUS {
        s->b8023adOverCNA = 1;
        return 0;
    };
    const Captured lacp = wizard("4", "1,2");
    EXPECT_EQ(lacp.rc, 0) << lacp.out;
    EXPECT_EQ(g_created.cfg.Mode, 4u);
    EXPECT_EQ(g_created.cfg.aggregator.ActiveLACPDU, 1);
    EXPECT_TRUE(has(lacp.out, "Team Type: Dynamic Team\n"));
}

TEST_F(TeamNew, MemberLimits) {
    // Replaces the host SetUp loaded. It offers ten ports, enough to go past the limit of eight:
    // ten and nine are refused, and exactly eight are accepted.
    load({"--adapters", "r4v:5"});
    const Captured all = wizard("1", "ALL");
    EXPECT_EQ(all.rc, 100);
    expect_in_order(all.out, {"Selected ports : 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n",
                              "Maximum number of allowed team members is: 8\n"});
    EXPECT_EQ(wizard("1", "1,2,3,4,5,6,7,8,9").rc, 100);
    EXPECT_EQ(wizard("1", "1,2,3,4,5,6,7,8").rc, 0);
    EXPECT_EQ(g_created.cfg.activeBackup.MemberCount, 8u);
}

TEST_F(TeamNew, NonMakerMembers) {
    // Twelve entries with one of the maker's leave eleven on offer. The numbers run over those
    // offered, so entry other4 is number 4 and other11 is number 11.
    std::vector<CNA_INTERFACE_ATTR> list(12);
    for (size_t i = 0; i < list.size(); ++i) {
        std::snprintf(list[i].Name, sizeof list[i].Name, "other%zu", i);
        std::snprintf(list[i].Description, sizeof list[i].Description, "Other NIC %zu", i);
        list[i].Status = 1;
    }
    list[3].IsVelnor = 1;  // the maker's: not offered
    serve_interfaces(list);
    struct Case {
        const char* input;
        int rc;
        std::vector<std::string> names;
    };
    // "ALL" takes the first eight offered and passes over other3. Here a space separates numbers,
    // unlike in the wizard's own port answer, and "3 1" gives other0 before other2: list order,
    // not typed order. In "1,12" the 12 lies past the eleven offered, and the whole answer is
    // refused, with the valid 1 not kept.
    const Case cases[] = {
        {"yes\nALL\n", 0, {"other0", "other1", "other2", "other4", "other5", "other6", "other7", "other8"}},
        {"yes\n3 1\n", 0, {"other0", "other2"}},
        {"yes\n1,12\n", 100, {}},
        {"yes\n4294967297\n", 100, {}},
        {"yes\n\n", 44, {}},
        {"no\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        interactive(true);
        StdinLines input(c.input, true);
        // Cleared for each case, so a Count of 0 after a refusal means that nothing was added.
        TEAM_PORT_CANDIDATES chosen{};
        const Captured r = captured([&] { return fteam_display_all_foreign_ports(&chosen); });
        EXPECT_EQ(r.rc, c.rc) << r.out;
        std::vector<std::string> names;
        for (CNA_UINT32 i = 0; i < chosen.Count; ++i) names.push_back(chosen.foreignPorts[i].IfName);
        EXPECT_EQ(names, c.names);
    }
    // Twelve offered, "ALL" takes eight, and the member limit counts them.
    const Captured limit = wizard_typed("1\n1\nno\nyes\nALL\n");
    // One port of the maker's and eight others make nine members, one more than allowed.
    EXPECT_EQ(limit.rc, 100);
    expect_in_order(limit.out, {"11. Description: Other NIC 11 \n", "Select additional Port Indices (1,2,3,4,5,6,7,8,9,10,11 or ALL) : ",
                                "Maximum number of allowed team members is: 8\n"});
    // Without the port model nothing is offered.
    EXPECT_EQ(fteam_display_all_foreign_ports(nullptr), 100);
}

TEST_F(TeamNew, PrimaryMember) {
    // With one member there is nothing to choose from: answering yes makes it the primary without
    // a further prompt, and the last "no" declines other makers' ports.
    const Captured single = wizard_typed("1\n1\nyes\nno\n");
    EXPECT_EQ(single.rc, 0) << single.out;
    EXPECT_STREQ(g_created.cfg.activeBackup.Primary, nicadapter_get_instance_port(0)->interace_attr.Name);
    const std::string description = nicadapter_get_instance_port(0)->interace_attr.Description;
    EXPECT_TRUE(has(single.out, "Member selected as Primary: " + description + "\n")) << single.out;
    EXPECT_FALSE(has(single.out, "Select primary : "));

    interactive(true);
    const int numbers[] = {1, 3};
    struct Case {
        const char* answer;
        int rc;
        const char* shows;
    };
    // The answer must be one of the selected port numbers, not a position among them. 65536 fits
    // an int yet is out of range, while 2 is in range but not among 1 and 3, so it gets a
    // different message. The empty text for the blank answer matches any output, so only its
    // status and the cleared buffer are checked there.
    const Case cases[] = {
        {"3\n", 0, "Out of the selected: 1,3\n"},
        {"\n", 100, ""},
        {"x\n", 100, "Entered value must be numeric.\n"},
        {"99999999999\n", 100, "Entered value is out of range.\n"},
        {"65536\n", 100, "Entered value is out of range.\n"},
        {"2\n", 100, "Entered value is incorrect.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        StdinLines input(c.answer, true);
        // Filled beforehand to show that a refused answer empties the buffer and does not leave
        // old text in it. Answer 3 yields the name of instance 2.
        char primary[128] = "stale";
        const Captured r = captured([&] { return TEAMS_get_primary_from_user(numbers, 2, primary, sizeof primary); });
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(has(r.out, c.shows)) << r.out;
        EXPECT_STREQ(primary, c.rc == 0 ? nicadapter_get_instance_port(2)->interace_attr.Name : "");
    }
}

TEST_F(TeamNew, PartitionsFamiliesAndJumboFrames) {
    // Two NIC partitions of one physical port.
    NICADAPTER_PORT_ENTRY* second = nicadapter_get_instance_port(1);
    const CNA_UINT32 phys = second->port.PhysPortNo;
    // Giving both entries one physical port number is enough to make them partitions of the same
    // port. The numbers are stored from 0 and shown from 1, hence the added 1 in the expected
    // text.
    second->port.PhysPortNo = nicadapter_get_instance_port(0)->port.PhysPortNo;
    const Captured same = wizard("1", "1,2,3");
    EXPECT_EQ(same.rc, 100);
    expect_in_order(same.out, {"NIC partitions 1 and 2 are on same Physical Port: " +
                                   std::to_string(second->port.PhysPortNo + 1) + "\n",
                               "NIC partitions from same physical port cannot be teamed.\n"});
    // Put back before the jumbo runs, which would otherwise be refused for the shared physical
    // port first.
    second->port.PhysPortNo = phys;

    // Jumbo settings that differ cancel the creation unless configured away.
    cnainterface_calls().getCNAParamSupportInfo = &jumbo_mtu_settable;
    // One port off and the other on is the whole difference between the two.
    nicadapter_get_instance_port(0)->port.JumboFrames.txEnabled = 0;
    second->port.JumboFrames.txEnabled = 1;
    const Captured mismatch = wizard("1", "1,2");
    EXPECT_EQ(mismatch.rc, 189);
    expect_in_order(mismatch.out, {"Creation of the team has been cancelled because of inconsistent port MTU",
                                   " 2. CNA:  1 Port:  2  Jumbo_Frames_MTU_Enable = on\n",
                                   "Please set all ports to a consistent MTU configuration"});
    EXPECT_EQ(g_created.calls, 0);
    // Nothing but this setting changes between the runs: the ports still differ, the wizard says
    // it ignores that, and the first creation request is made.
    cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_02 = {1, 1};
    const Captured ignored = wizard("1", "1,2");
    EXPECT_EQ(ignored.rc, 0);
    EXPECT_TRUE(has(ignored.out, "Ignoring error (configuraton file setup).\n"));
    EXPECT_EQ(g_created.calls, 1);
    // 7 is neither yes nor no, so reading 1 afterwards proves that the answer was written. The
    // same index is given twice, and a port agrees with itself.
    int compatible = 7;
    EXPECT_EQ(are_jambo_compatible(0, 0, &compatible), 0);
    EXPECT_EQ(compatible, 1);
    EXPECT_EQ(are_jambo_compatible(0, 1, nullptr), 181);
    EXPECT_EQ(get_port_supported_mask_for_jumbo_sig(-1, &compatible, nullptr), 113);
}

TEST_F(TeamNew, KestraPortsNeedAPrimaryFamily) {
    load({"--adapters", "kestra"});
    EXPECT_EQ(TEAMS_is_vt_supported_adapter(0), 0);
    // With no feature bit set, these ports do not count as available, and the wizard stops before
    // it looks at the selection.
    const Captured none = wizard("1", "1,2");
    EXPECT_EQ(none.rc, 103);
    EXPECT_TRUE(has(none.out, "No ports available to create new teams.\n"));
    // The bit only makes the ports eligible. The wizard then gets as far as the family rule, and
    // the answer moves from 103 to 100.
    const uint32_t bit8 = 1u << 8;
    cfgn_feature_update(&bit8);
    EXPECT_EQ(TEAMS_is_vt_supported_adapter(0), 1);
    const Captured refused = wizard("1", "1,2");
    EXPECT_EQ(refused.rc, 100);
    expect_in_order(refused.out, {"This port combination cannot be teamed.\n",
                                  "At least one of the team members must belong to a VN61xx or VN62xx family "
                                  "adapter.\n"});
}

TEST_F(TeamNew, PermissionForConvergedPorts) {
    // This platform: no teaming settings.
    EXPECT_EQ(TEAMS_isSupported_b8023adOverCNA(1), 0);
    EXPECT_EQ(global_allowCNAsIn802_3Teams, 0);
    // Raised by hand so that there is a permission to write; the API's refusal, 29, is passed on.
    global_allowCNAsIn802_3Teams = 1;
    const Captured refused = captured([] { return TEAMS_write_allow_flag_to_settings(); });
    EXPECT_EQ(refused.rc, 29);
    EXPECT_EQ(refused.out, "Feature not supported.\n");

    // Static because the fakes below become plain function pointers and so cannot capture a local
    // variable. It is assigned again on the next line, as a static is initialized only once even
    // if the test is repeated in one process.
    static CNA_TEAMING_SETTINGS stored{};
    stored = CNA_TEAMING_SETTINGS{};
    stored.b8023adOverCNA = 1;
    cnainterface_calls().getTeamingSettings = [](CNA_TEAMING_SETTINGS* s) -> CNA_STATUS {
        *s = stored;
        return 0;
    };
    cnainterface_calls().setTeamingSettings = [](CNA_TEAMING_SETTINGS s) -> CNA_STATUS {
        stored = s;
        return 0;
    };
    // Lowered first, so that the 1 found afterwards can only have come from the stored settings.
    global_allowCNAsIn802_3Teams = 0;
    EXPECT_EQ(TEAMS_isSupported_b8023adOverCNA(1), 1);
    EXPECT_EQ(global_allowCNAsIn802_3Teams, 1);
    interactive(true);
    // Upper case is accepted although the prompt shows lower case. The [on] in the prompt is the
    // current permission, which the query above has just raised.
    StdinLines input("OFF\n", true);
    const Captured menu = captured([] { return TEAMS_Allow802_3OnNewTeam(); });
    EXPECT_EQ(menu.rc, 0);
    expect_in_order(menu.out, {"Allow 802.3ad Team over CNA (on,off) [on]: ",
                               "Successfully configured the Team Settings...\n"});
    // The answer has to reach both places: the stored settings and the flag in memory.
    EXPECT_EQ(stored.b8023adOverCNA, 0);
    EXPECT_EQ(global_allowCNAsIn802_3Teams, 0);
}

// Needs no fixture, as the rule looks at the text alone.
TEST(TeamNames, Rule) {
    struct Case {
        const char* name;
        int valid;
    };
    // Spaces, tabs, underscores and hyphens pass, and so does the empty name. A period, a slash
    // and the two bytes of a UTF-8 letter outside ASCII do not.
    const Case cases[] = {{"my team", 1}, {"team_1-a", 1}, {"", 1},  {"tab\there", 1},
                          {"my.team", 0}, {"a/b", 0},      {"\xc3\xa9", 0}};
    for (const Case& c : cases) EXPECT_EQ(TEAMS_isValidTeamName(c.name), c.valid) << c.name;
    // Null is refused, unlike the empty name.
    EXPECT_EQ(TEAMS_isValidTeamName(nullptr), 0);
}

}  // namespace
