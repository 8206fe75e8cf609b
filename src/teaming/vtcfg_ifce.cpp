// The IP settings of VLAN interfaces as the state file's interface section
// keeps them, the section's writer, and the small list helpers of the
// state file.
#include "teaming/vtcfg.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "vtcfg_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A copy of an address list of the API's block; null for none.
bool copy_list(const CNA_IPADDR* from, uint32_t count, CNA_IPADDR*& to) {
    // The old pointer is overwritten, not freed, so the target must own no list on entry. A zero
    // count or a null source succeeds and leaves a null list.
    to = nullptr;
    if (count == 0 || from == nullptr) return true;
    to = static_cast<CNA_IPADDR*>(std::calloc(count, sizeof(CNA_IPADDR)));
    if (to == nullptr) return false;
    std::memcpy(to, from, count * sizeof(CNA_IPADDR));
    return true;
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
    // One call adds at most 511 characters, because vsnprintf cuts longer text to fit the buffer.
    // The record is therefore put together from many short calls.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

// An unset address is written as the word "None", because the reader treats an empty field as
// missing and refuses the record, while it accepts "None" and leaves the address as it was.
const char* address_text(const CNA_IPADDR& a) {
    return a.Type == CNA_IPADDR_TYPE_NONE ? "None" : nicadapter_IPToStr(&a);
}

// Writes two lines: a "#" line naming the columns, which the reader skips, and the record itself.
// The column line repeats a list's name once per entry, so two DHCP servers give
// "DHCPServerCount|pDHCPServers-0|pDHCPServers-1|".
void write_record(std::string& out, int32_t vlan_id, const VTCFG_IFACE_INFO& r) {
    append(out, "# %s|%s|%s|%s|%s|%s|", "ifce-inifo", "VLAN_ID", "IPv4Address", "IPv4SubnetMask", "IPv4GatewayAddr",
           "CHK-1");
    append(out, "%s|", "DHCPServerCount");
    for (uint32_t m = 0; m < r.DHCPServerCount; ++m) append(out, "%s-%lld|", "pDHCPServers", static_cast<long long>(m));
    append(out, "%s|", "IPv6GatewayAddr");
    append(out, "%s|", "CHK-2");
    append(out, "%s|", "IPv6AddressCount");
    for (uint32_t m = 0; m < r.IPv6AddressCount; ++m)
        append(out, "%s-%lld|", "pIPv6Addresses", static_cast<long long>(m));
    append(out, "%s|", "CHK-3");
    append(out, "%s|", "DNSServerCount");
    for (uint32_t m = 0; m < r.DNSServerCount; ++m) append(out, "%s-%lld|", "pDNSServers", static_cast<long long>(m));
    out += "\n";

    // The fields from here on must keep the order in which iface_record takes them, including the
    // CHK marks between the lists. A field added here needs its counterpart there.
    append(out, "%s|%lld|", "ifce-inifo", static_cast<long long>(vlan_id));
    append(out, "%s|", address_text(r.IPv4Address));
    append(out, "%s|", address_text(r.IPv4SubnetMask));
    append(out, "%s|%s|", address_text(r.IPv4GatewayAddr), "CHK-1");
    append(out, "%lld|", static_cast<long long>(r.DHCPServerCount));
    for (uint32_t m = 0; r.DHCPServers != nullptr && m < r.DHCPServerCount; ++m)
        append(out, "%s|", address_text(r.DHCPServers[m]));
    append(out, "%s|", address_text(r.IPv6GatewayAddr));
    append(out, "%s|", "CHK-2");
    append(out, "%lld|", static_cast<long long>(r.IPv6AddressCount));
    for (uint32_t m = 0; r.IPv6Addresses != nullptr && m < r.IPv6AddressCount; ++m)
        append(out, "%s|", address_text(r.IPv6Addresses[m]));
    append(out, "%s|", "CHK-3");
    append(out, "%lld|", static_cast<long long>(r.DNSServerCount));
    for (uint32_t m = 0; r.DNSServers != nullptr && m < r.DNSServerCount; ++m)
        append(out, "%s|", address_text(r.DNSServers[m]));
    out += "\n";
}

// Upper limit on the rows queried and written by one call of vtcfg_print_all_ip_props_info.
constexpr int kMaxRows = 128;

}  // namespace

// Makes a deep copy, so rec stays valid after the API's block is released. The list pointers of
// rec must be null on entry, and its vlan_id is not touched.
int vtcfg_populate_vtcfg_ip_props(VTCFG_IFACE_INFO* rec, const CNA_IF_IP_PROPERTIES* props) {
    if (rec == nullptr || props == nullptr) return CLI_ERR_CLI_INV;
    std::memcpy(rec->InterfaceScopeID, props->InterfaceScopeID, sizeof rec->InterfaceScopeID);
    rec->IPv4Address = props->IPv4Address;
    rec->IPv4SubnetMask = props->IPv4SubnetMask;
    rec->IPv4GatewayAddr = props->IPv4GatewayAddr;
    rec->IPv6GatewayAddr = props->IPv6GatewayAddr;
    // The chain stops at the first failed copy, leaving later list pointers as they came in. The
    // cleanup below frees all three, which is why they must be null at the start.
    if (!copy_list(props->DHCPServers, props->DHCPServerCount, rec->DHCPServers) ||
        !copy_list(props->IPv6Addresses, props->IPv6AddressCount, rec->IPv6Addresses) ||
        !copy_list(props->DNSServers, props->DNSServerCount, rec->DNSServers)) {
        vtcfg_free_vtcfg_ip_props(rec);
        return CLI_ERR_CLI_MEMFAIL;
    }
    // A count stands only with its list.
    rec->DHCPServerCount = rec->DHCPServers != nullptr ? props->DHCPServerCount : 0;
    // If the block states 3 addresses but has a null list, copy_list succeeds with null and the
    // count becomes 0, so loops over the record stay within its list.
    rec->IPv6AddressCount = rec->IPv6Addresses != nullptr ? props->IPv6AddressCount : 0;
    rec->DNSServerCount = rec->DNSServers != nullptr ? props->DNSServerCount : 0;
    return 0;
}

// Fills rec from the port of an adapter instance, where -1 selects the current one. The record
// must be zeroed or filled earlier, since the lists it holds are freed first. When no port is
// found it is left cleared.
int vtcfg_populate_vtcfg_ip_props_from_port(VTCFG_IFACE_INFO* rec, int instance) {
    if (rec == nullptr) return CLI_ERR_CLI_INV;
    // The lists are freed before the record is cleared, as clearing it would drop the pointers to
    // them.
    vtcfg_free_vtcfg_ip_props(rec);
    *rec = VTCFG_IFACE_INFO{};
    if (instance == -1) instance = nicadapter_get_current_instance();
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr)
        return CLI_ERR_CLI_NO_PORT;
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (port == nullptr) return CLI_ERR_CLI_NO_PORT;
    // A port whose properties pointer is null ends here with CLI_ERR_CLI_INV.
    return vtcfg_populate_vtcfg_ip_props(rec, port->if_ip_properties);
}

// Frees the lists but not the record, and leaves counts and addresses alone. Setting the pointers
// to null makes a second call harmless.
int vtcfg_free_vtcfg_ip_props(VTCFG_IFACE_INFO* rec) {
    if (rec == nullptr) return 0;
    std::free(rec->DHCPServers);
    std::free(rec->IPv6Addresses);
    std::free(rec->DNSServers);
    rec->DHCPServers = nullptr;
    rec->IPv6Addresses = nullptr;
    rec->DNSServers = nullptr;
    return 0;
}

// Returns the caller's own pointer when there is text, so the result lives no longer than the
// argument.
const char* IP2Display(const char* text) { return text == nullptr || *text == '\0' ? "None" : text; }

int vtcfg_print_all_ip_props_info(std::string* file, int n, const VTCFG_VLAN_IFCE_ROW* rows) {
    if (file == nullptr) return CLI_ERR_CLI_INV;
    append(*file, "%s|%lld|\n", "ifce-count", static_cast<long long>(n));
    if (n <= 0 || rows == nullptr) return 0;
    int result = 0;
    for (int i = 0; i < n && i < kMaxRows; ++i) {
        // A fresh zeroed record per row meets the rule that its list pointers are null. If the
        // query fails, a record is still written from these zeroed values, so the row keeps its
        // line.
        VTCFG_IFACE_INFO rec{};
        CNA_IF_IP_PROPERTIES* props = nullptr;
        result = cnainterface_getIPPropertiesV2(rows[i].name, &props, 1);
        if (result == 0) {
            // The lists are copied out here, which lets the API's block go back on the next line
            // before the record is written.
            result = vtcfg_populate_vtcfg_ip_props(&rec, props);
            cnainterface_cnaFreeMem(props);
        }
        write_record(*file, rows[i].vlan_id, rec);
        vtcfg_free_vtcfg_ip_props(&rec);
    }
    return result;
}

// Adds an id to the comma-separated list in the shared state: "a" followed by "b" gives "a,b". A
// null id and the word "None" add nothing and count as success.
int vtcfg_append_interface_id(const char* id) {
    if (id == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Got %s\n", "NULL");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Appending %s\n", id);
    if (std::strcmp(id, "None") == 0) return 0;
    VTCFG_STATE* s = vtcfg_get_pstate();
    // The new text is built in a separate string first, because realloc may move or release the
    // block that the old text is read from.
    const std::string joined = s->interface_ids == nullptr ? std::string(id) : std::string(s->interface_ids) + "," + id;
    // The result goes to a local pointer, so when realloc fails the state still owns the old list.
    char* text = static_cast<char*>(std::realloc(s->interface_ids, joined.size() + 1));
    if (text == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to alocate memory for size %lld\n",
                   static_cast<long long>(joined.size() + 1));
        return CLI_ERR_CLI_MEMFAIL;
    }
    std::memcpy(text, joined.c_str(), joined.size() + 1);
    s->interface_ids = text;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "After append %s\n", s->interface_ids);
    return 0;
}

// With null values it reports the number of parts, duplicates included, as a sufficient capacity
// for a second call. "10,20,10" gives 3 that way, and then 2 stored values.
int vtcfg_fetch_unique_vlan_ids_from_string(const char* text, const char* delimiters, int* values, int capacity,
                                            int* count) {
    if (text == nullptr || *text == '\0' || delimiters == nullptr || count == nullptr) return 1;
    const std::vector<std::string> parts = vtcfg::split(text, delimiters, false);
    if (values == nullptr) {
        *count = static_cast<int>(parts.size());
        return 0;
    }
    int n = 0;
    for (const std::string& part : parts) {
        const int64_t v = vtcfg::parse_number(part.c_str());
        // A number outside the int range is stored as 0, the same as a part without digits.
        const int value = vtcfg::fits_int32(v) ? static_cast<int>(v) : 0;
        bool seen = false;
        for (int i = 0; i < n && !seen; ++i) seen = values[i] == value;
        if (seen) continue;
        // The duplicate test comes first, so a full array still accepts repeats. A new value that
        // does not fit returns 1, with count telling how many were stored.
        if (n >= capacity) {
            *count = n;
            return 1;
        }
        values[n++] = value;
    }
    *count = n;
    return 0;
}
