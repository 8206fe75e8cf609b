/*
 * Runs the VPD update as a whole: read a region from the fake device, put the new versions into
 * its keywords, renew the checksum and write it back. A MultibootVersions value supplies the
 * numbers, and the device decides which of them go into V4 and V5. The second test covers regions
 * that must stay unwritten, each with its own status.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "flash/vnfu_vpd_edit.h"
#include "vpd_fixture.h"

namespace {

using flashtest::fake;

// The versions differ from one another so that a value put into the wrong keyword shows up. The
// firmware major can be set because it decides how many digits V3 uses.
MultibootVersions versions(uint8_t fwMajor = 4) {
    MultibootVersions v{};
    v.NewEFIVersionMajor = 3, v.NewEFIVersionMinor = 4;
    v.NewRiscFwVersionMajor = fwMajor, v.NewRiscFwVersionMinor = 2, v.NewRiscFwVersionSubMinor = 3;
    v.NewBiosVersionMajor = 1, v.NewBiosVersionMinor = 11;
    v.NewFCoEBiosVersionMajor = 2, v.NewFCoEBiosVersionMinor = 22;
    v.NewFCodeVersionMajor = 5, v.NewFCodeVersionMinor = 55;
    v.NewFCoEFCodeVersionMajor = 6, v.NewFCoEFCodeVersionMinor = 66;
    v.NewMultibootVersionMajor = 4, v.NewMultibootVersionMinor = 12, v.NewMultibootVersionSubMinor = 1;
    return v;
}

int row_of(uint32_t device) { return static_cast<int>(flash::find_device(device) - gDeviceUpdateFunctions); }

// On 0x8020, V4 and V5 take the FCoE versions 2.22 and 6.66; on 0x2031 they take 1.11 and 5.55. RM
// is the multiboot version without dots, so 4.12.1 becomes 041201. V3 would become 04.02.03, which
// does not fit the 7 characters of 4.11.06 and is left alone without failing the update. From
// firmware major 100 on, each part has three digits.
TEST(UpdateVpdRegion, VersionKeywordsByDeviceAndFallbacks) {
    struct Case {
        const char* what;
        uint32_t device, region;
        vpdfix::Fields fields;
        uint8_t fwMajor;
        VNFU_STATUS status;
        vpdfix::Fields expected;  // fields after the update (when written)
    } cases[] = {
        {"R4V: V3 of another length is left",
         0x8020, 0x81, {{"V1", "00.00"}, {"V3", "4.11.06"}, {"V4", "00.00"}, {"V5", "00.00"}, {"RM", "000000"}}, 4, 0,
         {{"V1", "03.04"}, {"V3", "4.11.06"}, {"V4", "02.22"}, {"V5", "06.66"}, {"RM", "041201"}}},
        {"FC chip takes the FC BIOS and FCode versions",
         0x2031, 0x14, {{"V3", "00.00.00"}, {"V4", "00.00"}, {"V5", "00.00"}, {"RM", "000000"}}, 4, 0,
         {{"V3", "04.02.03"}, {"V4", "01.11"}, {"V5", "05.55"}}},
        {"firmware major 100 or more", 0x8020, 0x81, {{"V3", "000.000.000"}, {"RM", "000000"}}, 100, 0,
         {{"V3", "100.002.003"}}},
        {"no RM: embedded FFV keyword", 0x8020, 0x81, {{"VA", "FFV04.06.11"}}, 4, 0, {{"VA", "FFV04.12.01"}}},
        {"Kestra: V9 when RM is missing", 0x8030, 0x81, {{"V9", "040611"}}, 4, 0, {{"V9", "041201"}}},
        {"R4V does not try V9", 0x8020, 0x81, {{"V9", "040611"}}, 4, 15, {}},
        {"no image version keyword at all: nothing written", 0x8020, 0x81, {{"V1", "00.00"}}, 4, 15, {}},
    };
    for (const Case& c : cases) {
        // Installs all three devices used in the table and clears the write log, which is compared
        // with exactly one region below.
        flashtest::install({0x8020, 0x8030, 0x2031});
        fake().regions[c.region] = vpdfix::make(c.fields, 0x100);
        MultibootVersions v = versions(c.fwMajor);
        std::vector<uint8_t> copy(0x100, 0);
        EXPECT_EQ(vnfuUpdateR4VVpdRegion(nullptr, row_of(c.device), c.device, &v, c.region, 0x100, copy.data()),
                  c.status)
            << c.what;
        if (c.status != 0) {
            // Status 15 also covers the case where V1 could have been edited: without a keyword
            // for the image version the whole region stays unwritten.
            EXPECT_TRUE(fake().writes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(fake().writes, std::vector<uint32_t>{c.region}) << c.what;
        const auto& written = fake().regions[c.region];
        for (const auto& [kw, value] : c.expected) EXPECT_EQ(vpdfix::field(written, kw), value) << c.what << " " << kw;
        EXPECT_TRUE(vpdfix::checksum_ok(written)) << c.what;
        // The caller's copy receives the edited bytes, not those first read from the region.
        EXPECT_EQ(copy, written) << c.what;
    }
}

TEST(UpdateVpdRegion, RegionsThatAreNotWritten) {
    MultibootVersions v = versions();
    flashtest::install();
    // All 0xFF is what erased flash reads as. It gives 14, the same status as a region that is
    // absent and read as zeros.
    fake().regions[0x14] = std::vector<uint8_t>(0x100, 0xFF);
    EXPECT_EQ(vnfuUpdateAndRestoreKestraVPD(nullptr, row_of(0x8030), 0x8030, &v, 0x14, 0x100), 14) << "blank";
    EXPECT_EQ(vnfuUpdateAndRestoreKestraVPD(nullptr, row_of(0x8030), 0x8030, &v, 0x16, 0x100), 14)
        << "not in the layout: read as zeros";
    EXPECT_EQ(vnfuUpdateR4VVpdRegion(nullptr, row_of(0x8020), 0x8020, &v, 0x2E, 0x100, nullptr), 36);
    auto noEnd = vpdfix::make({{"RM", "000000"}}, 0x100);
    // 0x78 is the VPD end tag. Replacing it leaves valid fields with no end to the block, which
    // gives 13.
    std::replace(noEnd.begin(), noEnd.end(), uint8_t{0x78}, uint8_t{0x77});
    fake().regions[0x81] = noEnd;
    EXPECT_EQ(vnfuUpdateAndRestoreR4VVPD(nullptr, row_of(0x8020), 0x8020, &v, 0x100), 13);
    // The region holds 0x200 bytes but the call asks for 0x100, so it is refused rather than
    // updated in part.
    fake().regions[0x81] = vpdfix::make({{"RM", "000000"}}, 0x200);
    EXPECT_EQ(vnfuUpdateAndRestoreR4VVPD(nullptr, row_of(0x8020), 0x8020, &v, 0x100), 1)
        << "region larger than the size asked";
    EXPECT_TRUE(fake().writes.empty());
}

}  // namespace
