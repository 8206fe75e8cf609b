// Team and VLAN entry points on a simulated host: the VLAN list validation
// table, the team mode rules, and the calls that answer without a change.
#include "cna/cna_library.h"
#include "cna/cna_team.h"
#include "portcalls_support.h"

#include <cstring>
#include <vector>

namespace {

using Teams = porttest::PortHost;

// Checks the VLAN list calls, the team mode rules and the team calls by their statuses and by what
// they write to the caller's outputs. No VLAN list or team setting is applied here: a VLAN list
// that passes every check ends in CNA_STATUS_NOT_SUPPORTED, so in the table that status means the
// list was valid. The helper passes the tagged value through unchanged, which lets a row try 2.
// The mode calls work without a loaded library, while cnaSetTeamConfig needs one.
CNA_VLAN_SETTINGS vlan(CNA_UINT16 id, CNA_BOOLEAN tagged) {
    CNA_VLAN_SETTINGS v{};
    v.VLAN_ID = id;
    v.Tagged = tagged;
    return v;
}

TEST_F(Teams, VlanListValidation) {
    char port[] = "eth3", other[] = "eth0", none[] = "eth99";
    // errorIndex is the zero-based place of the refused entry: 5 then 4096 gives 1. Nine entries
    // of 4096 also give 1, where a check of the first ID would give 0, so the count is checked
    // first. VLAN 7 with Tagged 2 fails because only 1 counts as tagged.
    struct Row {
        const char* what;
        char* ifName;
        std::vector<CNA_VLAN_SETTINGS> list;
        CNA_STATUS status;
        CNA_UINT32 errorIndex;
    } rows[] = {
        {"duplicate tagged", port, {vlan(100, 1), vlan(100, 1)}, CNA_STATUS_CONFLICT, 1},
        {"two untagged", port, {vlan(0, 0), vlan(0, 0)}, CNA_STATUS_CONFLICT, 1},
        {"tagged 4096", port, {vlan(5, 1), vlan(4096, 1)}, CNA_STATUS_OUT_OF_RANGE, 1},
        {"tagged 0", port, {vlan(0, 1)}, CNA_STATUS_OUT_OF_RANGE, 0},
        {"untagged 5", port, {vlan(5, 0)}, CNA_STATUS_OUT_OF_RANGE, 0},
        {"Tagged 2 is untagged", port, {vlan(7, 2)}, CNA_STATUS_OUT_OF_RANGE, 0},
        {"nine entries", port, std::vector<CNA_VLAN_SETTINGS>(9, vlan(4096, 1)), CNA_STATUS_OUT_OF_RANGE, 1},
        {"eight valid", port, {vlan(1, 1), vlan(2, 1), vlan(3, 1), vlan(4, 1), vlan(5, 1), vlan(6, 1), vlan(7, 1),
                               vlan(0, 0)}, CNA_STATUS_NOT_SUPPORTED, 0},
        {"empty", port, {}, CNA_STATUS_NOT_SUPPORTED, 0},
        {"another maker's", other, {vlan(5, 1)}, 7, 0},
        {"no such interface", none, {vlan(5, 1)}, CNA_STATUS_NOT_FOUND, 0},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        // An empty vector may hand out a null pointer; the dummy keeps the pointer valid so that
        // only the zero count is tried.
        CNA_VLAN_SETTINGS dummy{};
        // Starts at a value no row expects, so each row proves that the index is written, even
        // when the interface is refused.
        CNA_UINT32 index = 77;
        EXPECT_EQ(cnaSetVLANIDList(r.ifName, r.list.empty() ? &dummy : r.list.data(),
                                   static_cast<CNA_UINT32>(r.list.size()), &index),
                  r.status);
        EXPECT_EQ(index, r.errorIndex);
    }
    EXPECT_NE(log_text().find("cnaSetVLANIDList: Duplicate VLAN_ID's found"), std::string::npos);
    EXPECT_NE(log_text().find("cnaSetVLANIDList: Only 8 vlans may be applied to a adapter"), std::string::npos);

    // A pointer that must never be followed: the failing call has to reset it to null and the
    // count to 0.
    CNA_VLAN_SETTINGS* list = reinterpret_cast<CNA_VLAN_SETTINGS*>(0x1);
    CNA_UINT32 count = 3;
    EXPECT_EQ(cnaGetVLANIDList(none, &list, &count), CNA_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(cnaGetVLANIDList(other, &list, &count), 7u);
    EXPECT_EQ(cnaGetVLANIDList(port, &list, &count), CNA_STATUS_NOT_SUPPORTED);
}

TEST(TeamRules, ModesAndTheTeamVlanLimit) {
    // Keeping mode 1 gives 0, and going from 1 to 4 or 8 to 7 gives 29. Modes 2 and 9 give 9, and
    // so does 0x80000001, so the whole value counts and not just its low bits.
    struct Mode {
        CNA_UINT32 from, to;
        CNA_STATUS status;
    } modes[] = {{1, 1, 0}, {1, 4, 29}, {1, 2, 9}, {9, 1, 9}, {8, 7, 29}, {1, 0x80000001u, 9}};
    // The mode calls need no loaded library.
    for (const Mode& m : modes) {
        CNA_TEAM_CFG cfg{};
        cfg.Mode = m.from;
        EXPECT_EQ(cnaChangeTeamConfigMode(&cfg, m.to), m.status) << m.from << " to " << m.to;
    }
    EXPECT_EQ(cnaChangeTeamConfigMode(nullptr, 1), CNA_STATUS_INVALID_PARAM);
    CNA_TEAM_CFG cfg{};
    EXPECT_EQ(cnaGetDefaultTeamConfig(7, &cfg), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaGetDefaultTeamConfig(3, &cfg), CNA_STATUS_OUT_OF_RANGE);

    struct Limit {
        const char* version;
        CNA_UINT32 limit;
    } limits[] = {{"", 1},          {"0.0.0.15", 1}, {"0.0.0.16", 8}, {"0.0.1.0", 8},
                  {"1.0.0.0", 8},   {"2.1", 1},      {nullptr, 1},    {"x.1.2.3", 1}};
    for (const Limit& l : limits)
        EXPECT_EQ(cna::team::team_vlan_limit(l.version), l.limit) << (l.version ? l.version : "NULL");
}

TEST_F(Teams, TeamCallsChangeNothingAndSaySo) {
    char team[] = "bond0", member[] = "eth1";
    CNA_TEAM_CFG cfg{};
    cfg.Mode = 1;
    EXPECT_EQ(cnaSetTeamConfig(team, &cfg), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaAddTeamMember(team, member), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaRemoveTeamMember(team, member), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaAddTeamMember(team, nullptr), CNA_STATUS_INVALID_PARAM);

    char name[130];
    std::memset(name, 'x', sizeof name);
    // 128 is the smallest size accepted, and a smaller one is refused before the buffer is
    // touched.
    EXPECT_EQ(cnaCreateTeam(&cfg, name, 127), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(name[0], 'x') << "untouched";
    // The name is terminated in the last byte given even though no team is made.
    EXPECT_EQ(cnaCreateTeam(&cfg, name, 128), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(name[127], '\0');
    EXPECT_EQ(name[128], 'x') << "no byte past the size";

    CNA_TEAM_PROPERTIES props;
    // eth1 exists but is no team, which is told apart from a name that does not exist.
    EXPECT_EQ(cnaGetTeamProperties(member, &props), CNA_STATUS_NOT_APPLICABLE_PORT_TYPE);
    char absent[] = "eth99";
    EXPECT_EQ(cnaGetTeamProperties(absent, &props), CNA_STATUS_NOT_FOUND);
    CNA_TEAM_CAPABILITIES caps;
    EXPECT_EQ(cnaGetTeamCapabilities(mk_, &caps), CNA_STATUS_NOT_SUPPORTED);

    // Freed last, because the calls above need the library.
    cnaFreeLibrary();
    EXPECT_EQ(cnaSetTeamConfig(team, &cfg), CNA_STATUS_LIBRARY_NOT_LOADED);
    EXPECT_EQ(cnaChangeTeamConfigMode(&cfg, 1), 0u);
}

}  // namespace
