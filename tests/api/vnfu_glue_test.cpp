// The API's row in the flash library's operations table, on a simulated host,
// and the library's statuses as API statuses.
#include "cna/cna_vnfu.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

// Checks the link between the API and the flash library: the registered operations, the status
// translation, and reads of the flash layout and one region by interface name. The device table is
// shared by the whole process, so the registration test empties it before and after.
TEST(VnfuGlue, InitRegistersThreeFamiliesOnce) {
    testsupport::reset_sim_host();
    flash::clear_devices();
    cnaVNFUInit();
    cnaVNFUInit();
    ASSERT_EQ(gDeviceUpdateFunctionCount, 3u);
    EXPECT_EQ(gDeviceUpdateFunctions[0].deviceID, 0x8020u);
    EXPECT_EQ(gDeviceUpdateFunctions[1].deviceID, 0x8030u);
    EXPECT_EQ(gDeviceUpdateFunctions[2].deviceID, 0x8040u);
    EXPECT_EQ(gDeviceUpdateFunctions[0].vnfuReadFlashRegion, &cnaVNFUReadFlashRegion);
    EXPECT_EQ(gDeviceUpdateFunctions[2].vnfuLogMsg, &cnaVNFULogMsg);
    flash::clear_devices();
}

TEST(VnfuGlue, StatusMap) {
    // Several codes can share one answer, as 10 and 19 do with 61. Codes without an answer of
    // their own, such as 27, 99 and -1, fall back to 49.
    const struct {
        VNFU_STATUS in;
        CNA_STATUS out;
    } rows[] = {{0, 0},   {2, 29},  {3, 51},  {4, 13},  {5, 32},  {6, 52},  {7, 53},  {9, 54},  {10, 61},
                {19, 61}, {11, 55}, {12, 56}, {13, 47}, {15, 47}, {14, 57}, {16, 58}, {17, 59}, {18, 60},
                {20, 62}, {21, 63}, {22, 64}, {23, 65}, {24, 66}, {25, 67}, {26, 68}, {34, 72}, {35, 73},
                {36, 74}, {37, 75}, {1, 49},  {8, 49},  {27, 49}, {28, 49}, {99, 49}, {-1, 49}};
    for (const auto& r : rows) EXPECT_EQ(cnaVNFUStatusToCNAStatus(r.in), r.out) << r.in;
}

TEST(VnfuGlue, LayoutTableAndRegionsOfASimulatedAdapter) {
    testsupport::reset_sim_host();
    char eth1[] = "eth1";
    VNFU_FLASH_LAYOUT_TABLE flt;
    VN_UINT32 size = 0;
    ASSERT_EQ(cnaVNFUGetFlashLayoutTable(eth1, &flt, &size), 0);
    ASSERT_GT(flt.NoOfRegions, 0u);
    EXPECT_EQ(flt.Region.size(), flt.NoOfRegions);
    // Eight bytes of header and eight for each region, so three regions would make 32.
    EXPECT_EQ(size, 8 + 8 * flt.NoOfRegions);
    VN_UINT32 vpd_size = 0;
    // The read below needs the region's exact size, and zero here means the table does not list
    // it.
    for (const auto& r : flt.Region)
        if (r.Region == 0x81) vpd_size = r.Size;
    ASSERT_GT(vpd_size, 0u);
    std::vector<VN_UINT8> vpd(vpd_size);
    EXPECT_EQ(cnaVNFUReadFlashRegion(eth1, 0x81, vpd_size, vpd.data()), 0);
    EXPECT_EQ(vpd[0], 0x82);

    char nowhere[] = "eth99";
    EXPECT_EQ(cnaVNFUGetFlashLayoutTable(nowhere, &flt, &size), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cnaVNFUReadFlashRegion(nowhere, 0x81, vpd_size, vpd.data()), 1);

    // Nonzero at first, to show that a failed call clears all three parts.
    VN_UINT32 a = 9, b = 9, c = 9;
    EXPECT_EQ(cnaVNFUGetRunningFirmwareVersion(nowhere, &a, &b, &c), 1);
    EXPECT_EQ(a + b + c, 0u);
}
