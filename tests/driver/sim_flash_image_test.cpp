// The generated flash of every family holds each region the tools read, the
// feature mask where the family keeps it, and data (not erased flash) in the
// regions nothing interprets.
#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "flash_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace flashtest;

namespace {

struct FamilyCase {
    const char* ifname;
    std::vector<VN_UINT32> regions;
    VN_UINT32 feature_mask;
};

TEST(SimFlashImage, EveryFamilyHasTheRegionsTheToolsRead) {
    testsupport::reset_sim_host();
    const std::vector<VN_UINT32> common = {0x71, 0x76, 0x81, 0x82, 0x84, 0x85, 0x91, 0x93, 0x97};
    const FamilyCase cases[] = {
        {"eth1", {0x74, 0x80}, 0x5},                      // R4V
        {"eth3", {0x98, 0xA7, 0xA8}, 0x7},                // Kestra
        {"eth5", {0x95, 0x96, 0x98, 0xA7, 0xA8}, 0xF},    // Vintra
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifname);
        char ifname[16];
        std::strcpy(ifname, c.ifname);
        std::vector<VN_UINT32> regions = common;
        regions.insert(regions.end(), c.regions.begin(), c.regions.end());
        for (VN_UINT32 r : regions) {
            VN_UINT32 size = 0;
            EXPECT_EQ(vn_get_flash_region_size(ifname, r, &size), VN_STATUS_SUCCESS) << std::hex << r;
            EXPECT_GT(size, 0u) << std::hex << r;
        }
        VN_UINT32 mask = 0;
        EXPECT_EQ(vn_npar_get_feature_mask(ifname, &mask), VN_STATUS_SUCCESS);
        EXPECT_EQ(mask, c.feature_mask);

        // The flash test's scratch region holds data, not erased flash.
        std::vector<VN_UINT32> scratch(0x1000 / 4, 0xFFFFFFFFu);
        ASSERT_EQ(vn_r4v_read_flash_region(ifname, 0x84, 0x1000, scratch.data()), VN_STATUS_SUCCESS);
        EXPECT_LT(std::count(scratch.begin(), scratch.end(), 0xFFFFFFFFu), 8);
    }
    EXPECT_TRUE(violations().empty());
}

}  // namespace
