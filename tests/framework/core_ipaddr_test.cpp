// IP-address text of the command-line program.
#include "framework/cfgn.h"
#include "framework/ipaddr.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Bytes = std::array<uint8_t, 16>;

// Console output is switched off after the record is initialised, because the initialisation would
// set the switch again. TearDown() brings back the defaults for tests that follow.
class CoreIpAddr : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfgn_get_trace_cfg_values()->net_cli_result_output_console.value = 0;  // quiet
    }
    void TearDown() override { cfgn_init_trace_cfg_values(); }
};

// Builds an address from pairs of byte index and value, with the bytes not named left at zero. The
// index is not checked and must be 0 to 15. A group takes two bytes, high byte first, so {{14,
// 0xab}, {15, 0xcd}} is the last group, abcd.
Bytes bytes(std::initializer_list<std::pair<int, uint8_t>> set) {
    Bytes b{};
    for (auto [i, v] : set) b[static_cast<size_t>(i)] = v;
    return b;
}

TEST_F(CoreIpAddr, Ipv6Rules) {
    // err is the reason number, 0 for a valid text. For a refused text, expect is all zeros,
    // because the function must clear the address and leave no partly parsed bytes.
    struct Case {
        const char* text;
        int valid;
        int err;
        Bytes expect;
    };
    // A prefix length such as /64 is accepted but leaves no trace in the bytes. A dotted tail
    // fills the last four bytes, 12 to 15. An eight-group address may end in "::" although nothing
    // is left to fill, while nine groups would need 18 bytes and are refused.
    const Case cases[] = {
        {"::", 1, 0, {}},
        {":::", 1, 0, {}},
        {"::1", 1, 0, bytes({{15, 1}})},
        {"2001:db8::1/64", 1, 0, bytes({{0, 0x20}, {1, 0x01}, {2, 0x0d}, {3, 0xb8}, {15, 1}})},
        {"1:2:3:4:5:6:7:8", 1, 0,
         bytes({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}, {15, 8}})},
        {"1:2:3:4:5:6:7:8/64", 1, 0,
         bytes({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}, {15, 8}})},
        {"FE80::ABCD", 1, 0, bytes({{0, 0xfe}, {1, 0x80}, {14, 0xab}, {15, 0xcd}})},
        {"::ffff:10.1.2.3", 1, 0,
         bytes({{10, 0xff}, {11, 0xff}, {12, 10}, {13, 1}, {14, 2}, {15, 3}})},
        {"::ffff:10.1.2.3/96", 1, 0,
         bytes({{10, 0xff}, {11, 0xff}, {12, 10}, {13, 1}, {14, 2}, {15, 3}})},
        {"1:2:3:4:5:6:7:8::", 1, 0,
         bytes({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}, {15, 8}})},
        {"", 0, 1, {}},
        {"g::1", 0, 2, {}},
        {"1:2:3:4:5:6:7:8:9:10", 0, 4, {}},
        {":", 0, 5, {}},
        {"1.2.3.4", 0, 15, {}},
        {"1::2::3", 0, 6, {}},
        {"1:::2", 0, 6, {}},
        {"::1..2", 0, 6, {}},
        {"::1/2/3", 0, 6, {}},
        {"1:2:3:4:5:6:7", 0, 15, {}},
        {"1:2:3:4:5:6:7/64", 0, 15, {}},
        {"::ffff:10.1.2", 0, 7, {}},
        {"10.1.2.3::", 0, 8, {}},
        {"12345::1", 0, 101, {}},
        {"::ffff:10.1.2.300", 0, 102, {}},
        // Groups that would not fit the 16 bytes.
        {"1:2:3:4:5:6:7:8:9::", 0, 15, {}},
        {"1:2:3:4:5:6:7::8:9", 0, 15, {}},
        {"1::2:3:4:5:6:7:8:9", 0, 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The address sits between guards that must stay untouched.
        std::array<uint8_t, 48> area;
        // The 48 bytes are a guard of 16, the address and another guard of 16. The fill also
        // covers the address itself, so expected zeros must have been written by the call.
        area.fill(0xEE);
        // Preset to a value no case expects, so a call that leaves err alone fails the check.
        int err = -1;
        EXPECT_EQ(cfi_ipv6addr_IsIPv6Address(c.text, &err, area.data() + 16), c.valid);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(0, std::memcmp(area.data() + 16, c.expect.data(), 16));
        for (size_t i = 0; i < 16; ++i) ASSERT_EQ(area[i], 0xEE);
        for (size_t i = 32; i < 48; ++i) ASSERT_EQ(area[i], 0xEE);
        // The message is checked only after a refusal.
        if (!c.valid) {
            EXPECT_STRNE(cfi_ipv6addr_get_error_msg(), "");
        }
    }
}

TEST_F(CoreIpAddr, ReasonTexts) {
    uint8_t a[16];
    int err = 0;
    // One character over the limit of 127. The length is refused before the content matters,
    // although the letters form no address either.
    cfi_ipv6addr_IsIPv6Address(std::string(128, 'a').c_str(), &err, a);
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(), "String of IPv6 address string is too long (128>127");
    cfi_ipv6addr_IsIPv6Address("1:2:3:4:5:6:7", &err, a);
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(),
                 "Suspected number of tokens 7 for IPv6 address string; Expecting 8");
    cfi_ipv6addr_IsIPv6Address("12345::1", &err, a);
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(),
                 "Suspected token \"12345\" for IPv6 address string; Maybe problem with mixed "
                 "notation");
    // The text stays until the next call replaces it or this one clears it.
    cfi_ipv6addr_init_error_msg();
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(), "");
}

TEST_F(CoreIpAddr, TopLevelConverter) {
    // The action chooses what is accepted: 0 takes either kind, 4 only the dotted form and 6 only
    // IPv6. On success type is 4 or 6, and on refusal it is -1.
    struct Case {
        const char* text;
        int action;
        int rc;
        int type;
    };
    // Leading zeros are allowed and read as decimal, so "010" does not fail. Dotted text may have
    // from 4 to 16 parts: three are refused, and a seventeenth would not fit the 16-byte address.
    const Case cases[] = {
        {"192.168.0.1", 0, 0, 4}, {"fe80::1", 0, 0, 6},   {"fe80::1", 4, 136, -1},
        {"1.2.3", 4, 136, -1},    {"1.2.3.x", 4, 100, -1}, {"256.1.1.1", 4, 136, -1},
        {"1.2.3.4", 6, 136, -1},  {"::1", 6, 0, 6},        {"1.x.3.4", 4, 136, -1},
        {"1.2.3.4.", 4, 136, -1}, {"nonsense", 0, 136, -1},
        {"010.0001.2.3", 4, 0, 4}, {"1.2.3.99999999999999999999", 4, 136, -1},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", 4, 0, 4},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", 4, 136, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " action " + std::to_string(c.action));
        std::array<uint8_t, 32> area;
        area.fill(0xEE);
        int type = 0;
        EXPECT_EQ(cfi_IPaddStrToUintWithProtType(c.text, area.data(), c.action, &type), c.rc);
        EXPECT_EQ(type, c.type);
        // The sixteen-part case fills the address to its last byte, so any further write would
        // show here.
        for (size_t i = 16; i < 32; ++i) ASSERT_EQ(area[i], 0xEE);
    }
    uint8_t a[16];
    int type = 0;
    ASSERT_EQ(cfi_IPaddStrToUintWithProtType("10.20.30.40", a, 4, &type), 0);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[3], 40);
    // The array starts uninitialised, so this zero shows that the call also clears beyond the four
    // IPv4 bytes.
    EXPECT_EQ(a[4], 0);
}

TEST_F(CoreIpAddr, CompactText) {
    // A run of zero groups becomes "::", even when it is a single group: in 2001:db8::1:1:1:1:1
    // seven groups are written and one is left out.
    struct Case {
        Bytes address;
        const char* text;
    };
    const Case cases[] = {
        {{}, "::"},
        {bytes({{15, 1}}), "::1"},
        {bytes({{0, 0xfe}, {1, 0x80}}), "fe80::"},
        {bytes({{0, 0x20}, {1, 0x01}, {2, 0x0d}, {3, 0xb8}, {15, 1}}), "2001:db8::1"},
        {bytes({{0, 0x20}, {1, 0x01}, {2, 0x0d}, {3, 0xb8}, {7, 1}, {9, 1}, {11, 1}, {13, 1}, {15, 1}}),
         "2001:db8::1:1:1:1:1"},
        // Two equal zero runs: the first is compressed.
        {bytes({{1, 1}, {7, 2}, {13, 3}, {15, 4}}), "1::2:0:0:3:4"},
        {bytes({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10},
                {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}}),
         "102:304:506:708:90a:b0c:d0e:f10"},
    };
    for (const Case& c : cases) {
        // The longest full form is eight groups of four digits and seven colons, 39 characters,
        // plus the terminating zero.
        char out[40];
        cfi_ipv6addr_build_ipv6_str_compact(c.address.data(), 0, out);
        EXPECT_STREQ(out, c.text);
    }
    char out[40];
    // With 1 as the second argument the groups keep their leading zeros, while the zero run is
    // still compressed.
    cfi_ipv6addr_build_ipv6_str_compact(bytes({{15, 1}}).data(), 1, out);
    EXPECT_STREQ(out, "::0001");
}

TEST_F(CoreIpAddr, TextHelpers) {
    int err = 0;
    // Empty pieces between separators are not counted: only a, b and c are.
    EXPECT_EQ(cfi_get_tokens_cnt("a:b::c/", ":/", &err), 3);
    EXPECT_EQ(cfi_get_tokens_cnt("", ":", &err), 0);
    EXPECT_EQ(err, 1);
    // Matches do not overlap: five colons hold two pairs, and the last colon is left over.
    EXPECT_EQ(cfi_contains_pat_in_str_cnt(":::::", "::"), 2);
    char out[8];
    // The 0 asks for the text before the pattern and 1 for the text after it. If the pattern is
    // missing, 0 yields the whole text, cut to the buffer.
    cfi_get_str_before_or_after("ab::cd", out, sizeof out, 0, "::");
    EXPECT_STREQ(out, "ab");
    cfi_get_str_before_or_after("ab::cd", out, sizeof out, 1, "::");
    EXPECT_STREQ(out, "cd");
    cfi_get_str_before_or_after("ab::", out, sizeof out, 1, "::");
    EXPECT_STREQ(out, "");
    cfi_get_str_before_or_after("a-very-long-text", out, sizeof out, 0, "::");
    EXPECT_STREQ(out, "a-very-");  // bounded
    std::strcpy(out, "keep");
    cfi_get_str_after_chars("abc", out, sizeof out, ":");
    EXPECT_STREQ(out, "keep");
    // The text after the last separator is taken, not after the first.
    cfi_get_str_after_chars("a:b:c", out, sizeof out, ":");
    EXPECT_STREQ(out, "c");
    EXPECT_EQ(cfi_hex_to_bin("ABcd", &err), 0xabcd);
    // A successful conversion resets err, which still held 1 from the empty text above.
    EXPECT_EQ(err, 0);
    cfi_hex_to_bin("12345", &err);
    // Four hex digits, one address group, are the limit.
    EXPECT_EQ(err, 1);
    EXPECT_EQ(cfi_dec_to_bin("255", &err), 255);
    cfi_dec_to_bin("2x5", &err);
    // The decimal reader tells its errors apart: 1 for a character that is no digit, 2 for a
    // number above 255.
    EXPECT_EQ(err, 1);
    cfi_dec_to_bin("256", &err);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(cfi_is_dot_loc_ok(":::.../"), 1);
    EXPECT_EQ(cfi_is_dot_loc_ok("...::"), 0);
    EXPECT_EQ(cfi_is_dot_loc_ok(".:..."), 0);
    char buf[6];
    cfi_mksprintf(buf, sizeof buf, "%s", "abcdefgh");
    // A buffer of 6 keeps four characters here, one fewer than snprintf() would.
    EXPECT_STREQ(buf, "abcd");
}

}  // namespace
