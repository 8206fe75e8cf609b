// Status texts, the foreign result tables and the address conversions.
#include "cna/cna_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks the status texts, the translation of foreign result codes into CNA_STATUS, and the
// conversions between address structures and text. Most tests walk a table of inputs with expected
// outputs and print the failing input. The two builders below supply the address values that the
// formatting, mask and equality tests feed to the library. Strings returned by the library are
// compared or copied before the next conversion call, so no check depends on an earlier result
// surviving. Caller buffers and output structures are filled with marker values first where a test
// must tell a written byte from an untouched one.
CNA_IPADDR ipv6(std::initializer_list<unsigned> groups, CNA_UINT8 prefix = 0) {
    // Zeroing the whole structure clears the scope and the unused bytes, so tests can change
    // single fields afterwards and know that everything else is equal.
    CNA_IPADDR a{};
    a.Type = CNA_IPADDR_TYPE_IPV6;
    a.Prefix = prefix;
    int i = 0;
    for (unsigned g : groups) {
        // Groups are stored high byte first: 0xfe80 gives Data[0] = 0xfe and Data[1] = 0x80. Eight
        // groups fill Data[0] to Data[15], so a caller must not pass more.
        a.Data[2 * i] = static_cast<CNA_UINT8>(g >> 8);
        a.Data[2 * i + 1] = static_cast<CNA_UINT8>(g);
        ++i;
    }
    return a;
}

// Fills the first four data bytes in dotted order and leaves the rest zero, which lets the
// equality test plant a difference beyond them.
CNA_IPADDR ipv4(CNA_UINT8 a, CNA_UINT8 b, CNA_UINT8 c, CNA_UINT8 d, CNA_UINT8 prefix = 0) {
    CNA_IPADDR r{};
    r.Type = CNA_IPADDR_TYPE_IPV4;
    r.Prefix = prefix;
    r.Data[0] = a;
    r.Data[1] = b;
    r.Data[2] = c;
    r.Data[3] = d;
    return r;
}

// The rows pin exact wording, including both sides of the gap at 69 and 70 and the end of the
// table at 76 and 77. Codes without a text give a fixed string, even 0xFFFFFFFF.
TEST(StatusText, EveryCodeHasItsText) {
    struct Case {
        CNA_STATUS code;
        const char* text;
    } cases[] = {
        {0, "No Error"},
        {1, "Function parameter check failed, ie: null target pointer"},
        {11, "Library must be Loaded before any other functions are called"},
        {29, "Function is not supported by this hardware/driver/api stack"},
        {43, "Transceiver(SFP) is not installed on this port or unable to communicate to this transceiver."},
        {50, "No Error - but reboot required to complete"},
        {57, "BLANK_VPD"},
        {68, "The adapter chip version does not match the flash update image"},
        {69, "Undefined error"},
        {70, "Undefined error"},
        {71, "Reboot the system and re-attempt the same command to complete"},
        {76, "Invalid preferred primary adapter selected"},
        {77, "Undefined error"},
        {0xFFFFFFFF, "Undefined error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(cnaGetStatusDescription(c.code), c.text) << c.code;
    // Every code up to 76 other than 69 and 70 has a text of its own.
    for (CNA_STATUS s = 0; s <= 76; ++s) {
        // Needed before the next check: EXPECT_STRNE counts a null pointer as different from any
        // text, so a null would pass there as a valid description.
        ASSERT_NE(cnaGetStatusDescription(s), nullptr);
        if (s != 69 && s != 70) {
            EXPECT_STRNE(cnaGetStatusDescription(s), "Undefined error") << s;
        }
    }
}

// The mapping is not a plain offset. 38 stays 38, but 39 becomes 40, and 40, 45, 47 and 50 all
// become 41 while 46 drops to 14. 60 gives 70, a code whose own text is "Undefined error". Large
// unknown values end at 14.
TEST(StatusMaps, ToolLibraryStatus) {
    struct Case {
        CNA_UINT32 vn;
        CNA_STATUS cna;
    } cases[] = {
        {0, 0},   {1, 1},   {38, 38}, {39, 40}, {40, 41}, {45, 41}, {46, 14},          {47, 41},
        {50, 41}, {51, 14}, {59, 14}, {60, 70}, {61, 14}, {1000, 14}, {0xFFFFFFFF, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(cnaVNStatusToCNAStatus(c.vn), c.cna) << c.vn;
}

// Codes are signed here, so -1 is a real case. The rows probe the edges of each group: 159 and 167
// give 14 while 160 and 166 give 28, and 449, 450, 452 and 454 give 14, 32, 28 and 14. 123 gives
// 14 although 122 and 124 give 29.
TEST(StatusMaps, OptionRomResult) {
    struct Case {
        int code;
        CNA_STATUS cna;
    } cases[] = {
        {0, 0},    {24, 0},    {28, 0},    {1, 12},    {4, 12},    {5, 33},    {6, 33},    {10, 33},
        {13, 33},  {15, 33},   {22, 33},   {23, 33},   {25, 33},   {27, 33},   {29, 33},   {33, 33},
        {7, 8},    {9, 8},     {8, 14},    {11, 32},   {12, 32},   {450, 32},  {451, 32},  {16, 29},
        {19, 29},  {20, 29},   {120, 29},  {122, 29},  {124, 29},  {123, 14},  {21, 3},    {34, 27},
        {35, 28},  {39, 28},   {60, 28},   {65, 28},   {160, 28},  {166, 28},  {452, 28},  {453, 28},
        {-1, 14},  {17, 14},   {18, 14},   {40, 14},   {59, 14},   {66, 14},   {119, 14},  {125, 14},
        {159, 14}, {167, 14},  {449, 14},  {454, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(cnaConvertSCFXToStatus(c.code), c.cna) << c.code;
}

// The prefix of 24 must not appear as "/24", unlike the IPv6 form. A Type that is neither IPv4 nor
// IPv6 gives an empty string rather than null.
TEST(AddressText, IPv4IgnoresPrefix) {
    EXPECT_STREQ(cnaIPAddrToStr(ipv4(192, 168, 1, 20, 24)), "192.168.1.20");
    CNA_IPADDR none{};
    EXPECT_STREQ(cnaIPAddrToStr(none), "");
    none.Type = 7;
    EXPECT_STREQ(cnaIPAddrToStr(none), "");
}

// The first run of zero groups becomes "::", even if a later run is longer: 2001:0:0:1:0:0:0:1
// prints as 2001::1:0:0:0:1. A single zero group is shortened too, as in 1::2:3:4:5:6:7. A prefix
// of 0 prints no suffix.
TEST(AddressText, IPv6Compression) {
    struct Case {
        CNA_IPADDR addr;
        const char* text;
    } cases[] = {
        {ipv6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {ipv6({0xfe80, 0, 0, 0, 0, 0, 0, 0}), "fe80::"},
        {ipv6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},
        {ipv6({0x2001, 0, 0, 1, 0, 0, 0, 1}), "2001::1:0:0:0:1"},
        {ipv6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {ipv6({1, 0, 2, 3, 4, 5, 6, 7}), "1::2:3:4:5:6:7"},
        {ipv6({0x2001, 0xdb8, 0x85a3, 0x8d3, 0x1319, 0x8a2e, 0x370, 0x7348}),
         "2001:db8:85a3:8d3:1319:8a2e:370:7348"},
        {ipv6({0xfe80, 0, 0, 0, 0x224, 0x56ff, 0xfe12, 0x3456}, 64), "fe80::224:56ff:fe12:3456/64"},
        // The whole address stays in front of a prefix, however long.
        {ipv6({0x2001, 0xdb8, 0x85a3, 0x8d3, 0x1319, 0x8a2e, 0x370, 0x7348}, 64),
         "2001:db8:85a3:8d3:1319:8a2e:370:7348/64"},
    };
    for (const Case& c : cases) EXPECT_STREQ(cnaIPAddrToStr(c.addr), c.text);
}

// Case and separators differ by type: MAC and WWN text is lowercase with colons, while the FC
// address is uppercase with no separator.
TEST(AddressText, MacWwnFcAndBytes) {
    CNA_MACADDR mac{{0x00, 0x0A, 0xBC, 0xDE, 0xF0, 0x01}, {}};
    EXPECT_STREQ(cnaMACAddrToStr(mac), "00:0a:bc:de:f0:01");
    CNA_WWN wwn{{0x20, 0x00, 0x00, 0x0E, 0x56, 0xAB, 0xCD, 0xEF}};
    EXPECT_STREQ(cnaWWNToStr(wwn), "20:00:00:0e:56:ab:cd:ef");
    CNA_FCADDR fc{{0x01, 0xab, 0x0c}, {}};
    EXPECT_STREQ(cnaFCADDRToStr(fc), "01AB0C");

    CNA_UINT8 bytes[200];
    // Each byte holds its own index, so the text shows which bytes were read.
    for (int i = 0; i < 200; ++i) bytes[i] = static_cast<CNA_UINT8>(i);
    EXPECT_STREQ(cnaByteToStr(bytes, 3), "00:01:02");
    // A count of zero or below still formats one byte, so the source pointer must be readable even
    // then.
    EXPECT_STREQ(cnaByteToStr(bytes + 5, 0), "05");
    EXPECT_STREQ(cnaByteToStr(bytes + 5, -4), "05");
    // A long request is cut at the buffer, never written past it.
    std::string longest = cnaByteToStr(bytes, 200);
    // 85 bytes take two digits each plus 84 colons, 85 * 3 - 1 = 254 characters.
    EXPECT_EQ(longest.size(), 85u * 3 - 1);
    EXPECT_EQ(longest.substr(0, 6), "00:01:");
}

// Uses printf formatting as an independent reference for each byte value. The second value, 255 -
// v, never equals v, so swapped neighbouring bytes show up as a mismatch.
TEST(AddressText, EveryByteValueAsPrintfFormsIt) {
    char want[64];
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const auto b = static_cast<CNA_UINT8>(v), c = static_cast<CNA_UINT8>(255 - v);
        CNA_MACADDR mac{{b, c, b, c, b, c}, {}};
        std::snprintf(want, sizeof want, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", b, c, b, c, b, c);
        EXPECT_STREQ(cnaMACAddrToStr(mac), want);
        // Twelve digits and the terminator, the exact size for the unseparated MAC form.
        char prop[13];
        std::snprintf(want, sizeof want, "%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x", b, c, b, c, b, c);
        EXPECT_STREQ(cnaMACAddrToPropertyStr(mac, prop, sizeof prop), want);
        CNA_WWN wwn{{c, b, c, b, c, b, c, b}};
        std::snprintf(want, sizeof want, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", c, b, c, b, c, b, c, b);
        EXPECT_STREQ(cnaWWNToStr(wwn), want);
        // Eight digit pairs, seven dashes and the terminator make 24.
        char wprop[24];
        std::snprintf(want, sizeof want, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", c, b, c, b, c, b, c, b);
        EXPECT_STREQ(cnaWWNToPropertyStr(wwn, wprop, sizeof wprop), want);
        CNA_FCADDR fc{{b, c, b}, {}};
        std::snprintf(want, sizeof want, "%2.2X%2.2X%2.2X", b, c, b);
        EXPECT_STREQ(cnaFCADDRToStr(fc), want);
    }
}

TEST(AddressText, PropertyForms) {
    CNA_WWN wwn{{0x20, 0x00, 0x00, 0x0E, 0x56, 0xAB, 0xCD, 0xEF}};
    char buf[40];
    // The marker fill makes any write beyond the stated size visible at buf[12].
    std::memset(buf, 'x', sizeof buf);
    // The WWN form cuts at a whole byte: 12 characters hold "20-00-00-0E" and its terminator. A
    // size of 2 cannot hold one digit pair and a terminator, so the result is empty.
    EXPECT_STREQ(cnaWWNToPropertyStr(wwn, buf, 12), "20-00-00-0E");
    EXPECT_EQ(buf[12], 'x');
    EXPECT_STREQ(cnaWWNToPropertyStr(wwn, buf, 24), "20-00-00-0E-56-AB-CD-EF");
    EXPECT_STREQ(cnaWWNToPropertyStr(wwn, buf, 2), "");

    CNA_MACADDR mac{{0x00, 0x0A, 0xBC, 0xDE, 0xF0, 0x01}, {}};
    char own[13];
    EXPECT_EQ(cnaMACAddrToPropertyStr(mac, own, sizeof own), own);
    EXPECT_STREQ(own, "000abcdef001");
    char small[8] = "keep";
    // Unlike the WWN form, the MAC form is not cut. When the buffer is too small or null, the full
    // text comes back in other storage and the caller's buffer stays as it was, so callers must
    // use the returned pointer.
    char* r = cnaMACAddrToPropertyStr(mac, small, sizeof small);
    EXPECT_NE(r, small);
    EXPECT_STREQ(r, "000abcdef001");
    EXPECT_STREQ(small, "keep");
    EXPECT_STREQ(cnaMACAddrToPropertyStr(mac, nullptr, 100), "000abcdef001");
}

// The position in the array is the mode number, so the order of the names matters. 9 is the first
// value past the end.
TEST(AddressText, TeamModes) {
    const char* names[] = {"BALANCE_RR",  "ACTIVE_BACKUP (FailOver)", "BALANCE_XOR",
                           "BROADCAST",   "DYNAMIC_802_3",            "BALANCE_TLB",
                           "BALANCE_ALB", "STATIC_802_3",             "LOAD_BALANCE"};
    for (CNA_UINT32 m = 0; m < 9; ++m) EXPECT_STREQ(cnaTeamModeToStr(m), names[m]);
    EXPECT_STREQ(cnaTeamModeToStr(9), "ERROR");
}

// Colons, dashes and spaces may be mixed or left out, but a dot is refused. "Not Exist" counts as
// success and yields an all-zero address, so a result of 1 does not prove that a real address was
// read.
TEST(Parsers, MacText) {
    struct Case {
        const char* text;
        int ok;
        CNA_UINT8 mac[6];
    } cases[] = {
        {"000abcdef001", 1, {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01}},
        {"00:0A:bc-de f0:01", 1, {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01}},
        {"00-0a-bc-de-f0-01", 1, {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01}},
        {"Not Exist", 1, {}},
        {"00:0a:bc:de:f0:0g", 0, {}},
        {"00:0a:bc:de:f0.01", 0, {}},
        {"000abcdef00g", 0, {}},
        {"00:0a:bc:de:f0", 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        CNA_MACADDR mac;
        // The pattern shows that the parser clears the output itself: after a failure all six
        // address bytes and the reserved bytes must read zero.
        std::memset(&mac, 0x5A, sizeof mac);
        EXPECT_EQ(cnaStrToMACADDR(const_cast<char*>(c.text), &mac), c.ok) << c.text;
        EXPECT_EQ(std::memcmp(mac.Data, c.mac, 6), 0) << c.text;
        EXPECT_EQ(mac.reserved[0] | mac.reserved[1], 0) << c.text;
    }
    CNA_MACADDR mac;
    EXPECT_EQ(cnaStrToMACADDR(nullptr, &mac), 0);
}

// Words match in any case. A refused text leaves the output alone, in contrast to the MAC parser,
// and the starting value 7 makes that visible.
TEST(Parsers, Bool) {
    struct Case {
        const char* text;
        int ok;
        CNA_BOOLEAN value;
    } cases[] = {
        {"TRUE", 1, 1}, {"true", 1, 1}, {"TrUe", 1, 1}, {"1", 1, 1}, {"FALSE", 1, 0},
        {"false", 1, 0}, {"0", 1, 0}, {"yes", 0, 7}, {"2", 0, 7}, {"", 0, 7},
    };
    for (const Case& c : cases) {
        CNA_BOOLEAN v = 7;
        EXPECT_EQ(cnaStrToBool(const_cast<char*>(c.text), &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    CNA_BOOLEAN v = 7;
    EXPECT_EQ(cnaStrToBool(nullptr, &v), 0);
    EXPECT_EQ(v, 7);
}

TEST(Parsers, SubnetMasks) {
    CNA_IPADDR mask;
    EXPECT_EQ(cnaPrefixLenToIPv4SubNetMask(32, &mask), &mask);
    EXPECT_STREQ(cnaIPAddrToStr(mask), "255.255.255.255");
    // 20 bits are two full bytes and the top four bits of the third, hence 240.
    cnaPrefixLenToIPv4SubNetMask(20, &mask);
    EXPECT_STREQ(cnaIPAddrToStr(mask), "255.255.240.0");
    for (CNA_UINT8 bad : {0, 33}) {
        // With a null destination the function returns storage of its own. Lengths 0 and 33 lie
        // outside the accepted range and give an address with Type 0 and no bits set.
        CNA_IPADDR* m = cnaPrefixLenToIPv4SubNetMask(bad, nullptr);
        EXPECT_EQ(m->Type, 0);
        for (CNA_UINT8 b : m->Data) EXPECT_EQ(b, 0);
    }
    // Counting stops at the first gap, so the last 255 adds nothing and the result is 16.
    EXPECT_EQ(cnaSubNetMaskToPrefixLen(ipv4(255, 255, 0, 255)), 16);
    EXPECT_EQ(cnaSubNetMaskToPrefixLen(ipv4(255, 255, 255, 255)), 32);
    EXPECT_EQ(cnaSubNetMaskToPrefixLen(ipv6({0xffff, 0xffff, 0xffff, 0xffff, 0, 0, 0, 0})), 64);
    EXPECT_EQ(cnaSubNetMaskToPrefixLen(ipv6({0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff})), 128);
    CNA_IPADDR other = ipv4(255, 0, 0, 0);
    // The type selects how many bytes are counted; with Type 0 the mask bytes are ignored.
    other.Type = 0;
    EXPECT_EQ(cnaSubNetMaskToPrefixLen(other), 0);
}

TEST(Parsers, Equality) {
    CNA_IPADDR a = ipv4(10, 0, 0, 1, 8), b = ipv4(10, 0, 0, 1, 24);
    b.ScopeID = 3;
    b.Data[8] = 9;  // past the IPv4 bytes
    EXPECT_EQ(cnaIPAddrEqual(&a, &b), 1);
    b.Data[3] = 2;
    EXPECT_EQ(cnaIPAddrEqual(&a, &b), 0);
    CNA_IPADDR c = ipv6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), d = ipv6({0xfe80, 0, 0, 0, 0, 0, 0, 1}, 64);
    EXPECT_EQ(cnaIPAddrEqual(&c, &d), 1);
    d.Data[15] = 2;
    EXPECT_EQ(cnaIPAddrEqual(&c, &d), 0);
    EXPECT_EQ(cnaIPAddrEqual(&a, &c), 0);
    CNA_IPADDR n1{}, n2{};
    // Two addresses of Type 0 are equal whatever their data holds.
    n2.Data[0] = 1;
    EXPECT_EQ(cnaIPAddrEqual(&n1, &n2), 1);
}

// The check answers 1 for an address starting 02:4C:56 and 0 for one starting 00:11:22. A null
// pointer is a plain no.
TEST(Parsers, MakersOui) {
    CNA_MACADDR sim{{0x02, 0x4C, 0x56, 0x10, 0x00, 0x01}, {}};
    EXPECT_EQ(cnaIsVelnorOUI(&sim), 1);
    CNA_MACADDR other{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {}};
    EXPECT_EQ(cnaIsVelnorOUI(&other), 0);
    EXPECT_EQ(cnaIsVelnorOUI(nullptr), 0);
}

}  // namespace
