/*
 * Runs the option ROM region functions against the flashtest fake device. The write half sends a
 * small buffer through the two gatekeepers, which either pass a region on as one device write or
 * refuse it with 1. The read half checks how a region is copied into a caller's buffer of stated
 * size. flashtest::install has to run first, because the fake's regions, failure switches and
 * recorded reads and writes are what the checks look at.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "flash/vnfu_update.h"

namespace {

using flashtest::fake;

// Gives the index into gDeviceUpdateFunctions that the update functions take in place of a device
// ID. The subtraction is meaningful only if find_device returned an entry of that table.
int row_of(uint32_t device) {
    return static_cast<int>(flash::find_device(device) - gDeviceUpdateFunctions);
}

// For the FC function the chip revision chooses between two firmware regions: 0x58 takes 0x97 and
// refuses 0x74, while 0x54 does the reverse.
TEST(UpdateOptRom, GatekeepersPassOnlyTheirRegions) {
    struct Case {
        bool ethernet;
        uint16_t chip;
        uint32_t region;
        int32_t result;
    } cases[] = {
        {true, 0, 0x2E, 0},     {true, 0, 0x7A, 0},     {true, 0, 0x7B, 0},     {true, 0, 0x07, 1},
        {false, 0x58, 0x97, 0}, {false, 0x58, 0x74, 1}, {false, 0x54, 0x74, 0}, {false, 0x54, 0x97, 1},
        {false, 0x58, 0x72, 0}, {false, 0x58, 0x70, 0}, {false, 0x58, 0x73, 0}, {false, 0x58, 0x07, 0},
        {false, 0x58, 0x4F, 0}, {false, 0x58, 0x81, 0}, {false, 0x58, 0x2E, 1},
    };
    std::vector<uint8_t> buf(16, 0x5A);
    for (const Case& c : cases) {
        // Installed again for each case, since the check below expects the write count of this
        // case alone.
        flashtest::install();
        int row = row_of(0x8020);
        int32_t rc = c.ethernet ? vnfuEthernetUpdateR4VOptionRom(nullptr, row, buf.data(), c.region, 16)
                                : vnfuFCUpdateR4VOptionRom(nullptr, row, c.chip, buf.data(), c.region, 16);
        EXPECT_EQ(rc, c.result) << std::hex << c.region << " chip " << c.chip;
        EXPECT_EQ(fake().writes.size(), c.result == 0 ? 1u : 0u) << std::hex << c.region;
    }
    flashtest::install();
    // A null buffer is refused although 0x97 with chip 0x58 passes in the table above.
    EXPECT_EQ(vnfuFCUpdateR4VOptionRom(nullptr, row_of(0x8020), 0x58, nullptr, 0x97, 16), 1);
    EXPECT_TRUE(fake().writes.empty());
}

TEST(UpdateOptRom, RegionReadChecksTheCallersBuffer) {
    flashtest::install();
    fake().regions[0x81] = std::vector<uint8_t>(0x40, 0x11);
    fake().regions[0x2E] = std::vector<uint8_t>(0x80, 0x22);
    const int row = row_of(0x8020);
    std::vector<uint8_t> buf(0x40, 0xEE);
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x81, 0x40), 0);
    EXPECT_EQ(buf, std::vector<uint8_t>(0x40, 0x11));
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x2E, 0x40), 1) << "region larger than the buffer";
    // The size is compared before any device read, so the refused region leaves no trace in the
    // read log.
    EXPECT_EQ(std::count(fake().reads.begin(), fake().reads.end(), 0x2Eu), 0);
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x4F, 0x40), 0) << "not in the layout";
    // Still all 0xEE: neither the refusal nor the region absent from the layout touched the
    // buffer, even though the latter returns 0.
    EXPECT_EQ(buf, std::vector<uint8_t>(0x40, 0xEE));
    fake().fail_read_region = 0x81;
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x81, 0x40), 1);
    fake().flt_status = 5;
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x81, 0x40), 1);
    fake().flt_status = 0;
    fake().regions.clear();
    // With no regions at all the status is 37, distinct from the 0 given when a single region is
    // absent.
    EXPECT_EQ(vnfuGetHBAOptionROMInfos(nullptr, row, buf.data(), 0x81, 0x40), 37);
}

}  // namespace
