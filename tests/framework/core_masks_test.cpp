// Feature masks: token language, defaults, validation, CLI mask bits.
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {


// Checks how short text tokens such as "L64-1", stored in the trace configuration record, switch
// single bits of 32-bit feature masks. Every test starts with the record re-initialised, no
// simulated system and the default patterns off. A test writes tokens into keys of that one shared
// record through give, and the cfgn calls then read them from there. The last two tests cover a
// mask that the library stores itself: it is loaded either from a raw value or from defaults plus
// tokens, and read back bit by bit.
class CoreMasks : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfgn_set_superimpose_cli_default_bitmask(0);
        cfgn_set_simulated_OS(-1);
    }
    // The record, the simulated system and the default switch outlive the fixture, so the same
    // reset runs again afterwards and later tests see none of it.
    void TearDown() override { SetUp(); }
    // Text longer than the key's array is cut but stays terminated.
    void give(CFGN_TEXT& key, const char* value) {
        std::snprintf(key.value, sizeof key.value, "%s", value);
        key.active = 1;
    }
};

TEST_F(CoreMasks, TokenTable) {
    struct Case {
        const char* value;
        uint32_t start;
        uint32_t expect;
    };
    // The start column is bit 0 before the update and expect is bit 0 after it. In "W64-1 VM-0
    // L64-1" the first two tokens name other systems and are passed over, so the third one sets
    // the bit.
    const Case cases[] = {
        {"L64-1", 0, 1},            // this system
        {"l64-1", 0, 1},            // any letter case
        {"L86-1", 0, 0},            // another system leaves the bit
        {"L64-0", 1, 0},
        {"L64-U", 1, 1},
        {"ALL-1", 0, 1},
        {"ALL-0 L64-1", 1, 0},      // the first deciding token wins
        {"L64-U ALL-1", 0, 1},      // "-U" decides nothing
        {"W64-1 VM-0 L64-1", 0, 1},
        {"L64-1\tALL-0", 0, 0},     // a tab makes one invalid token
        {"", 1, 1},
        {"  L64-1", 0, 1},          // empty tokens decide nothing
        {"garbage", 1, 1},
    };
    CFGN_TEXT& key = cfgn_get_trace_cfg_values()->net_cli_trace_param_lanvora_mask_1_bit_0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        give(key, c.value);
        // Bit 8 is set beforehand and must survive each case, which shows that deciding bit 0
        // leaves other bits alone.
        uint32_t mask = c.start | 0x100;
        // The result is 0 even for "garbage": a bad token leaves the bit as it was and is no
        // failure of the call.
        EXPECT_EQ(cfgn_update_mask(&mask, CFGN_MASK_TYPE_LANVORA, 1, 0), 0);
        EXPECT_EQ(mask, c.expect | 0x100);
    }
}

TEST_F(CoreMasks, SimulatedSystemSelectsItsPrefix) {
    give(cfgn_get_trace_cfg_values()->net_cli_trace_param_vntools_mask_1_bit_4, "VM-1 L64-0");
    uint32_t mask = 0;
    // System 7 reads the VM tokens, so "VM-1" sets bit 4, which is 0x10.
    ASSERT_EQ(cfgn_set_simulated_OS(7), 0);
    cfgn_update_mask(&mask, CFGN_MASK_TYPE_VNTOOLS, 1, 0);
    EXPECT_EQ(mask, 0x10u);
    cfgn_set_simulated_OS(-1);
    // The mask still holds 0x10 here. With the simulation off "L64-0" applies and clears it again.
    cfgn_update_mask(&mask, CFGN_MASK_TYPE_VNTOOLS, 1, 0);
    EXPECT_EQ(mask, 0u);
    // An unknown system number is refused with 1 and the earlier setting of -1 stays in force.
    EXPECT_EQ(cfgn_set_simulated_OS(9), 1);
    EXPECT_EQ(cfgn_get_simulated_OS(), -1);
    EXPECT_EQ(cfgn_getOS(), 6);
}

TEST_F(CoreMasks, DefaultPatternsOnlyWithoutAFile) {
    uint32_t api = 2;
    // With the switch at 0 this call must leave the mask alone, and so must the update from
    // untouched keys.
    cfgn_superimpose_mask_defaults_4_netwqmapi(&api, 1, 1);
    cfgn_update_mask(&api, CFGN_MASK_TYPE_NETWQMAPI, 1, 1);
    EXPECT_EQ(api, 0x2u);  // a file was read
    cfgn_set_superimpose_cli_default_bitmask(1);
    cfgn_superimpose_mask_defaults_4_netwqmapi(&api, 1, 1);
    // The pattern adds bit 4 and keeps the bit that was already there: 0x02 | 0x10 = 0x12.
    EXPECT_EQ(api, 0x12u);
    // Starting from all ones makes the bits that a pattern clears visible. The low byte 0xE4 means
    // bits 0, 1, 3 and 4 were cleared, 0xFC means bits 0 and 1, and 0x80 means bits 0 to 6.
    uint32_t tools = 0xFFFFFFFF, npar = 0xFFFFFFFF, cli = 0xFFFFFFFF;
    cfgn_superimpose_mask_defaults_4_vntools(&tools, 1, 0);
    cfgn_superimpose_mask_defaults_4_npar(&npar, 1, 0);
    cfgn_superimpose_mask_defaults_4_lanvora(&cli, 1, 0);
    EXPECT_EQ(tools, 0xFFFFFFE4u);
    EXPECT_EQ(npar, 0xFFFFFFFCu);
    EXPECT_EQ(cli, 0xFFFFFF80u);
    EXPECT_EQ(cfgn_superimpose_mask_defaults(nullptr, "1", 1, 1, 0), 100);
}

TEST_F(CoreMasks, LookupsRefuseOutOfRange) {
    char buf[64];
    int active = 0;
    // Each call breaks one rule: the mask type, the mask number, the bit (31 is the last), and
    // then a null pointer for the active flag.
    EXPECT_EQ(cfgn_get_bit_cfgvalue(5, 1, 0, buf, sizeof buf, &active), 100);
    EXPECT_EQ(cfgn_get_bit_cfgvalue(1, 2, 0, buf, sizeof buf, &active), 100);
    EXPECT_EQ(cfgn_get_bit_cfgvalue(1, 1, 32, buf, sizeof buf, &active), 100);
    EXPECT_EQ(cfgn_get_bit_cfgvalue(1, 1, 31, buf, sizeof buf, nullptr), 100);
    // A size of 20 leaves room for 19 characters, exactly "net.cli.trace.param". Cutting the name
    // still counts as success.
    EXPECT_EQ(cfgn_get_tag_name(4, 1, 7, buf, 20), 0);
    EXPECT_STREQ(buf, "net.cli.trace.param");  // cut at size - 1
    EXPECT_EQ(cfgn_get_tag_name(0, 1, 7, buf, sizeof buf), 100);
    uint32_t mask = 5;
    EXPECT_EQ(cfgn_update_mask(&mask, CFGN_MASK_TYPE_NPAR, 2, 0), 100);
    // A refused update must leave the caller's mask as it was.
    EXPECT_EQ(mask, 5u);
    EXPECT_EQ(cfgn_update_mask(nullptr, 1, 1, 0), 100);
}

TEST_F(CoreMasks, DescriptionsAndBinaryText) {
    EXPECT_STREQ(cfgn_getOSDescription(6), "Linux x64 (6)");
    EXPECT_STREQ(cfgn_getOSDescription(7), "ESX");
    EXPECT_STREQ(cfgn_getOSDescription(9), "Unsupported (9)");
    EXPECT_STREQ(cfgn_getBitDescription(3, 1, 4), "mask-type: netwqmapi mask-num: 1 bit: 4");
    EXPECT_STREQ(cfgn_getBitDescription(8, 1, 4), "mask-type: unknown mask-num: 1 bit: 4");
    // The text always has the highest bit first, so bits 31 and 0 appear at the two ends.
    EXPECT_STREQ(cfgn_get_bin_str(0x80000001), "10000000000000000000000000000001");
    EXPECT_EQ(cfgn_is_token_valid("vm-u"), 1);
    // A token needs a prefix and one of the endings 0, 1 or U; a wrong ending fails just as a
    // missing one does.
    EXPECT_EQ(cfgn_is_token_valid("L64-2"), 0);
    EXPECT_EQ(cfgn_is_token_valid("L64"), 0);
}

TEST_F(CoreMasks, SubtokenHelpers) {
    int count = 0;
    // Two blanks in a row do not produce an empty token, so the count is 3.
    EXPECT_EQ(cfgn_get_subtokens_count("a  b c", 64, &count, " "), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cfgn_get_subtokens_count("", 64, &count, " "), 1);
    char tok[4];
    // Indexes start at 0, so index 1 is "longtoken". The four-byte buffer keeps three characters
    // and the terminator, and the call still succeeds.
    EXPECT_EQ(cfgn_get_token_of_idx(1, "a longtoken c", tok, sizeof tok, " "), 0);
    EXPECT_STREQ(tok, "lon");
    // Three tokens have the indexes 0 to 2, so 3 is already past the end.
    EXPECT_EQ(cfgn_get_token_of_idx(3, "a b c", tok, sizeof tok, " "), 1);
    EXPECT_EQ(cfgn_get_token_of_idx(-1, "a b c", tok, sizeof tok, " "), 1);
}

TEST_F(CoreMasks, ValidationWarnsWithoutChangingValues) {
    CFGN_TRACE_CONFIG& c = *cfgn_get_trace_cfg_values();
    give(c.net_cli_trace_param_npar_mask_1_bit_2, "L64-1\tALL-0");
    give(c.net_cli_trace_param_lanvora_mask_1_bit_5, "L64-1 L64-0");
    // This pair contradicts itself like the one above, but in lower case, and the expected output
    // holds no warning for it.
    give(c.net_cli_trace_param_lanvora_mask_1_bit_6, "l64-1 l64-0");
    testsupport::capture_stdout();
    EXPECT_EQ(cfgn_validate_bitmasks(), 0);
    const std::string out = testsupport::captured_stdout();
    EXPECT_EQ(out,
              "Warning: Invalid token: \"L64-1\tALL-0\" following "
              "\"net.cli.trace.param.npar.mask.1.bit.2\"\n"
              "Warning: Tokens: L64-1 and L64-0 are exclusive for tag: "
              "\"net.cli.trace.param.lanvora.mask.1.bit.5\"\n");
    // Validation must leave the simulated system as it found it, since later updates choose their
    // tokens by it.
    EXPECT_EQ(cfgn_get_simulated_OS(), -1);
    EXPECT_STREQ(c.net_cli_trace_param_lanvora_mask_1_bit_5.value, "L64-1 L64-0");
    uint32_t cli = 0;
    cfgn_update_mask(&cli, CFGN_MASK_TYPE_LANVORA, 1, 0);
    // Both keys start with a token that sets their bit, so bits 5 and 6 give 0x20 | 0x40 = 0x60
    // despite the "-0" that follows.
    EXPECT_EQ(cli, 0x60u);  // first deciding token sets both bits
}

TEST_F(CoreMasks, ExtraMessagesGoToTheUser) {
    uint32_t mask = 0;
    testsupport::capture_stdout();
    cfgn_update_mask(&mask, CFGN_MASK_TYPE_VNTOOLS, 1, 1);
    EXPECT_EQ(testsupport::captured_stdout(), "");
    cfgn_force_display_extra_messages_for_mask_setting();
    EXPECT_EQ(cfgn_display_extra_messages_for_mask_setting(), 1);
    testsupport::capture_stdout();
    cfgn_update_mask(&mask, CFGN_MASK_TYPE_VNTOOLS, 1, 1);
    // The operations text has one letter for each of the 32 bits. No key decides anything here, so
    // all are "u" and the mask stays 0.
    EXPECT_EQ(testsupport::captured_stdout(),
              "MASK: before setting=0x00000000; setting operations(uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu); "
              "after setting: mask=0x00000000  mask_type: 1 mask_num: 1\n");
}

TEST_F(CoreMasks, CliMaskBits) {
    // The value has bits 0, 25 and 29 set.
    uint32_t m = 0x22000001;
    cfgn_feature_update(&m);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(0), 1);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(29), 1);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(1), 0);
    // This variant has no error result: a bit number outside 0 to 31 reads as 0, just like a clear
    // bit.
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(32), 0);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(-1), 0);
    int v = 7;
    // This variant returns a status and delivers the bit through the pointer. Starting v at 7
    // proves that it was written.
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value(25, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value(40, &v), 100);
    EXPECT_EQ(cfgn_feature_update(nullptr), 100);
    cfgn_feature_init();
    EXPECT_EQ(cfgn_feature_get(), 0u);
}

TEST_F(CoreMasks, CliMaskFromDefaultsAndTokens) {
    CFGN_TRACE_CONFIG& c = *cfgn_get_trace_cfg_values();
    give(c.net_cli_trace_param_lanvora_mask_1_bit_8, "L64-1");
    give(c.net_cli_trace_param_lanvora_mask_1_bit_2, "ALL-1");
    give(c.net_cli_trace_param_lanvora_mask_1_bit_29, "W64-1");
    cfgn_set_superimpose_cli_default_bitmask(1);
    ASSERT_EQ(cfgn_lanvora_feature_set(), 0);
    // Bits 8 and 2 give 0x100 | 0x004. Bit 2 is among those the default pattern clears, so finding
    // it set shows that tokens are applied after the defaults. "W64-1" is for another system and
    // leaves bit 29 clear.
    EXPECT_EQ(cfgn_feature_get(), 0x104u);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(8), 1);
    EXPECT_EQ(cfgn_get_lanvora_bitmask1_bit_value_v2(29), 0);
}

}  // namespace
