// Local DCBX parameters: one reader and writer for both families, each port
// on the region of its own port number.
#include "driver/vn_flash.h"
#include "flash_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace flashtest;

namespace {

TEST(DcbxParams, EachPortReadsAndWritesItsOwnRegion) {
    testsupport::reset_sim_host({"--adapters", "r4v,kestra"});
    struct Case {
        const char* ifname;
        const char* adapter;
        uint32_t region_start;  // of the port's DCBX region in the generated layout
    };
    const Case cases[] = {
        {"eth1", "r4v0", 0x3C0000}, {"eth2", "r4v0", 0x3C1000},
        {"eth3", "kestra0", 0x3C0000}, {"eth4", "kestra0", 0x3C1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifname);
        char ifname[16];
        std::strcpy(ifname, c.ifname);
        VN_UINT32 len = 16;
        std::vector<VN_UINT32> buf(0x1000 / 4);
        EXPECT_EQ(vn_get_local_dcbx_params(ifname, buf.data(), &len), VN_STATUS_DATA_TOO_LARGE);
        EXPECT_EQ(len, 0x1000u);  // the size needed

        buf[0] = 0xDCB00000u | c.region_start >> 12;
        len = 8;
        ASSERT_EQ(vn_set_local_dcbx_params(ifname, buf.data(), &len), VN_STATUS_SUCCESS);
        EXPECT_EQ(word_at(image(c.adapter), c.region_start), buf[0]);
        std::vector<VN_UINT32> back(0x1000 / 4);
        len = 0x1000;
        ASSERT_EQ(vn_get_local_dcbx_params(ifname, back.data(), &len), VN_STATUS_SUCCESS);
        EXPECT_EQ(back[0], buf[0]);
    }
    EXPECT_EQ(violations(), "");
}

}  // namespace
