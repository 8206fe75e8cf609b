// R4V flash words kept within a pass: each address gives back the word kept
// for it on that device's chip, whatever order and gaps the words came in, and
// nothing is given outside the pass or after a flash change.
#include "driver/vn_read_once.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

using vn::read_once::keep_word;
using vn::read_once::kept_word;

std::optional<uint32_t> word(const char* device, uint32_t addr) {
    uint32_t v = 0;
    if (!kept_word(device, addr, v)) return std::nullopt;
    return v;
}

TEST(ReadOnceWords, EachAddressGivesTheWordKeptForItOnItsDevice) {
    vn::read_once::Scope pass;
    const char* a = "/sys/class/net/eth1/device/diag_mode";
    const char* b = "/sys/class/net/eth3/device/diag_mode";        // another adapter
    const char* sibling = "/sys/class/net/eth2/device/diag_mode";  // the other port of eth1's
    // A region read in order, one read from its middle backwards, a word
    // next to nothing, one off the word grid, one kept again, another device.
    std::vector<std::pair<uint32_t, uint32_t>> kept;
    for (uint32_t k = 0; k < 600; ++k) kept.push_back({0x4000 + 4 * k, 0xA0000000 + k});
    kept.push_back({0x9008, 1});
    kept.push_back({0x9004, 2});
    kept.push_back({0x20000, 3});
    kept.push_back({0x4002, 4});
    kept.push_back({0x4010, 0xA0000004});
    for (const auto& [addr, v] : kept) keep_word(a, addr, v);
    keep_word(b, 0x4000, 5);
    // Whole runs: one over the end of a kept run, one of its own, one inside.
    const uint32_t over[] = {0xB0, 0xB1, 0xB2}, own[] = {0xC0, 0xC1}, inside[] = {0xA0000004, 0xA0000005};
    vn::read_once::keep_words(a, 0x4000 + 4 * 599, over, 3);
    vn::read_once::keep_words(a, 0x30000, own, 2);
    vn::read_once::keep_words(a, 0x4010, inside, 2);
    kept[599].second = 0xB0;
    kept.push_back({0x4000 + 4 * 600, 0xB1});
    kept.push_back({0x4000 + 4 * 601, 0xB2});
    kept.push_back({0x30000, 0xC0});
    kept.push_back({0x30004, 0xC1});

    for (const auto& [addr, v] : kept) EXPECT_EQ(word(a, addr), v) << std::hex << addr;
    EXPECT_EQ(word(b, 0x4000), 5u);
    EXPECT_EQ(word(sibling, 0x4000), 0xA0000000u) << "the ports of one chip share its flash";
    // Never kept: before, between and after what was, and another device's.
    for (uint32_t addr : {0x3FFCu, 0x4000u + 4 * 602, 0x9000u, 0x900Cu, 0x4006u, 0x20004u, 0x30008u, 0x2FFFCu})
        EXPECT_EQ(word(a, addr), std::nullopt) << std::hex << addr;
    EXPECT_EQ(word(b, 0x4004), std::nullopt);
    EXPECT_EQ(word("/sys/class/net/eth5/device/diag_mode", 0x4000), std::nullopt);
}

TEST(ReadOnceWords, NothingIsKeptOutsideAPassOrAcrossAFlashChange) {
    const char* dev = "/sys/class/net/eth1/device/diag_mode";
    keep_word(dev, 0x100, 7);
    {
        vn::read_once::Scope pass;
        EXPECT_EQ(word(dev, 0x100), std::nullopt);
        keep_word(dev, 0x100, 7);
        keep_word(dev, 0x104, 8);
        EXPECT_EQ(word(dev, 0x104), 8u);
        EXPECT_TRUE(vn::read_once::flash_changed());
        EXPECT_EQ(word(dev, 0x100), std::nullopt);
        EXPECT_EQ(word(dev, 0x104), std::nullopt);
        keep_word(dev, 0x104, 9);
        EXPECT_EQ(word(dev, 0x104), 9u);
    }
    EXPECT_EQ(word(dev, 0x104), std::nullopt);
    vn::read_once::Scope next;
    EXPECT_EQ(word(dev, 0x104), std::nullopt);
}

}  // namespace
