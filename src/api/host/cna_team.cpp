// Team and VLAN entry points: argument checks, the VLAN list validation and
// the answers of a platform that changes no team or VLAN through the API.
#include "cna/cna_team.h"

#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_status.h"

#include <cstdio>
#include <cstring>

namespace cna::team {

// Answers the team and VLAN calls on a platform where none of them changes anything. Most entry
// points check that the library is loaded, then the arguments, and end in
// CNA_STATUS_NOT_SUPPORTED, so callers still learn of bad input first. cnaSetVLANIDList goes
// furthest: it looks up the interface, applies the limit for a team or a port and validates the
// list before it gives that same answer. The VLAN queries search a list of interfaces, fetched
// here or passed in by the caller.
bool valid_mode(CNA_UINT32 mode) { return mode <= 8 && ((0x192u >> mode) & 1u); }

CNA_UINT32 team_vlan_limit(const char* driverVersion) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (driverVersion && std::sscanf(driverVersion, "%u.%u.%u.%u", &a, &b, &c, &d) == 4 &&
        (a > 0 || b > 0 || c > 0 || d > 15))
        return 8;
    return 1;
}

}  // namespace cna::team

namespace {

constexpr CNA_UINT32 kPortVlanLimit = 8;

// The VLAN/teaming driver version the cache learnt at its last refresh;
// this platform reports none.
const char* vt_driver_version() {
    const char* v = GetCacheHostInfo()->VT_DriverProperties.VTDriverVersion;
    // sscanf needs a terminated string, so a field without a zero byte is treated as empty, which
    // leads to the limit of 1.
    return std::memchr(v, '\0', sizeof GetCacheHostInfo()->VT_DriverProperties.VTDriverVersion) ? v : "";
}

}  // namespace

CNA_STATUS cnaGetTeamCapabilities(CNA_HANDLE portHandle, CNA_TEAM_CAPABILITIES* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    if (cna::demo_mode()) {
        CNA_UINT32 a = 0, p = 0;
        // In demo mode a handle that matches no port reports its own error; the indexes themselves
        // are not used.
        if (CNA_STATUS st = demoGetPortIndex(portHandle, &a, &p)) return st;
    }
    return CNA_STATUS_NOT_SUPPORTED;
}

// Separates three cases: the lookup's error for an unknown name, "not supported" for a real team,
// and "not applicable" for an interface that is no team.
CNA_STATUS cnaGetTeamProperties(char* name, CNA_TEAM_PROPERTIES* properties) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!name || !properties) return CNA_STATUS_INVALID_PARAM;
    *properties = CNA_TEAM_PROPERTIES{};
    CNA_INTERFACE_ATTR iface{};
    if (CNA_STATUS st = cnaGetInterface(name, &iface)) {
        CNA_LOG_INFO("cnaGetTeamProperties: Team interface not found: %s", name);
        return st;
    }
    if (iface.IsTeam) return CNA_STATUS_NOT_SUPPORTED;
    CNA_LOG_DEBUG("cnaGetTeamProperties: %s is not a team", name);
    return CNA_STATUS_NOT_APPLICABLE_PORT_TYPE;
}

CNA_STATUS cnaGetTeamConfig(char* name, CNA_TEAM_CFG* config) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!name || !config) return CNA_STATUS_INVALID_PARAM;
    std::memset(config, 0, sizeof *config);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaCreateTeam(CNA_TEAM_CFG* config, char* ifName, CNA_UINT32 ifNameSize) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!config || !ifName) return CNA_STATUS_INVALID_PARAM;
    // The size is tested before the buffer is cleared, so a buffer that is too small is left
    // untouched.
    if (ifNameSize < 128) {
        CNA_LOG_INFO("IfNameSize too small");
        return CNA_STATUS_OUT_OF_RANGE;
    }
    std::memset(ifName, 0, ifNameSize);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaDeleteTeam(char* name) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return name ? CNA_STATUS_NOT_SUPPORTED : CNA_STATUS_INVALID_PARAM;
}

// Nothing of a team changes through the API here: a success would tell the
// caller a change took place that never did.
CNA_STATUS cnaSetTeamConfig(char* name, CNA_TEAM_CFG* config) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return name && config ? CNA_STATUS_NOT_SUPPORTED : CNA_STATUS_INVALID_PARAM;
}

CNA_STATUS cnaAddTeamMember(char* name, char* member) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return name && member ? CNA_STATUS_NOT_SUPPORTED : CNA_STATUS_INVALID_PARAM;
}

CNA_STATUS cnaRemoveTeamMember(char* name, char* member) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return name && member ? CNA_STATUS_NOT_SUPPORTED : CNA_STATUS_INVALID_PARAM;
}

CNA_STATUS cnaChangeTeamConfigMode(CNA_TEAM_CFG* config, CNA_UINT32 newMode) {
    if (!config) return CNA_STATUS_INVALID_PARAM;
    // The mask 0x192 in valid_mode has bits 1, 4, 7 and 8 set, and those are the accepted modes.
    // Both modes must pass, so an invalid mode is refused even when old and new are equal.
    if (!cna::team::valid_mode(newMode) || !cna::team::valid_mode(config->Mode)) return CNA_STATUS_OUT_OF_RANGE;
    // Keeping the same mode asks for no change, so it can succeed.
    return newMode == config->Mode ? CNA_STATUS_SUCCESS : CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetDefaultTeamConfig(CNA_UINT32 mode, CNA_TEAM_CFG* config) {
    if (!config) return CNA_STATUS_INVALID_PARAM;
    return cna::team::valid_mode(mode) ? CNA_STATUS_NOT_SUPPORTED : CNA_STATUS_OUT_OF_RANGE;
}

CNA_STATUS cnaGetTeamingSettings(CNA_TEAMING_SETTINGS* settings) {
    if (!settings) return CNA_STATUS_INVALID_PARAM;
    *settings = CNA_TEAMING_SETTINGS{};
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaSetTeamingSettings(CNA_TEAMING_SETTINGS) { return CNA_STATUS_NOT_SUPPORTED; }

// Works on the caller's interface list and does not free it. No path returns a list: *list stays
// null and *count 0 once the arguments have passed.
CNA_STATUS cnaGetVLANIDListExistingIFs(char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count,
                                       CNA_INTERFACE_ATTR* interfaces, CNA_UINT32 interfaceCount) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!ifName || !list || !count || !interfaces || interfaceCount == 0) return CNA_STATUS_INVALID_PARAM;
    *list = nullptr;
    *count = 0;
    const CNA_INTERFACE_ATTR* found = nullptr;
    for (CNA_UINT32 i = 0; i < interfaceCount && !found; ++i)
        if (std::strncmp(interfaces[i].Name, ifName, sizeof interfaces[i].Name) == 0) found = &interfaces[i];
    if (!found) {
        CNA_LOG_ERROR("cnaGetVLANIDList: cnaGetInterface(%s) failed with error %u", ifName, CNA_STATUS_NOT_FOUND);
        return CNA_STATUS_NOT_FOUND;
    }
    if (found->IsVelnor) return CNA_STATUS_NOT_SUPPORTED;
    CNA_LOG_DEBUG("cnaGetVLANIDList: cannot get VLANIDList for non-Velnor interface %s", ifName);
    return 7;  // not an interface of the maker's adapters
}

// Fetches a list of interfaces for the search and frees it whatever the search answers.
CNA_STATUS cnaGetVLANIDList(char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!ifName || !list || !count) return CNA_STATUS_INVALID_PARAM;
    *list = nullptr;
    *count = 0;
    CNA_INTERFACE_ATTR* interfaces = nullptr;
    CNA_UINT32 n = 0;
    if (CNA_STATUS st = cnaGetInterfacesV2(&interfaces, &n, CNA_TRUE)) {
        CNA_LOG_ERROR("cnaGetVLANIDList: call to cnaGetInterfaces() failed with %u", st);
        return st;
    }
    CNA_STATUS st = cnaGetVLANIDListExistingIFs(ifName, list, count, interfaces, n);
    cnaFreeMem(interfaces);
    return st;
}

// A list that passes every check still ends in "not supported", so this call never returns
// success. Other errors tell the caller what is wrong with the request.
CNA_STATUS cnaSetVLANIDList(char* ifName, CNA_VLAN_SETTINGS* list, CNA_UINT32 count, CNA_UINT32* errorIndex) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!ifName || !list || !errorIndex) return CNA_STATUS_INVALID_PARAM;
    *errorIndex = 0;
    CNA_INTERFACE_ATTR iface{};
    if (CNA_STATUS st = cnaGetInterfaceV2(ifName, &iface, CNA_TRUE)) {
        CNA_LOG_ERROR("cnaSetVLANIDList: %s call to cnaGetInterface() failed with error %u", ifName, st);
        return st;
    }
    if (iface.IsVLAN) {
        CNA_LOG_INFO("cnaSetVLANIDList: %s cannot configure a vlan for a vlan", ifName);
        return 7;
    }
    if (!iface.IsVelnor) {
        CNA_LOG_INFO("cnaSetVLANIDList: %s interface must be a Velnor port", ifName);
        return 7;
    }
    // Without a driver version the team limit is 1, so two VLANs on a team are already out of
    // range, while a port may have 8.
    const CNA_UINT32 teamLimit = cna::team::team_vlan_limit(vt_driver_version());
    if (iface.IsTeam && count > teamLimit) {
        *errorIndex = 1;
        CNA_LOG_ERROR("cnaSetVLANIDList: Only %d vlans may be applied to a team", static_cast<int>(teamLimit));
        return CNA_STATUS_OUT_OF_RANGE;
    }
    if (!iface.IsTeam && count > kPortVlanLimit) {
        *errorIndex = 1;
        CNA_LOG_ERROR("cnaSetVLANIDList: Only %d vlans may be applied to a adapter", static_cast<int>(kPortVlanLimit));
        return CNA_STATUS_OUT_OF_RANGE;
    }
    // Stops at the first bad entry and reports its zero-based index. A count of 0 skips the loop.
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_VLAN_SETTINGS& v = list[i];
        if (v.Tagged == 1 && (v.VLAN_ID < 1 || v.VLAN_ID > 4095)) {
            *errorIndex = i;
            CNA_LOG_ERROR("cnaSetVLANIDList: VLAN_ID [%u] must be in range 1..4095", v.VLAN_ID);
            return CNA_STATUS_OUT_OF_RANGE;
        }
        // Any Tagged value other than 1 counts as untagged, and such an entry must carry ID 0.
        if (v.Tagged != 1 && v.VLAN_ID != 0) {
            *errorIndex = i;
            CNA_LOG_ERROR("cnaSetVLANIDList: Untagged VLAN_ID [%u] must be in range 0..0", v.VLAN_ID);
            return CNA_STATUS_OUT_OF_RANGE;
        }
        // Compares with the earlier entries, so the later of two equal IDs is reported: 10, 20, 10
        // gives index 2. Two untagged entries clash as well, since both have ID 0.
        for (CNA_UINT32 j = 0; j < i; ++j)
            if (list[j].VLAN_ID == v.VLAN_ID) {
                *errorIndex = i;
                CNA_LOG_ERROR("cnaSetVLANIDList: Duplicate VLAN_ID's found");
                return CNA_STATUS_CONFLICT;
            }
    }
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS mkGetVLANIDList(char*, CNA_VLAN_SETTINGS**, CNA_UINT32*) { return CNA_STATUS_NOT_SUPPORTED; }
