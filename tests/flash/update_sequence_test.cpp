#include "flash/vnfu_sequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> sequence(int32_t device, uint16_t rev, int iltOnly) {
    uint32_t seq[VNFU_MAX_SEQUENCE + 3];
    std::fill(std::begin(seq), std::end(seq), 0xDEADu);
    uint32_t n = 99;
    if (!vnfuInitFlashUpdateSequence(device, rev, iltOnly, seq, &n)) return {};
    EXPECT_LE(n, VNFU_MAX_SEQUENCE);
    EXPECT_EQ(seq[n], 0xDEADu) << "nothing written past the count";
    return {seq, seq + n};
}

TEST(UpdateSequence, ByFamilyFlagAndRevision) {
    using V = std::vector<uint32_t>;
    struct Case {
        int32_t device;
        uint16_t rev;
        int iltOnly;
        V expected;
    } cases[] = {
        {0x8020, 0x54, 0, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81}},
        {0x8021, 0x58, 1, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}},
        {0x8022, 0x5C, 0, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81}},
        {0x8023, 0x60, 1, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}},
        {0x8020, 0x55, 0, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x00, 0x81}},
        {0x8020, 0x5B, 1, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x00}},
        {0x8020, 0x50, 1, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x00}},
        {0x8030, 0, 0, {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16}},
        {0x2031, 0, 1, {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97}},
        {0x8040, 0, 0, {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0x97, 0xA3, 0xB1, 0x81}},
        {0x8044, 0, 1, {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0x97, 0xA3, 0xB1, 0x81}},
        {0x8024, 0x54, 0, {}},
        {0x8000, 0, 0, {}},
        {0x8034, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sequence(c.device, c.rev, c.iltOnly), c.expected)
            << std::hex << c.device << " rev " << c.rev << " iltOnly " << c.iltOnly;
}

TEST(UpdateSequence, FamilyTests) {
    struct Case {
        int32_t id;
        bool r4v, kestra, vintra, tazmir;
    } cases[] = {
        {0x801F, false, false, false, false}, {0x8020, true, false, false, false},
        {0x8023, true, false, false, false},  {0x8024, false, false, false, false},
        {0x2031, false, true, false, false},  {0x2030, false, false, false, false},
        {0x8030, false, true, false, false},  {0x8033, false, true, false, false},
        {0x8040, false, false, true, false},  {0x8044, false, false, true, false},
        {0x8045, false, false, false, false}, {0x8000, false, false, false, true},
        {0x8001, false, false, false, true},  {-1, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vnfuIsR4VDevice(c.id), c.r4v) << std::hex << c.id;
        EXPECT_EQ(vnfuIsKestraDevice(c.id), c.kestra) << std::hex << c.id;
        EXPECT_EQ(vnfuIsVintraDevice(c.id), c.vintra) << std::hex << c.id;
        EXPECT_EQ(vnfuIsTazmirDevice(c.id), c.tazmir) << std::hex << c.id;
    }
}

TEST(UpdateSequence, RegionFailureAndProgressCodes) {
    struct Case {
        uint32_t region, device;
        VNFU_STATUS failure;
        uint32_t progress;
    } cases[] = {
        {0x01, 0x8030, 30, 13}, {0x07, 0x8030, 29, 11}, {0x07, 0x2031, 29, 11}, {0x07, 0x8020, 23, 2},
        {0x07, 0x8040, 23, 2},  {0x14, 0x8030, 33, 14}, {0x16, 0x8030, 33, 15}, {0x81, 0x8040, 33, 9},
        {0x2E, 0x8020, 21, 4},  {0x4F, 0x8020, 22, 3},  {0x70, 0x8020, 20, 5},  {0x72, 0x8020, 19, 6},
        {0x73, 0x8020, 11, 7},  {0x74, 0x8020, 24, 8},  {0x97, 0x8040, 24, 8},  {0xA2, 0x8030, 23, 2},
        {0xA3, 0x8040, 34, 16}, {0xA4, 0x8030, 31, 12}, {0xB1, 0x8040, 35, 17}, {0x71, 0x8020, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vnfuGetUpdateErrorCode(c.region, c.device), c.failure) << std::hex << c.region;
        EXPECT_EQ(vnfuRegionProgressCode(c.region, static_cast<int32_t>(c.device)), c.progress) << std::hex << c.region;
    }
}

}  // namespace
