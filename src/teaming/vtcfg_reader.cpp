// The reader of the VLAN/teaming state file. Two passes: the counts pass
// reads the count lines and counts the record lines of each kind, the
// records pass parses each record into its slot. Every field is split at
// each "|" (an empty field is a missing one, never a reason to shift the
// fields after it), every number is parsed with a bound, and no array is
// taken larger than the file can fill.
#include "teaming/vtcfg.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "vt_lines.h"
#include "vtcfg_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The one state record that the reader fills and the viewers show. It has static storage, so its
// pointers start null and its counts start at 0.
VTCFG_STATE vtcfg_state{};
VTCFG_STATE* pstate = &vtcfg_state;

// Limits on the counts a file may state. A larger count is refused before the array it sizes is
// allocated.
constexpr int64_t kMaxTeams = 107374182;
constexpr int64_t kMaxRecords = 2147483646;
constexpr int64_t kMaxAddresses = 178956970;
constexpr size_t kMaxPath = 2059;

// The values index the tag tables, the messages and the counters below, so the order here and in
// those arrays must agree. KINDS is their size.
enum Kind { TEAMS, PORTS, IFCES, KINDS };

// What the counts pass learnt beyond the counts themselves.
struct CountsSeen {
    // Set when a count line holds a number outside the 32-bit range. The count itself is then
    // stored as 0, and this flag tells it from a real 0.
    bool bad[KINDS];
    int64_t lines[KINDS];  // record lines of each kind
};
// Carries the findings of vtcfg_collect_counts to vtcfg_collect_info, and is reset at the start of
// each counts pass.
CountsSeen g_seen{};

const char* const kCountTags[KINDS] = {"team-count", "port-count", "ifce-count"};
// The spelling is part of the file format: the interface writer emits "ifce-inifo" in exactly this
// form, so a change on one side would stop the records from being recognised.
const char* const kRecordTags[KINDS] = {"team-inifo", "port-inifo", "ifce-inifo"};
const char* const kCountMissing[KINDS] = {
    "Unable to get teams count from file: %s\n",
    "Unable to get ports with VLANs count from file: %s\n",
    "Unable to get vlanid interfaces count from file: %s\n",
};

// Compares the first 10 characters, which is the length of each tag in both tables, and ignores
// what follows. A tag of another length would need a different comparison.
int kind_of(const char* line, const char* const (&tags)[KINDS]) {
    for (int k = 0; k < KINDS; ++k)
        if (std::strncmp(line, tags[k], 10) == 0) return k;
    return -1;
}

std::string default_path() {
    std::string path = std::string(nutils_get_install_dir()) + "\\" + "vtstate.cfg";
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    // The separator change works in place, so it gets a writable copy with its own terminator. The
    // returned string is built from that copy before the copy goes away.
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    nutils_replace_backslash_with_slash(text.data());
    return text.data();
}

// Frees the arrays and then zeroes the whole slot, so the counts cannot outlive the arrays they
// describe and the slot can be filled again.
void release_team(VTCFG_TEAM_INFO& t) {
    std::free(t.vlan_ids);
    std::free(t.member_macs);
    t = VTCFG_TEAM_INFO{};
}

void release_port(VTCFG_PORT_INFO& p) {
    std::free(p.vlan_ids);
    p = VTCFG_PORT_INFO{};
}

template <typename T>
T* zeroed_array(int64_t count) {
    // Null means either nothing to allocate or a failed allocation, so callers also test that the
    // count was above 0. Zeroed slots matter: the release functions can free the pointers of a
    // slot that was never filled.
    if (count <= 0) return nullptr;
    void* p = std::calloc(static_cast<size_t>(count), sizeof(T));
    if (p == nullptr)
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to allocate memeory for size: %lld\n",
                   static_cast<long long>(count) * static_cast<long long>(sizeof(T)));
    return static_cast<T*>(p);
}

// The VLAN ids of a ","-separated list, each 1..4094, into a new array.
bool read_vlan_ids(const std::string& text, int32_t*& ids, int32_t& count, const char* line, bool team) {
    int parts = 0;
    if (vtcfg_get_subtokens_count(text.c_str(), static_cast<int>(text.size()), &parts) != 0) {
        if (team) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to fetch number of VLANS from line: %s\n", line);
        else TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to determine number of VLAN ids in token: %s\n", text.c_str());
        return false;
    }
    // A text made up of commas alone has no parts and succeeds with no ids.
    if (parts == 0) return true;
    ids = static_cast<int32_t*>(std::calloc(static_cast<size_t>(parts), sizeof(int32_t)));
    if (ids == nullptr) {
        TRACEN_LOG(team ? TRACEN_LEVEL_ERROR : TRACEN_LEVEL_WARNING, "Unable to allocate memory for size %lld\n",
                   static_cast<long long>(parts) * 4);
        return false;
    }
    // The count is set together with the array, before the ids are checked. On a bad id the record
    // keeps both, and the array is freed when the slot is reused or the storage is released.
    count = parts;
    const std::vector<std::string> list = vtcfg::split(text, ",", false);
    for (int i = 0; i < parts; ++i) {
        if (static_cast<size_t>(i) >= list.size()) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to get token %lld fo %s\n", static_cast<long long>(i), text.c_str());
            return false;
        }
        const int64_t id = vtcfg::parse_number(list[i].c_str());
        // Text without digits parses as 0 and is refused here too. For "100,200,5000" the first
        // two ids are stored, the third fails the whole record.
        if (id < 1 || id > 4094) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspecte vlan id value: %lld\n", static_cast<long long>(id));
            return false;
        }
        ids[i] = static_cast<int32_t>(id);
    }
    return true;
}

// Fetches a field by position. A field beyond the end and an empty one both count as missing, and
// out is then unchanged.
bool got(const std::vector<std::string>& f, size_t i, std::string& out) {
    if (i >= f.size() || f[i].empty()) return false;
    out = f[i];
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "GOT TOKEN: %s\n", out.c_str());
    return true;
}

// Field positions are 0 tag, 1 team index, 2 VLAN list, 3 type, 4 member count and 5 onwards the
// MACs. The checks run in another order, with the VLAN list last. The slot must be cleared
// beforehand, since fields not reached keep their values.
bool team_record(const char* line, VTCFG_TEAM_INFO& t) {
    const std::vector<std::string> f = vtcfg::split(line, "|", true);
    std::string v;
    if (!got(f, 1, v) || !vtcfg::fits_int32(vtcfg::parse_number(v.c_str()))) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch team index from line: %s\n", line);
        return false;
    }
    t.team_index = static_cast<int32_t>(vtcfg::parse_number(v.c_str()));
    if (!got(f, 3, v)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch team type from line: %s\n", line);
        return false;
    }
    const int64_t type = vtcfg::parse_number(v.c_str());
    if (type < 1 || type > 5) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected team type on line :%s; expeting 1 .. 5; got: %lld\n", line,
                   static_cast<long long>(type));
        return false;
    }
    t.team_type = static_cast<int32_t>(type);
    if (!got(f, 4, v)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch number of ports from line: %s\n", line);
        return false;
    }
    // A member count beyond the fields the line still has cannot be met.
    const int64_t members = vtcfg::parse_number(v.c_str());
    // The five fields before the MACs are taken off. A line ending in "|" has an empty last field
    // that is counted here: with two MACs there are 8 fields, so a member count of 3 passes, and
    // the empty third MAC is then refused in the loop.
    if (members <= 0 || members > static_cast<int64_t>(f.size()) - 5) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected numbr of ports: %lld attached to a team on line: %s.\n",
                   static_cast<long long>(members), line);
        return false;
    }
    t.member_macs = static_cast<CNA_MACADDR*>(std::calloc(static_cast<size_t>(members), sizeof(CNA_MACADDR)));
    if (t.member_macs == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory for size: %lld\n",
                   static_cast<long long>(members) * static_cast<long long>(sizeof(CNA_MACADDR)));
        return false;
    }
    t.member_count = static_cast<int32_t>(members);
    // The loop goes on after a bad MAC so that the log names each bad one on the line. The record
    // is refused afterwards.
    bool macs_ok = true;
    for (int64_t m = 0; m < members; ++m) {
        if (!got(f, static_cast<size_t>(5 + m), v)) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch MAC from line: %s; (idy=%lld)\n", line,
                       static_cast<long long>(m));
            macs_ok = false;
            continue;
        }
        // The converter gets a writable copy, which keeps v as it was read for the message below.
        std::vector<char> text(v.begin(), v.end());
        text.push_back('\0');
        if (nicadapter_StrToMACADDR(text.data(), &t.member_macs[m]) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected MAC: %s on line: %s. (idy=%lld)\n", v.c_str(), line,
                       static_cast<long long>(m));
            macs_ok = false;
        }
    }
    if (!macs_ok) return false;
    if (!got(f, 2, v)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch number of ports from line: %s\n", line);
        return false;
    }
    // "None" stands for a team without VLANs. The null list and zero count from release_team
    // remain.
    if (v == "None") return true;
    return read_vlan_ids(v, t.vlan_ids, t.vlan_count, line, true);
}

// Uses field 2 for the MAC and field 3 for the VLAN list, and does not look at field 1. Unlike in
// a team record, "None" is no valid list here: it parses as 0 and is refused.
bool port_record(const char* line, VTCFG_PORT_INFO& p) {
    const std::vector<std::string> f = vtcfg::split(line, "|", true);
    std::string v;
    if (!got(f, 2, v)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch mac address from line: %s\n", line);
        return false;
    }
    std::vector<char> text(v.begin(), v.end());
    text.push_back('\0');
    if (nicadapter_StrToMACADDR(text.data(), &p.mac) != 0) {
        // A port record has one MAC: its index is 0.
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected MAC: %s on line: %s. (idy=%lld)\n", v.c_str(), line, 0LL);
        return false;
    }
    if (!got(f, 3, v)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch vlan ids index from line: %s\n", line);
        return false;
    }
    return read_vlan_ids(v, p.vlan_ids, p.vlan_count, line, false);
}

// The fields of an interface record, taken in order.
class IfaceFields {
public:
    // Keeps the pointer to the line for messages, so the line must outlive this object. The fields
    // themselves are copies.
    explicit IfaceFields(const char* line) : line_(line), f_(vtcfg::split(line, "|", true)) {}
    // An empty field does not advance the position, so later calls fail at the same place instead
    // of shifting on to the next field.
    bool next(std::string& out) {
        if (at_ >= f_.size() || f_[at_].empty()) return false;
        out = f_[at_++];
        return true;
    }
    // The position stops at the number of fields, so the subtraction cannot wrap. The empty field
    // after a closing "|" is included.
    int64_t left() const { return static_cast<int64_t>(f_.size() - at_); }
    const char* line() const { return line_; }

private:
    const char* line_;
    std::vector<std::string> f_;
    size_t at_ = 0;
};

// Takes one address field and converts it with the parser passed in, which settles the address
// family. For "None" the address keeps the zeroed value of the cleared record.
int iface_address(IfaceFields& f, CNA_IPADDR& out, int (*parse)(const char*, CNA_IPADDR*), const char* what) {
    std::string v;
    if (!f.next(v)) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    if (v == "None") return 0;
    if (parse(v.c_str(), &out) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected %s token \"%s\" on line %s\n", what, v.c_str(), f.line());
        return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    }
    return 0;
}

// The CHK marks show whether a list was as long as its count said. If a count of 1 is followed by
// two DHCP servers, the second is taken as the IPv6 gateway, and at the latest the real gateway
// text fails the comparison with "CHK-2".
int iface_check(IfaceFields& f, const char* tag) {
    std::string v;
    if (!f.next(v)) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    if (v != tag) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected %s token \"%s\" on line %s\n", tag, v.c_str(), f.line());
        return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    }
    return 0;
}

// Reads a count and then that many addresses. A count of 0 leaves the list null and the count at
// its cleared value.
int iface_list(IfaceFields& f, uint32_t& count, CNA_IPADDR*& list, const char* what) {
    std::string v;
    if (!f.next(v)) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    const int64_t n = vtcfg::parse_number(v.c_str());
    if (n == 0) return 0;
    if (n < 0 || n > kMaxAddresses) return CLI_ERR_CLI_INV;
    // More addresses than the line has fields left: nothing to allocate for.
    if (n > f.left()) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    list = static_cast<CNA_IPADDR*>(std::calloc(static_cast<size_t>(n), sizeof(CNA_IPADDR)));
    if (list == nullptr) return CLI_ERR_CLI_MEMFAIL;
    // Set before the addresses are parsed, so after a bad address the record still describes its
    // allocated list. The list is freed with the slot.
    count = static_cast<uint32_t>(n);
    for (int64_t i = 0; i < n; ++i)
        if (const int rc = iface_address(f, list[i], &nicadapter_StrToIP, what); rc != 0) return rc;
    return 0;
}

// Takes the fields strictly in the order write_record puts them. The shortest full record is
// "ifce-inifo|100|None|None|None|CHK-1|0|None|CHK-2|0|CHK-3|0|". The record must be cleared on
// entry.
int iface_record(const char* line, VTCFG_IFACE_INFO& r) {
    IfaceFields f(line);
    std::string v;
    // The caller matched the first 10 characters alone. Here the whole field must equal the tag.
    if (!f.next(v) || v != "ifce-inifo") return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    if (!f.next(v)) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    const int64_t id = vtcfg::parse_number(v.c_str());
    // The id is refused when it is 0, has no digits or exceeds 32 bits. Negative ids pass, and the
    // casts below turn -1 into 4294967295.
    if (id == 0 || !vtcfg::fits_int32(id)) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected vlanID token \"%s\" on line %s\n", v.c_str(), line);
        return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    }
    r.vlan_id = static_cast<uint32_t>(static_cast<int32_t>(id));
    int rc = 0;
    // Each call moves the position on, so the order of these calls is the file format. The chain
    // stops at the first failure with its code in rc, and what was read up to then stays in the
    // record.
    if ((rc = iface_address(f, r.IPv4Address, &nicadapter_StrToIPv4, "IPv4Address")) != 0 ||
        (rc = iface_address(f, r.IPv4SubnetMask, &nicadapter_StrToIPv4, "IPv4SubnetMask")) != 0 ||
        (rc = iface_address(f, r.IPv4GatewayAddr, &nicadapter_StrToIPv4, "IPv4GatewayAddr")) != 0 ||
        (rc = iface_check(f, "CHK-1")) != 0 ||
        (rc = iface_list(f, r.DHCPServerCount, r.DHCPServers, "pDHCPServers")) != 0 ||
        (rc = iface_address(f, r.IPv6GatewayAddr, &nicadapter_StrToIPv6, "IPv6GatewayAddr")) != 0 ||
        (rc = iface_check(f, "CHK-2")) != 0 ||
        (rc = iface_list(f, r.IPv6AddressCount, r.IPv6Addresses, "pIPv6Addresses")) != 0 ||
        (rc = iface_check(f, "CHK-3")) != 0 ||
        (rc = iface_list(f, r.DNSServerCount, r.DNSServers, "pDNSServers")) != 0)
        return rc;
    return 0;
}

// A longer line is read on as further lines of this size.
constexpr size_t kMaxLine = 1023;

}  // namespace

// Hands out the live state, not a copy. vtcfg_append_interface_id changes it through this pointer.
VTCFG_STATE* vtcfg_get_pstate() { return pstate; }

// Also resets the counts and the teams_read and ports_read positions, which
// vtcfg_free_vtinfo_storage leaves alone. vtcfg_collect_info does not reset those positions
// either, so this call belongs before a fresh read.
int vtcfg_init_vtinfo_storage() {
    // Arrays of an earlier read go first, or clearing the record would lose them.
    vtcfg_free_vtinfo_storage();
    *pstate = VTCFG_STATE{};
    return 0;
}

// First pass: stores the stated counts and tallies the record lines, without allocating state
// arrays. A file without count lines leaves the counts at 0, which vtcfg_collect_info then refuses
// for ports and interfaces.
int vtcfg_collect_counts(const char* path, VTCFG_STATE* state, int* ports, int* interfaces) {
    if (state == nullptr || ports == nullptr || interfaces == nullptr) return 1;
    state->team_count = 0;
    *ports = 0;
    *interfaces = 0;
    g_seen = CountsSeen{};
    vt::TextLines lines(path, kMaxLine);
    if (!lines.is_open()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open %s\n", path);
        return 1;
    }
    int32_t* const counts[KINDS] = {&state->team_count, ports, interfaces};
    int last_missing = 0;
    std::string line;
    while (lines.next_piece(line)) {
        // An empty line has '\0' at index 0, so the test is valid for it as well. Such a line
        // matches no tag and is passed over.
        if (line[0] == '#') continue;
        if (const int k = kind_of(line.c_str(), kRecordTags); k >= 0) {
            // The tally later limits the arrays, so a large stated count cannot by itself cause a
            // large allocation.
            ++g_seen.lines[k];
            continue;
        }
        const int k = kind_of(line.c_str(), kCountTags);
        if (k < 0) continue;
        const std::vector<std::string> f = vtcfg::split(line, "|", true);
        if (f.size() < 2 || f[1].empty()) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, kCountMissing[k], path);
            last_missing = 1;
            continue;
        }
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "GOT TOKEN: %s\n", f[1].c_str());
        last_missing = 0;
        const int64_t n = vtcfg::parse_number(f[1].c_str());
        // The number parser clamps instead of wrapping, so "port-count|99999999999|" is still seen
        // as too large. The count becomes 0 and the flag is set, while the pass itself goes on;
        // vtcfg_collect_info refuses the file afterwards.
        g_seen.bad[k] = !vtcfg::fits_int32(n);
        if (g_seen.bad[k]) TRACEN_LOG(TRACEN_LEVEL_WARNING, kCountMissing[k], path);
        *counts[k] = g_seen.bad[k] ? 0 : static_cast<int32_t>(n);
    }
    return last_missing;
}

// Second pass: needs the counts and arrays already set up in the shared state. A record that
// cannot be parsed is logged and reading continues, but a record without a slot ends the pass at
// once.
int vtcfg_collect_remaining_info(const char* path) {
    vt::TextLines lines(path, kMaxLine);
    if (!lines.is_open()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open %s\n", path);
        return 1;
    }
    int result = 0;
    // Interface records are placed by their order in the file, and this position is kept locally.
    // Teams and ports use the positions in the state instead.
    int ifce_slot = 0;
    std::string line;
    while (lines.next_piece(line)) {
        if (line[0] == '#') continue;
        if (kind_of(line.c_str(), kCountTags) >= 0) continue;
        const int k = kind_of(line.c_str(), kRecordTags);
        if (k < 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected tag: \"%s\" in file: %s\n", line.c_str(), path);
            continue;
        }
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        int rc = 0;
        if (k == TEAMS) {
            // The stated count and the array size may differ, so both are checked. With
            // "team-count|1|" and two valid team lines, one slot is allocated and the second line
            // ends the pass.
            if (pstate->teams_read >= pstate->team_count || pstate->teams_read >= pstate->teams_allocated)
                return CLI_ERR_CLI_INVALID_DATA_FORMAT;
            rc = populate_info_of_TVTAG_TEAM_INFO(text.data());
        } else if (k == PORTS) {
            if (pstate->ports_read >= pstate->port_count || pstate->ports_read >= pstate->ports_allocated)
                return CLI_ERR_CLI_INVALID_DATA_FORMAT;
            rc = populate_info_of_TVTAG_PORT_INFO(text.data());
        } else {
            if (ifce_slot >= pstate->ifce_count || ifce_slot >= pstate->ifces_allocated)
                return CLI_ERR_CLI_INVALID_DATA_FORMAT;
            // The slot moves on even when the record fails, leaving a partly filled interface
            // behind. A failed team or port has its slot taken by the next record of that kind.
            rc = populate_info_of_TVTAG_IFACE_INFO(text.data(), ifce_slot++);
        }
        if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to fetch info from line: %s\n", text.data());
        else TRACEN_LOG(TRACEN_LEVEL_TRACE, "Got line: %s\n", text.data());
        result = rc;
    }
    return result;
}

// Reads a whole file into the shared state: counts, checks, release of old arrays, allocation,
// then records. A null path selects the default file. After a failure in the records the arrays
// stay in place until the caller releases them.
int vtcfg_collect_info(const char* path, int show) {
    // Held in a variable of the whole function because path may point into it until the second
    // pass has ended.
    const std::string fallback = path == nullptr ? default_path() : std::string();
    if (path == nullptr) path = fallback.c_str();
    int ports = 0;
    int interfaces = 0;
    if (const int rc = vtcfg_collect_counts(path, pstate, &ports, &interfaces); rc != 0) {
        vtcfg_free_vtinfo_storage();
        return rc;
    }
    pstate->port_count = ports;
    pstate->ifce_count = interfaces;
    // A count that did not fit was stored as 0 and is caught here, before it could pass for an
    // honest zero.
    if (g_seen.bad[TEAMS] || g_seen.bad[PORTS] || g_seen.bad[IFCES]) return CLI_ERR_CLI_INV;
    // Arrays of an earlier read are not taken over: they would only leak.
    vtcfg_free_vtinfo_storage();
    // The release above leaves the counts just read intact. A file may do without teams, so a
    // count of zero or below skips this block.
    if (pstate->team_count > 0) {
        if (pstate->team_count > kMaxTeams) return CLI_ERR_CLI_INV;
        // The smaller of the stated count and the lines seen: a count of 1000000 with 3 team lines
        // allocates 3 slots. The viewers must therefore limit their loops by the allocated number
        // too.
        const int64_t n = std::min<int64_t>(pstate->team_count, g_seen.lines[TEAMS]);
        pstate->teams = zeroed_array<VTCFG_TEAM_INFO>(n);
        // With no team lines n is 0 and the null array is not an error.
        if (n > 0 && pstate->teams == nullptr) return CLI_ERR_CLI_MEMFAIL;
        pstate->teams_allocated = static_cast<int32_t>(n);
    }
    // Unlike teams, at least one port and one interface must be stated.
    if (ports < 1 || ports > kMaxRecords || interfaces < 1 || interfaces > kMaxRecords) return CLI_ERR_CLI_INV;
    const int64_t np = std::min<int64_t>(ports, g_seen.lines[PORTS]);
    pstate->ports = zeroed_array<VTCFG_PORT_INFO>(np);
    if (np > 0 && pstate->ports == nullptr) return CLI_ERR_CLI_MEMFAIL;
    pstate->ports_allocated = static_cast<int32_t>(np);
    const int64_t ni = std::min<int64_t>(interfaces, g_seen.lines[IFCES]);
    pstate->ifces = zeroed_array<VTCFG_IFACE_INFO>(ni);
    if (ni > 0 && pstate->ifces == nullptr) return CLI_ERR_CLI_MEMFAIL;
    pstate->ifces_allocated = static_cast<int32_t>(ni);
    const int rc = vtcfg_collect_remaining_info(path);
    // The content is printed when the records pass returned 0.
    if (rc == 0 && show) vtcfg_show_cfg_content();
    return rc;
}

// Parses into the next free team slot and moves the position on after success, so valid teams lie
// next to each other without gaps.
int populate_info_of_TVTAG_TEAM_INFO(char* line) {
    if (line == nullptr || pstate->teams_read >= pstate->teams_allocated) return 1;
    // A slot left by a failed record is taken again: its arrays go first.
    VTCFG_TEAM_INFO& t = pstate->teams[pstate->teams_read];
    release_team(t);
    if (!team_record(line, t)) return 1;
    ++pstate->teams_read;
    return 0;
}

// Works as for teams: a failed port leaves the position unchanged, and its half-filled slot is
// cleared by the next call.
int populate_info_of_TVTAG_PORT_INFO(char* line) {
    if (line == nullptr || pstate->ports_read >= pstate->ports_allocated) return 1;
    VTCFG_PORT_INFO& p = pstate->ports[pstate->ports_read];
    release_port(p);
    if (!port_record(line, p)) return 1;
    ++pstate->ports_read;
    return 0;
}

// The caller chooses the slot, and the codes of iface_record are passed through instead of a plain
// 1.
int populate_info_of_TVTAG_IFACE_INFO(char* line, int slot) {
    if (line == nullptr || slot < 0 || slot >= pstate->ifces_allocated) return CLI_ERR_CLI_INVALID_DATA_FORMAT;
    VTCFG_IFACE_INFO& r = pstate->ifces[slot];
    // The lists go before the record is overwritten, which would lose their pointers.
    vtcfg_free_vtcfg_ip_props(&r);
    r = VTCFG_IFACE_INFO{};
    return iface_record(line, r);
}

// Releases the arrays and the interface id list, and may be called repeatedly because pointers and
// sizes are reset. The stated counts and read positions stay, which vtcfg_collect_info relies on
// when it calls this after the counts pass.
int vtcfg_free_vtinfo_storage() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: vtcfg_free_vtinfo_storage\n");
    // The loop covers the allocated slots, not just those read, because a failed record may have
    // left arrays in its slot. Unused slots are zeroed and cost nothing.
    if (pstate->teams != nullptr)
        for (int32_t i = 0; i < pstate->teams_allocated; ++i) release_team(pstate->teams[i]);
    std::free(pstate->teams);
    pstate->teams = nullptr;
    pstate->teams_allocated = 0;
    if (pstate->ports != nullptr)
        for (int32_t i = 0; i < pstate->ports_allocated; ++i) release_port(pstate->ports[i]);
    std::free(pstate->ports);
    pstate->ports = nullptr;
    pstate->ports_allocated = 0;
    if (pstate->ifces != nullptr)
        for (int32_t i = 0; i < pstate->ifces_allocated; ++i) vtcfg_free_vtcfg_ip_props(&pstate->ifces[i]);
    std::free(pstate->ifces);
    pstate->ifces = nullptr;
    pstate->ifces_allocated = 0;
    // Ids gathered with vtcfg_append_interface_id are dropped here, so they do not survive a later
    // vtcfg_collect_info.
    std::free(pstate->interface_ids);
    pstate->interface_ids = nullptr;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Leaving: vtcfg_free_vtinfo_storage\n");
    return 0;
}
