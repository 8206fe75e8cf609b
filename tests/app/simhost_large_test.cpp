// lanvora-simhost makes large hosts: a family followed by a count repeats it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport.h"

namespace {

using testsupport::run_program;
using testsupport::TempDir;

TEST(SimhostLarge, FamilyCountRepeatsTheAdapter) {
    TempDir dir;
    const auto r = run_program("lanvora-simhost", {"--adapters", "r4v,kestra:3", dir.file("h")}, "");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // lo, eth0 (another maker's NIC), two ports of each of four adapters.
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("h") + "/sys/class/net")) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(std::filesystem::exists(dir.file("h") + "/sim/adapters/kestra2"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("h") + "/sim/adapters/kestra3"));
}

TEST(SimhostLarge, BadCountsAreRefused) {
    TempDir dir;
    for (const char* bad : {"kestra:0", "kestra:", "kestra:x", "kestra:201", "r4v:150,kestra:51", "kestra:-1"}) {
        const auto r = run_program("lanvora-simhost", {"--adapters", bad, dir.file("h")}, "");
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(r.err.find("lanvora-simhost: "), std::string::npos) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.file("h"))) << bad;
    }
}

}  // namespace
