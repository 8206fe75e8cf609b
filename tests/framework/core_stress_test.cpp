// Generated inputs for the parsers of outside text: addresses never write
// past their 16 bytes, a valid address survives its compact text, and the
// configuration reader keeps only well-formed name/value pairs.
#include "framework/cfgn.h"
#include "framework/cfi_list.h"
#include "framework/ipaddr.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "testsupport.h"

namespace {

// Feeds random text to the address parsers and to the configuration reader, and checks rules that
// must hold for any input instead of fixed results. Result output to the console is switched off
// in the shared configuration, which each test starts from anew.
class CoreStress : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfgn_get_trace_cfg_values()->net_cli_result_output_console.value = 0;
    }
    void TearDown() override { cfgn_init_trace_cfg_values(); }
};

// The length is drawn from 0 to max_len inclusive. A character that occurs several times in the
// alphabet is picked more often. The alphabet must not be empty, or size() - 1 would wrap around.
std::string random_text(std::mt19937& rng, const std::string& alphabet, size_t max_len) {
    std::uniform_int_distribution<size_t> len(0, max_len), pick(0, alphabet.size() - 1);
    std::string s;
    for (size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

TEST_F(CoreStress, AddressTextStaysInsideItsBytes) {
    // A fixed seed repeats the same inputs, so a failure can be reproduced.
    std::mt19937 rng(20261214);
    const std::string alphabet = "0123456789abcdefABCDEF::::::....//gx ";
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds stay near the length of a real address, even rounds go far beyond it.
        const std::string text = random_text(rng, alphabet, i % 2 ? 40 : 140);
        SCOPED_TRACE(text);
        // The address gets the middle 16 bytes; the 16 on either side hold 0xEE, and a changed one
        // reveals a write out of bounds.
        std::array<uint8_t, 48> area;
        area.fill(0xEE);
        int err = 0;
        const int valid = cfi_ipv6addr_IsIPv6Address(text.c_str(), &err, area.data() + 16);
        for (size_t k = 0; k < 16; ++k) ASSERT_EQ(area[k], 0xEE);
        for (size_t k = 32; k < 48; ++k) ASSERT_EQ(area[k], 0xEE);
        ASSERT_EQ(valid == 1, err == 0);
        if (valid) {
            // Eight groups of four digits and seven colons make 39 characters, plus the
            // terminator.
            char compact[40];
            cfi_ipv6addr_build_ipv6_str_compact(area.data() + 16, 0, compact);
            uint8_t again[16];
            ASSERT_EQ(cfi_ipv6addr_IsIPv6Address(compact, &err, again), 1) << compact;
            ASSERT_EQ(0, std::memcmp(again, area.data() + 16, 16)) << compact;
        }
        // Filled again so that the second parser is measured on fresh guard bytes.
        area.fill(0xEE);
        int type = 0;
        cfi_IPaddStrToUintWithProtType(text.c_str(), area.data() + 16, 0, &type);
        for (size_t k = 0; k < 16; ++k) ASSERT_EQ(area[k], 0xEE);
        for (size_t k = 32; k < 48; ++k) ASSERT_EQ(area[k], 0xEE);
    }
}

TEST_F(CoreStress, ConfigurationReaderKeepsWellFormedPairs) {
    testsupport::TempDir dir;
    std::mt19937 rng(7);
    // The zero byte is added on its own because a string built from a literal ends at the first
    // one. Repeated line ends and equals signs make short lines and pairs more likely.
    const std::string alphabet = std::string("ab.=# \t\r\n\n\n=") + '\0' + "\x01\xff";
    for (int i = 0; i < 300; ++i) {
        const std::string path = dir.file("c" + std::to_string(i) + ".cfg");
        testsupport::write_text(path, random_text(rng, alphabet, 700));
        CFI_LISTM list;
        cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
        // Reading succeeds whatever the content; malformed lines are no error.
        ASSERT_EQ(cfgn_read_config_file(path.c_str(), &list), 0);
        CFGN_NAME_VALUE e;
        for (uint64_t k = 0; k < cfi_nlistm_get_size(&list); ++k) {
            ASSERT_EQ(cfi_listm_get_node_at_idx(&list, &e, k), 1);
            const std::string name = e.name, value = e.value;
            EXPECT_FALSE(name.empty());
            EXPECT_LE(name.size() + value.size(), 255u);
            EXPECT_EQ(name.find_first_of("=#\n"), std::string::npos);
            EXPECT_EQ(value.find_first_of("=#\n"), std::string::npos);
            EXPECT_NE(name.front(), ' ');
            EXPECT_NE(name.back(), '\t');
            if (!value.empty()) {
                EXPECT_NE(value.back(), ' ');
            }
        }
        // Applying random pairs may change any setting, so the record is initialised again, and
        // that in turn requires switching the console output off once more.
        cfgn_set_trace_cfg_values(&list);
        cfi_listm_free(&list);
        cfgn_init_trace_cfg_values();
        cfgn_get_trace_cfg_values()->net_cli_result_output_console.value = 0;
    }
}

}  // namespace
