// The simulator keeps its state files in memory between requests; whatever
// changes them between two requests (the test itself, in place or by
// replacing a file, a folder or a link, or another process) is seen by the
// next request.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

std::string driver_version(const std::string& ifname) {
    ethtool_drvinfo d{};
    d.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(ifname, &d) != 0) return "(failed)";
    return d.version;
}

// A plain chip register as the port's "crb" attribute gives it.
uint32_t crb_word(const std::string& ifname, uint32_t reg) {
    plat::Fd fd = plat::open_device_attr(ifname.c_str(), "crb", O_RDWR);
    uint32_t v = 0;
    if (!fd || plat::pread(fd.get(), &v, sizeof v, reg) != static_cast<ssize_t>(sizeof v)) return 0xDEAD;
    return v;
}

std::string adapter_of(const std::string& ifname) {
    std::string id = sim_read("/sys/class/net/" + ifname + "/device/sim_adapter");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

// Overwrites the file's bytes where they are (no new file, same size, as a
// stream opened for update does).
void overwrite_in_place(const std::string& path, const std::string& text) {
    std::fstream f(sim_path(path), std::ios::binary | std::ios::in | std::ios::out);
    f << text;
}

class SimFileCache : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

}  // namespace

TEST_F(SimFileCache, AFileChangedInPlaceBetweenRequestsIsReadAgain) {
    sim_write("sim/if/eth1/driver", "driver=vncnic\nversion=1.0.0\n");  // the host's own file
    EXPECT_EQ(driver_version("eth1"), "1.0.0");
    overwrite_in_place("sim/if/eth1/driver", "driver=vncnic\nversion=2.0.0\n");
    EXPECT_EQ(driver_version("eth1"), "2.0.0");
}

TEST_F(SimFileCache, AFolderOrLinkReplacedAtItsPathIsReadFromTheNewOne) {
    const std::string a = adapter_of("eth1"), b = adapter_of("eth3");
    ASSERT_NE(a, b);
    sim_write("sim/adapters/" + a + "/crb_regs", "0x00001000=0x11111111\n");
    sim_write("sim/adapters/" + b + "/crb_regs", "0x00001000=0x22222222\n");
    EXPECT_EQ(crb_word("eth1", 0x1000), 0x11111111u);

    // The port's device link now leads to the other adapter's function.
    const std::string link = sim_path("/sys/class/net/eth1/device");
    const auto target = std::filesystem::read_symlink(sim_path("/sys/class/net/eth3/device"));
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(target, link);
    EXPECT_EQ(crb_word("eth1", 0x1000), 0x22222222u);

    // A folder moved away and another made in its place.
    const std::string before = driver_version("eth3");
    std::filesystem::rename(sim_path("sim/if/eth3"), sim_path("sim/if/eth3.old"));
    std::filesystem::create_directories(sim_path("sim/if/eth3"));
    sim_write("sim/if/eth3/driver", "driver=kestra_nic\nversion=7.7.7\n");
    EXPECT_EQ(driver_version("eth3"), "7.7.7");
    EXPECT_NE(before, "7.7.7");
}

TEST_F(SimFileCache, AChildProcessTakesNoChangeNoticeFromItsParent) {
    sim_write("sim/if/eth1/driver", "driver=vncnic\nversion=1.0.0\n");
    EXPECT_EQ(driver_version("eth1"), "1.0.0");
    overwrite_in_place("sim/if/eth1/driver", "driver=vncnic\nversion=2.0.0\n");
    // The child makes its requests before the parent looks again.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(driver_version("eth1") == "2.0.0" && driver_version("eth3") != "(failed)" ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(driver_version("eth1"), "2.0.0");
}

TEST_F(SimFileCache, ASystemFileTheHostLacksIsFoundOnceMade) {
    struct Case {
        const char* path;
        const char* first_missing;  // what the test makes and removes again
    };
    const Case cases[] = {
        {"/etc/sysconfig/network-scripts/ifcfg-eth99", "/etc/sysconfig/network-scripts/ifcfg-eth99"},
        {"/etc/sysconfig/network/ifcfg-eth1", "/etc/sysconfig/network"},  // its folder is missing too
        {"/etc/opt/krz/platform/ifcfg-eth1", "/etc/opt"},                  // and two above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(std::filesystem::exists(sim_path(c.first_missing)));
        // Asked twice: the second answer may come from what is known of the
        // folders.
        EXPECT_EQ(plat::open(c.path, O_RDONLY), -ENOENT);
        EXPECT_EQ(plat::open(c.path, O_RDONLY), -ENOENT);

        const std::string file = sim_path(c.path);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        sim_write(c.path, "BOOTPROTO=dhcp\n");
        int fd = plat::open(c.path, O_RDONLY);
        ASSERT_GE(fd, 0);
        char buf[32] = {};
        EXPECT_EQ(plat::read(fd, buf, sizeof buf), 15);
        plat::close(fd);
        // A path that is not of plain names goes to the system all the same.
        const std::string dotted = std::string(c.path).insert(std::string(c.path).rfind('/'), "/.");
        fd = plat::open(dotted, O_RDONLY);
        EXPECT_GE(fd, 0);
        if (fd >= 0) plat::close(fd);

        std::filesystem::remove_all(sim_path(c.first_missing));
        EXPECT_EQ(plat::open(c.path, O_RDONLY), -ENOENT);
    }
}

// A port without a device folder (the loopback) is told so by what is kept
// of its parent; a device folder made there later is used at once.
TEST_F(SimFileCache, ADeviceFolderMadeLaterIsUsedAtOnce) {
    const std::string lo = sim_path("/sys/class/net/lo/device");
    ASSERT_FALSE(std::filesystem::exists(lo));
    const uint32_t word = crb_word("eth1", 0x1000);
    ASSERT_NE(word, 0xDEADu);
    // Asked twice: the second answer may come from what is kept.
    EXPECT_EQ(crb_word("lo", 0x1000), 0xDEADu);
    EXPECT_EQ(plat::open_device_attr("lo", "vendor", O_RDONLY).error(), -ENOENT);
    EXPECT_EQ(plat::open_device_attr("lo", "vendor", O_RDONLY).error(), -ENOENT);

    std::filesystem::create_directory_symlink(std::filesystem::read_symlink(sim_path("/sys/class/net/eth1/device")), lo);
    EXPECT_EQ(crb_word("lo", 0x1000), word);
    std::filesystem::remove(lo);
    EXPECT_EQ(crb_word("lo", 0x1000), 0xDEADu);
}

// A folder of the host listed again after a name was made, moved or removed
// there (by the test, as by another process) shows the names as they are.
TEST_F(SimFileCache, AFolderListedAgainShowsItsNamesAsTheyAreNow) {
    const std::string net = "/sys/class/net";
    auto names = [&] {
        std::vector<std::string> out;
        EXPECT_EQ(plat::list_dir(net, out), 0);
        return out;
    };
    const std::vector<std::string> before = names();
    ASSERT_NE(std::find(before.begin(), before.end(), "eth1"), before.end());
    EXPECT_EQ(names(), before);  // asked twice: the second may come from what is kept

    std::filesystem::create_directory(sim_path(net + "/eth77"));
    std::vector<std::string> now = names();
    EXPECT_EQ(now.size(), before.size() + 1);
    EXPECT_NE(std::find(now.begin(), now.end(), "eth77"), now.end());
    std::filesystem::rename(sim_path(net + "/eth77"), sim_path(net + "/eth78"));
    now = names();
    EXPECT_EQ(std::find(now.begin(), now.end(), "eth77"), now.end());
    EXPECT_NE(std::find(now.begin(), now.end(), "eth78"), now.end());
    std::filesystem::remove(sim_path(net + "/eth78"));
    EXPECT_EQ(names(), before);
    // A folder the host lacks fails as the system's listing does.
    std::vector<std::string> none;
    EXPECT_EQ(plat::list_dir("/sys/class/none", none), -ENOENT);
}

// The whole host made again at its path, first after the old one was
// removed while one of its files was still open (its folders then go only
// when that file is closed), then after the new one was moved aside: each
// time the requests read the host now at the path.
TEST_F(SimFileCache, AHostMadeAgainAtItsPathIsReadFromTheNewOneWhileAFileOfTheOldIsOpen) {
    namespace fs = std::filesystem;
    const std::string root = sim_host(), copy = root + ".copy", moved = root + ".moved";
    sim_write("sim/if/eth1/driver", "driver=vncnic\nversion=1.0.0\n");
    ASSERT_EQ(driver_version("eth1"), "1.0.0");
    const int open_file = ::open(sim_path("sim/if/eth1/driver").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open_file, 0);
    // Another host at the path: a copy of this one, its files shared.
    auto make_again = [&](bool remove_old, const std::string& version) {
        fs::copy(root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                                 fs::copy_options::create_hard_links);
        if (remove_old)
            fs::remove_all(root);
        else
            fs::rename(root, moved);
        fs::rename(copy, root);
        sim_write("sim/if/eth1/driver", "driver=vncnic\nversion=" + version + "\n");
    };
    make_again(true, "2.0.0");
    EXPECT_EQ(driver_version("eth1"), "2.0.0");
    make_again(false, "3.0.0");
    EXPECT_EQ(driver_version("eth1"), "3.0.0");
    ::close(open_file);
    fs::remove_all(moved);
}

// The driver counts its statistics and tests from the whole file, whatever
// its length against the simulator's read size (a file of exactly one read
// ends on the read that gives nothing).
TEST_F(SimFileCache, StatisticsAreCountedFromTheWholeFile) {
    auto lines = [](size_t n, size_t width) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            std::string line = "stat_" + std::to_string(i) + "=";
            line.resize(width - 1, '1');
            text += line + "\n";
        }
        return text;
    };
    const struct {
        size_t lines, width;
    } kFiles[] = {{3, 16}, {512, 16}, {511, 16}, {513, 16}, {1000, 40}};
    for (const auto& f : kFiles) {
        const std::string text = lines(f.lines, f.width);
        sim_write("sim/if/eth1/stats", text);
        sim_write("sim/if/eth1/selftests", text);
        ethtool_drvinfo d{};
        d.cmd = ETHTOOL_GDRVINFO;
        ASSERT_EQ(plat::ethtool("eth1", &d), 0) << text.size();
        EXPECT_EQ(d.n_stats, f.lines) << text.size();
        EXPECT_EQ(d.testinfo_len, f.lines) << text.size();
    }
}
