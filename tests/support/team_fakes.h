// A faked team API for the team tests: teams with members, a primary and
// a mode, the host-interface cache the team table is built from, and a log
// of the changes asked of the API (member additions and removals, team
// configuration writes, deletions), each of which may be made to fail.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cna/cna_library.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"

namespace teamfakes {

struct Team {
    CNA_UINT32 mode = 1;
    std::vector<std::string> members;
    std::string primary;
};

inline std::map<std::string, Team> teams;
inline std::vector<CNA_INTERFACE_ATTR> cache;
// "add <team> <member>", "remove <team> <member>", "delete <team>",
// "set <team> primary=<name> uname=<name>".
inline std::vector<std::string> changes;
// A change whose log line equals the key answers this status.
inline std::map<std::string, CNA_STATUS> failing;

inline CNA_STATUS logged(const std::string& line) {
    changes.push_back(line);
    const auto it = failing.find(line);
    return it == failing.end() ? 0 : it->second;
}

inline CNA_STATUS get_cfg(char* name, CNA_TEAM_CFG* cfg) {
    const auto it = teams.find(name);
    if (it == teams.end()) return 29;
    *cfg = CNA_TEAM_CFG{};
    cfg->activeBackup.Mode = it->second.mode;
    cfg->activeBackup.MemberCount = static_cast<CNA_UINT32>(it->second.members.size());
    for (size_t m = 0; m < it->second.members.size() && m < 8; ++m)
        std::snprintf(cfg->activeBackup.Members[m], 128, "%s", it->second.members[m].c_str());
    std::snprintf(cfg->activeBackup.Primary, 128, "%s", it->second.primary.c_str());
    return 0;
}

inline CNA_STATUS get_props(char* name, CNA_TEAM_PROPERTIES* props) {
    const auto it = teams.find(name);
    if (it == teams.end()) return 29;
    *props = CNA_TEAM_PROPERTIES{};
    props->Mode = it->second.mode;
    return 0;
}

inline CNA_STATUS set_cfg(char* name, CNA_TEAM_CFG* cfg) {
    return logged(std::string("set ") + name + " primary=" + cfg->activeBackup.Primary +
                  " uname=" + cfg->activeBackup.UName);
}
inline CNA_STATUS add_member(char* name, char* member) {
    return logged(std::string("add ") + name + " " + member);
}
inline CNA_STATUS remove_member(char* name, char* member) {
    return logged(std::string("remove ") + name + " " + member);
}
inline CNA_STATUS delete_team(char* name) { return logged(std::string("delete ") + name); }

inline CNA_INTERFACE_ATTR interface(const std::string& name, bool maker, bool team, const std::string& description) {
    CNA_INTERFACE_ATTR a{};
    std::snprintf(a.Name, sizeof a.Name, "%s", name.c_str());
    std::snprintf(a.Description, sizeof a.Description, "%s", description.c_str());
    a.IsVelnor = maker ? 1 : 0;
    a.IsTeam = team ? 1 : 0;
    a.Status = 1;
    return a;
}

// Points the team calls at the fakes and the cache at `cache`; to be
// called again after each change, which marks the cache for a reload.
inline void serve() {
    CNAINTERFACE_API_CALLS& c = cnainterface_calls();
    c.getTeamConfig = &get_cfg;
    c.getTeamProperties = &get_props;
    c.setTeamConfig = &set_cfg;
    c.addTeamMember = &add_member;
    c.removeTeamMember = &remove_member;
    c.deleteTeam = &delete_team;
    VLANS_get_globs()->interfaces = cache.data();
    VLANS_get_globs()->interface_count = static_cast<uint32_t>(cache.size());
    set_refresh_needed_for_VLANS_Global_interfaces(0);
}

// Releases the cache before the VLAN module would free it as its own.
inline void drop_cache() {
    if (VLANS_get_globs()->interfaces == cache.data()) {
        VLANS_get_globs()->interfaces = nullptr;
        VLANS_get_globs()->interface_count = 0;
    }
}

inline void add_team(const std::string& name, Team t = {}) {
    cache.push_back(interface(name, true, true, "Team " + name));
    teams[name] = t;
}

// The name of an active port's host interface, added to the cache.
inline std::string port_member(int instance) {
    const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    if (p == nullptr) return "";
    cache.push_back(p->interace_attr);
    return p->interace_attr.Name;
}

inline void clear() {
    drop_cache();
    teams.clear();
    cache.clear();
    changes.clear();
    failing.clear();
}

inline void interactive(bool on) {
    static char text[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
    cfi_ui_resetInput();
}

// A fresh default simulated host with its ports loaded, command-line mode,
// the API's own calls and no fakes yet; `open_gate` sets the VLAN/teaming
// gate's override.
inline void start(bool open_gate) {
    testsupport::reset_sim_host({});
    cnainterface_reset_calls();
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    if (open_gate) cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
    interactive(false);
    nicadapter_initPortTable();
    clear();
}

}  // namespace teamfakes
