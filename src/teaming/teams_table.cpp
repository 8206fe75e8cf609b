// The team table: build, growth, rebuild, type conversions and look-ups.
#include "teaming/teams.h"

#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/vlans.h"
#include "teaming/vtdriver.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// Keeps one process-wide table of teams, built from the interface cache and completed with data
// from the interface API. A build empties the table, reserves room, appends each cached team whose
// properties can be read, and then fills in the remaining fields in a second pass. Reloads mark
// the cache stale first and then rebuild teams before VLANs. The conversions and look-ups below
// work on the finished table, the cache or the port entries. Nothing here takes a lock, and a
// rebuild replaces the records, so pointers into the table do not outlive it.
TEAM_TABLE g_table{};
// Through the C allocator: a table of 64 zeroed records, made at every load
// of the port model, then costs no page until a team is put in it.
static_assert(std::is_trivially_copyable_v<TEAM_RECORD>);
// The block comes from calloc or realloc, so it has to go back through free; the default deleter
// would use delete on it.
struct FreeRecords {
    void operator()(TEAM_RECORD* p) const { std::free(p); }
};
// Owns the block that g_table.items merely points to. Resizing and freeing update both together;
// changing one alone would leave a dangling pointer or a leak.
std::unique_ptr<TEAM_RECORD, FreeRecords> g_records;
int g_reload_needed = 0;

// Reads at most keep bytes of src, so a source field without a terminator is fine. keep must be
// below size, because the copy comes before the terminator is placed. A null src gives an empty
// string.
void copy_text(char* dst, size_t size, const char* src, size_t keep) {
    const size_t n = src != nullptr ? strnlen(src, keep) : 0;
    if (n > 0) std::memcpy(dst, src, n);
    dst[n < size ? n : size - 1] = '\0';
}

// The cache this module reads; loaded on first use after a refresh mark.
// A load of the port model loads it in its VLAN step, which follows the
// first build and precedes the second: the load asks for it once.
const CNA_INTERFACE_ATTR* cache(int* count) {
    // While adapters are loading, the mark is left set and the list is returned as it stands, so
    // this read does not start a refresh inside the load.
    if (is_refresh_needed_for_VLANS_Global_interfaces() && !nicadapter_is_loadAdapters_InProcess())
        VLANS_refresh_interfaces();
    return VLANS_get_interfaces(count);
}

// Fills the fields of one record from the API and the cache. Each read that
// fails leaves its fields zero; only the team properties decide whether a
// team is listed, so no single miss fails the rebuild.
void complete(TEAM_RECORD& r) {
    CNA_TEAM_CFG cfg{};
    const int rc = cnainterface_getTeamConfig(r.Name, &cfg);
    if (rc == 0) {
        // Has to be set before the type conversion below, which needs it to split mode 4: with 1
        // the local type becomes 4, with 0 it becomes 5. A failed read therefore lists a dynamic
        // team as passive.
        r.ActiveLACP = cfg.aggregator.ActiveLACPDU;
    } else {
        r.ActiveLACP = 0;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed while calling cnainterface_getTeamConfig  rc=%lld ",
                   static_cast<long long>(rc));
    }
    CNA_TEAM_PROPERTIES props{};
    if (cnainterface_getTeamProperties(r.Name, &props) == 0) {
        if (TEAMS_cna_TeamType_to_local_TeamType(props.Mode, &r.LocalType, r.ActiveLACP) != 0)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected team type: %lld\n", static_cast<long long>(props.Mode));
        r.MACAddress = props.MACAddress;
    }
    CNA_IF_DRIVER drv{};
    if (cnainterface_getIfDriver(r.Name, &drv) == 0) {
        copy_text(r.DriverName, sizeof r.DriverName, drv.Name, 254);
        copy_text(r.DriverVersion, sizeof r.DriverVersion, drv.Version, 254);
        copy_text(r.DriverDate, sizeof r.DriverDate, drv.Date, 254);
    }
    CNA_IF_IP_PROPERTIES* ip = nullptr;
    // The call hands over an allocated block, which is released with the library's own
    // cnainterface_freeMem once the values are copied. Of several IPv6 addresses only the first is
    // kept.
    if (cnainterface_getIPPropertiesV2(r.Name, &ip, 0) == 0 && ip != nullptr) {
        r.IPv4Address = ip->IPv4Address;
        r.IPv4SubnetMask = ip->IPv4SubnetMask;
        if (ip->IPv6AddressCount > 0 && ip->IPv6Addresses != nullptr) r.IPv6Address = ip->IPv6Addresses[0];
        cnainterface_freeMem(ip);
    }
    if (const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(r.Name)) {
        r.MTU = rec->MTU;
        copy_text(r.Description, sizeof r.Description, rec->Description, 255);
        r.IsVLAN = rec->IsVLAN;
        r.IsSlave = rec->IsSlave;
        r.Status = rec->Status;
    }
    char text[256] = {};
    // Only -1 means no VLAN; any other result, 0 included, sets HasVLAN and keeps the text.
    const int v = VLANS_get_vlan_id_list(r.Name, text, sizeof text);
    copy_text(r.VLANText, sizeof r.VLANText, v == -1 ? "None" : text, 1022);
    r.HasVLAN = v == -1 ? 0 : 1;
}

}  // namespace

TEAM_TABLE* get_pmglob() { return &g_table; }
int TEAMS_get_teams_count() { return g_table.count; }
// The pointer is valid until the next resize, free or rebuild, and null while no block is held.
TEAM_RECORD* TEAMS_get_teams() { return g_table.items; }

// Changes the capacity and leaves count alone. Returns 0 on success and 1 on failure, in which
// case the old block and its records stay in place.
int TEAM_resize_teams(int n) {
    if (n < 0) return 1;
    if (n == 0) {
        g_records.reset();
        g_table.items = nullptr;
        g_table.capacity = 0;
        return 0;
    }
    const size_t want = static_cast<size_t>(n);
    const size_t had = g_records ? static_cast<size_t>(g_table.capacity) : 0;
    TEAM_RECORD* p = nullptr;
    if (had == 0) {
        p = static_cast<TEAM_RECORD*>(std::calloc(want, sizeof(TEAM_RECORD)));
    } else {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // alive and still owned. On success the owner must let go before reset below, or it would
        // free a block realloc has already taken.
        p = static_cast<TEAM_RECORD*>(std::realloc(g_records.get(), want * sizeof(TEAM_RECORD)));
        if (p != nullptr) {
            (void)g_records.release();  // realloc took it
            // realloc does not clear what it adds. Growing from 64 to 80 records zeroes the last
            // 16, matching what calloc gives a new table.
            if (want > had) std::memset(p + had, 0, (want - had) * sizeof(TEAM_RECORD));
        }
    }
    if (p == nullptr) return 1;
    g_records.reset(p);
    g_table.items = p;
    g_table.capacity = n;
    return 0;
}

// Appends without looking for a duplicate name. count rises only at the end, so a failed growth
// leaves the table as it was.
int TEAM_put_team(const char* name, const char (*members)[128], int memberCount) {
    if (name == nullptr) return 1;
    if (g_table.count + 1 > g_table.capacity && TEAM_resize_teams(g_table.capacity + TEAM_TABLE_GROWTH) != 0) return 1;
    // Taken after the growth step, since a resize may move the records.
    TEAM_RECORD& r = g_table.items[g_table.count];
    r = TEAM_RECORD{};
    r.InUse = 1;
    copy_text(r.Name, sizeof r.Name, name, 254);
    // Clamps to 0 through TEAM_MAX_MEMBERS, so the loop stays inside Members; a null member list
    // counts as no members.
    const int n = memberCount < 0 ? 0 : (memberCount > TEAM_MAX_MEMBERS ? TEAM_MAX_MEMBERS : memberCount);
    r.MemberCount = members != nullptr ? n : 0;
    for (int m = 0; m < r.MemberCount; ++m) copy_text(r.Members[m], sizeof r.Members[m], members[m], 127);
    ++g_table.count;
    return 0;
}

// Also resets count, which a resize to 0 does not.
int TEAM_free_teams() {
    g_records.reset();
    g_table = TEAM_TABLE{};
    return 0;
}

// Returns 1 for a negative capacity or failed allocation; a failure midway leaves the teams added
// so far, without their details. An empty cache is a success with no teams.
int TEAM_init_teams(int capacity) {
    TRACEN_ENTER();
    TEAM_free_teams();
    if (capacity < 0 || TEAM_resize_teams(capacity) != 0) return 1;
    int count = 0;
    const CNA_INTERFACE_ATTR* list = cache(&count);
    for (int i = 0; list != nullptr && i < count; ++i) {
        if (!list[i].IsVelnor || !list[i].IsTeam) continue;
        // One byte longer than the cache field, so a name that fills the field completely still
        // gets its terminator.
        char name[sizeof list[i].Name + 1];
        copy_text(name, sizeof name, list[i].Name, sizeof list[i].Name);
        CNA_TEAM_CFG cfg{};
        cnainterface_getTeamConfig(name, &cfg);
        CNA_TEAM_PROPERTIES props{};
        // Properties decide the listing, while the result of the configuration read above is not
        // tested: cfg starts zeroed, and complete asks again and logs a failure.
        if (cnainterface_getTeamProperties(name, &props) != 0) continue;
        const CNA_UINT32 n = cfg.aggregator.MemberCount;
        // The limit is applied while the count is still unsigned; a huge value cast first could
        // turn negative.
        if (TEAM_put_team(name, cfg.aggregator.Members, n > TEAM_MAX_MEMBERS ? TEAM_MAX_MEMBERS : static_cast<int>(n)) != 0)
            return 1;
    }
    // Runs once all teams are in, when the array can no longer move under the reference that
    // complete holds.
    for (int i = 0; i < g_table.count; ++i) complete(g_table.items[i]);
    return 0;
}

// A rebuild after a change follows its told result: told to end by now, it
// does not begin. The others belong to a read or a load, which may run
// inside a change that a check would end.
int TEAM_re_init_teams(int after_change) {
    // Comes before the free, so a run that ends here still has the old table.
    if (after_change != 0) cfi_signalNext();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Re-initializing teams ... Please wait ...\n");
    TEAM_free_teams();
    return TEAM_init_teams(TEAM_TABLE_CAPACITY) != 0 ? 1 : 0;
}

// verbose goes only to the driver check, whose result is not used; the table is rebuilt on each
// call and that outcome is returned.
int TEAMS_reload_interfaces_when_needed(int verbose) {
    TRACEN_ENTER();
    vtdriver_check_vtdriver_installation(verbose);
    return TEAM_re_init_teams(0);
}

void TEAMS_set_interface_reload_needed(int flag) {
    TRACEN_ENTER();
    g_reload_needed = flag;
}
int TEAMS_is_interface_reload_needed() { return g_reload_needed; }

namespace {

// After a reload the team table and the VLAN table are built again from the
// host interfaces as they are now, so the interface cache is marked stale
// before either reads it.
int rebuild_after_reload(int reloaded) {
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    const int teams = TEAM_re_init_teams(0);
    const int vlans = VLANS_re_init_vlans();
    // Both rebuilds have run by now even if the reload failed, so the tables reflect what can
    // still be read. Any nonzero result is folded into 1.
    return reloaded != 0 || teams != 0 || vlans != 0 ? 1 : 0;
}

}  // namespace

// The reload follows a team or VLAN change whose result was told: told to
// end by now, it does not begin.
int TEAMS_re_init_adapters() {
    cfi_signalNext();
    // The adapter refresh is the argument, so it finishes before the cache is marked stale and the
    // tables are rebuilt.
    return rebuild_after_reload(nicadapter_refreshAdapters());
}

int TEAMS_re_init_interfaces() { return rebuild_after_reload(nicadapter_reload_interfaces()); }

// ---- types ------------------------------------------------------------------------------

namespace {

struct TypeRow {
    int local;
    CNA_UINT32 mode;
    const char* text;
};
// Indexed by local type minus 1, so rows must stay in order without gaps: local type 3 reads row 2
// and gives mode 7. Types 4 and 5 share mode 4 and differ only in the LACP flag.
constexpr TypeRow kTypes[] = {
    {1, 1, "Fail Over"},
    {2, 8, "Load Balanced"},
    {3, 7, "Static Team"},
    {4, 4, "Dynamic Team-Active LACP"},
    {5, 4, "Dynamic Team-Passive LACP"},
};

}  // namespace

// Returns 1 and writes nothing for a type outside 1 to 5. activeLACP may be null; otherwise it
// becomes 1 for type 4 alone.
int TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(int local, CNA_UINT32* apiMode, CNA_UINT8* activeLACP) {
    if (apiMode == nullptr || local < 1 || local > 5) return 1;
    if (activeLACP != nullptr) *activeLACP = local == 4 ? 1 : 0;
    *apiMode = kTypes[local - 1].mode;
    return 0;
}

// The inverse mapping. An unlisted mode returns 1 and leaves *local unchanged, which in a fresh
// record means 0.
int TEAMS_cna_TeamType_to_local_TeamType(CNA_UINT32 apiMode, int32_t* local, CNA_UINT8 activeLACP) {
    if (local == nullptr) return 1;
    switch (apiMode) {
    case 1: *local = 1; return 0;
    case 8: *local = 2; return 0;
    case 7: *local = 3; return 0;
    case 4: *local = activeLACP != 0 ? 4 : 5; return 0;
    default: return 1;
    }
}

// The LACP argument is ignored, so both dynamic variants share one text;
// TEAMS_team_type_description_loc tells them apart.
const char* TEAMS_team_type_description(CNA_UINT32 apiMode, CNA_UINT8) {
    switch (apiMode) {
    case 1: return "Fail Over";
    case 4: return "Dynamic Team";
    case 7: return "Static Team";
    case 8: return "Load Balanced";
    default: return "";
    }
}

// Type 6 has a text but no row in kTypes, so the conversion to an API mode rejects it.
const char* TEAMS_team_type_description_loc(int local) {
    if (local >= 1 && local <= 5) return kTypes[local - 1].text;
    return local == 6 ? "Unknown" : "";
}

// Looks at the low byte only: 1 gives Enabled, while 256 gives Disabled.
const char* TEAMS_get_boolean_Enabled_Disabled_description(int value) {
    return (value & 0xff) == 0 ? "Disabled" : "Enabled";
}

const char* TEAMS_record_type_description(const TEAM_RECORD& record) {
    CNA_UINT32 mode = 0;
    if (TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(record.LocalType, &mode, nullptr) != 0) return "";
    return TEAMS_team_type_description(mode, record.ActiveLACP);
}

// Returns 1 on success and 0 on failure, the reverse of the conversions above. Leading blanks and
// one sign are accepted, and reading stops at the first non-digit, so "12abc" yields 12.
int TEAMS_parse_number(const char* text, int* value) {
    if (text == nullptr || value == nullptr) return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        // One more than INT_MAX is let through because the sign is applied later: -2147483648
        // passes, while 2147483648 fails the range check below. Stopping here also keeps v from
        // overflowing on long input.
        if (v > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return 0;
    *value = static_cast<int>(v);
    return 1;
}

// ---- look-ups ---------------------------------------------------------------------------

const char* TEAMS_get_Interface_Description(const char* ifName) { return VLANS_get_Interface_Description(ifName); }

// The name must be in the interface cache before the ports are scanned; -1 covers a null, uncached
// or unmatched name.
int TEAMS_Find_portIdx_for_member(const char* ifName) {
    if (ifName == nullptr || VLANS_find_interface(ifName) == nullptr) return -1;
    const int n = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < n; ++i) {
        const CNA_INTERFACE_ATTR* rec = PORTS_get_interface_for_port(i);
        if (rec != nullptr && std::strncmp(rec->Name, ifName, sizeof rec->Name) == 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Found idx = %lld (%s) \n", static_cast<long long>(i), ifName);
            return i;
        }
    }
    return -1;
}

// Returns a pointer into the port entry, not a copy, or null when there is no entry or its name is
// empty.
const char* TEAMS_Find_ifNmae_for_portIdx(int instance) {
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (port == nullptr || port->port.IfName[0] == '\0') return nullptr;
    return port->port.IfName;
}

const CNA_INTERFACE_ATTR* PORTS_get_interface_for_port(int instance) {
    if (nicadapter_get_number_of_adapters() == 0) return nullptr;
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    return port != nullptr ? &port->interace_attr : nullptr;
}

int TEAMS_find_team(const char* name) {
    for (int i = 0; name != nullptr && g_table.items != nullptr && i < g_table.count; ++i) {
        const TEAM_RECORD& r = g_table.items[i];
        if (r.InUse && std::strncmp(r.Name, name, sizeof r.Name) == 0) return i;
    }
    return -1;
}

// A missing or empty array gives CLI_ERR_CLI_INV, while an absent name gives -1, so callers can
// tell the two apart. With duplicates the first match wins.
int TEAMS_get_if_index(const char* name, const CNA_INTERFACE_ATTR* array, int count) {
    if (array == nullptr || count <= 0) return CLI_ERR_CLI_INV;
    if (name == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        if (std::strncmp(array[i].Name, name, sizeof array[i].Name) == 0) return i;
    }
    return -1;
}

// Differs from dsp_is_Velnor_port only in the IsVelnor test; teams, VLANs and slaves are neither.
// The index is not checked, so it must lie within the array.
int dsp_is_foreign_port(const CNA_INTERFACE_ATTR* array, int i) {
    if (array == nullptr) return 0;
    const CNA_INTERFACE_ATTR& r = array[i];
    return !r.IsVelnor && !r.IsTeam && !r.IsVLAN && !r.IsSlave ? 1 : 0;
}

int dsp_is_Velnor_port(const CNA_INTERFACE_ATTR* array, int i) {
    if (array == nullptr) return 0;
    const CNA_INTERFACE_ATTR& r = array[i];
    return r.IsVelnor && !r.IsTeam && !r.IsVLAN && !r.IsSlave ? 1 : 0;
}
