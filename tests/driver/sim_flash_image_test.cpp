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

// Every DCBX region holds valid settings of its own port: DCBX on, pause
// type 1, the SAN share 40 + 10 x port percent where the family keeps it.
TEST(SimFlashImage, DcbxRegionsHoldEachPortsSettings) {
    testsupport::reset_sim_host();
    struct Case {
        const char* ifname;
        VN_UINT32 region;
        size_t san_at;  // byte of the SAN share (Kestra/Vintra: priority group 1)
        uint8_t san;
        int vintra_flags;  // byte 412, -1 where the family has none
    } cases[] = {
        {"eth1", 0x76, 86, 40, -1},  {"eth1", 0x85, 86, 50, -1},   // R4V
        {"eth3", 0x76, 346, 40, -1}, {"eth3", 0x85, 346, 50, -1},  // Kestra
        {"eth3", 0xA7, 346, 60, -1}, {"eth3", 0xA8, 346, 70, -1},
        {"eth5", 0x76, 346, 40, 0xB}, {"eth5", 0xA8, 346, 70, 0xB},  // Vintra
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ifname) + " region " + std::to_string(c.region));
        char ifname[16];
        std::strcpy(ifname, c.ifname);
        std::vector<VN_UINT32> words(1024 / 4, 0);
        ASSERT_EQ(vn_r4v_read_flash_region(ifname, c.region, 1024, words.data()), VN_STATUS_SUCCESS);
        const auto* b = reinterpret_cast<const uint8_t*>(words.data());
        EXPECT_EQ(b[32], 0x30);  // enabled (bit 4), pause type 1 (bits 5-6)
        EXPECT_EQ(b[c.san_at], c.san);
        if (c.san_at == 346) {
            EXPECT_EQ(b[347], 100 - c.san);  // group 0
            EXPECT_EQ(b[338] >> 4 & 7, 3);    // FCoE priority 3 ...
            EXPECT_EQ(b[372] & 0xF, 1);       // ... in group 1
        }
        if (c.vintra_flags >= 0) {
            EXPECT_EQ(b[412], c.vintra_flags);
        }
    }
    EXPECT_TRUE(violations().empty());
}

}  // namespace
