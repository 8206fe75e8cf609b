// A test's host shares its files with a pristine host kept per build: what
// changes one host, in place or not, must leave the pristine host, and so
// every later host, as it was.
#include "host_cache.h"
#include "platform/device_path.h"
#include "platform/platform.h"
#include "run_at_once.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

constexpr uint64_t kSector = 0x3B0000;  // a Kestra sector holding records

std::string flash_sector(const std::string& adapter) {
    return sim_read("sim/adapters/" + adapter + "/flash.bin").substr(kSector, 0x10000);
}

bool shared(const std::string& system_path) {
    struct stat st;
    return ::stat(sim_path(system_path).c_str(), &st) == 0 && st.st_nlink > 1;
}

TEST(SimSharedHost, ChangesNeverReachThePristineHost) {
    reset_sim_host();
    const std::string attr = "/sys/class/net/eth1/device/max_rss";
    const std::string before_sector = flash_sector("kestra0");
    const std::string resolv = sim_read("/etc/resolv.conf");
    ASSERT_NE(before_sector, std::string(0x10000, '\xFF'));
    ASSERT_TRUE(shared(attr));

    // In place through the seam.
    {
        plat::Fd f = plat::Fd::open(attr, O_WRONLY | O_TRUNC);
        ASSERT_TRUE(f);
        ASSERT_EQ(plat::write(f.get(), "8\n", 2), 2);
    }
    // The simulator's own state kept open: the clock and the flash.
    plat::sleep_ms(25);
    {
        plat::Fd f = plat::open_device_attr("eth3", "flash", O_RDWR);
        ASSERT_TRUE(f);
        char erase[16] = "0xdeadbeef";
        ASSERT_EQ(plat::pwrite(f.get(), erase, sizeof erase, kSector), 16);
    }
    // The fixture's writers.
    sim_write("/etc/hostname", "changed\n");
    write_text(sim_path("/etc/resolv.conf"), "changed\n");

    EXPECT_EQ(sim_read(attr), "8\n");
    EXPECT_EQ(flash_sector("kestra0"), std::string(0x10000, '\xFF'));
    EXPECT_EQ(plat::monotonic_ms(), 25u);
    EXPECT_TRUE(hostcache::changed_shared_files(sim_host()).empty());

    reset_sim_host();
    EXPECT_EQ(sim_read(attr), "4\n");
    EXPECT_EQ(flash_sector("kestra0"), before_sector);
    EXPECT_EQ(sim_read("sim/clock"), "0\n");
    EXPECT_EQ(sim_read("/etc/hostname"), "simhost\n");
    EXPECT_EQ(sim_read("/etc/resolv.conf"), resolv);
}

TEST(SimSharedHost, OptionsApplyToTheCopy) {
    reset_sim_host({"--adapters", "r4v", "--without", "eth1:elb_mode", "--set", "eth1:mtu=9000", "--fault",
                    "eth1 read max_rss errno=EIO"});
    EXPECT_FALSE(std::filesystem::exists(sim_path("/sys/class/net/eth1/device/elb_mode")));
    EXPECT_NE(sim_read("sim/if/eth1/driver").find("mtu=9000"), std::string::npos);
    EXPECT_EQ(sim_read("sim/faults"), "eth1 read max_rss errno=EIO\n");
    reset_sim_host({"--adapters", "r4v"});
    EXPECT_TRUE(std::filesystem::exists(sim_path("/sys/class/net/eth1/device/elb_mode")));
    EXPECT_EQ(sim_read("sim/if/eth1/driver").find("mtu=9000"), std::string::npos);
    EXPECT_EQ(sim_read("sim/faults"), "");
}

// A flash image only read stays shared (reading an adapter copies none of
// its 4 MB image), yet a reader sees at once what another process writes
// into the host's own copy, through a handle opened before.
TEST(SimSharedHost, AFlashReaderCopiesNothingYetSeesAnotherProcessWriteAtOnce) {
    reset_sim_host();
    const std::string image = "sim/adapters/kestra0/flash.bin";
    const std::string pristine = flash_sector("kestra0");
    ASSERT_NE(pristine, std::string(0x10000, '\xFF'));
    plat::Fd f = plat::open_device_attr("eth3", "flash", O_RDONLY);
    ASSERT_TRUE(f);
    auto read_sector = [&f] {
        std::string got(0x10000, '\0');
        return plat::pread(f.get(), got.data(), got.size(), kSector) == 0x10000 ? got : "";
    };
    EXPECT_EQ(read_sector(), pristine);
    EXPECT_TRUE(shared(image)) << "reading the flash copied the image";

    // The first write makes the host's own copy of the image.
    const auto codes = run_at_once({[] {
        plat::Fd w = plat::open_device_attr("eth3", "flash", O_RDWR);
        char erase[16] = "0xdeadbeef";
        return w && plat::pwrite(w.get(), erase, sizeof erase, kSector) == 16 ? 0 : 1;
    }});
    ASSERT_EQ(codes, std::vector<int>{0});
    EXPECT_FALSE(shared(image));
    EXPECT_EQ(read_sector(), std::string(0x10000, '\xFF'));
}

}  // namespace

// The guard's own look: a file still shared (a link) whose time is no longer
// the pristine one, at any depth; files of their own never count.
TEST(SimSharedHost, FilesChangedThroughALinkAreFound) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("a/b"));
    write_text(dir.file("a/b/linked"), "x");
    write_text(dir.file("own"), "y");
    ASSERT_EQ(::link(dir.file("a/b/linked").c_str(), dir.file("twin").c_str()), 0);
    const struct timespec pristine[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("a/b/linked").c_str(), pristine, 0), 0);
    EXPECT_TRUE(hostcache::changed_shared_files(dir.path()).empty());

    write_text(dir.file("own"), "changed");  // unshared: written anew
    {
        int fd = ::open(dir.file("twin").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "z", 1), 1);
        ::close(fd);
    }
    auto changed = hostcache::changed_shared_files(dir.path());
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{dir.file("a/b/linked"), dir.file("twin")}));
}

// The same look from the pristine host's side: a copy's file still shared,
// changed wherever the copy put it, is found at the pristine host's place
// for it; a pristine host made again meanwhile leaves the copy walked.
TEST(SimSharedHost, FilesChangedInACopyAreFoundFromItsPristineHost) {
    TempDir dir;
    const std::string pristine = dir.file("pristine"), copy = dir.file("copy");
    const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
    auto make_pristine = [&] {
        std::filesystem::create_directories(pristine + "/a/b");
        for (const char* f : {"/a/b/linked", "/a/other", "/top"}) {
            write_text(pristine + f, "x");
            ASSERT_EQ(::utimensat(AT_FDCWD, (pristine + f).c_str(), times, 0), 0);
        }
    };
    make_pristine();
    std::filesystem::create_directories(copy + "/a/b");
    for (const char* f : {"/a/b/linked", "/a/other"}) ASSERT_EQ(::link((pristine + f).c_str(), (copy + f).c_str()), 0);
    ASSERT_EQ(::link((pristine + "/top").c_str(), (copy + "/moved").c_str()), 0);
    write_text(copy + "/own", "y");
    EXPECT_TRUE(hostcache::changed_shared_files(copy, pristine).empty());

    auto append = [](const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "z", 1), 1);
        ::close(fd);
    };
    append(copy + "/own");
    append(copy + "/moved");
    append(copy + "/a/b/linked");
    EXPECT_EQ(hostcache::changed_shared_files(copy, pristine),
              (std::vector<std::string>{copy + "/a/b/linked", copy + "/top"}));

    // Made again: the copy's files are no longer the pristine host's (one
    // is still shared with another copy).
    ASSERT_EQ(::link((copy + "/a/b/linked").c_str(), dir.file("twin").c_str()), 0);
    std::filesystem::remove_all(pristine);
    make_pristine();
    EXPECT_EQ(hostcache::changed_shared_files(copy, pristine), (std::vector<std::string>{copy + "/a/b/linked"}));
}
