// The team table built from the host-interface cache and the API's team
// reads (faked here), and the team list, preview, index list and team
// information shown from it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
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
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "testsupport.h"
#include "vt_host.h"

namespace {

using testsupport::Captured;
using testsupport::captured;

// Builds the team table from an interface cache and API answers that the tests make up, then
// checks the table and what is printed from it. A test adds teams to the two globals, calls
// serve() to install the fakes and lend out the cache, and then has TEAM_re_init_teams read both;
// the displays work from the table that results. The cache is lent as a raw pointer into a vector,
// so it must be complete before serve() and detached again afterwards. The later tests cover
// interrupted displays and the small parsing and look-up helpers, some without the fixture.
struct FakeTeam {
    CNA_UINT32 mode = 1;
    CNA_UINT8 lacp = 0;
    std::vector<std::string> members;
    CNA_MACADDR mac{{0, 0x11, 0x22, 0x33, 0x44, 0x55}, {0, 0}};
    int props_rc = 0;
    int cfg_rc = 0;
};
// Keyed by the interface name that the API reads are asked for; a name missing here makes both
// fakes return 29.
std::map<std::string, FakeTeam> g_teams;
// Lent to the VLANS globals by pointer, so adding a record after serve() may move the storage and
// leave them pointing at freed memory.
std::vector<CNA_INTERFACE_ATTR> g_cache;

// A failure returns before the output is touched, so the caller's record keeps whatever it held.
// The count written is the full size of the member list even when fewer names are copied.
CNA_STATUS fake_cfg(char* name, CNA_TEAM_CFG* cfg) {
    auto it = g_teams.find(name);
    if (it == g_teams.end()) return 29;
    if (it->second.cfg_rc != 0) return it->second.cfg_rc;
    *cfg = CNA_TEAM_CFG{};
    cfg->aggregator.Mode = it->second.mode;
    cfg->aggregator.ActiveLACPDU = it->second.lacp;
    cfg->aggregator.MemberCount = static_cast<CNA_UINT32>(it->second.members.size());
    // The record has room for eight names, so later ones are dropped here whatever the count says.
    for (size_t m = 0; m < it->second.members.size() && m < 8; ++m)
        std::snprintf(cfg->aggregator.Members[m], 128, "%s", it->second.members[m].c_str());
    return 0;
}

// Fails independently of fake_cfg: props_rc spoils only this read and cfg_rc only the other, which
// lets a test break one step of the build at a time.
CNA_STATUS fake_props(char* name, CNA_TEAM_PROPERTIES* props) {
    auto it = g_teams.find(name);
    if (it == g_teams.end()) return 29;
    if (it->second.props_rc != 0) return it->second.props_rc;
    *props = CNA_TEAM_PROPERTIES{};
    props->Mode = it->second.mode;
    props->MACAddress = it->second.mac;
    return 0;
}

// MTU 1500 and status 1 are fixed so that a test can tell a team completed from its cache record
// from one whose look-up failed, which keeps MTU 0.
CNA_INTERFACE_ATTR iface(const std::string& name, bool team, const std::string& description) {
    CNA_INTERFACE_ATTR a{};
    std::snprintf(a.Name, sizeof a.Name, "%s", name.c_str());
    std::snprintf(a.Description, sizeof a.Description, "%s", description.c_str());
    a.IsVelnor = 1;
    a.IsTeam = team ? 1 : 0;
    a.MTU = 1500;
    a.Status = 1;
    return a;
}

class TeamTable : public ::testing::Test {
protected:
    void SetUp() override {
        // This resets the gateway calls, so the fakes have to be installed after it; serve() does
        // that from within each test.
        start_vt_host();
        g_teams.clear();
        g_cache.clear();
    }
    void TearDown() override {
        // The globals must let go of the vector's storage first, so that no later clean-up step
        // can come across a pointer to memory it does not own.
        drop_cache();
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
        cfi_FW_clearParam(nicAdapterTable, 1);
        TEAM_free_teams();
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    // Serves the team reads and a cache of the given interfaces.
    void serve() {
        cnainterface_calls().getTeamConfig = &fake_cfg;
        cnainterface_calls().getTeamProperties = &fake_props;
        // A test may serve more than once. An earlier loan has to be withdrawn before
        // VLANS_free_interfaces runs, since that storage belongs to g_cache.
        drop_cache();
        VLANS_free_interfaces();
        VLANS_get_globs()->interfaces = g_cache.data();
        VLANS_get_globs()->interface_count = static_cast<uint32_t>(g_cache.size());
        // With the refresh flag cleared, the rebuild takes the lent records as current instead of
        // asking the host for its own interfaces.
        set_refresh_needed_for_VLANS_Global_interfaces(0);
    }
    static void drop_cache() {
        // Only the loan is withdrawn; a list from elsewhere is left alone. Clearing g_cache keeps
        // its storage, so the comparison still matches after a clear, but not after the vector has
        // reallocated.
        if (VLANS_get_globs()->interfaces == g_cache.data()) {
            VLANS_get_globs()->interfaces = nullptr;
            VLANS_get_globs()->interface_count = 0;
        }
    }
    // Both halves are needed: the cache record makes the build notice the team, and the g_teams
    // entry answers the reads that follow. The description is the name with "Team " in front,
    // which the display tests look for.
    void add_team(const std::string& name, FakeTeam t = {}) {
        g_cache.push_back(iface(name, true, "Team " + name));
        g_teams[name] = t;
    }
};

TEST_F(TeamTable, ThisPlatformBuildsNoTeams) {
    // Without serve() the simulated host answers. Finding no teams counts as success, not as an
    // error.
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    EXPECT_EQ(TEAMS_get_teams_count(), 0);
    EXPECT_EQ(captured([] { return TEAM_show_teams(nullptr); }).out, "*** No Teams available ***\n");
    const Captured preview = captured([] { return TEAM_ShowFailSafeTeams(); });
    EXPECT_EQ(preview.out, "*** No Teams available ***\n");
    EXPECT_EQ(preview.rc, 0);
    // Unlike the list and the preview, the index list prints nothing at all for an empty table.
    EXPECT_EQ(captured([] { return TEAMS_show_index_and_team(); }).out, "");
}

TEST_F(TeamTable, GrowsByFiveBeyondSixtyFour) {
    for (int i = 0; i < 70; ++i) add_team("bond" + std::to_string(i));
    serve();
    // Shrinking a vector does not reallocate it, so the pointer handed over by serve() stays
    // valid; the count is a separate copy and has to be lowered by hand.
    g_cache.resize(65);
    VLANS_get_globs()->interface_count = 65;
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    EXPECT_EQ(TEAMS_get_teams_count(), 65);
    // The 65th team does not fit in 64 records, so one step of five is added: 64 + 5 = 69.
    EXPECT_EQ(get_pmglob()->capacity, 69);
    VLANS_get_globs()->interface_count = 70;
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    EXPECT_EQ(TEAMS_get_teams_count(), 70);
    // 70 teams exceed the 69 records, so one more step gives 74. The capacity reached by the first
    // build is kept and extended.
    EXPECT_EQ(get_pmglob()->capacity, 74);
    EXPECT_STREQ(TEAMS_get_teams()[69].Name, "bond69");
    EXPECT_EQ(TEAMS_get_teams()[69].InUse, 1);
    // What growth moved is kept; the records it added and no put reached are empty.
    EXPECT_STREQ(TEAMS_get_teams()[0].Name, "bond0");
    // Index 73 is the last of the 74 records, four past the last team at index 69.
    EXPECT_EQ(TEAMS_get_teams()[73].InUse, 0);
    EXPECT_EQ(TEAMS_get_teams()[73].Name[0], '\0');
}

TEST_F(TeamTable, KeepsEightMembers) {
    FakeTeam t;
    for (int m = 0; m < 10; ++m) t.members.push_back("m" + std::to_string(m));
    add_team("bond0", t);
    serve();
    // The API's record holds eight names; a count of ten must not read past them.
    cnainterface_calls().getTeamConfig = [](char* name, CNA_TEAM_CFG* cfg) -> CNA_STATUS {
        const CNA_STATUS rc = fake_cfg(name, cfg);
        // Only the count is raised. The record still holds just m0 to m7, so a build that trusted
        // the count would run off the end of the name array.
        cfg->aggregator.MemberCount = 10;
        return rc;
    };
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    ASSERT_EQ(TEAMS_get_teams_count(), 1);
    // The stored count is cut down as well as the names, so later loops over the members stay
    // within the record.
    EXPECT_EQ(TEAMS_get_teams()[0].MemberCount, 8);
    EXPECT_STREQ(TEAMS_get_teams()[0].Members[7], "m7");
}

TEST_F(TeamTable, TypesFromApiModes) {
    struct Case {
        CNA_UINT32 mode;
        CNA_UINT8 lacp;
        int local;
        const char* local_text;
        // The list shows both dynamic types as plain "Dynamic Team"; only the long description
        // tells active from passive LACP.
        const char* list_text;
    };
    // Mode 4 is the one mode split by the LACP flag: 1 gives local type 4 and 0 gives type 5. Mode
    // 3 has no local type, so it becomes 0 with empty texts, yet the team stays in the table.
    const Case cases[] = {
        {1, 0, 1, "Fail Over", "Fail Over"},
        {8, 0, 2, "Load Balanced", "Load Balanced"},
        {7, 0, 3, "Static Team", "Static Team"},
        {4, 1, 4, "Dynamic Team-Active LACP", "Dynamic Team"},
        {4, 0, 5, "Dynamic Team-Passive LACP", "Dynamic Team"},
        {3, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        // Joins mode and flag into one number, so that mode 4 with active LACP is reported as 41
        // and with passive as 40.
        SCOPED_TRACE(c.mode * 10 + c.lacp);
        g_cache.clear();
        g_teams.clear();
        FakeTeam t;
        t.mode = c.mode;
        t.lacp = c.lacp;
        add_team("bond0", t);
        serve();
        const Captured built = captured([] { return TEAM_re_init_teams(0); });
        ASSERT_EQ(built.rc, 0);
        // Just the unmapped mode is reported while building. The 3 in the text is the API mode of
        // the last case, not a local type.
        EXPECT_EQ(built.out, c.local == 0 ? "Suspected team type: 3\n" : "");
        ASSERT_EQ(TEAMS_get_teams_count(), 1);
        const TEAM_RECORD& r = TEAMS_get_teams()[0];
        EXPECT_EQ(r.LocalType, c.local);
        EXPECT_STREQ(TEAMS_team_type_description_loc(r.LocalType), c.local_text);
        const Captured list = captured([] { return TEAM_show_teams(nullptr); });
        EXPECT_NE(list.out.find(std::string("Team Type: ") + c.list_text + "\n"), std::string::npos) << list.out;
        CNA_UINT32 mode = 0;
        // Starts at a value that is neither 0 nor 1, so a conversion that forgot to write the flag
        // would be caught.
        CNA_UINT8 lacp = 9;
        // Local type 0 stands for an unmapped mode and so has no API mode to convert back to.
        if (c.local != 0) {
            ASSERT_EQ(TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(c.local, &mode, &lacp), 0);
            EXPECT_EQ(mode, c.mode);
            EXPECT_EQ(lacp, c.local == 4 ? 1 : 0);
        }
    }
    CNA_UINT32 mode = 77;
    // An unknown type returns 1 and leaves the mode as it was, so a caller must check the result
    // before using it. A null flag pointer is accepted on this path.
    EXPECT_EQ(TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(6, &mode, nullptr), 1);
    EXPECT_EQ(mode, 77u);
}

TEST_F(TeamTable, TeamLineWithAndWithoutMac) {
    FakeTeam zero;
    // An all-zero address makes the list leave out the whole MAC field, label included, instead of
    // printing zeros.
    zero.mac = CNA_MACADDR{};
    add_team("bond0");
    add_team("bond1", zero);
    serve();
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    const Captured list = captured([] { return TEAM_show_teams(nullptr); });
    // Teams are numbered from one here, while the table and the state file count from zero. Each
    // entry starts with a newline, and one more closes the list.
    EXPECT_EQ(list.out,
              "\nTeam:  1 Team Description: Team bond0           VLAN ID: None MAC: 00:11:22:33:44:55 Team Type: Fail Over\n"
              "\nTeam:  2 Team Description: Team bond1           VLAN ID: None Team Type: Fail Over\n\n");
    EXPECT_EQ(captured([] { return TEAMS_show_index_and_team(); }).out,
              "\nTeam Index:  1 Team Description: Team bond0\nTeam Index:  2 Team Description: Team bond1\n\n");
}

TEST_F(TeamTable, MissingLastInterfaceDoesNotFailTheRebuild) {
    add_team("bond0");
    add_team("bond1");
    serve();
    // The cache lists bond1 for the build, then loses it before completion:
    // the look-up is by name, so rename the cached record.
    cnainterface_calls().getTeamProperties = [](char* name, CNA_TEAM_PROPERTIES* p) -> CNA_STATUS {
        const CNA_STATUS rc = fake_props(name, p);
        // The rename comes after the properties were filled in, so the read itself succeeds and
        // bond1 gets its record; only the later look-up by name fails.
        if (std::strcmp(name, "bond1") == 0) std::snprintf(g_cache[1].Name, sizeof g_cache[1].Name, "gone");
        return rc;
    };
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    ASSERT_EQ(TEAMS_get_teams_count(), 2);
    // MTU and description come from the cache record, so they stay empty for bond1. The team is
    // still counted, and bond0 is completed as usual.
    EXPECT_EQ(TEAMS_get_teams()[1].MTU, 0u);
    EXPECT_STREQ(TEAMS_get_teams()[1].Description, "");
    EXPECT_EQ(TEAMS_get_teams()[0].MTU, 1500u);
}

TEST_F(TeamTable, SkipsTeamsWhosePropertiesFail) {
    FakeTeam bad;
    bad.props_rc = 5;
    add_team("bond0", bad);
    add_team("bond1");
    g_cache.push_back(iface("eth9", false, "plain"));
    serve();
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    // bond0 is dropped because its properties read fails, and eth9 because it is not flagged as a
    // team. No gap is left: bond1 takes index 0.
    ASSERT_EQ(TEAMS_get_teams_count(), 1);
    EXPECT_STREQ(TEAMS_get_teams()[0].Name, "bond1");
}

// Covers three kinds of member: a port in the port table, an interface the host knows that is not
// such a port, and a name found nowhere.
TEST_F(TeamTable, MemberLines) {
    const NICADAPTER_PORT_ENTRY* p0 = nicadapter_get_instance_port(0);
    ASSERT_NE(p0, nullptr);
    const std::string active = p0->interace_attr.Name;
    ASSERT_FALSE(active.empty());
    const NICADAPTER_GLOB* g = get_pglob();
    std::string foreign;
    for (CNA_UINT32 i = 0; i < g->interface_count; ++i) {
        // Picks the first host interface that the port look-up rejects, so the test does not
        // depend on how the simulated host names its interfaces.
        if (TEAMS_Find_portIdx_for_member(g->interfaces[i].Name) < 0 && active != g->interfaces[i].Name) {
            foreign = g->interfaces[i].Name;
            break;
        }
    }
    ASSERT_FALSE(foreign.empty());
    FakeTeam t;
    t.members = {active, foreign, "nowhere0"};
    add_team("bond7", t);
    g_cache.push_back(iface(active, false, p0->interace_attr.Description));
    serve();
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    const Captured list = captured([] { return TEAM_show_teams(nullptr); });
    const std::string mac = get_CNA_MACADDR_string(&p0->port.PhysicalAddr);
    testsupport::expect_in_order(
        list.out, {"Team Members:\n", "CNA: 1 CNA Port: 1  MAC: " + mac + " Description: \"" +
                                          p0->interace_attr.Description + "\"\n",
                   "Non-Velnor Port     MAC: "});
    // A member that matches neither a port nor a host interface gets no line, so three members
    // give two lines.
    EXPECT_EQ(list.out.find("nowhere0"), std::string::npos);
    EXPECT_EQ(testsupport::count_of(list.out, "Non-Velnor Port"), 1);
}

// The team section of the state file: the count line, then one record per
// table position with the MACs of the members that are active ports.
TEST_F(TeamTable, StateFileSection) {
    // Runs the list into a memory file and returns the text. The rewind is needed because the
    // writer leaves the position at the end, where reading would yield nothing.
    const auto section = [] {
        FILE* f = testsupport::memory_file();
        EXPECT_NE(f, nullptr);
        captured([&] { return TEAM_show_teams(f); });
        std::rewind(f);
        std::string text;
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
        std::fclose(f);
        return text;
    };
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    // With no teams the column heading is left out too; the count line stands alone.
    EXPECT_EQ(section(), "team-count|0|\n");

    const NICADAPTER_PORT_ENTRY* p0 = nicadapter_get_instance_port(0);
    const std::string active = p0->interace_attr.Name;
    FakeTeam t;
    t.mode = 8;
    t.members = {"nowhere0", active};
    add_team("bond0", t);
    add_team("bond1");
    g_cache.push_back(iface(active, false, p0->interace_attr.Description));
    serve();
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    // Mode 8 is written as local type 2. The member count is 2 although one MAC follows, because
    // nowhere0 is no active port; a reader cannot take the count as the number of MACs. bond1 has
    // no members, so its record ends after the 0.
    EXPECT_EQ(section(),
              "# tag | team index | comma separated vlans | team type | number of ports (member count) | 0 port's mac "
              "| 1 port's mac | ... | description \n"
              "team-count|2|\n"
              "team-inifo|0|None|2|2|" +
                  std::string(get_CNA_MACADDR_string(&p0->port.PhysicalAddr)) +
                  "|\n"
                  "team-inifo|1|None|1|0|\n");
}

// A port to be added to a team is refused when it is a NIC partition of the
// physical port of one of the team's members.
TEST_F(TeamTable, PartitionOfAMemberPort) {
    NICADAPTER_PORT_ENTRY* p0 = nicadapter_get_instance_port(0);
    NICADAPTER_PORT_ENTRY* p1 = nicadapter_get_instance_port(1);
    FakeTeam t;
    t.members = {p0->interace_attr.Name};
    add_team("bond0", t);
    g_cache.push_back(iface(p0->interace_attr.Name, false, "member port"));
    g_cache.push_back(iface(p1->interace_attr.Name, false, "new port"));
    serve();
    ASSERT_EQ(TEAM_re_init_teams(0), 0);
    // Selections count from one, so 2 means the port at index 1, which is p1. The team index in
    // the last argument counts from zero.
    const int selected[] = {2};
    EXPECT_EQ(TEAMS_validate_if_can_be_teamed_with_existing_members(1, selected, 0), 0);
    // The clash is made by giving p1 the physical port number of p0 for one call. The number is
    // put back before the checks, so the port table is left as it was found.
    const CNA_UINT32 phys = p1->port.PhysPortNo;
    p1->port.PhysPortNo = p0->port.PhysPortNo;
    const Captured same = captured([&] { return TEAMS_validate_if_can_be_teamed_with_existing_members(1, selected, 0); });
    p1->port.PhysPortNo = phys;
    EXPECT_EQ(same.rc, TEAMS_SAME_PHYSICAL_PORT);
    // The message shows the physical port number plus one, so port 0 reads as 1.
    EXPECT_NE(same.out.find("NIC partitions of selected port (new port) and port on team (member port) are on SAME "
                            "Physical Port: " +
                            std::to_string(p0->port.PhysPortNo + 1) + "\n"),
              std::string::npos)
        << same.out;
    // With one team, index 1 is past the end and is refused with 100, the same code as for a null
    // selection.
    EXPECT_EQ(TEAMS_validate_if_can_be_teamed_with_existing_members(1, selected, 1), 100);
    EXPECT_EQ(TEAMS_validate_if_can_be_teamed_with_existing_members(1, nullptr, 0), 100);
}

TEST_F(TeamTable, TeamInformationChoices) {
    cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
    FakeTeam a;
    a.cfg_rc = 7;  // the completion tolerates it; the display reports it
    FakeTeam b;
    b.cfg_rc = 2;
    add_team("bond0", a);
    add_team("bond1", b);
    serve();
    // With two teams the valid choices are 1 and 2. The list tries both sides of that range, a
    // number too large for an int and a text without digits. Setting the parameter accepts them
    // all; the refusal comes from the display.
    for (const char* bad : {"0", "-1", "3", "99999999999", "x"}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(CNA_set_TEAM_INST(bad), 0);
        const Captured c = captured([] { return TEAMS_display_team_info(); });
        EXPECT_EQ(c.rc, 100);
        EXPECT_NE(c.out.find("Invaild Team Index selection.\n"), std::string::npos);
    }
    // Each team's failure as the display reports it alone.
    ASSERT_EQ(CNA_set_TEAM_INST("1"), 0);
    const int first = captured([] { return TEAMS_display_team_info(); }).rc;
    ASSERT_EQ(CNA_set_TEAM_INST("2"), 0);
    const Captured second = captured([] { return TEAMS_display_team_info(); });
    ASSERT_NE(first, 0);
    ASSERT_NE(second.rc, 0);
    // The two teams must fail with different codes, or the check on the display of both could not
    // tell whose code was returned.
    ASSERT_NE(first, second.rc);
    // The heading shows the interface's description, not its name, and the cached details are
    // printed even though the team's read fails.
    testsupport::expect_in_order(second.out, {"***** Team: Team bond1 ******\n", "MTU             : 1500\n",
                                              "Link Status     : "});
    for (const char* all : {"ALL", ""}) {
        SCOPED_TRACE(all);
        ASSERT_EQ(CNA_set_TEAM_INST(all), 0);
        const Captured c = captured([] { return TEAMS_display_team_info(); });
        EXPECT_EQ(c.rc, first);  // the first failure, not the sum of both
        EXPECT_EQ(testsupport::count_of(c.out, "***** Team: "), 2);
    }
}

// The team displays over two teams, told to end while the first team is
// read (a process of its own playing the program): the second team is not
// read. The information and the configured parameters read each team's
// interface properties, the fail-safe list each team's configuration.
std::string g_armed;  // the read that logs and signals: "props" or "cfg"

// Does nothing until g_armed names this kind of read, so the same fakes can serve the table build
// without ending the program.
void logged_read(const char* read, const char* name) {
    if (g_armed == read) testsupport::signalled_read(std::string(read) + " " + name + "\n");
}

CNA_STATUS logged_cfg(char* name, CNA_TEAM_CFG* cfg) {
    logged_read("cfg", name);
    return fake_cfg(name, cfg);
}

// Gives no properties in any case; these tests only ask which team was read, so the failure code
// is enough.
CNA_STATUS logged_property_list(char* name, CNA_IF_PROPERTY_LIST*) {
    logged_read("props", name);
    return 29;
}

TEST_F(TeamTable, ToldToEndTheTeamDisplaysReadNoFurtherTeam) {
    cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
    for (int i = 0; i < 2; ++i) {
        const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(i);
        ASSERT_NE(p, nullptr);
        FakeTeam t;
        // Each team gets a different real port as its member, so both would be worth reading if
        // the display went on.
        t.members = {p->interace_attr.Name};
        add_team("bond" + std::to_string(i), t);
        g_cache.push_back(iface(p->interace_attr.Name, false, p->interace_attr.Description));
    }
    serve();
    ASSERT_EQ(CNA_set_TEAM_INST("ALL"), 0);
    struct Case {
        const char* display;
        const char* read;
        int (*run)();
    };
    const Case cases[] = {
        {"information", "props", &TEAMS_display_team_info},
        {"configured parameters", "props", &TEAMS_DisplayTeamConfiguredParameters_implementation},
        {"fail-safe list", "cfg", &TEAM_ShowFailSafeTeams},
    };
    cnainterface_calls().getTeamConfig = &logged_cfg;
    cnainterface_calls().getIfPropertyList = &logged_property_list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const auto r = testsupport::run_as_program([&] {
            // The build reads each team's configuration through the same fake, so g_armed is set
            // only afterwards. Armed earlier, the "cfg" case would end during the build and prove
            // nothing about the display.
            TEAM_re_init_teams(0);
            g_armed = c.read;
            c.run();
        });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        // One line in the log shows that the display stopped after the first team; going on would
        // have added a line for bond1.
        EXPECT_EQ(r.log, std::string(c.read) + " bond0\n");
    }
}

TEST(TeamNumbers, ParseBounded) {
    struct Case {
        const char* text;
        int ok;
        int value;
    };
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // " 12x" gives 12. 2147483647 is the largest int and passes, one more is refused. Negative
    // numbers parse, so callers must do their own range check.
    const Case cases[] = {{"1", 1, 1},           {" 12x", 1, 12},         {"-1", 1, -1},
                          {"99999999999", 0, 0}, {"2147483647", 1, 2147483647}, {"2147483648", 0, 0},
                          {"", 0, 0},            {"ALL", 0, 0}};
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(TEAMS_parse_number(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(TeamLookups, InterfaceIndexAndKinds) {
    CNA_INTERFACE_ATTR list[2]{};
    std::snprintf(list[0].Name, sizeof list[0].Name, "eth0");
    std::snprintf(list[1].Name, sizeof list[1].Name, "eth1");
    list[1].IsVelnor = 1;
    // An absent name gives -1, while a null list or a count of zero gives 100. Callers must tell
    // both from a real index.
    EXPECT_EQ(TEAMS_get_if_index("eth1", list, 2), 1);
    EXPECT_EQ(TEAMS_get_if_index("eth2", list, 2), -1);
    EXPECT_EQ(TEAMS_get_if_index("eth1", nullptr, 2), 100);
    EXPECT_EQ(TEAMS_get_if_index("eth1", list, 0), 100);
    EXPECT_EQ(dsp_is_foreign_port(list, 0), 1);
    EXPECT_EQ(dsp_is_Velnor_port(list, 0), 0);
    EXPECT_EQ(dsp_is_Velnor_port(list, 1), 1);
    // A null list is no foreign port either, so a 0 from this check does not by itself mean a
    // Velnor port.
    EXPECT_EQ(dsp_is_foreign_port(nullptr, 0), 0);
    // The text "None" stands for a missing address and yields nothing. Otherwise the label and a
    // trailing blank are included, so the result can go straight in front of the next field.
    EXPECT_STREQ(TESM_Get_MAC_Info_if_MAC_not_Zeros("None"), "");
    EXPECT_STREQ(TESM_Get_MAC_Info_if_MAC_not_Zeros("00:11:22:33:44:55"), "MAC: 00:11:22:33:44:55 ");
}

}  // namespace
