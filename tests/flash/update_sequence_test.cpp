/*
 * Checks the tables that drive a flash update: which regions are written for a device and in what
 * order, which IDs belong to which family, and which failure and progress codes go with a region.
 * The sequence helper wraps the C-style call and turns its buffer and count into a vector, so a
 * whole order can be compared at once.
 */
#include "flash/vnfu_sequence.h"

#include "driver/vn_device_ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the regions in update order, or an empty vector when the device is refused. The empty
// expectations in the table below therefore mean that the call returned false.
std::vector<uint32_t> sequence(int32_t device, uint16_t rev, int iltOnly) {
    // The spare slots keep seq[n] inside the array even when n reaches VNFU_MAX_SEQUENCE, and the
    // 0xDEAD fill shows whether the call wrote beyond its count.
    uint32_t seq[VNFU_MAX_SEQUENCE + 3];
    std::fill(std::begin(seq), std::end(seq), 0xDEADu);
    uint32_t n = 99;
    if (!vnfuInitFlashUpdateSequence(device, rev, iltOnly, seq, &n)) return {};
    EXPECT_LE(n, VNFU_MAX_SEQUENCE);
    EXPECT_EQ(seq[n], 0xDEADu) << "nothing written past the count";
    return {seq, seq + n};
}

// In the 0x8020 to 0x8023 rows the revision picks the seventh region: 0x54 gives 0x74, while 0x58,
// 0x5C and 0x60 give 0x97. Other revisions, such as 0x55, leave 0x00 in that slot rather than
// shortening the list. A set iltOnly drops the trailing 0x81 there, but the 0x8044 row keeps it.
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

// Every ID (and some outside 16 bits), against the update's column of the
// device-ID table.
TEST(UpdateSequence, FamilyTests) {
    using vn::devid::Family;
    auto update = [](int32_t id, Family f) { return vn::devid::in_family(id, f, vn::devid::List::Update); };
    // Starts below zero and ends above 0xFFFF so that a test which cuts the ID to 16 bits would be
    // caught. ASSERT ends the run at the first mismatch instead of reporting thousands.
    for (int32_t id = -2; id <= 0x10001; ++id) {
        ASSERT_EQ(vnfuIsR4VDevice(id), update(id, Family::R4V)) << std::hex << id;
        ASSERT_EQ(vnfuIsKestraDevice(id), update(id, Family::Kestra)) << std::hex << id;
        ASSERT_EQ(vnfuIsVintraDevice(id), update(id, Family::Vintra)) << std::hex << id;
        ASSERT_EQ(vnfuIsTazmirDevice(id), update(id, Family::Tazmir)) << std::hex << id;
    }
    // An ID whose low 16 bits name a family is still no member.
    EXPECT_FALSE(vnfuIsR4VDevice(0x18020));
}

// The device matters for region 0x07: 0x8030 and 0x2031 give failure 29 and progress 11, while
// 0x8020 and 0x8040 give 23 and 2. Region 0x71 has no entry of its own and yields failure 1 with
// progress 0.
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
