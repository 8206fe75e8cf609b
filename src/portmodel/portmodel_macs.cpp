// MAC, world-wide name, FC address and IP address texts, and the map of
// each port entry's physical and current MAC address.
#include "portmodel/nicadapter.h"
#include "pm_internal.h"
#include "portmodel/pm_legacy.h"

#include "framework/cfgn.h"
#include "framework/ipaddr.h"
#include "framework/tracen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The lookups and nicadapter_get_mac_map_list hand out pointers into this vector. They become
// invalid when the map is filled again or freed, which a refresh does.
std::vector<NICADAPTER_MAC_PAIR> g_macMap;

// The cast matters: isxdigit is undefined for negative values, which a plain char above 127 may
// have.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character that passed is_hex; for others the result has no meaning. 'B' becomes 'b' -
// 'a' + 10 = 11.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Reads two checked digits, high one first: "1f" gives 1 * 16 + 15 = 31.
CNA_UINT8 hex_pair(const char* p) { return static_cast<CNA_UINT8>(hex_value(p[0]) * 16 + hex_value(p[1])); }

bool all_hex(const char* text, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (!is_hex(text[i])) return false;
    return true;
}

bool is_mac_separator(char c) { return c == ' ' || c == '-' || c == ':'; }

// Six pairs with one separator kind throughout ("0a:1b:2c:3d:4e:5f"). A
// text that mixes kinds names no address: the check and the converter
// both refuse it, so a text that passes the check always converts.
bool separated_form(const char* text) {
    // The caller must have checked that the length is 17, because positions up to 16 are read. The
    // first separator sets the kind that the others must match.
    const char sep = text[2];
    if (!is_mac_separator(sep)) return false;
    for (int k = 0; k < 6; ++k) {
        // Pair k starts at 3 * k, so the last one is at 15 and 16. A separator follows the first
        // five pairs only, hence the k < 5 test below.
        if (!is_hex(text[3 * k]) || !is_hex(text[3 * k + 1])) return false;
        if (k < 5 && text[3 * k + 2] != sep) return false;
    }
    return true;
}

void mac_text(const CNA_UINT8* mac, char* out, size_t size) {
    // A missing address and an all-zero one both read "None", so the text cannot tell them apart.
    if (mac == nullptr || pm::zero_mac(mac)) {
        std::snprintf(out, size, "None");
        return;
    }
    std::snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

}  // namespace

// ---- texts ---------------------------------------------------------------------

const char* get_CNA_MACADDR_string(const CNA_MACADDR* mac) {
    // One buffer serves all calls, so the text lasts until the next call. Two calls in the same
    // log statement would print one address twice; copy the first text if both are needed.
    static char text[24];
    mac_text(mac ? mac->Data : nullptr, text, sizeof text);
    return text;
}

const char* get_CNA_MACADDR_string2(const CNA_UINT8* mac) {
    // Separate from the buffer of get_CNA_MACADDR_string, so one result of each can be used side
    // by side.
    static char text[24];
    mac_text(mac, text, sizeof text);
    return text;
}

const char* pm::cnaMACAddrToStr(CNA_MACADDR mac) {
    static char text[256];
    // Unlike the two functions above, an all-zero address is written out as 00:00:00:00:00:00 and
    // not as "None".
    std::snprintf(text, sizeof text, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", mac.Data[0], mac.Data[1], mac.Data[2],
                  mac.Data[3], mac.Data[4], mac.Data[5]);
    return text;
}

const char* pm::cnaWWNToStr(CNA_WWN wwn) {
    static char text[256];
    std::snprintf(text, sizeof text, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", wwn.Data[0], wwn.Data[1],
                  wwn.Data[2], wwn.Data[3], wwn.Data[4], wwn.Data[5], wwn.Data[6], wwn.Data[7]);
    return text;
}

const char* pm::cnaFCADDRToStr(CNA_FCADDR addr) {
    static char text[256];
    // Upper case and no separators: the bytes 01, 0a, ef give "010AEF".
    std::snprintf(text, sizeof text, "%2.2X%2.2X%2.2X", addr.Data[0], addr.Data[1], addr.Data[2]);
    return text;
}

// Returns 0 for a usable text and 100 otherwise, so it must not be read as a boolean.
int nicadapter_validateMACFormat(const char* text) {
    if (text == nullptr) return 100;
    const size_t len = std::strlen(text);
    // Without separators, 2 to 12 digits are accepted, odd counts included;
    // nicadapter_StrToMACADDR pads the shorter ones. A single digit is refused.
    if (len >= 2 && len <= 12) return all_hex(text, len) ? 0 : 100;
    if (len == 17) return separated_form(text) ? 0 : 100;
    return 100;
}

// Returns 0 on success and 1 on failure. The caller's text is trimmed in place, so it must be
// writable, and after a failure a non-null addr holds zeros.
int nicadapter_StrToMACADDR(char* text, CNA_MACADDR* addr) {
    if (addr == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "nicadapter_StrToMACADDR() returns 1 as CNA_MACADDR *addr is NULL\n");
        return 1;
    }
    std::memset(addr, 0, sizeof *addr);
    if (text == nullptr) return 1;
    // Blanks count towards the length that decides the format, so they have to go before the
    // check.
    pm::trim_blanks(text);
    if (nicadapter_validateMACFormat(text) != 0) return 1;
    const size_t len = std::strlen(text);
    if (len == 12) {
        for (int k = 0; k < 6; ++k) addr->Data[k] = hex_pair(text + 2 * k);
        return 0;
    }
    if (len == 17) {
        // A step of three skips the separators, which the format check has already verified.
        for (int k = 0; k < 6; ++k) addr->Data[k] = hex_pair(text + 3 * k);
        return 0;
    }
    // A partial address fills the last bytes, pairs taken from the right; a
    // lone leading digit counts as a pair with a leading 0 ("123" is 0x0123).
    int byte = 5;
    // For "12345" the pairs are "45" into byte 5 and "23" into byte 4; then start is -1 and the
    // lone "1" goes into byte 3. The result is 00:00:00:01:23:45.
    for (int end = static_cast<int>(len); end > 0 && byte >= 0; end -= 2, --byte) {
        const int start = end - 2;
        addr->Data[byte] = start >= 0 ? hex_pair(text + start) : static_cast<CNA_UINT8>(hex_value(text[0]));
    }
    return 0;
}

// A null address equals nothing, not even another null.
int nicadapter_equal_MACs(const CNA_UINT8* a, const CNA_UINT8* b) {
    return a != nullptr && b != nullptr && std::memcmp(a, b, 6) == 0 ? 1 : 0;
}

int nicadapter_get_char_count_in_str(const char* text, char c) {
    if (text == nullptr) return 0;
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (*p == c) ++n;
    return n;
}

int nicadapter_CompareMACs(const CNA_UINT8* a, const CNA_UINT8* b) {
    // -1000 lies outside the ordering results -1, 0 and 1, so a caller can tell a missing address
    // from a smaller one.
    if (a == nullptr || b == nullptr) return -1000;
    // Read as numbers whose last byte is the most significant.
    for (int i = 5; i >= 0; --i) {
        // The first difference from the end decides: 01:00:00:00:00:00 sorts before
        // 00:00:00:00:00:01.
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

// Orders by the printed text, so the first byte weighs most, the reverse of
// nicadapter_CompareMACs. Lists sorted with one must not be searched with the other.
int cmpMAC(const CNA_UINT8* a, const CNA_UINT8* b) {
    if (a == nullptr || b == nullptr) return -100;
    // Copied into strings because both calls write to the same static buffer.
    const std::string ta = get_CNA_MACADDR_string2(a);
    const std::string tb = get_CNA_MACADDR_string2(b);
    // Lengths differ when exactly one address is all zero, since "None" has 4 characters and an
    // address 17. That gives -100 whichever side is zero; two zero addresses compare equal.
    if (ta.size() != tb.size()) return -100;
    for (size_t i = 0; i < ta.size(); ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(ta[i]));
        const int cb = std::toupper(static_cast<unsigned char>(tb[i]));
        if (ca > cb) return 1;
        if (ca < cb) return -1;
    }
    return 0;
}

// The port number decides first and the addresses only break a tie. On equal ports the result may
// also be the -100 of cmpMAC, so test the sign rather than for -1.
int nicadapter_Compare_PhysicalPorts_and_MACs(const CNA_UINT8* macA, CNA_UINT32 portA, const CNA_UINT8* macB,
                                              CNA_UINT32 portB) {
    if (macA == nullptr || macB == nullptr) return -1000;
    // Two separate log calls, because the address texts share one buffer.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Comparing  : %u %s\n", portA, get_CNA_MACADDR_string2(macA));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "with       : %u %s\n", portB, get_CNA_MACADDR_string2(macB));
    int result;
    if (portB < portA) result = 1;
    else if (portA < portB) result = -1;
    else result = cmpMAC(macA, macB);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Result     : %d\n", result);
    return result;
}

// Reads hexadecimal digits up to the first other character; no digits give 0. A "0x" prefix is not
// skipped, so "0x1F" stops at the x and gives 0.
CNA_UINT32 nicadapter_core_Hex2UnsignedInteger(const char* text) {
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    CNA_UINT32 value = 0;
    // Beyond eight digits the high ones fall out of the 32 bits: "123456789" gives 0x23456789.
    for (; is_hex(*text); ++text) value = value * 16 + static_cast<CNA_UINT32>(hex_value(*text));
    // Unsigned subtraction wraps, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

CNA_UINT32 nicadapter_core_GetValueFromString(const char* text) {
    // Null gives 0xFFFFFFFF here, where the function called gives 0. The texts "FFFFFFFF" and "-1"
    // lead to the same value, so it does not prove that the text was missing.
    return text == nullptr ? 0xFFFFFFFFu : nicadapter_core_Hex2UnsignedInteger(text);
}

// ---- the MAC map -------------------------------------------------------------------

int nicadapter_populate_mac_map_list() {
    // Emptied first, so a repeated call replaces the pairs and does not append to them.
    g_macMap.clear();
    pm::for_each_port_entry(
        [](const NICADAPTER_PORT_ENTRY& e) { g_macMap.push_back({e.port.PhysicalAddr, e.port.LocalAdminAddr}); });
    return 0;
}

int nicadapter_free_mac_map_list() {
    g_macMap.clear();
    // clear alone keeps the capacity; this asks the vector to give the memory back as well.
    g_macMap.shrink_to_fit();
    return 0;
}

const NICADAPTER_MAC_PAIR* nicadapter_get_mac_map_list(int* count) {
    // The count is set even when the map is empty and the result is nullptr.
    if (count) *count = static_cast<int>(g_macMap.size());
    return g_macMap.empty() ? nullptr : g_macMap.data();
}

namespace {

// The other half of the first pair whose `key` half is `mac`.
using PairHalf = CNA_MACADDR NICADAPTER_MAC_PAIR::*;
// The two member pointers let one loop search in either direction. The first match wins, so a
// later pair with the same key address is not found. The result points into the caller's pairs and
// lives as long as they do.
const CNA_MACADDR* other_half(const NICADAPTER_MAC_PAIR* pairs, int count, const CNA_UINT8* mac, PairHalf key,
                              PairHalf other) {
    if (pairs == nullptr || mac == nullptr) return nullptr;
    for (int i = 0; i < count; ++i)
        if (nicadapter_equal_MACs((pairs[i].*key).Data, mac)) return &(pairs[i].*other);
    return nullptr;
}

}  // namespace

const CNA_MACADDR* nicadapter_get_physical_mac_for_laa_mac_impl(const NICADAPTER_MAC_PAIR* pairs, int count,
                                                                const CNA_UINT8* mac) {
    return other_half(pairs, count, mac, &NICADAPTER_MAC_PAIR::laa, &NICADAPTER_MAC_PAIR::phy);
}

const CNA_MACADDR* nicadapter_get_lla_mac_for_physical_mac_impl(const NICADAPTER_MAC_PAIR* pairs, int count,
                                                                const CNA_UINT8* mac) {
    return other_half(pairs, count, mac, &NICADAPTER_MAC_PAIR::phy, &NICADAPTER_MAC_PAIR::laa);
}

const CNA_MACADDR* nicadapter_get_physical_mac_for_laa_mac(const CNA_UINT8* mac) {
    // On an empty map data() may be null; the count is 0 then, and the search returns nullptr in
    // either case.
    return nicadapter_get_physical_mac_for_laa_mac_impl(g_macMap.data(), static_cast<int>(g_macMap.size()), mac);
}

const CNA_MACADDR* nicadapter_get_lla_mac_for_physical_mac(const CNA_UINT8* mac) {
    return nicadapter_get_lla_mac_for_physical_mac_impl(g_macMap.data(), static_cast<int>(g_macMap.size()), mac);
}

// Translates one way only: p may be a current address whose physical one is q. With phy A and laa
// B, (B, A) gives 1 but (A, B) gives 0, unless A is also listed as a current address of a pair
// that leads to B.
int nicadapter_macs_equal(const CNA_UINT8* p, const CNA_UINT8* q, const NICADAPTER_MAC_PAIR* pairs, int count) {
    if (p == nullptr) return 0;
    if (nicadapter_equal_MACs(p, q)) return 1;
    const CNA_MACADDR* phy = nicadapter_get_physical_mac_for_laa_mac_impl(pairs, count, p);
    return phy != nullptr && nicadapter_equal_MACs(phy->Data, q) ? 1 : 0;
}

// The same one-way rule against the module's own map: mac matches when it is the port's address or
// the physical address behind it.
int nicadapter_is_mac_on_port(const CNA_UINT8* portMac, const CNA_UINT8* mac) {
    if (mac == nullptr) return 0;
    if (nicadapter_equal_MACs(portMac, mac)) return 1;
    const CNA_MACADDR* phy = nicadapter_get_physical_mac_for_laa_mac(portMac);
    return phy != nullptr && nicadapter_equal_MACs(phy->Data, mac) ? 1 : 0;
}

// Looks the address up as a physical one first, then as a current one. An unknown address comes
// back as the caller's own pointer, so the result is null only for a null argument; otherwise it
// may point into the map.
const CNA_UINT8* nicadapter_get_corresponding_mac(const CNA_UINT8* mac) {
    if (const CNA_MACADDR* laa = nicadapter_get_lla_mac_for_physical_mac(mac)) return laa->Data;
    if (const CNA_MACADDR* phy = nicadapter_get_physical_mac_for_laa_mac(mac)) return phy->Data;
    return mac;
}

int nicadapter_show_mac_map_list() {
    if (g_macMap.empty()) return 1;
    const int count = static_cast<int>(g_macMap.size());
    for (int i = 0; i < count; ++i) {
        const NICADAPTER_MAC_PAIR& m = g_macMap[static_cast<size_t>(i)];
        // Normally this is the pair's own physical address. If two pairs share a current address,
        // the later one shows the physical address of the first.
        const CNA_MACADDR* got = nicadapter_get_physical_mac_for_laa_mac(m.laa.Data);
        char head[32];
        std::snprintf(head, sizeof head, "idx=%02d", i);
        std::string line = head;
        // Each text is copied into the line before the next call overwrites the shared buffer.
        line += std::string(" phy=") + get_CNA_MACADDR_string(&m.phy);
        line += std::string(" laa=") + get_CNA_MACADDR_string(&m.laa);
        line += " eq=" + std::to_string(nicadapter_macs_equal(m.laa.Data, m.phy.Data, g_macMap.data(), count));
        line += std::string(" got=") + get_CNA_MACADDR_string(got);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", line.c_str());
    }
    return 0;
}

// ---- IP texts -------------------------------------------------------------------------

void cfi_IPv4addToStr(const CNA_UINT8* address, char* out) {
    if (address == nullptr || out == nullptr) return;
    // There is no size limit here, so out must have room for 16 bytes.
    std::sprintf(out, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

void nicadapter_IPaddToStr(const CNA_IPADDR* address, char* out, int protocol) {
    if (address == nullptr || out == nullptr) return;
    // Other protocol values mean that the data decides: a nonzero byte behind the first four makes
    // it IPv6. An address with just the first four bytes set is written as IPv4.
    if (protocol != 4 && protocol != 6) {
        protocol = 4;
        for (int i = 4; i < 16; ++i)
            if (address->Data[i] != 0) protocol = 6;
    }
    if (protocol == 4) {
        std::memset(out, 0, 16);
        cfi_IPv4addToStr(address->Data, out);
    } else {
        // The caller must provide 40 bytes for IPv6, against 16 for IPv4. When the protocol is
        // left to the data, 40 are needed to cover both outcomes.
        std::memset(out, 0, 40);
        cfi_ipv6addr_build_ipv6_str_compact(address->Data, 0, out);
    }
}

const char* nicadapter_IPToStr(const CNA_IPADDR* address) {
    static char text[128];
    std::memset(text, 0, sizeof text);
    // A null address gives an empty text, whereas an address of another type ends as "Not
    // Available" below.
    if (address == nullptr) return text;
    if (address->Type == CNA_IPADDR_TYPE_IPV4) nicadapter_IPaddToStr(address, text, 4);
    else if (address->Type == CNA_IPADDR_TYPE_IPV6) nicadapter_IPaddToStr(address, text, 6);
    cfgn_trim_left(text);
    cfgn_trim_right(text);
    if (text[0] == '\0') std::snprintf(text, sizeof text, "Not Available");
    return text;
}

namespace {
int str_to_ip(const char* text, CNA_IPADDR* address, int protocol, CNA_UINT8 type) {
    if (text == nullptr || address == nullptr) return 1;
    std::memset(address, 0, sizeof *address);
    const int rc = cfi_IPaddStrToUint(text, address->Data, protocol);
    // The type is set only after a successful conversion; after a failure it stays at the zero
    // written above.
    if (rc == 0) address->Type = type;
    return rc;
}
}  // namespace

int nicadapter_StrToIPv4(const char* text, CNA_IPADDR* address) {
    return str_to_ip(text, address, 4, CNA_IPADDR_TYPE_IPV4);
}

int nicadapter_StrToIPv6(const char* text, CNA_IPADDR* address) {
    return str_to_ip(text, address, 6, CNA_IPADDR_TYPE_IPV6);
}

int nicadapter_StrToIP(const char* text, CNA_IPADDR* address) {
    if (text == nullptr || address == nullptr) return 1;
    std::memset(address, 0, sizeof *address);
    // Starts at a value that is neither 4 nor 6, so a conversion that reports success without
    // naming a protocol ends in the return of 1.
    int protocol = -1;
    const int rc = cfi_IPaddStrToUintWithProtType(text, address->Data, 0, &protocol);
    if (rc != 0) return rc;
    if (protocol == 6) address->Type = CNA_IPADDR_TYPE_IPV6;
    else if (protocol == 4) address->Type = CNA_IPADDR_TYPE_IPV4;
    else return 1;
    return 0;
}
