// Changes to existing teams against a faked team API: member additions and
// removals with their limits and family rules, the primary member, the team
// name and team deletion; and the primary-member accessors.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "captured_call.h"
#include "cna/cna_semaphore.h"
#include "framework/cfi_parser.h"
#include "params/port_params.h"
#include "teaming/menu_items.h"
#include "platform/platform.h"
#include "property_dialogue.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "team_fakes.h"
#include "teaming/team_members.h"
#include "teaming/conf_vt.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "testsupport.h"

#include <sys/sem.h>
#include <unistd.h>

namespace {

using testsupport::Captured;
using testsupport::captured;
using testsupport::StdinLines;
namespace tf = teamfakes;

class TeamChanges : public ::testing::Test {
protected:
    void SetUp() override {
        tf::start(true);
        for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
            if (is_member_from_primary_supported_adapter(i))
                primary_family.push_back(i);
            else
                other_family.push_back(i);
        }
    }
    void TearDown() override {
        restore_model_list();
        tf::clear();
        tf::interactive(false);
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
        cfi_FW_clearParam(nicAdapterTable, 1);
        cfi_FW_clearParam(nicAdapterTable, 6);
        cfi_FW_clearParam(PortParam, PORTPARAM_VT_NAME);
        // The interface cache of this host must not reach the next suite.
        VLANS_free_interfaces();
        TEAM_free_teams();
        TEAMS_set_interface_reload_needed(1);
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    // The port model's interface list replaced by `list` for one test.
    void use_model_list(std::vector<CNA_INTERFACE_ATTR>& list) {
        NICADAPTER_GLOB* g = get_pglob();
        if (!swapped) {
            saved = g->interfaces;
            saved_count = g->interface_count;
            swapped = true;
        }
        g->interfaces = list.data();
        g->interface_count = static_cast<CNA_UINT32>(list.size());
    }
    void restore_model_list() {
        if (!swapped) return;
        get_pglob()->interfaces = saved;
        get_pglob()->interface_count = saved_count;
        swapped = false;
    }
    static void debug_lines() {
        cfgn_get_trace_cfg_values()->net_cli_trace_level = {400, 1};
        tracen_init_glob_vars();
    }
    // A dialogue run interactively with the given answers.
    static Captured dialogue(int (*run)(), const std::string& answers) {
        tf::serve();
        tf::interactive(true);
        StdinLines input(answers, true);
        const Captured c = captured(run);
        tf::interactive(false);
        return c;
    }

    std::vector<int> primary_family;
    std::vector<int> other_family;
    CNA_INTERFACE_ATTR* saved = nullptr;
    CNA_UINT32 saved_count = 0;
    bool swapped = false;
};

TEST_F(TeamChanges, WithoutTeamsEveryDialogueEndsAtOnce) {
    tf::serve();
    for (auto run : {&TEAMS_AddMemberToTeam_IMPLEMENTATION, &TEAMS_DeleteMemberFromTeam_IMPLEMENTATION,
                     &TEAMS_SetPrimaryTeamMember_IMPLEMENTATION, &TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION}) {
        const Captured c = dialogue(run, "1\n");
        EXPECT_EQ(c.rc, 100);
        EXPECT_EQ(c.out, "*** No Teams available ***\n");
    }
    const Captured del = dialogue(&TEAMS_DeleteTeam_implementation, "1\n");
    EXPECT_EQ(del.rc, 0);
    EXPECT_NE(del.out.find("*** No Teams available ***\n"), std::string::npos);
    ASSERT_EQ(CNA_set_TEAM_INST("1"), 0);
    EXPECT_EQ(cl2_TEAMS_SetPrimaryTeamMember(), 100);
    EXPECT_EQ(cl2_TEAMS_UnSetPrimaryTeamMember(), 100);
    EXPECT_TRUE(tf::changes.empty());
}

TEST_F(TeamChanges, TeamSelectionRefusals) {
    tf::add_team("bond0", {1, {tf::port_member(0)}, ""});
    tf::add_team("bond1");
    for (const char* answer : {"\n", "ALL\n", "0\n", "3\n", "99999999999\n"}) {
        SCOPED_TRACE(answer);
        const Captured add = dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, answer);
        EXPECT_EQ(add.rc, 100);
        EXPECT_NE(add.out.find("Invaild Team Index selection.\n"), std::string::npos) << add.out;
        const Captured del = dialogue(&TEAMS_DeleteMemberFromTeam_IMPLEMENTATION, answer);
        EXPECT_EQ(del.rc, 100);
        EXPECT_NE(del.out.find("Invalid Team Index selection.\n"), std::string::npos) << del.out;
    }
    // Command-line mode without the team row.
    tf::serve();
    EXPECT_EQ(TEAMS_SetPrimaryTeamMember_IMPLEMENTATION(), 1);
}

TEST_F(TeamChanges, RemovalRules) {
    ASSERT_GE(primary_family.size(), 2u);
    ASSERT_GE(other_family.size(), 2u);
    const std::string r0 = tf::port_member(primary_family[0]);
    const std::string r1 = tf::port_member(primary_family[1]);
    const std::string k0 = tf::port_member(other_family[0]);
    const std::string k1 = tf::port_member(other_family[1]);
    tf::add_team("bond0", {1, {r0, k0, k1}, ""});
    tf::add_team("bond1", {1, {r0, r1}, ""});
    struct Case {
        const char* answers;
        int code;
        const char* shows;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"1\n1\n", 100,
         "Cannot delete. At least one of the team members must belong to a VN61xx or VN62xx family adapter.\n", {}},
        {"1\n1,2,3\n", 100, "At least one Velnor port must be left as a team member.\n", {}},
        {"1\n3;2 1\n", 100, "At least one Velnor port must be left as a team member.\n", {}},
        {"1\n2,3\n", 0, "Successfully deleted members from Team: ", {"remove bond0 " + k0, "remove bond0 " + k1}},
        {"2\n1,1\n", 0, "About to delete member: ", {"remove bond1 " + r0}},
        {"2\n9\n", 0, "Successfully deleted members from Team: ", {}},
        {"2\n\n", 100, "Select Port Indices to be removed from the team (1,2) : ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        tf::changes.clear();
        const Captured out = dialogue(&TEAMS_DeleteMemberFromTeam_IMPLEMENTATION, c.answers);
        EXPECT_EQ(out.rc, c.code) << out.out;
        EXPECT_NE(out.out.find(c.shows), std::string::npos) << out.out;
        EXPECT_EQ(tf::changes, c.changes);
    }
    // A failing removal stops the loop and is the answer.
    tf::changes.clear();
    tf::failing["remove bond0 " + k0] = 29;
    const Captured failed = dialogue(&TEAMS_DeleteMemberFromTeam_IMPLEMENTATION, "1\n2,3\n");
    EXPECT_EQ(failed.rc, 29);
    EXPECT_EQ(tf::changes, std::vector<std::string>{"remove bond0 " + k0});
    EXPECT_NE(failed.out.find("Failed to delete members from Team: "), std::string::npos);
    // In command-line mode the members are listed and nothing is removed.
    tf::changes.clear();
    tf::serve();
    ASSERT_EQ(CNA_set_TEAM_INST("2"), 0);
    const Captured listed = captured([] { return TEAMS_DeleteMemberFromTeam_IMPLEMENTATION(); });
    EXPECT_EQ(listed.rc, 0);
    EXPECT_EQ(testsupport::count_of(listed.out, "Team Members:\n"), 2);
    EXPECT_TRUE(tf::changes.empty());
}

// Another maker's ports offered as members: the faked interface list holds
// `n` of them after the team interfaces.
std::vector<CNA_INTERFACE_ATTR> foreign_ports(int n) {
    std::vector<CNA_INTERFACE_ATTR> list;
    for (int i = 0; i < n; ++i)
        list.push_back(tf::interface("nic" + std::to_string(i), false, false, "Other NIC " + std::to_string(i)));
    return list;
}

std::vector<std::string> adds(const char* team, int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i < to; ++i) v.push_back(std::string("add ") + team + " nic" + std::to_string(i));
    return v;
}

TEST_F(TeamChanges, AdditionLimitsAndFailures) {
    tf::Team six;
    for (int i = 0; i < 6; ++i) six.members.push_back("m" + std::to_string(i));
    tf::add_team("bond0", six);
    tf::add_team("bond1");
    tf::Team one;
    one.members = {"m0"};
    tf::add_team("bond2", one);
    std::vector<CNA_INTERFACE_ATTR> list = foreign_ports(12);
    use_model_list(list);
    debug_lines();

    // Three more for a team of six: refused before anything is added.
    const Captured over = dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "1\ny\n1,2,3\n");
    EXPECT_EQ(over.rc, 100);
    EXPECT_NE(over.out.find("Max. number of team numbers must not exceed 8\n"), std::string::npos) << over.out;
    EXPECT_TRUE(tf::changes.empty());
    testsupport::expect_in_order(over.out, {"Velnor Ports are not available.\n", "Non-Velnor Ports:\n",
                                            " 1. Description: Other NIC 0 \n", "    Link Status: Up   \n",
                                            "12. Description: Other NIC 11 \n",
                                            "Select additional Port Indices (1,2,3,4,5,6,7,8,9,10,11,12 or ALL) : "});

    // "ALL" takes the first eight: all of them join an empty team ...
    const Captured all = dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "2\ny\nALL\n");
    EXPECT_EQ(all.rc, 0) << all.out;
    EXPECT_EQ(tf::changes, adds("bond1", 0, 8));
    EXPECT_NE(all.out.find("Successfully added member(s) to Team: Team bond1\n"), std::string::npos);
    // ... and are refused by a team that has one.
    tf::changes.clear();
    EXPECT_EQ(dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "3\ny\nALL\n").rc, 100);
    EXPECT_TRUE(tf::changes.empty());

    // A failure at the second port ends the additions.
    tf::failing["add bond1 nic1"] = 29;
    const Captured failed = dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "2\ny\n1,2,3\n");
    EXPECT_EQ(failed.rc, 29);
    EXPECT_EQ(tf::changes, adds("bond1", 0, 2));
    EXPECT_NE(failed.out.find("Failed to add members to Team: Team bond1\n"), std::string::npos);

    // Without the other makers' ports nothing is listed or taken; numbers
    // naming no listed port are ignored.
    tf::changes.clear();
    const Captured none = dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "2\nn\n1,77\n");
    EXPECT_EQ(none.rc, 0);
    EXPECT_NE(none.out.find("No members to be added.\n"), std::string::npos);
    EXPECT_EQ(dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION, "2\nn\n\n").rc, 44);
    EXPECT_TRUE(tf::changes.empty());
}

TEST_F(TeamChanges, PrimaryFromTheCommandLine) {
    ASSERT_FALSE(primary_family.empty());
    const std::string r0 = tf::port_member(primary_family[0]);
    const std::string r1 = tf::port_member(primary_family[1]);
    tf::add_team("bond0", {1, {r0, r1}, r0});
    tf::add_team("bond1", {3, {r0}, ""});  // a mode without a primary
    const std::string description = nicadapter_get_instance_port(primary_family[1])->interace_attr.Description;
    struct Case {
        const char* team;
        std::string description;
        int code;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"1", description, 0, {"set bond0 primary=" + r1 + " uname="}},
        {"1", "nosuch", 100, {}},
        {"1", description.substr(1), 100, {}},
        {"0", description, 100, {}},
        {"3", description, 100, {}},
        {"2", nicadapter_get_instance_port(primary_family[0])->interace_attr.Description, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.team) + " " + c.description);
        tf::changes.clear();
        tf::serve();
        ASSERT_EQ(CNA_set_TEAM_INST(c.team), 0);
        ASSERT_EQ(CNA_set_TEAM_MEMBER_DESC(c.description.c_str()), 0);
        const Captured out = captured([] { return cl2_TEAMS_SetPrimaryTeamMember(); });
        EXPECT_EQ(out.rc, c.code);
        EXPECT_EQ(out.out.find("Successfully Set Primary Team Member...\n") != std::string::npos, c.code == 0);
        EXPECT_EQ(tf::changes, c.changes);
    }
    // Clearing writes an empty primary.
    tf::changes.clear();
    tf::serve();
    ASSERT_EQ(CNA_set_TEAM_INST("1"), 0);
    EXPECT_EQ(cl2_TEAMS_UnSetPrimaryTeamMember(), 0);
    EXPECT_EQ(tf::changes, std::vector<std::string>{"set bond0 primary= uname="});
}

TEST_F(TeamChanges, PrimaryDialogues) {
    const std::string r0 = tf::port_member(primary_family[0]);
    tf::add_team("bond0", {1, {r0}, r0});
    tf::add_team("bond1", {1, {r0}, ""});
    const std::string description = nicadapter_get_instance_port(primary_family[0])->interace_attr.Description;
    const Captured set = dialogue(&TEAMS_SetPrimaryTeamMember_IMPLEMENTATION, "2\n");
    testsupport::expect_in_order(set.out, {"Current selection:\n", "Team    : Team bond1\n",
                                           "Primary is  : Not set.\n", "Team Members available for selection:\n",
                                           ". Description: " + description});
    tf::changes.clear();  // what the choice of a primary saved is not looked at here
    const Captured keep = dialogue(&TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION, "1\nno\n");
    EXPECT_EQ(keep.rc, 0);
    testsupport::expect_in_order(keep.out, {"Primary : " + description + "\n", "Skipping unset.\n"});
    EXPECT_TRUE(tf::changes.empty());
    const Captured clear = dialogue(&TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION, "1\nyes\n");
    EXPECT_EQ(clear.rc, 0);
    EXPECT_NE(clear.out.find("Saving team: Team bond0\n"), std::string::npos);
    EXPECT_EQ(tf::changes, std::vector<std::string>{"set bond0 primary= uname="});
}

TEST_F(TeamChanges, Deletion) {
    tf::add_team("bond0");
    tf::add_team("bond1");
    tf::add_team("bond2");
    tf::failing["delete bond1"] = 29;
    tf::serve();
    ASSERT_EQ(CNA_set_TEAM_INST("ALL"), 0);
    const uint64_t t0 = plat::monotonic_ms();
    const Captured all = captured([] { return TEAMS_DeleteTeam(); });
    // 30 s after each deletion and 2 s more after each one that succeeded.
    EXPECT_EQ(plat::monotonic_ms() - t0, (3 * 30 + 2 * 2) * 1000u);
    EXPECT_EQ(all.rc, 29);  // the failing one, not the last
    EXPECT_EQ(tf::changes, (std::vector<std::string>{"delete bond0", "delete bond1", "delete bond2"}));
    testsupport::expect_in_order(all.out, {"About to delete Team 1 Team Description: Team bond0. Please wait ...\n",
                                           "Successfully deleted Team: 1, Team Description: Team bond0.\n",
                                           "Successfully deleted Team: 3, Team Description: Team bond2.\n"});
    EXPECT_NE(all.out.find("Failed to delete Team 2 Team Description: Team bond1. (Function is not supported"),
              std::string::npos);

    tf::changes.clear();
    for (const char* bad : {"0", "4", "99999999999"}) {
        SCOPED_TRACE(bad);
        tf::serve();
        ASSERT_EQ(CNA_set_TEAM_INST(bad), 0);
        const Captured c = captured([] { return TEAMS_DeleteTeam(); });
        EXPECT_EQ(c.rc, 100);
        EXPECT_NE(c.out.find("Invaild Team Name/Index selection.\n"), std::string::npos);
    }
    tf::serve();
    ASSERT_EQ(CNA_set_TEAM_INST("3"), 0);
    EXPECT_EQ(captured([] { return TEAMS_DeleteTeam(); }).rc, 0);
    EXPECT_EQ(tf::changes, std::vector<std::string>{"delete bond2"});

    const Captured empty = dialogue(&TEAMS_DeleteTeam_implementation, "\n\n");
    EXPECT_EQ(empty.rc, 100);
    EXPECT_NE(empty.out.find("Invalid input.\n"), std::string::npos);
    EXPECT_NE(empty.out.find("Select Team Index (or ALL) : "), std::string::npos);
}

// SIGTERM during the first of three deletions, with the waits after each
// (2 s and 30 s) on a real clock: this executable again, on the real
// platform, whose change of one team lasts until the check before the next.
// Only the first team is asked; its deletion keeps its own wait (2 s) and is
// told, and the run ends by the signal instead of sitting out the pause after
// it.
constexpr const char* kDeletionChild = "LANVORA_TEAM_SIGNAL_CHILD";
// What the child says when the library's semaphore set on the machine is of
// its making (it ends by the signal, so its parent removes the set).
const std::string kSetMadeLine = "set made ";

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(TeamDeletionSignal, OnlyTheFirstIsAskedAndTheRunEndsAtOnce) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::setenv(kDeletionChild, "1", 1);
    const auto r = testsupport::run_program(self, {"--gtest_filter=TeamDeletionSignalChild.*"}, "");
    const int64_t ended = steady_ms();
    ::unsetenv(kDeletionChild);
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
    // The machine's semaphore set the child's library made goes with it.
    if (const size_t at = r.out.find(kSetMadeLine); at != std::string::npos)
        testsupport::remove_semaphore(std::atoi(r.out.c_str() + at + kSetMadeLine.size()));
    // "asked <team> <ms>" for each deletion the API was asked for.
    std::vector<std::string> asked;
    int64_t signalled = 0;
    std::istringstream lines(r.out);
    for (std::string word; lines >> word;) {
        if (word != "asked") continue;
        std::string team;
        int64_t at = 0;
        lines >> team >> at;
        asked.push_back(team);
        if (signalled == 0) signalled = at;
    }
    EXPECT_EQ(asked, std::vector<std::string>{"bond0"}) << r.out;
    EXPECT_NE(r.out.find("Successfully deleted Team: 1, Team Description: Team bond0.\n"), std::string::npos) << r.out;
    EXPECT_GE(ended - signalled, 2000) << r.out;
    EXPECT_LT(ended - signalled, 4000) << r.out;
}

TEST(TeamDeletionSignalChild, DeletesEveryTeam) {
    if (std::getenv(kDeletionChild) == nullptr) GTEST_SKIP() << "runs as a child of TeamDeletionSignal";
    ::unsetenv("LANVORA_SIM_ROOT");
    ASSERT_FALSE(plat::is_simulated());
    static const int key =
        plat::sem_system_key(static_cast<int>(cnaAccessMutexKey(kNPARMutexName, sizeof kNPARMutexName - 1)));
    static const bool had_set = ::semget(key, 0, 0) >= 0;
    ::alarm(40);  // waits the signal did not end show as SIGALRM
    testsupport::record_termination_signals();
    plat::changes_by_item();
    cfgn_init_trace_cfg_values();
    cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
    for (const char* team : {"bond0", "bond1", "bond2"}) tf::add_team(team);
    tf::serve();
    cnainterface_calls().deleteTeam = [](char* name) -> CNA_STATUS {
        // The deletion's first write asks the gate, as a real one does.
        if (!plat::change_write_may_begin()) return CNA_STATUS_SYSTEM_ERROR;
        std::string line = "asked " + std::string(name) + " " + std::to_string(steady_ms()) + "\n";
        if (!had_set && ::semget(key, 0, 0) >= 0) line += kSetMadeLine + std::to_string(key) + "\n";
        if (::write(1, line.data(), line.size()) < 0) ::_exit(3);
        static bool first = true;
        if (std::exchange(first, false)) ::kill(::getpid(), SIGTERM);
        return 0;
    };
    ASSERT_EQ(CNA_set_TEAM_INST("ALL"), 0);
    TEAMS_DeleteTeam();
    ADD_FAILURE() << "the run went on after the signal";
}

// Where SIGTERM strikes the member changes of a process of its own playing
// the program, whose change of one member lasts until the check before the
// next: at member `at`'s request (from 1), just before its first write asks
// the gate, or just after that write.
struct MemberSignal {
    int at;
    bool before_write;
};
MemberSignal g_memberSignal{};
int g_memberRequests = 0;

CNA_STATUS signalled_member(const char* verb, const char* team, const char* member) {
    const bool here = ++g_memberRequests == g_memberSignal.at;
    if (here && g_memberSignal.before_write) ::kill(::getpid(), SIGTERM);
    if (!plat::change_write_may_begin()) return CNA_STATUS_SYSTEM_ERROR;
    const std::string line = std::string(verb) + " " + team + " " + member + "\n";
    if (::write(testsupport::g_programLog, line.data(), line.size()) < 0) ::_exit(3);
    if (here && !g_memberSignal.before_write) ::kill(::getpid(), SIGTERM);
    return CNA_STATUS_SUCCESS;
}

void expect_ends_with(const std::string& text, const std::string& end) {
    EXPECT_TRUE(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
        << "does not end with " << end << ":\n" << text;
}

// The dialogue `run` answered with `answers` in such a child.
testsupport::ProgramRun member_changes_in_child(int (*run)(), const std::string& answers, MemberSignal signal) {
    tf::serve();
    g_memberSignal = signal;
    g_memberRequests = 0;
    cnainterface_calls().addTeamMember = [](char* name, char* member) { return signalled_member("add", name, member); };
    cnainterface_calls().removeTeamMember = [](char* name, char* member) {
        return signalled_member("remove", name, member);
    };
    return testsupport::run_as_program([&] {
        tf::interactive(true);
        StdinLines input(answers, true);
        run();
    });
}

// Three members added or removed, SIGTERM before or after each one's first
// write: a member refused at its first write never began; the summary tells
// the members changed before the signal (none told: nothing after the
// member's line), and the run ends by the signal.
TEST_F(TeamChanges, ASignalAtAMemberChangeTellsTheMembersChangedAndEndsTheRun) {
    ASSERT_GE(primary_family.size(), 2u);
    ASSERT_GE(other_family.size(), 2u);
    const std::string r0 = tf::port_member(primary_family[0]);
    const std::string r1 = tf::port_member(primary_family[1]);
    const std::string k0 = tf::port_member(other_family[0]);
    const std::string k1 = tf::port_member(other_family[1]);
    tf::add_team("bond0", {1, {r0, r1, k0, k1}, ""});
    tf::add_team("bond1");
    struct Dialogue {
        const char* name;
        int (*run)();
        const char* answers;
        bool other_makers_ports;
        const char* member_line;
        const char* summary;
    };
    const Dialogue dialogues[] = {
        {"removal", &TEAMS_DeleteMemberFromTeam_IMPLEMENTATION, "1\n2,3,4\n", false, "About to delete member: ",
         "Successfully deleted members from Team: Team bond0\n"},
        {"addition", &TEAMS_AddMemberToTeam_IMPLEMENTATION, "2\ny\n1,2,3\n", true, "Adding ",
         "Successfully added member(s) to Team: Team bond1\n"},
    };
    std::vector<CNA_INTERFACE_ATTR> others = foreign_ports(3);
    for (const Dialogue& d : dialogues) {
        if (d.other_makers_ports) use_model_list(others);
        // The three requests in the order an undisturbed run makes them.
        tf::changes.clear();
        ASSERT_EQ(dialogue(d.run, d.answers).rc, 0) << d.name;
        ASSERT_EQ(tf::changes.size(), 3u) << d.name;
        for (int at = 1; at <= 3; ++at) {
            for (bool before : {true, false}) {
                SCOPED_TRACE(std::string(d.name) + (before ? " before " : " after ") + "member " + std::to_string(at));
                const auto r = member_changes_in_child(d.run, d.answers, {at, before});
                EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
                const int changed = before ? at - 1 : at;
                std::string asked;
                for (int m = 0; m < changed; ++m) asked += tf::changes[static_cast<size_t>(m)] + "\n";
                EXPECT_EQ(r.log, asked);
                EXPECT_EQ(testsupport::count_of(r.out, d.member_line), at) << r.out;
                if (changed > 0) {
                    expect_ends_with(r.out, d.summary);
                } else {
                    const size_t last = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
                    const std::string last_line = r.out.substr(last == std::string::npos ? 0 : last + 1);
                    EXPECT_NE(last_line.find(d.member_line), std::string::npos) << r.out;
                }
            }
        }
    }
}

// The reload that follows every team or VLAN change (a creation, the last
// deletion's pause, a VLAN addition or removal): told to end during the
// change, whose item is still open when the reload comes, the reload does
// not begin and prints nothing.
TEST_F(TeamChanges, ToldToEndTheReloadAfterAChangeDoesNotBegin) {
    tf::serve();
    const auto reload = testsupport::run_as_program([] {
        tf::interactive(true);
        if (!testsupport::signalled_change("changed\n")) ::_exit(4);
        TEAMS_re_init_adapters();
        if (::write(testsupport::g_programLog, "reloaded\n", 9) < 0) ::_exit(3);
    });
    EXPECT_TRUE(reload.ended_by(SIGTERM)) << reload.status;
    EXPECT_EQ(reload.log, "changed\n");
    EXPECT_EQ(reload.out, "");
}

TEST_F(TeamChanges, TeamName) {
    tf::add_team("bond0");
    tf::add_team("bond1", {3, {}, ""});  // a mode that holds no name
    struct Case {
        const char* team;
        int code;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"1", 0, {"set bond0 primary= uname=newname"}}, {"2", 1, {}}, {"3", 100, {}}, {"0", 100, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        tf::changes.clear();
        tf::serve();
        ASSERT_EQ(CNA_set_TEAM_INST(c.team), 0);
        ASSERT_EQ(set_VT_NAME("newname"), 0);
        EXPECT_EQ(TEAMS_ConfigureTeamName(), c.code);
        EXPECT_EQ(tf::changes, c.changes);
    }
    cfi_FW_clearParam(PortParam, PORTPARAM_VT_NAME);
    EXPECT_EQ(TEAMS_ConfigureTeamName(), 100);
}

TEST_F(TeamChanges, TeamParameterChoices) {
    tf::add_team("bond0");
    tf::add_team("bond1");
    struct Case {
        const char* row;  // null: the row holds no value
        int code;         // -1: whatever the property module answers
        const char* shows;
    };
    const Case cases[] = {
        {nullptr, 0, ""},
        {"ALL", 0, ""},
        {"3", 100, "Invaild Team Index selection.\n"},
        {"2", -1, "***** Team: Team bond1 ******\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row != nullptr ? c.row : "none");
        tf::serve();
        cfi_FW_clearParam(nicAdapterTable, 1);
        if (c.row != nullptr) {
            ASSERT_EQ(CNA_set_TEAM_INST(c.row), 0);
        }
        const Captured out = captured([] { return TEAMS_configure_team_params(); });
        if (c.code >= 0) {
            EXPECT_EQ(out.rc, c.code);
        }
        EXPECT_NE(out.out.find(c.shows), std::string::npos) << out.out;
    }
    EXPECT_TRUE(tf::changes.empty());
}

// The team properties as the fakes answer them, except that bond0, the
// first team, is deleted by someone else once the first team list was
// built: every later build finds it gone. Its read while the table is
// still empty begins a build.
int g_tableBuilds = 0;
CNA_STATUS bond0_gone_after_the_first_build(char* name, CNA_TEAM_PROPERTIES* props) {
    if (std::strcmp(name, "bond0") == 0 && TEAMS_get_teams_count() == 0 && ++g_tableBuilds > 1) return 29;
    return tf::get_props(name, props);
}

// The team parameter dialogue changes a team to a static 802.3ad team after
// the first team has gone: its own rebuild lists the teams one place
// earlier. The chosen team, of a plain port, is judged by its own members
// and the new type written, not refused by the converged port of the team
// now at its old place; a chosen team that has gone is not configured.
TEST_F(TeamChanges, TeamParameterDialogueJudgesTheTeamItChoseAfterAnEarlierTeamHasGone) {
    ASSERT_GE(nicadapter_get_number_of_active_ports(), 2);
    nicadapter_get_instance_port(0)->interace_attr.IsCNA = 0;
    nicadapter_get_instance_port(1)->interace_attr.IsCNA = 1;
    const std::string plain = tf::port_member(0);
    const std::string converged = tf::port_member(1);
    tf::add_team("bond0", {1, {plain}, ""});
    tf::add_team("bond1", {1, {plain}, ""});
    tf::add_team("bond2", {1, {converged}, ""});
    const char* refusal = "The team Mode cannot be changed to an 802.3ad team type";
    struct Case {
        const char* answers;  // the team, then the save
        int code;
        std::vector<std::string> changes;
        std::vector<std::string> shows;
    };
    const Case cases[] = {
        {"2\ny\n", 0, {"set bond1 primary= uname="},
         {"VT_MODE", "Successfully saved team config.\n", "Successfully saved parameters.\n"}},
        {"1\n", 100, {}, {"Team bond0 no longer exists; nothing was changed.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        tf::changes.clear();
        tf::serve();
        g_tableBuilds = 0;
        cnainterface_calls().getTeamProperties = &bond0_gone_after_the_first_build;
        cnainterface_calls().changeTeamConfigMode = [](CNA_TEAM_CFG* cfg, CNA_UINT32 mode) -> CNA_STATUS {
            cfg->Mode = mode;
            return 0;
        };
        cnainterface_calls().getIfPropertyList = &one_jumbo_property;
        cnainterface_calls().setIfPropertyList = [](char*, CNA_IF_PROPERTY_LIST*) -> CNA_STATUS { return 0; };
        bind_property_dialogue_services("3");
        tf::interactive(true);
        StdinLines input(c.answers, true);
        const Captured out = captured([] { return TEAMS_configure_team_params(); });
        tf::interactive(false);
        bind_test_param_services();
        // The choice was made among three teams; the dialogue's rebuild
        // lists two.
        EXPECT_NE(out.out.find("Team Index:  3"), std::string::npos) << out.out;
        ASSERT_EQ(TEAMS_get_teams_count(), 2);
        EXPECT_STREQ(TEAMS_get_teams()[0].Name, "bond1");
        EXPECT_EQ(out.rc, c.code) << out.out;
        EXPECT_EQ(tf::changes, c.changes);
        EXPECT_EQ(out.out.find(refusal), std::string::npos) << out.out;
        testsupport::expect_in_order(out.out, c.shows);
    }
}

TEST(PrimaryAccessors, ByMode) {
    struct Case {
        CNA_UINT32 mode;
        int code;
        bool logs_change;
    };
    const Case cases[] = {{1, 0, true}, {8, 0, true}, {4, 0, false}, {7, 0, false}, {2, 100, false}, {0, 100, false}};
    cfgn_init_trace_cfg_values();
    cfgn_get_trace_cfg_values()->net_cli_trace_level = {400, 1};
    tracen_init_glob_vars();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CNA_TEAM_CFG cfg{};
        cfg.activeBackup.Mode = c.mode;
        if (c.mode == 8) std::snprintf(cfg.balanced.Primary, sizeof cfg.balanced.Primary, "a");
        if (c.mode == 1 || c.mode == 4 || c.mode == 7)
            std::snprintf(cfg.aggregator.Primary, sizeof cfg.aggregator.Primary, "a");
        const Captured set = captured([&] { return conf_vt_SetPrimary(&cfg, "b"); });
        EXPECT_EQ(set.rc, c.code);
        EXPECT_EQ(set.out.find("Changing FROM: a TO: b\n") != std::string::npos, c.logs_change) << set.out;
        char out[128] = "x";
        EXPECT_EQ(conf_vt_GetPrimary(&cfg, out, sizeof out), c.code);
        if (c.code == 0) {
            EXPECT_STREQ(out, "b");
        }
    }
    // The aggregator form's field is the one written for 4 and 7.
    CNA_TEAM_CFG agg{};
    agg.aggregator.Mode = 7;
    ASSERT_EQ(conf_vt_SetPrimary(&agg, "eth9"), 0);
    EXPECT_STREQ(agg.aggregator.Primary, "eth9");
    // Long names are cut to the field.
    CNA_TEAM_CFG ab{};
    ab.activeBackup.Mode = 1;
    const std::string longer(200, 'n');
    ASSERT_EQ(conf_vt_SetPrimary(&ab, longer.c_str()), 0);
    EXPECT_EQ(std::string(ab.activeBackup.Primary), longer.substr(0, 127));
    char small[5] = {};
    ASSERT_EQ(conf_vt_GetPrimary(&ab, small, sizeof small), 0);
    EXPECT_STREQ(small, "nnnn");
    EXPECT_EQ(conf_vt_SetPrimary(nullptr, "x"), 100);
    EXPECT_EQ(conf_vt_SetPrimary(&ab, nullptr), 100);
    EXPECT_EQ(conf_vt_GetPrimary(nullptr, small, 5), 100);
    cfgn_init_trace_cfg_values();
    tracen_init_glob_vars();
}

}  // namespace
