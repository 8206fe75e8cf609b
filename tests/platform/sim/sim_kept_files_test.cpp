// The diagnostic mode's file and its log are written through descriptors the
// simulator keeps between requests, and attributes are opened in a device
// folder it keeps open: whatever replaces them between two requests
// (removed, moved away, linked to another file, the device link pointed
// elsewhere) is used afresh, and a file linked from elsewhere is never
// changed through the link.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

void switch_diag(const char* ifname, char mode) {
    plat::Fd fd = plat::open_device_attr(ifname, "diag_mode", O_RDWR);
    ASSERT_TRUE(fd);
    ASSERT_EQ(plat::write(fd.get(), &mode, 1), 1);
}

// Another writer's change in place: `text` over the file's start, nothing cut.
bool write_over_start(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(sim_path(path).c_str(), "r+");
    if (!f) return false;
    const bool ok = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && ok;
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

// A process's switches are gathered and written to the log together: they
// must reach it however the process ends. The ends are those of this
// executable run again as a child on the same host.
TEST_F(SimKeptFiles, SwitchesReachTheLogHoweverTheProcessEnds) {
    if (std::getenv("LANVORA_TEST_SIM_ROOT")) GTEST_SKIP();
    sim_write("sim/faults", "* commit switched.txt kill\n");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* end;
        const char* ifname;
        int exit_code;
    };
    const Case cases[] = {{"exit", "eth1", 0}, {"signal", "eth2", 128 + SIGTERM}, {"kill", "eth3", 128 + SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        ::setenv("LANVORA_TEST_SIM_ROOT", sim_host().c_str(), 1);
        ::setenv("LANVORA_TEST_SWITCH", (std::string(c.ifname) + " " + c.end).c_str(), 1);
        auto r = run_program(self, {"--gtest_filter=SimKeptFilesChild.SwitchThenEnd"}, sim_host());
        ::unsetenv("LANVORA_TEST_SWITCH");
        ::unsetenv("LANVORA_TEST_SIM_ROOT");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(sim_read(std::string("sim/if/") + c.ifname + "/diag_mode_log"), "10");
    }
}

TEST(SimKeptFilesChild, SwitchThenEnd) {
    const char* how = std::getenv("LANVORA_TEST_SWITCH");
    if (!how) GTEST_SKIP() << "runs as a child of SwitchesReachTheLogHoweverTheProcessEnds";
    char ifname[16] = {}, end[16] = {};
    ASSERT_EQ(std::sscanf(how, "%15s %15s", ifname, end), 2);
    switch_diag(ifname, '1');
    switch_diag(ifname, '0');
    if (std::strcmp(end, "signal") == 0) plat::end_by_signal(SIGTERM);
    if (std::strcmp(end, "kill") == 0) {
        plat::Replacement r;
        if (r.begin(sim_path("tmp/switched.txt")) == 0 && r.write("x") == 0) r.commit();
        FAIL() << "not killed at the commit";
    }
}

TEST_F(SimKeptFiles, AChildLeavesItsParentsSwitchesToTheParent) {
    switch_diag("eth1", '1');
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Written out here: the child leaves the test host alone at its end.
        switch_diag("eth1", '0');
        plat::sim::write_out_switch_logs();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Each process's switches in its own order, each written once.
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "01");
}

TEST_F(SimKeptFiles, SwitchesMadeBeforeAResetStayWithTheHostTheyWereMadeOn) {
    switch_diag("eth1", '1');
    reset_sim_host();
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "");
    switch_diag("eth1", '0');
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "0");
}

TEST_F(SimKeptFiles, TheModeReadsAsItsFileIsNowAfterASwitch) {
    const std::string mode = "/sys/class/net/eth1/device/diag_mode";
    auto read_mode = [] {
        plat::Fd fd = plat::open_device_attr("eth1", "diag_mode", O_RDONLY);
        char buf[8] = {};
        ssize_t n = fd ? plat::pread(fd.get(), buf, sizeof buf, 0) : -1;
        return n < 0 ? std::string("(failed)") : std::string(buf, static_cast<size_t>(n));
    };
    switch_diag("eth1", '1');
    EXPECT_EQ(read_mode(), "1\n");
    // Changed in place by another writer, then replaced by another file.
    ASSERT_TRUE(write_over_start(mode, "0\n"));
    EXPECT_EQ(read_mode(), "0\n");
    const std::string other = sim_path("sim/if/eth1/next_mode");
    sim_write("sim/if/eth1/next_mode", "1\n");
    std::filesystem::rename(other, sim_path(mode));
    EXPECT_EQ(read_mode(), "1\n");
    switch_diag("eth1", '0');
    EXPECT_EQ(read_mode(), "0\n");
    EXPECT_EQ(sim_read(mode), "0\n");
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

namespace {

std::string flash_at(const char* ifname, uint64_t off, size_t len) {
    plat::Fd fd = plat::open_device_attr(ifname, "flash", O_RDWR);
    std::string buf(len, '\0');
    if (!fd || plat::pread(fd.get(), buf.data(), len, off) != static_cast<ssize_t>(len)) return "(failed)";
    return buf;
}

bool erase_sector(const char* ifname, uint64_t off) {
    plat::Fd fd = plat::open_device_attr(ifname, "flash", O_RDWR);
    char cmd[16] = "0xdeadbeef";
    return fd && plat::pwrite(fd.get(), cmd, sizeof cmd, off) == static_cast<ssize_t>(sizeof cmd);
}

}  // namespace

// The image and the counters are kept mapped: a file cut shorter in place
// between requests is read as it is now (an image's missing end as erased
// flash), never through a mapping past its end.
TEST_F(SimKeptFiles, StateFilesCutShorterInPlaceAreReadAsTheyAreNow) {
    const std::string image = sim_path("sim/adapters/kestra0/flash.bin");
    const std::string counters = sim_path("sim/adapters/kestra0/flash_counters");
    constexpr uint64_t kLow = 0x1000, kHigh = 0x3B0000;
    const std::string low = flash_at("eth3", kLow, 64), high = flash_at("eth3", kHigh, 64);
    ASSERT_NE(high, std::string(64, '\xFF'));
    ASSERT_TRUE(erase_sector("eth3", 0x300000));

    ASSERT_EQ(::truncate(image.c_str(), 0x200000), 0);
    ASSERT_EQ(::truncate(counters.c_str(), 0), 0);
    EXPECT_EQ(flash_at("eth3", kLow, 64), low);
    EXPECT_EQ(flash_at("eth3", kHigh, 64), std::string(64, '\xFF'));
    ASSERT_TRUE(erase_sector("eth3", 0x300000));
    EXPECT_EQ(sim_read("sim/adapters/kestra0/flash_counters"), "erases=0000000001\nprograms=0000000000\n");
    EXPECT_EQ(std::filesystem::file_size(image), 0x310000u);  // the erase wrote its sector

    ASSERT_EQ(::truncate(image.c_str(), 0x400000), 0);  // zeros from the cut on
    EXPECT_EQ(flash_at("eth3", kHigh, 64), std::string(64, '\0'));
    EXPECT_EQ(flash_at("eth3", kLow, 64), low);
}

namespace {

int mapped_images() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return -1;
    int n = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps))
        if (std::strstr(line, "/flash.bin")) ++n;
    std::fclose(maps);
    return n;
}

}  // namespace

// Every page of a mapped image a run touches counts in its resident size: a
// run that changes the flash of many adapters keeps one image mapped, not
// one for each.
TEST_F(SimKeptFiles, OneFlashImageIsMappedAtATime) {
    reset_sim_host({"--adapters", "kestra:2"});  // eth1-eth2 on one, eth3-eth4 on the other
    ASSERT_TRUE(erase_sector("eth1", 0x300000));
    ASSERT_TRUE(erase_sector("eth3", 0x300000));
    EXPECT_EQ(mapped_images(), 1);
    ASSERT_TRUE(erase_sector("eth1", 0x310000));
    EXPECT_EQ(mapped_images(), 1);
    EXPECT_EQ(flash_at("eth1", 0x300000, 64), std::string(64, '\xFF'));
    EXPECT_EQ(flash_at("eth3", 0x300000, 64), std::string(64, '\xFF'));
    EXPECT_EQ(sim_read("sim/adapters/kestra1/flash_counters"), "erases=0000000001\nprograms=0000000000\n");
}

// The mode is written over the file's start: a file another writer made
// longer in place between two switches is cut back to the mode.
TEST_F(SimKeptFiles, AModeFileMadeLongerInPlaceIsCutBackByTheNextSwitch) {
    const std::string mode = "/sys/class/net/eth1/device/diag_mode";
    switch_diag("eth1", '1');
    switch_diag("eth1", '0');
    ASSERT_TRUE(write_over_start(mode, "1\n# left by hand\n"));
    switch_diag("eth1", '1');
    EXPECT_EQ(sim_read(mode), "1\n");
    switch_diag("eth1", '0');
    EXPECT_EQ(sim_read(mode), "0\n");
    EXPECT_EQ(sim_read("sim/if/eth1/diag_mode_log"), "1010");
}
