// MAC, address and IP texts of the port model, and the MAC map with no
// model loaded.
#include "portmodel/nicadapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pins the exact results of the model's text and byte helpers for MACs, WWNs, FC addresses and IP
// records, then the lookups between the two MACs of a pair. Nothing here loads a model: inputs are
// literals or local arrays. The check and the converter run on the same table of texts, so their
// differences show side by side. The map is tested twice, first through the list the model fills
// itself, then through variants that take a pair array. Wrapping the address text in std::string
// makes gtest compare characters, not pointers.
std::string mac_of(const CNA_MACADDR& m) { return pm::cnaMACAddrToStr(m); }

TEST(MacTexts, CheckAndConverterAgreeOnEveryForm) {
    struct Case {
        const char* text;
        int check;         // nicadapter_validateMACFormat
        int convert;       // nicadapter_StrToMACADDR
        const char* mac;   // the address when converted
    };
    const Case cases[] = {
        {"0A1B2C3D4E5F", 0, 0, "0a:1b:2c:3d:4e:5f"},
        {"0a:1b:2c:3d:4e:5f", 0, 0, "0a:1b:2c:3d:4e:5f"},
        {"0a-1b-2c-3d-4e-5f", 0, 0, "0a:1b:2c:3d:4e:5f"},
        {"0a 1b 2c 3d 4e 5f", 0, 0, "0a:1b:2c:3d:4e:5f"},
        {"  0a:1b:2c:3d:4e:5f  ", 100, 0, "0a:1b:2c:3d:4e:5f"},  // blanks: trimmed by the converter only
        {"0a:1b-2c:3d:4e:5f", 100, 1, "00:00:00:00:00:00"},    // mixed separators name no address
        {"0a-1b-2c-3d-4e:5f", 100, 1, "00:00:00:00:00:00"},
        {"1234", 0, 0, "00:00:00:00:12:34"},
        {"12", 0, 0, "00:00:00:00:00:12"},
        {"123", 0, 0, "00:00:00:00:01:23"},  // a lone leading digit gets a leading 0
        {"123456789ab", 0, 0, "01:23:45:67:89:ab"},
        {"0A1B2C3D4E5F0", 100, 1, "00:00:00:00:00:00"},  // 13 characters
        {"1", 100, 1, "00:00:00:00:00:00"},
        {"", 100, 1, "00:00:00:00:00:00"},
        {"0g1b2c3d4e5f", 100, 1, "00:00:00:00:00:00"},
        {"0a:1b:2c:3d:4e:5", 100, 1, "00:00:00:00:00:00"},
        {"0a::1b:2c:3d:4e:5f", 100, 1, "00:00:00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(nicadapter_validateMACFormat(c.text), c.check);
        char buffer[64];
        // The converter trims its argument in place, so it gets a writable copy rather than the
        // literal. The longest row has 21 characters and fits whole.
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        CNA_MACADDR mac;
        // The fill makes a refused row meaningful: the zero address expected there appears only if
        // the converter clears its output, otherwise ee:ee:ee:ee:ee:ee would show.
        std::memset(&mac, 0xEE, sizeof mac);
        EXPECT_EQ(nicadapter_StrToMACADDR(buffer, &mac), c.convert);
        EXPECT_EQ(mac_of(mac), c.mac);
        // Whatever the check accepts, the converter accepts too.
        if (c.check == 0) {
            // The rule holds one way only: the row padded with blanks fails the check with 100 and
            // still converts.
            EXPECT_EQ(c.convert, 0);
        }
    }
}

TEST(MacTexts, ConverterTrimsTheCallersTextInPlace) {
    char text[] = "  0a:1b:2c:3d:4e:5f\t\r\n";
    CNA_MACADDR mac{};
    ASSERT_EQ(nicadapter_StrToMACADDR(text, &mac), 0);
    // The text is compared from the start of the array, so the address has moved over the two
    // leading blanks as well as losing the tab and line end.
    EXPECT_STREQ(text, "0a:1b:2c:3d:4e:5f");
    EXPECT_EQ(nicadapter_StrToMACADDR(nullptr, &mac), 1);
    EXPECT_EQ(nicadapter_StrToMACADDR(text, nullptr), 1);
    EXPECT_EQ(nicadapter_validateMACFormat(nullptr), 100);
}

TEST(MacTexts, FormattersOfAddressesAndNames) {
    const CNA_MACADDR zero{};
    // The two bytes after Data are non-zero so that a formatter reading past the six address bytes
    // would show 77.
    const CNA_MACADDR mac{{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}, {0x77, 0x77}};
    EXPECT_STREQ(get_CNA_MACADDR_string(&zero), "None");
    EXPECT_STREQ(get_CNA_MACADDR_string(nullptr), "None");
    EXPECT_STREQ(get_CNA_MACADDR_string(&mac), "0a:1b:2c:3d:4e:5f");
    EXPECT_STREQ(get_CNA_MACADDR_string2(mac.Data), "0a:1b:2c:3d:4e:5f");
    // This formatter prints a zero address as digits, where the one above answers "None".
    EXPECT_STREQ(pm::cnaMACAddrToStr(zero), "00:00:00:00:00:00");
    EXPECT_STREQ(pm::cnaWWNToStr(CNA_WWN{{0x20, 0, 0, 0x0e, 0x1e, 0xAB, 0xcd, 1}}), "20:00:00:0e:1e:ab:cd:01");
    EXPECT_STREQ(pm::cnaFCADDRToStr(CNA_FCADDR{{0x0a, 0xbc, 0x01}, {}}), "0ABC01");
}

TEST(MacTexts, ComparisonsAndHexNumbers) {
    // The arrays differ in opposite directions at both ends, so the sign of a result tells which
    // end was compared first.
    const CNA_UINT8 a[6] = {1, 0, 0, 0, 0, 2};
    const CNA_UINT8 b[6] = {2, 0, 0, 0, 0, 1};
    EXPECT_EQ(nicadapter_CompareMACs(a, b), 1);  // the last byte counts most
    EXPECT_EQ(nicadapter_CompareMACs(b, a), -1);
    EXPECT_EQ(nicadapter_CompareMACs(a, a), 0);
    // Null gives a value apart from -1, 0 and 1; a caller that tests only the sign would take it
    // for "less".
    EXPECT_EQ(nicadapter_CompareMACs(a, nullptr), -1000);
    EXPECT_EQ(cmpMAC(a, b), -1);  // text order: "01:..." before "02:..."
    // The port number decides first: 2 against 1 gives 1. With equal ports the MACs decide in text
    // order, so the next line gives -1 although nicadapter_CompareMACs gives 1 for the same pair.
    EXPECT_EQ(nicadapter_Compare_PhysicalPorts_and_MACs(a, 2, b, 1), 1);
    EXPECT_EQ(nicadapter_Compare_PhysicalPorts_and_MACs(a, 1, b, 1), -1);
    EXPECT_EQ(nicadapter_equal_MACs(a, nullptr), 0);
    EXPECT_EQ(nicadapter_core_Hex2UnsignedInteger("  1fz"), 0x1fu);
    // The negative number wraps to the same value that the next call returns for null, so the
    // value alone does not tell them apart.
    EXPECT_EQ(nicadapter_core_Hex2UnsignedInteger("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(nicadapter_core_GetValueFromString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(nicadapter_get_char_count_in_str("0a:1b:2c", ':'), 2);
}

TEST(IpTexts, AddressRecordsAsText) {
    CNA_IPADDR v4{};
    ASSERT_EQ(nicadapter_StrToIPv4("192.168.0.1", &v4), 0);
    EXPECT_EQ(v4.Type, CNA_IPADDR_TYPE_IPV4);
    EXPECT_STREQ(nicadapter_IPToStr(&v4), "192.168.0.1");
    CNA_IPADDR v6{};
    ASSERT_EQ(nicadapter_StrToIP("fe80::1", &v6), 0);
    EXPECT_EQ(v6.Type, CNA_IPADDR_TYPE_IPV6);
    EXPECT_STREQ(nicadapter_IPToStr(&v6), "fe80::1");
    // A zeroed record has a text of its own, while a null pointer gives an empty one.
    CNA_IPADDR none{};
    EXPECT_STREQ(nicadapter_IPToStr(&none), "Not Available");
    EXPECT_STREQ(nicadapter_IPToStr(nullptr), "");
    CNA_IPADDR bad{};
    EXPECT_NE(nicadapter_StrToIPv4("300.1.1.1", &bad), 0);
    EXPECT_EQ(bad.Type, 0);
    EXPECT_EQ(nicadapter_StrToIP(nullptr, &bad), 1);
}

TEST(MacMap, EmptyWithoutAModel) {
    nicadapter_populate_mac_map_list();
    const CNA_UINT8 m[6] = {0, 0x0e, 0x1e, 1, 2, 3};
    EXPECT_EQ(nicadapter_get_physical_mac_for_laa_mac(m), nullptr);
    EXPECT_EQ(nicadapter_get_lla_mac_for_physical_mac(m), nullptr);
    // This compares pointers: with no pair found the caller's own array comes back, so the result
    // lives no longer than that array.
    EXPECT_EQ(nicadapter_get_corresponding_mac(m), m);
    EXPECT_EQ(nicadapter_show_mac_map_list(), 1);
}

TEST(MacMap, LookUpsInBothDirections) {
    // Each pair holds the physical MAC first and the LAA one second. The second pair has the same
    // address in both places.
    const NICADAPTER_MAC_PAIR pairs[] = {
        {{{0, 1, 1, 1, 1, 1}, {}}, {{2, 9, 9, 9, 9, 9}, {}}},
        {{{0, 2, 2, 2, 2, 2}, {}}, {{0, 2, 2, 2, 2, 2}, {}}},
    };
    const CNA_UINT8 phy0[6] = {0, 1, 1, 1, 1, 1};
    const CNA_UINT8 laa0[6] = {2, 9, 9, 9, 9, 9};
    const CNA_MACADDR* found = nicadapter_get_physical_mac_for_laa_mac_impl(pairs, 2, laa0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::memcmp(found->Data, phy0, 6), 0);
    found = nicadapter_get_lla_mac_for_physical_mac_impl(pairs, 2, phy0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::memcmp(found->Data, laa0, 6), 0);
    // The order of arguments matters: the LAA address goes first and the physical one second, and
    // the swapped call below gives 0.
    EXPECT_EQ(nicadapter_macs_equal(laa0, phy0, pairs, 2), 1);
    EXPECT_EQ(nicadapter_macs_equal(phy0, laa0, pairs, 2), 0);
    EXPECT_EQ(nicadapter_macs_equal(nullptr, phy0, pairs, 2), 0);
}

}  // namespace
