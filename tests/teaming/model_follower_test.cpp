// What the VLAN and teaming layer does when the port model's load reaches
// its closing steps: the team and VLAN tables after the ports, the driver
// checks and the team rebuild at the end, and a load whose interface
// refresh fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captured_call.h"
#include "cna/cna_library.h"
#include "cna/cna_refresh.h"
#include "framework/cfgn.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "teaming/vt_model.h"
#include "testsupport.h"
#include "trace_file.h"
#include "vt_host.h"

namespace {

using testsupport::Captured;
using testsupport::captured;
using testsupport::count_of;

// One team interface of the maker's, which the API lists beside the host's.
constexpr const char* kTeam = "bond7";
bool g_refreshFails = false;
int g_vlanReads = 0;
std::vector<CNA_BOOLEAN> g_driverQueries;

CNA_STATUS interfaces_with_team(CNA_INTERFACE_ATTR** list, CNA_UINT32* count, CNA_BOOLEAN force) {
    if (force && g_refreshFails) return 13;
    const CNA_STATUS rc = cnaGetInterfacesV2(list, count, force);
    if (rc != 0) return rc;
    auto* all = static_cast<CNA_INTERFACE_ATTR*>(std::calloc(*count + 1, sizeof(CNA_INTERFACE_ATTR)));
    if (*count > 0) std::memcpy(all, *list, *count * sizeof(CNA_INTERFACE_ATTR));
    CNA_INTERFACE_ATTR& team = all[*count];
    std::snprintf(team.Name, sizeof team.Name, "%s", kTeam);
    team.IsVelnor = 1;
    team.IsTeam = 1;
    cnaFreeMem(*list);
    *list = all;
    *count += 1;
    return 0;
}

CNA_STATUS team_config(char* name, CNA_TEAM_CFG* cfg) {
    if (std::strcmp(name, kTeam) != 0) return 29;
    *cfg = CNA_TEAM_CFG{};
    cfg->aggregator.Mode = 1;
    return 0;
}

CNA_STATUS team_properties(char* name, CNA_TEAM_PROPERTIES* props) {
    if (std::strcmp(name, kTeam) != 0) return 29;
    *props = CNA_TEAM_PROPERTIES{};
    props->Mode = 1;
    return 0;
}

CNA_STATUS counted_vlan_list(char*, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR*, CNA_UINT32) {
    ++g_vlanReads;
    *list = nullptr;
    *count = 0;
    return 29;
}

CNA_STATUS driver_info(CNA_VTDRIVER_PROPERTIES* props, CNA_BOOLEAN force) {
    g_driverQueries.push_back(force);
    *props = CNA_VTDRIVER_PROPERTIES{};
    return 0;
}

class ModelFollower : public ::testing::Test {
protected:
    void SetUp() override {
        start_vt_host();
        g_refreshFails = false;
        g_vlanReads = 0;
        g_driverQueries.clear();
        cnainterface_calls().getInterfaces = &interfaces_with_team;
        cnainterface_calls().getTeamConfig = &team_config;
        cnainterface_calls().getTeamProperties = &team_properties;
        cnainterface_calls().getVLANIDListExistingIFs = &counted_vlan_list;
        cnainterface_calls().getVTDriverInfo = &driver_info;
    }
    void TearDown() override {
        nicadapter_set_loadAdapters_InProcess(0);
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
        // The VLAN module as a process starts: no list, to be read at first use.
        TEAM_free_teams();
        VLANS_free_interfaces();
        VLANS_init_interfaces();
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        TEAMS_set_interface_reload_needed(0);
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    // The state a load's start leaves: no tables, the interface list to be
    // read again, the load in progress.
    static void as_a_load_starts() {
        TEAM_free_teams();
        VLANS_free_interfaces();
        VLANS_init_interfaces();
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        TEAMS_set_interface_reload_needed(1);
        nicadapter_set_loadAdapters_InProcess(1);
    }
    // Runs one step with the trace at the debug level; the lines it showed
    // the user (the console's debug lines left out), with the trace.
    static std::string follow(NICADAPTER_MODEL_STEP step, std::string& trace) {
        Captured shown;
        trace = testsupport::traced([&] { shown = captured([&] { TEAMS_follow_model(step); return 0; }); });
        std::string user;
        for (const std::string& line : testsupport::split_lines(shown.out))
            if (line.rfind("Debug: ", 0) != 0) user += line + "\n";
        return user;
    }
};

TEST_F(ModelFollower, BuildsTheTablesAfterThePortsAndTheTeamsAgainAtTheEnd) {
    as_a_load_starts();
    std::string trace;
    std::string shown = follow(NICADAPTER_STEP_PORTS_LOADED, trace);
    // The team table is made (64 records) over the list as it stands, then
    // the VLAN step reads the interfaces afresh, once, and reads the VLANs
    // of every active port.
    testsupport::expect_in_order(trace, {"Entering: TEAM_init_teams", "Entering: TEAMS_set_interface_reload_needed",
                                         "Entering: VLANS_init_vlans", "Refreshing interfaces ... Please wait ..."});
    EXPECT_EQ(count_of(trace, "Refreshing interfaces"), 1) << trace;
    EXPECT_EQ(shown, "");  // the refresh announces itself in the trace only
    EXPECT_EQ(get_pmglob()->capacity, TEAM_TABLE_CAPACITY);
    EXPECT_EQ(TEAMS_get_teams_count(), 0);
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 0);
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 0);
    ASSERT_NE(VLANS_find_interface(kTeam), nullptr);
    EXPECT_EQ(g_vlanReads, nicadapter_get_number_of_active_ports());
    EXPECT_GT(g_vlanReads, 0);
    EXPECT_TRUE(g_driverQueries.empty());

    shown = follow(NICADAPTER_STEP_LOADED, trace);
    testsupport::expect_in_order(trace, {"Entering: vtdriver_check_vtdriver_installation_set_active",
                                         "Entering: TEAMS_set_interface_reload_needed",
                                         "Entering: TEAMS_reload_interfaces_when_needed", "Entering: TEAM_init_teams",
                                         "Entering: vtdriver_isInstalled"});
    EXPECT_EQ(count_of(trace, "Refreshing interfaces"), 0) << trace;
    EXPECT_EQ(shown, "");
    // The rebuild finds the team in the list the VLAN step read; the driver
    // is asked afresh.
    ASSERT_EQ(TEAMS_get_teams_count(), 1);
    EXPECT_STREQ(TEAMS_get_teams()[0].Name, kTeam);
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 1);
    EXPECT_EQ(g_driverQueries, std::vector<CNA_BOOLEAN>{1});
}

TEST_F(ModelFollower, AFailedInterfaceRefreshIsShownAndLeavesTheStepsUsable) {
    as_a_load_starts();
    g_refreshFails = true;
    std::string trace;
    std::string shown = follow(NICADAPTER_STEP_PORTS_LOADED, trace);
    EXPECT_EQ(count_of(shown, "Unable to load interfaces.\n"), 1) << shown;
    EXPECT_EQ(count_of(shown, "Unable to refresh interfaces.\n"), 1) << shown;
    EXPECT_EQ(get_pmglob()->capacity, TEAM_TABLE_CAPACITY);
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 0);
    EXPECT_EQ(g_vlanReads, 0);  // no list to read them over
    shown = follow(NICADAPTER_STEP_LOADED, trace);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(TEAMS_get_teams_count(), 0);
    EXPECT_EQ(g_driverQueries, std::vector<CNA_BOOLEAN>{1});
}

TEST_F(ModelFollower, ALoadWhoseInterfaceRefreshFailsStillEndsWithZero) {
    // The model's services of these tests with this layer following it.
    const NICADAPTER_UPPER_SERVICES* bound = &nicadapter_upper();
    static NICADAPTER_UPPER_SERVICES following = *bound;
    following.followModel = &TEAMS_follow_model;
    ASSERT_TRUE(nicadapter_bind_upper(&following));
    struct Rebind {
        const NICADAPTER_UPPER_SERVICES* record;
        ~Rebind() { EXPECT_TRUE(nicadapter_bind_upper(record)); }
    } rebind{bound};
    nicadapter_unloadAdapters();
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    g_refreshFails = true;
    g_driverQueries.clear();
    const Captured load = captured([] { return nicadapter_initPortTable(); });
    EXPECT_EQ(load.rc, 0) << load.out;
    testsupport::expect_in_order(load.out, {"Loading CNA Data ...", "Unable to refresh interfaces.\n"});
    EXPECT_EQ(count_of(load.out, "Unable to refresh interfaces.\n"), 1) << load.out;
    EXPECT_EQ(count_of(load.out, "Unable to load interfaces.\n"), 1) << load.out;
    // The model is whole; the closing step still ran.
    EXPECT_TRUE(nicadapter_CNAS_detected());
    EXPECT_GT(nicadapter_get_number_of_active_ports(), 0);
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 1);
    EXPECT_EQ(g_driverQueries, std::vector<CNA_BOOLEAN>{1});

    // The same load with the refresh working: the VLANs of every port are
    // read, and those of the team the last step finds.
    nicadapter_unloadAdapters();
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    g_refreshFails = false;
    g_vlanReads = 0;
    const Captured fine = captured([] { return nicadapter_initPortTable(); });
    EXPECT_EQ(fine.rc, 0) << fine.out;
    EXPECT_EQ(fine.out.find("Unable to"), std::string::npos) << fine.out;
    EXPECT_EQ(fine.out.find("Please wait"), std::string::npos) << fine.out;
    ASSERT_EQ(TEAMS_get_teams_count(), 1);
    EXPECT_EQ(g_vlanReads, nicadapter_get_number_of_active_ports() + 1);
}

}  // namespace
