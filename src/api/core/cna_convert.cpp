// Address, WWN, team-mode and boolean texts shared by the API and the CLI.
#include "cna/cna_status.h"

#include "driver/vn_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace {

// Converts addresses, masks and flags between binary form and text. Most functions that return
// text use a static buffer of their own, so a result lasts until the next call of the same
// function, is shared by all threads and must not be freed. The two property-text functions write
// to the caller's buffer instead, though the MAC one has a static fallback. The parsers return 1
// on success and 0 on failure, and store a parsed value only after the whole input has passed.
constexpr size_t kTextBuf = 256;

// The maker's MAC address prefixes (IEEE OUIs).
constexpr CNA_UINT8 kVelnorOUIs[][3] = {
    {0x02, 0x4C, 0x56},
    {0x06, 0x56, 0x4E},
    {0x0A, 0x56, 0x4E},
    {0x0E, 0x56, 0x4E},
    {0x02, 0x56, 0x4F},
};

// The index is the mode number, so the order must not change: 1 is ACTIVE_BACKUP, 8 is
// LOAD_BALANCE, and from 9 on cnaTeamModeToStr answers "ERROR".
constexpr const char* kTeamModes[] = {
    "BALANCE_RR",    "ACTIVE_BACKUP (FailOver)", "BALANCE_XOR",  "BROADCAST",    "DYNAMIC_802_3",
    "BALANCE_TLB",   "BALANCE_ALB",              "STATIC_802_3", "LOAD_BALANCE",
};

using vn::text::Case;

// Copies `text` into a static buffer, cut to its size.
char* put(char (&buf)[kTextBuf], const std::string& text) {
    vn::text::copy_cut(buf, sizeof buf, text.data(), text.size());
    return buf;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs two readable characters at p, which the caller's length check ensures; out stays unchanged
// if either is not a hex digit.
bool hex_pair(const char* p, CNA_UINT8& out) {
    int hi = hex_value(p[0]), lo = hex_value(p[1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<CNA_UINT8>(hi << 4 | lo);
    return true;
}

// Reads 16 bytes as eight big-endian groups and shortens the first run of zero groups to "::".
// Later zeros are written out: 2001:db8:0:0:1:0:0:1 becomes "2001:db8::1:0:0:1".
std::string ipv6_text(const CNA_UINT8* d) {
    // The states are relative to that first zero run, which is chosen even if it is a single group
    // or a later run is longer.
    enum { Before, Inside, After } state = Before;
    bool all_zero = true;
    std::string text;
    char cell[8];
    for (int g = 0; g < 8; ++g) {
        unsigned v = static_cast<unsigned>(d[2 * g]) << 8 | d[2 * g + 1];
        if (v == 0) {
            if (state == Before) {
                state = Inside;
                // Each written group leaves a colon behind it, which is half of the "::". At the
                // start there is no such group, so ::1 needs this extra colon.
                if (g == 0) text = ":";
            } else if (state == After) {
                text += "0:";
            }
            continue;
        }
        all_zero = false;
        if (state == Inside) {
            text += ":";
            state = After;
        }
        std::snprintf(cell, sizeof cell, "%x:", v);
        text += cell;
    }
    if (all_zero) return "::";
    // The run reached the end, so the trailing colon belongs to "::", as in "fe80::". Otherwise
    // the last group's colon is surplus and is popped below.
    if (state == Inside) return text + ":";
    text.pop_back();
    return text;
}

}  // namespace

char* cnaIPAddrToStr(CNA_IPADDR addr) {
    static char buf[kTextBuf];
    std::string text;
    if (addr.Type == CNA_IPADDR_TYPE_IPV4) {
        char v4[20];
        std::snprintf(v4, sizeof v4, "%d.%d.%d.%d", addr.Data[0], addr.Data[1], addr.Data[2], addr.Data[3]);
        text = v4;
    } else if (addr.Type == CNA_IPADDR_TYPE_IPV6) {
        // The whole address is kept in front of the prefix: a cut address
        // would name a different network.
        text = ipv6_text(addr.Data);
        // A prefix of 0 adds no suffix. IPv4 text never shows the prefix, and any other address
        // type gives an empty string.
        if (addr.Prefix) text += "/" + std::to_string(addr.Prefix);
    }
    return put(buf, text);
}

char* cnaMACAddrToStr(CNA_MACADDR addr) {
    static char buf[kTextBuf];
    vn::text::put_hex_bytes(buf, addr.Data, 6, ':', Case::lower);
    return buf;
}

char* cnaWWNToStr(CNA_WWN wwn) {
    static char buf[kTextBuf];
    vn::text::put_hex_bytes(buf, wwn.Data, 8, ':', Case::lower);
    return buf;
}

char* cnaFCADDRToStr(CNA_FCADDR addr) {
    static char buf[kTextBuf];
    vn::text::put_hex_bytes(buf, addr.Data, 3, '\0', Case::upper);
    return buf;
}

char* cnaByteToStr(CNA_UINT8* bytes, int len) {
    static char buf[kTextBuf];
    // A length of 0 or less still formats one byte, so a non-null pointer must lead to at least
    // one readable byte.
    if (!bytes) return put(buf, "");
    // Three characters a byte: only as many bytes as the buffer holds.
    size_t n = len <= 0 ? 1 : static_cast<size_t>(len);
    n = std::min(n, kTextBuf / 3);  // 85 bytes: 254 characters
    vn::text::put_hex_bytes(buf, bytes, n, ':', Case::lower);
    return buf;
}

// A null buffer is returned as null. 24 bytes hold the whole name; a buffer of 10 takes three
// bytes of it, as 10 / 3 is 3.
char* cnaWWNToPropertyStr(CNA_WWN wwn, void* vbuf, size_t bufsize) {
    char* out = static_cast<char*>(vbuf);
    if (!out) return out;
    if (bufsize < 3) {
        if (bufsize) out[0] = '\0';
        return out;
    }
    // Three characters a byte with the terminator: as many bytes as fit.
    size_t n = std::min<size_t>(8, bufsize / 3);
    vn::text::put_hex_bytes(out, wwn.Data, n, '-', Case::upper);
    return out;
}

char* cnaMACAddrToPropertyStr(CNA_MACADDR addr, char* buf, size_t bufsize) {
    static char fallback[13];
    // Twelve digits and a terminator need 13 bytes. A smaller buffer is left untouched and the
    // static one is returned, so callers must use the return value, not buf.
    char* out = (buf && bufsize >= 13) ? buf : fallback;
    vn::text::put_hex_bytes(out, addr.Data, 6, '\0', Case::lower);
    return out;
}

char* cnaTeamModeToStr(CNA_UINT32 mode) {
    // The cast only serves the return type: these are string literals and must not be written to.
    return const_cast<char*>(mode < std::size(kTeamModes) ? kTeamModes[mode] : "ERROR");
}

int cnaStrToMACADDR(char* str, CNA_MACADDR* addr) {
    if (!addr) return 0;
    std::memset(addr, 0, sizeof *addr);
    if (!str) return 0;
    // This text counts as a valid address and leaves the output all zero.
    if (std::strcmp(str, "Not Exist") == 0) return 1;
    size_t len = std::strlen(str);
    // Parsed into a local first, so that "0011223344zz" leaves zeros in the output, not five good
    // bytes.
    CNA_MACADDR parsed{};
    if (len == 12) {
        for (int i = 0; i < 6; ++i)
            if (!hex_pair(str + 2 * i, parsed.Data[i])) return 0;
    } else if (len == 17) {
        for (int i = 0; i < 6; ++i) {
            if (i) {
                // Pairs start at every third character, so the separator before pair 1 is str[2].
                // Separators may be mixed within one address.
                char sep = str[3 * i - 1];
                if (sep != ' ' && sep != '-' && sep != ':') return 0;
            }
            if (!hex_pair(str + 3 * i, parsed.Data[i])) return 0;
        }
    } else {
        return 0;
    }
    *addr = parsed;
    return 1;
}

// On unknown text the output is left as it was; the words match in any letter case.
int cnaStrToBool(char* str, CNA_BOOLEAN* boolValue) {
    if (!str || !boolValue) return 0;
    if (strcasecmp(str, "TRUE") == 0 || std::strcmp(str, "1") == 0) {
        *boolValue = 1;
        return 1;
    }
    if (strcasecmp(str, "FALSE") == 0 || std::strcmp(str, "0") == 0) {
        *boolValue = 0;
        return 1;
    }
    return 0;
}

CNA_IPADDR* cnaPrefixLenToIPv4SubNetMask(CNA_UINT8 prefixLen, CNA_IPADDR* response) {
    static CNA_IPADDR fallback;
    CNA_IPADDR* out = response ? response : &fallback;
    std::memset(out, 0, sizeof *out);
    // A prefix of 0 or above 32 returns the cleared structure, without setting the IPv4 type.
    if (prefixLen == 0 || prefixLen > 32) return out;
    out->Type = CNA_IPADDR_TYPE_IPV4;
    // A prefix of 20 gives ~0x00000FFF, or 255.255.240.0. The mask is stored from its highest byte
    // down.
    uint32_t mask = prefixLen == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLen);
    for (int i = 0; i < 4; ++i) out->Data[i] = static_cast<CNA_UINT8>(mask >> (24 - 8 * i));
    return out;
}

CNA_UINT8 cnaSubNetMaskToPrefixLen(CNA_IPADDR subnetMask) {
    int bytes = subnetMask.Type == CNA_IPADDR_TYPE_IPV4 ? 4 : subnetMask.Type == CNA_IPADDR_TYPE_IPV6 ? 16 : 0;
    CNA_UINT8 n = 0;
    for (int i = 0; i < bytes; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            if (!(subnetMask.Data[i] >> bit & 1)) return n;
            ++n;
        }
    return n;
}

// Two null pointers are equal. The prefix is not compared, and for types other than IPv4 and IPv6
// an equal type is enough.
int cnaIPAddrEqual(CNA_IPADDR* a, CNA_IPADDR* b) {
    if (!a || !b) return a == b;
    if (a->Type != b->Type) return 0;
    if (a->Type == CNA_IPADDR_TYPE_IPV4) return std::memcmp(a->Data, b->Data, 4) == 0;
    if (a->Type == CNA_IPADDR_TYPE_IPV6) return std::memcmp(a->Data, b->Data, 16) == 0;
    return 1;
}

int cnaIsVelnorOUI(CNA_MACADDR* macAddr) {
    if (!macAddr) return 0;
    for (const auto& oui : kVelnorOUIs)
        if (std::memcmp(macAddr->Data, oui, 3) == 0) return 1;
    return 0;
}
