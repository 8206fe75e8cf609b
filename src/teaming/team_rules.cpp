// The rules that decide which ports may form or join a team.
#include "teaming/team_rules.h"

#include "framework/cfgn.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"

#include <cctype>
#include <cstring>
#include <string>

// Answers whether ports may form or join a team, and reads or writes the adapter setting for
// 802.3ad teams. Availability passes from adapter support through interface state and VLANs to the
// members of existing teams. Partition checks reduce each port to its serial number and physical
// port and compare those pairs. Port numbers in the partition checks count from 1, while the other
// calls take instances counted from 0. The 802.3ad query caches its answer and fills this flag,
// which the settings writer later reads back.
unsigned char global_allowCNAsIn802_3Teams = 0;

namespace {

// Set after the first query whether it succeeded or not, so a failed read is not repeated unless
// the caller forces it.
bool g_8023adChecked = false;
int g_8023adAnswer = 0;

// Both entries have to exist because callers go on to read fields through one or the other.
bool has_entries(int instance) {
    return nicadapter_get_instance_port(instance) != nullptr && nicadapter_get_instance_adapter(instance) != nullptr;
}

// Once a first character to keep is found, the search for the last one cannot fail, so the length
// is valid. For "  AB12 " first is 2, last is 5, and four characters are kept. Text of blanks
// alone gives an empty string.
std::string trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Identity of a physical port. The port number is relative to its adapter, so it needs the serial
// beside it to tell two adapters apart.
struct PortPlace {
    std::string serial;
    CNA_UINT32 phys = 0;
};

// Serial (trimmed) and physical port of one instance; false when unreadable.
bool place_of(int instance, PortPlace& place) {
    // Serials longer than 63 characters are cut to fit by TEAMS_collect_info, which also writes
    // the terminator.
    char serial[64] = {};
    if (TEAMS_collect_info(instance, serial, sizeof serial, &place.phys) != 0) return false;
    place.serial = trimmed(serial);
    return true;
}

// Two partitions of one port match on both fields. Serial A1 with port 0 and serial A1 with port 1
// are two ports of one adapter and do not match.
bool same_physical_port(const PortPlace& a, const PortPlace& b) { return a.serial == b.serial && a.phys == b.phys; }

}  // namespace

// ---- adapters and availability ---------------------------------------------------------------

int TEAMS_is_vt_primary_supported_adapter(int instance) {
    const NICADAPTER_ADAPTER_ENTRY* a = nicadapter_get_instance_adapter(instance);
    return nicadapter_isTazmirAdapter(a) || nicadapter_isR4VHBA(a) ? 1 : 0;
}

int is_member_from_primary_supported_adapter(int instance) { return TEAMS_is_vt_primary_supported_adapter(instance); }

// Adds one for each active port on a primary adapter, so the result counts ports: an adapter with
// two active ports adds 2. TEAMS_is_vt_supported_adapter only asks whether it is above zero.
int TEAMS_get_vt_primary_adapters_count(int* count) {
    if (count == nullptr) return CLI_ERR_CLI_MISSING_PARAM;
    *count = 0;
    const int ports = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < ports; ++i) *count += TEAMS_is_vt_primary_supported_adapter(i);
    return 0;
}

int TEAMS_re_enable_Kestra_support_for_VLALN_Teaming() { return cfgn_get_lanvora_bitmask1_bit_value_v2(8) ? 1 : 0; }

// Support depends on the whole system as well as on this port. With no primary port present, a
// Kestra port still qualifies if the configuration bit is set.
int TEAMS_is_vt_supported_adapter(int instance) {
    if (!has_entries(instance)) return 0;
    int primaries = 0;
    // One primary port anywhere among the active ports is enough for this port, whatever its own
    // adapter is.
    if (TEAMS_get_vt_primary_adapters_count(&primaries) == 0 && primaries > 0) return 1;
    if (TEAMS_is_vt_primary_supported_adapter(instance)) return 1;
    return nicadapter_isKestraHBA(nicadapter_get_instance_adapter(instance)) &&
                   TEAMS_re_enable_Kestra_support_for_VLALN_Teaming()
               ? 1
               : 0;
}

// Returns 1 only if every test passes; an unknown or unreadable port counts as unavailable, not as
// an error. The instance and entry checks come first because the later steps read through the port
// entry.
int TEAMS_is_port_available_for_a_new_team(int instance) {
    if (!nicadapter_valid_instance(instance) || !has_entries(instance)) return 0;
    if (TEAMS_is_vt_supported_adapter(instance) == 0) return 0;
    const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    // The buffer is one byte longer than the field and starts zeroed, so a name that fills the
    // whole field still ends in a terminator.
    char ifName[sizeof p->port.IfName + 1] = {};
    std::memcpy(ifName, p->port.IfName, sizeof p->port.IfName);
    const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(ifName);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "TEAMS_is_port_available_for_a_new_team() Interface Name=%s; IsVelnor=%d; IsSlave=%d; Description: %s\n",
               rec != nullptr ? rec->Name : "", rec != nullptr ? rec->IsVelnor : 0, rec != nullptr ? rec->IsSlave : 0,
               rec != nullptr ? rec->Description : "");
    // The cached interface must exist, have a name, carry the IsVelnor flag and not already be a
    // slave. The null test has to stay first, as the others read the record.
    if (rec == nullptr || rec->Name[0] == '\0' || !rec->IsVelnor || rec->IsSlave || ifName[0] == '\0') return 0;
    // A single VLAN on the port rules it out; TEAMS_check_available_ports tells the user so.
    if (VLANS_get_num_vlans_on_port(ifName) > 0) return 0;
    const TEAM_RECORD* teams = TEAMS_get_teams();
    for (int t = 0; teams != nullptr && t < TEAMS_get_teams_count(); ++t) {
        if (teams[t].InUse == 0) continue;
        // The second bound keeps the walk inside the Members array even if the stored count is
        // larger.
        for (int m = 0; m < teams[t].MemberCount && m < TEAM_MAX_MEMBERS; ++m) {
            char member[sizeof teams[t].Members[m] + 1] = {};
            std::memcpy(member, teams[t].Members[m], sizeof teams[t].Members[m]);
            const CNA_INTERFACE_ATTR* cached = VLANS_find_interface(member);
            // Membership is decided by MAC address: the member's cached address is compared with
            // the port's PhysicalAddr, not name with name. A member without a cached interface
            // cannot match and is passed over.
            if (cached != nullptr && VLANS_equal_MACs(cached->MacAddr.Data, p->port.PhysicalAddr.Data)) return 0;
        }
    }
    return 1;
}

int TEAM_get_number_of_available_ports_for_teaming() {
    int n = 0;
    const int ports = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < ports; ++i) n += TEAMS_is_port_available_for_a_new_team(i) == 1 ? 1 : 0;
    return n;
}

// Returns 0 when at least one port can be used. Both failures give the same code, so only the
// printed text tells an absence of adapters from ports that are all taken or unsuitable.
int TEAMS_check_available_ports() {
    if (nicadapter_get_number_of_active_ports() <= 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    if (TEAM_get_number_of_available_ports_for_teaming() > 0) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "No ports available to create new teams.\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "NOTE: Ports that have a VLAN ID assigned to them are not available for a team.\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "      Remove VLAN IDs on a port to allow the port to be used in a team.\n");
    return CLI_ERR_CLI_NO_PORT;
}

// ---- NIC partitions ------------------------------------------------------------------------

int TEAMS_collect_info(int instance, char* serial, int size, CNA_UINT32* physPort) {
    // A size of at least 1 is required because size - 1 is computed below as an unsigned value;
    // zero would wrap to a huge length.
    if (serial == nullptr || physPort == nullptr || size <= 0) return CLI_ERR_CLI_INV;
    if (nicadapter_get_number_of_adapters() == 0) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    const NICADAPTER_ADAPTER_ENTRY* a = nicadapter_get_instance_adapter(instance);
    const NICADAPTER_ACTIVE_PORT* s = nicadapter_get_instance_struct(instance);
    // The active port structure is needed only for the trace line, yet its absence fails the call
    // like the other two.
    if (p == nullptr || a == nullptr || s == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", "No CNAs Detected in system");
        return CLI_ERR_CLI_NO_PORT;
    }
    // The serial may fill its field without a terminator, hence the bounded length. With size 8
    // and a ten-character serial, keep is 7 and the terminator goes to serial[7].
    const size_t n = strnlen(a->adapter.SerialNumber, sizeof a->adapter.SerialNumber);
    const size_t keep = n < static_cast<size_t>(size) - 1 ? n : static_cast<size_t>(size) - 1;
    std::memcpy(serial, a->adapter.SerialNumber, keep);
    serial[keep] = '\0';
    *physPort = p->port.PhysPortNo;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%2lld. CNA: %lld CNA Port: %lld SN: %s PhysicalPort: %lld\n",
               static_cast<long long>(instance) + 1, static_cast<long long>(s->adapter_idx) + 1,
               static_cast<long long>(s->port_idx) + 1, serial, static_cast<long long>(*physPort));
    return 0;
}

// Compares each pair of the selected ports once: for {1, 2, 3} these are 1-2, 1-3 and 2-3. Fewer
// than two ports leave nothing to compare and give 0. It does not stop at the first clash, so the
// user sees each one that is found.
int TEAMS_validate_if_can_be_teamed(int count, const int* numbers) {
    if (numbers == nullptr) return CLI_ERR_CLI_INV;
    bool found = false;
    bool failed = false;
    for (int i = 0; i + 1 < count; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Checking idx=%d port=%d\n", i, numbers[i]);
        for (int j = i + 1; j < count; ++j) {
            PortPlace a;
            PortPlace b;
            // The numbers count from 1 and instances from 0. A failed read ends the pairs of this
            // i, but the outer loop goes on and may still find a clash among the rest.
            if (!place_of(numbers[i] - 1, a) || !place_of(numbers[j] - 1, b)) {
                failed = true;
                break;
            }
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "comparing idx=%d port=%d SN: %s PhysPort: %lld WITH idy=%d port=%d  DN: %s PhysPort %lld\n", i,
                       numbers[i], a.serial.c_str(), static_cast<long long>(a.phys), j, numbers[j], b.serial.c_str(),
                       static_cast<long long>(b.phys));
            if (!same_physical_port(a, b)) continue;
            TRACEN_LOG(TRACEN_LEVEL_TRACE, ">>> FOUND Two ports with same Physical number: %s(%lld) AND %s(%lld)\n",
                       a.serial.c_str(), static_cast<long long>(a.phys), b.serial.c_str(),
                       static_cast<long long>(b.phys));
            TRACEN_LOG(TRACEN_LEVEL_USER, "NIC partitions %d and %d are on same Physical Port: %lld\n", numbers[i],
                       numbers[j], static_cast<long long>(a.phys) + 1);
            found = true;
        }
    }
    // A clash outranks a failed read: if one pair matches and another port is unreadable, the
    // caller gets TEAMS_SAME_PHYSICAL_PORT.
    return found ? TEAMS_SAME_PHYSICAL_PORT : failed ? CLI_ERR_CLI_INV : 0;
}

// Checks the selected ports against the members of one team, but not against each other;
// TEAMS_validate_if_can_be_teamed does that. The numbers count from 1 while teamIndex counts from
// 0. A team without a name or members is refused as invalid input.
int TEAMS_validate_if_can_be_teamed_with_existing_members(int count, const int* numbers, int teamIndex) {
    if (numbers == nullptr) return CLI_ERR_CLI_INV;
    const TEAM_RECORD* teams = TEAMS_get_teams();
    if (teams == nullptr || teamIndex < 0 || teamIndex >= TEAMS_get_teams_count()) return CLI_ERR_CLI_INV;
    const TEAM_RECORD& team = teams[teamIndex];
    if (team.Name[0] == '\0' || team.MemberCount <= 0) return CLI_ERR_CLI_INV;
    bool found = false;
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Checking idx=%d port=%d\n", i, numbers[i]);
        PortPlace a;
        // An unreadable port is noted and skipped, so the remaining ports are still compared.
        if (!place_of(numbers[i] - 1, a)) {
            failed = true;
            continue;
        }
        // Descriptions serve the messages only; the decision rests on serial and physical port.
        const std::string a_desc = TEAMS_get_Interface_Description(TEAMS_Find_ifNmae_for_portIdx(numbers[i] - 1));
        for (int m = 0; m < team.MemberCount && m < TEAM_MAX_MEMBERS; ++m) {
            char member[sizeof team.Members[m] + 1] = {};
            std::memcpy(member, team.Members[m], sizeof team.Members[m]);
            const int instance = TEAMS_Find_portIdx_for_member(member);
            // A member that maps to no port instance is left out without counting as a failure,
            // unlike one whose details cannot be read.
            if (instance < 0) continue;
            PortPlace b;
            if (!place_of(instance, b)) {
                failed = true;
                continue;
            }
            const std::string b_desc = TEAMS_get_Interface_Description(member);
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "comparing idx=%d port=%d SN: %s PhysPort: %lld WITH member_idx=%d DN: %s PhysPort %lld\n", i,
                       numbers[i], a.serial.c_str(), static_cast<long long>(a.phys), m, b.serial.c_str(),
                       static_cast<long long>(b.phys));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, ">> comparing A: SN=%s PhysicalPort=%lld Desc=%s\n", a.serial.c_str(),
                       static_cast<long long>(a.phys), a_desc.c_str());
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "        with B: SN=%s PhysicalPort=%lld Desc=%s\n", b.serial.c_str(),
                       static_cast<long long>(b.phys), b_desc.c_str());
            if (!same_physical_port(a, b)) continue;
            TRACEN_LOG(TRACEN_LEVEL_TRACE, ">>> FOUND Two ports with same Physical number: %s(%lld) AND %s(%lld)\n",
                       a.serial.c_str(), static_cast<long long>(a.phys), b.serial.c_str(),
                       static_cast<long long>(b.phys));
            // One error line: each error print carries its own prefix.
            TRACEN_LOG(TRACEN_LEVEL_ERROR,
                       "NIC partitions of selected port (%s) and port on team (%s) are on SAME Physical Port: %lld\n",
                       a_desc.c_str(), b_desc.c_str(), static_cast<long long>(b.phys) + 1);
            found = true;
        }
    }
    return found ? TEAMS_SAME_PHYSICAL_PORT : failed ? CLI_ERR_CLI_INV : 0;
}

// ---- jumbo frames ----------------------------------------------------------------------------

int get_port_supported_mask_for_jumbo_sig(int instance, int* signature, CNA_JUMBOFRAMES_CFG* jumbo) {
    const NICADAPTER_PORT_ENTRY* p = instance == -1 ? nullptr : nicadapter_get_instance_port(instance);
    if (p == nullptr) return CLI_ERR_CLI_PORTINV;
    CNA_PARAM_SUPPORT support{};
    const int rc = cnainterface_getCNAParamSupportInfo(static_cast<CNA_HANDLE>(p->info.port_handle), &support);
    if (rc != 0) return rc;
    const CNA_UINT32 mask = support.GetSupportedMask;
    if (signature != nullptr)
        *signature = ((mask & 0x1000) != 0 ? 1 : 0) + ((mask & 0x2000) != 0 ? 2 : 0) + ((mask & 0x4000) != 0 ? 4 : 0);
    if (jumbo != nullptr) *jumbo = p->port.JumboFrames;
    return 0;
}

// The verdict is in *compatible; the return value is 0 even for incompatible or unreadable ports.
// Ports that agree on signature value 1 must match in both directions. If they differ there but
// agree on value 2, only receive has to match: signatures 3 and 2 take that path. Signatures 1 and
// 2 differ in both and stay incompatible.
int are_jambo_compatible(int instanceA, int instanceB, int* compatible) {
    if (compatible == nullptr) return CLI_ERR_CLI_MEMORY_UNEXPECTED_INTERNAL;
    *compatible = 0;
    int sa = 0;
    int sb = 0;
    CNA_JUMBOFRAMES_CFG ja{};
    CNA_JUMBOFRAMES_CFG jb{};
    if (get_port_supported_mask_for_jumbo_sig(instanceA, &sa, &ja) != 0 ||
        get_port_supported_mask_for_jumbo_sig(instanceB, &sb, &jb) != 0)
        return 0;
    // Bit 1 of the signature is the settable jumbo MTU; bit 2 the receive side.
    if ((sa & 1) == (sb & 1)) {
        *compatible = ja.rxEnabled == jb.rxEnabled && ja.txEnabled == jb.txEnabled ? 1 : 0;
    } else if ((sa & 2) == (sb & 2)) {
        *compatible = ja.rxEnabled == jb.rxEnabled ? 1 : 0;
    }
    return 0;
}

// ---- 802.3ad over converged ports, mode and name -------------------------------------------

int TEAMS_isSupported_b8023adOverCNA(int force) {
    if (g_8023adChecked && force == 0) return g_8023adAnswer;
    CNA_TEAMING_SETTINGS settings;
    std::memset(&settings, 0, sizeof settings);
    if (cnainterface_getTeamingSettings(&settings) != 0) {
        global_allowCNAsIn802_3Teams = 0;
    } else {
        g_8023adAnswer = 1;
        global_allowCNAsIn802_3Teams = settings.b8023adOverCNA;
    }
    g_8023adChecked = true;
    return g_8023adAnswer;
}

// Reads the settings first and changes one field, so the others are written back as they were. The
// flag must be set by the caller before this call, and a fresh query through
// TEAMS_isSupported_b8023adOverCNA in between would overwrite it.
int TEAMS_write_allow_flag_to_settings() {
    CNA_TEAMING_SETTINGS settings;
    std::memset(&settings, 0, sizeof settings);
    const int rc = cnainterface_getTeamingSettings(&settings);
    if (rc != 0) {
        if (rc == CLI_ERR_WQM_NOT_SUPPORTED || rc == 3) TRACEN_LOG(TRACEN_LEVEL_USER, "Feature not supported.\n");
        return rc;
    }
    // Only the value 1 turns the setting on; any other value writes 0.
    if (global_allowCNAsIn802_3Teams == 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_allowCNAsIn802_3Teams: Assigning settings.b8023adOverCNA = CNA_TRUE\n");
        settings.b8023adOverCNA = 1;
    } else {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_allowCNAsIn802_3Teams: Assigning settings.b8023adOverCNA = CNA_FALSE\n");
        settings.b8023adOverCNA = 0;
    }
    const int set = cnainterface_setTeamingSettings(settings);
    // The code from the failed write appears only in the trace and the caller gets
    // CLI_ERR_CLI_INV, whereas a failed read is returned unchanged.
    if (set != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_allowCNAsIn802_3Teams: cnaSetTeamingSettings failed with %d\n", set);
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully configured the Team Settings...\n");
    return 0;
}

int TEAMS_is_port_CNA(int instance, int* isCNA) {
    if (isCNA == nullptr) return CLI_ERR_CLI_INV;
    *isCNA = 0;
    // Instance -1 stands for the current one and must be resolved before the lookups below.
    if (instance == -1) instance = nicadapter_get_current_instance();
    const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    if (p == nullptr || !has_entries(instance)) return CLI_ERR_CLI_NO_PORT;
    *isCNA = p->interace_attr.IsCNA ? 1 : 0;
    return 0;
}

// Only types 3 to 5 are restricted; any other type is allowed without looking at the team. For
// those three, a missing table, a bad index or an empty team refuses the change.
int TEAMS_can_change_team_MODE(int newLocalType, int teamIndex) {
    if (newLocalType < 3 || newLocalType > 5) return 1;
    const TEAM_TABLE* t = get_pmglob();
    if (t == nullptr || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "ERROR pglob NULL\n");
        return 0;
    }
    if (teamIndex < 0 || teamIndex >= t->count) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected team index specified: %lld\n", static_cast<long long>(teamIndex));
        return 0;
    }
    const TEAM_RECORD& r = t->items[teamIndex];
    if (r.MemberCount <= 0) return 0;
    for (int m = 0; m < r.MemberCount && m < TEAM_MAX_MEMBERS; ++m) {
        char member[sizeof r.Members[m] + 1] = {};
        std::memcpy(member, r.Members[m], sizeof r.Members[m]);
        const int instance = TEAMS_Find_portIdx_for_member(member);
        // Members that map to no port instance have no say in the decision.
        if (instance < 0) continue;
        int cna = 0;
        // A port whose kind cannot be read refuses the change just as a CNA does.
        if (TEAMS_is_port_CNA(instance, &cna) != 0 || cna) return 0;
    }
    return 1;
}

// Accepts ASCII letters, digits, whitespace, hyphen and underscore: "Team_1 a" passes, "Team#1"
// stops at the #. An empty name passes too, so a caller that needs one has to test for it. The
// explicit ranges make the result independent of the locale.
int TEAMS_isValidTeamName(const char* name) {
    if (name == nullptr) return 0;
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool ok = c == ' ' || (c >= '\t' && c <= '\r') || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!ok) return 0;
    }
    return 1;
}
