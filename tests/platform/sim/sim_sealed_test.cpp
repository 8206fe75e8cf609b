// A simulated host answers for itself: who runs the program, where, and which
// semaphore keys it uses never come from the machine running the tests.
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/utsname.h>

using testsupport::reset_sim_host;
using testsupport::sim_write;

namespace {

// Each test edits the host's own files, so the host is reset before every one; an identity or
// driver state changed in one test can't reach the next.
class SimSealed : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

// The fresh host answers as uid 0, so the first checks hold even when an ordinary user runs the
// tests.
TEST_F(SimSealed, IdentityComesFromTheHost) {
    struct utsname u;
    ASSERT_EQ(plat::host_uname(&u), 0);
    EXPECT_STREQ(u.nodename, "simhost");
    EXPECT_STREQ(u.release, "5.14.0-sim");
    std::string name;
    EXPECT_EQ(plat::effective_uid(), 0u);
    ASSERT_TRUE(plat::user_name(plat::effective_uid(), name));
    EXPECT_EQ(name, "root");

    // There is no reset after these writes: the same process must see the new ids and host name on
    // its next calls, so an answer kept from the checks above would fail here.
    sim_write("sim/identity", "euid=1000\negid=1000\n");
    sim_write("/etc/hostname", "other\n");
    EXPECT_EQ(plat::effective_uid(), 1000u);
    ASSERT_TRUE(plat::user_name(plat::effective_uid(), name));
    EXPECT_EQ(name, "vnuser");
    ASSERT_TRUE(plat::group_name(plat::effective_gid(), name));
    EXPECT_EQ(name, "vnuser");
    // An id without a user must be reported as a failure, not given a made-up name.
    EXPECT_FALSE(plat::user_name(4242, name));
    ASSERT_EQ(plat::host_uname(&u), 0);
    EXPECT_STREQ(u.nodename, "other");
}

TEST_F(SimSealed, TheStatisticsCountIsSetApartFromTheStatistics) {
    ethtool_drvinfo d{};
    d.cmd = ETHTOOL_GDRVINFO;
    ASSERT_EQ(plat::ethtool("eth1", &d), 0);
    const uint32_t real = d.n_stats;
    EXPECT_GT(real, 0u);
    std::string state = testsupport::sim_read("sim/if/eth1/driver");
    // The old state is written back with one line added, so only the count differs: a real count
    // of 20 must then be reported as 27.
    sim_write("sim/if/eth1/driver", state + "n_stats=" + std::to_string(real + 7) + "\n");
    // Zeroing drops the first answer and the command with it, so cmd has to be set again.
    d = {};
    d.cmd = ETHTOOL_GDRVINFO;
    ASSERT_EQ(plat::ethtool("eth1", &d), 0);
    EXPECT_EQ(d.n_stats, real + 7);
}

TEST_F(SimSealed, SystemPathsLieInTheHostAndTheUsersPathsWhereTheyAre) {
    const std::string& root = testsupport::sim_host();
    struct Case {
        std::string path, resolved;
    };
    // The last case already lies below the root and must not get the prefix twice; a relative path
    // stays as it is.
    for (const Case& c : std::vector<Case>{{"/sys/class/net", root + "/sys/class/net"},
                                           {"/etc/hostname", root + "/etc/hostname"},
                                           {"/var/log/x", root + "/var/log/x"},
                                           {"/dev", root + "/dev"},
                                           {"/tmp/lanvora.trace.txt", "/tmp/lanvora.trace.txt"},
                                           {"/tmp", "/tmp"},
                                           {"/home/user/x.cfg", "/home/user/x.cfg"},
                                           {"x.cfg", "x.cfg"},
                                           {root + "/sim/faults", root + "/sim/faults"}})
        EXPECT_EQ(plat::resolve(c.path), c.resolved) << c.path;

    // A file the user names below /tmp is written there, not into the host.
    testsupport::TempDir dir;
    ASSERT_EQ(plat::write_file(dir.file("out.txt"), "kept\n"), 0);
    EXPECT_EQ(testsupport::read_text(dir.file("out.txt")), "kept\n");
    // Had the path been mapped into the host, its folder would show up below the root.
    EXPECT_FALSE(std::filesystem::exists(root + dir.path()));
}

}  // namespace
