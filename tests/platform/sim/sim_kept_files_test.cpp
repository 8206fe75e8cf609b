// The diagnostic mode's file and its log are written through descriptors the
// simulator keeps between requests, and attributes are opened in a device
// folder it keeps open: whatever replaces them between two requests
// (removed, moved away, linked to another file, the device link pointed
// elsewhere) is used afresh, and a file linked from elsewhere is never
// changed through the link.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace testsupport;

namespace {

void switch_diag(const char* ifname, char mode) {
    plat::Fd fd = plat::open_device_attr(ifname, "diag_mode", O_RDWR);
    ASSERT_TRUE(fd);
    ASSERT_EQ(plat::write(fd.get(), &mode, 1), 1);
}

class SimKeptFiles : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

}  // namespace

TEST_F(SimKeptFiles, TheLogRemovedOrMovedBetweenWritesIsWrittenAfresh) {
    switch_diag("eth1", '1');
    switch_diag("eth1", '0');
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "10");

    std::filesystem::rename(sim_path("sim/if/eth1/diag_mode_log"), sim_path("sim/if/eth1/old_log"));
    switch_diag("eth1", '1');
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "1");
    EXPECT_EQ(sim_read("sim/if/eth1/old_log"), "10");

    std::filesystem::remove(sim_path("sim/if/eth1/diag_mode_log"));
    switch_diag("eth1", '0');
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "0");
    EXPECT_EQ(sim_read("/sys/class/net/eth1/device/diag_mode"), "0\n");
}

TEST_F(SimKeptFiles, AFileLinkedFromElsewhereIsCopiedBeforeItChanges) {
    switch_diag("eth2", '1');
    // Another file now shares the mode file's content (as a pristine host's
    // file does): the next switch leaves it as it was.
    const std::string mode = sim_path("/sys/class/net/eth2/device/diag_mode");
    const std::string other = sim_path("sim/if/eth2/pristine_mode");
    sim_write("sim/if/eth2/pristine_mode", "1\n");
    std::filesystem::remove(mode);
    std::filesystem::create_hard_link(other, mode);
    switch_diag("eth2", '0');
    EXPECT_EQ(sim_read("/sys/class/net/eth2/device/diag_mode"), "0\n");
    EXPECT_EQ(sim_read("sim/if/eth2/pristine_mode"), "1\n");
    EXPECT_EQ(sim_read("sim/if/eth2/diag_mode_log"), "10");
}

namespace {

// The port's PCI configuration space as its "config" attribute gives it (a
// plain file of the device folder).
std::string config_of(const char* ifname) {
    plat::Fd fd = plat::open_device_attr(ifname, "config", O_RDONLY);
    char buf[64] = {};
    if (!fd || plat::pread(fd.get(), buf, sizeof buf, 0) <= 0) return "(failed)";
    return std::string(buf, sizeof buf);
}

}  // namespace

TEST_F(SimKeptFiles, AnAttributeIsOpenedInTheFolderItsLinkLeadsToNow) {
    const std::string before = config_of("eth1"), other = config_of("eth3");
    ASSERT_NE(before, other);
    const std::string link = sim_path("/sys/class/net/eth1/device");
    const auto target = std::filesystem::read_symlink(sim_path("/sys/class/net/eth3/device"));
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(target, link);
    EXPECT_EQ(config_of("eth1"), other);
}
