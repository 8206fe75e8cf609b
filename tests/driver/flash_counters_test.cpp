// The simulated flash counts its erases and programs in flash_counters; a
// count goes on from whatever text the file holds.
#include "driver/vn_flash.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

TEST(FlashCounters, GoOnFromTheTextFound) {
    // A Kestra rewrite of one sector: one erase and sixteen page programs.
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "erases=0000000001\nprograms=0000000016\n"},
        {"erases=0000000007\nprograms=0000000009\n", "erases=0000000008\nprograms=0000000025\n"},
        {"erases=2\nprograms=5\n", "erases=0000000003\nprograms=0000000021\n"},
        {"erases=4\n", "erases=0000000005\nprograms=0000000016\n"},
        {"programs=3\n", "erases=0000000001\nprograms=0000000016\n"},
        {"junk\n", "erases=0000000001\nprograms=0000000016\n"},
    };
    const std::string counters = "sim/adapters/kestra0/flash_counters";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        reset_sim_host({"--adapters", "kestra"});
        sim_write(counters, c.before);
        std::vector<VN_UINT32> data(0x1000 / 4);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<VN_UINT32>(i * 2654435761u);
        char ifname[] = "eth1";
        ASSERT_EQ(vn_r4v_write_flash_region(ifname, VN_REGION_FLASH_TEST, 0x1000, data.data()), 0u);
        EXPECT_EQ(sim_read(counters), c.after);
    }
}
