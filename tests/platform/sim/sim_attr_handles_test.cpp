// A driver attribute a model answers, opened without creating or truncating,
// is answered without the file opened: the open still fails as the system's
// would, reads see every change made meanwhile (in place, replaced), and
// whatever needs the file itself (its status, a lock, a write the model does
// not take) gets it.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost.h"
#include "simhost_fixture.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

class SimAttrHandles : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

std::string pread_text(int fd, uint64_t off = 0) {
    char buf[64] = {};
    ssize_t n = plat::pread(fd, buf, sizeof buf, off);
    return n < 0 ? "error " + std::to_string(-n) : std::string(buf, static_cast<size_t>(n));
}

}  // namespace

TEST_F(SimAttrHandles, AnOpenSeesTheFolderAsItIsNow) {
    const std::string max_rss = "/sys/class/net/eth1/device/max_rss";
    const std::string text = sim_read(max_rss);
    std::filesystem::remove(sim_path(max_rss));
    EXPECT_EQ(plat::open(max_rss, O_RDWR), -ENOENT);
    sim_write(max_rss, text);
    {
        plat::Fd fd = plat::open_device_attr("eth1", "max_rss", O_RDWR);
        ASSERT_TRUE(fd);
        EXPECT_EQ(pread_text(fd.get()), text);
    }
    std::filesystem::remove(sim_path(max_rss));
    EXPECT_EQ(plat::open(max_rss, O_RDONLY), -ENOENT);

    // A model's attribute that is not a plain file opens as the system opens it.
    const std::string crb = "/sys/class/net/eth1/device/crb";
    { plat::Fd known = plat::open_device_attr("eth1", "crb", O_RDWR); }  // seen as a plain file first
    std::filesystem::remove(sim_path(crb));
    std::filesystem::create_directory(sim_path(crb));
    EXPECT_EQ(plat::open(crb, O_RDWR), -EISDIR);
}

// What the device folder holds is known from one look at it; every name
// made, removed or replaced there later opens as the system would open it.
TEST_F(SimAttrHandles, NamesChangedInTheFolderAfterItsFirstLookOpenAsTheyAreNow) {
    const std::string dev = "/sys/class/net/eth1/device/";
    const std::string vendor = sim_read(dev + "vendor");
    ASSERT_FALSE(vendor.empty());
    { plat::Fd first = plat::open_device_attr("eth1", "vendor", O_RDONLY); ASSERT_TRUE(first); }
    EXPECT_EQ(plat::open_device_attr("eth1", "made_later", O_RDONLY).error(), -ENOENT);

    sim_write(dev + "made_later", "new\n");
    std::filesystem::create_symlink("vendor", sim_path(dev + "link"));
    std::filesystem::create_symlink("nowhere", sim_path(dev + "dangling"));
    std::filesystem::create_directory(sim_path(dev + "folder"));
    std::filesystem::remove(sim_path(dev + "max_rss"));
    const struct {
        const char* name;
        int flags;
        int error;  // 0: opens and reads `text`
        std::string text;
    } kNames[] = {
        {"made_later", O_RDONLY, 0, "new\n"},
        {"link", O_RDONLY, 0, vendor},
        {"vendor", O_RDONLY, 0, vendor},
        {"dangling", O_RDONLY, -ENOENT, ""},
        {"folder", O_RDWR, -EISDIR, ""},
        {"max_rss", O_RDONLY, -ENOENT, ""},
        {"never_there", O_RDONLY, -ENOENT, ""},
    };
    for (const auto& n : kNames) {
        plat::Fd fd = plat::open_device_attr("eth1", n.name, n.flags);
        if (n.error != 0) {
            EXPECT_EQ(fd.error(), n.error) << n.name;
            continue;
        }
        ASSERT_TRUE(fd) << n.name;
        EXPECT_EQ(pread_text(fd.get()), n.text) << n.name;
    }
    // A name that became a folder after it was opened as a plain file.
    std::filesystem::remove(sim_path(dev + "made_later"));
    std::filesystem::create_directory(sim_path(dev + "made_later"));
    EXPECT_EQ(plat::open_device_attr("eth1", "made_later", O_RDWR).error(), -EISDIR);
}

TEST_F(SimAttrHandles, AModelsAttributeReadsAsItsFileIsNow) {
    const char* rss = "/sys/class/net/eth1/device/max_rss";
    sim_write(rss, "4\n");
    plat::Fd fd = plat::open_device_attr("eth1", "max_rss", O_RDONLY);
    ASSERT_TRUE(fd);
    EXPECT_EQ(pread_text(fd.get()), "4\n");
    // Read on from where the last read ended, then from the start again.
    char c = 0;
    ASSERT_EQ(plat::read(fd.get(), &c, 1), 1);
    EXPECT_EQ(c, '4');
    ASSERT_EQ(plat::read(fd.get(), &c, 1), 1);
    EXPECT_EQ(c, '\n');
    EXPECT_EQ(plat::read(fd.get(), &c, 1), 0);
    EXPECT_EQ(plat::lseek(fd.get(), 0, SEEK_SET), 0);

    sim_restore(rss, "8\n");  // in place
    EXPECT_EQ(pread_text(fd.get()), "8\n");
    sim_write(rss, "2\n");  // replaced
    EXPECT_EQ(pread_text(fd.get()), "2\n");
    EXPECT_EQ(plat::lseek(fd.get(), 0, SEEK_END), 2);
}

// A plain attribute's head is kept between reads: every change of the file
// (in place, replaced, written through another open) shows at the next
// read, and what lies past the head is read from the file.
TEST_F(SimAttrHandles, APlainAttributeReadsAsItsFileIsNow) {
    const std::string config = "/sys/class/net/eth2/device/config";
    std::string bytes(256, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    sim_write(config, bytes);
    auto at = [](int fd, uint64_t off, size_t len) {
        std::string buf(len, '\0');
        ssize_t n = plat::pread(fd, buf.data(), len, off);
        return n < 0 ? "error " + std::to_string(-n) : buf.substr(0, static_cast<size_t>(n));
    };
    plat::Fd fd = plat::open_device_attr("eth2", "config", O_RDONLY);
    ASSERT_TRUE(fd);
    EXPECT_EQ(at(fd.get(), 0, 64), bytes.substr(0, 64));
    EXPECT_EQ(at(fd.get(), 60, 8), bytes.substr(60, 8));  // runs past the head
    EXPECT_EQ(at(fd.get(), 200, 64), bytes.substr(200));

    bytes[1] = 'X';
    sim_restore(config, bytes);  // in place
    EXPECT_EQ(at(fd.get(), 0, 8), bytes.substr(0, 8));
    bytes = "short\n";
    sim_write(config, bytes);  // replaced by a shorter file
    EXPECT_EQ(at(fd.get(), 0, 64), bytes);
    EXPECT_EQ(at(fd.get(), 3, 2), "rt");
    EXPECT_EQ(at(fd.get(), 10, 4), "");
    {
        plat::Fd writer = plat::open_device_attr("eth2", "config", O_RDWR);
        ASSERT_TRUE(writer);
        ASSERT_EQ(plat::pwrite(writer.get(), "SH", 2, 0), 2);
    }
    EXPECT_EQ(at(fd.get(), 0, 64), "SHort\n");
    std::filesystem::remove(sim_path(config));
    // Gone: a handle reads nothing, as before. Another user's open is the
    // file itself, which keeps its content once its name is gone.
    if (::geteuid() == 0) {
        EXPECT_EQ(at(fd.get(), 0, 64), "");
    }
}

TEST_F(SimAttrHandles, FaultsStrikeOpensAndReadsAsBefore) {
    sim_set_faults("eth1 open vendor absent\neth2 read vendor errno=EIO\neth3 read config short\n");
    EXPECT_EQ(plat::open_device_attr("eth1", "vendor", O_RDONLY).error(), -ENOENT);
    plat::Fd eio = plat::open_device_attr("eth2", "vendor", O_RDONLY);
    ASSERT_TRUE(eio);
    EXPECT_EQ(pread_text(eio.get()), "error " + std::to_string(EIO));
    plat::Fd half = plat::open_device_attr("eth3", "config", O_RDONLY);
    ASSERT_TRUE(half);
    char buf[64];
    EXPECT_EQ(plat::pread(half.get(), buf, sizeof buf, 0), 32);
}

TEST_F(SimAttrHandles, WhatNeedsTheFileGetsTheFile) {
    // A model that answers reads only: what is written goes to the file.
    const std::string membar = "/sys/class/net/eth3/device/membar";
    sim_write(membar, "abcdef");
    plat::Fd fd = plat::open_device_attr("eth3", "membar", O_RDWR);
    ASSERT_TRUE(fd);
    ASSERT_EQ(plat::pwrite(fd.get(), "XY", 2, 2), 2);
    EXPECT_EQ(sim_read(membar), "abXYef");
    EXPECT_EQ(plat::lseek(fd.get(), 0, SEEK_END), 6);
    ASSERT_EQ(plat::write(fd.get(), "gh", 2), 2);
    EXPECT_EQ(sim_read(membar), "abXYefgh");

    // Its status and a lock are the file's.
    plat::Fd flash = plat::open_device_attr("eth3", "flash", O_RDWR);
    ASSERT_TRUE(flash);
    EXPECT_TRUE(plat::is_regular_file(flash.get()));
    EXPECT_TRUE(plat::same_file(flash.get(), "/sys/class/net/eth3/device/flash"));
    EXPECT_FALSE(plat::same_file(flash.get(), "/sys/class/net/eth4/device/flash"));
    EXPECT_EQ(plat::lock_file(flash.get(), true), 0);
    EXPECT_EQ(plat::unlock_file(flash.get()), 0);
}

namespace {

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

// A handle holds no descriptor of its own; the file opened behind it for
// whatever needs the file goes with the handle's close, and the number is
// no descriptor after it.
TEST_F(SimAttrHandles, AClosedHandleLeavesNothingOpen) {
    // Another user's opens go to the files, whose modes then decide.
    if (::geteuid() != 0) GTEST_SKIP() << "handles are given to root only";
    const std::string membar = "/sys/class/net/eth3/device/membar";
    sim_write(membar, "abcdef");
    const struct {
        const char* what;
        bool (*use)(int fd);
    } kUses[] = {
        {"nothing", [](int) { return true; }},
        {"a read", [](int fd) { return pread_text(fd).rfind("error", 0) != 0; }},
        {"a write to the file", [](int fd) { return plat::pwrite(fd, "ab", 2, 0) == 2; }},
        {"its end", [](int fd) { return plat::lseek(fd, 0, SEEK_END) == 6; }},
        {"its status", [](int fd) { return plat::is_regular_file(fd); }},
        {"a lock", [](int fd) { return plat::lock_file(fd, true) == 0; }},
    };
    // What the simulator keeps open for the device (its folder) is opened
    // by the first use, and what it kept of an earlier host may go then.
    ASSERT_EQ(plat::close(plat::open(membar, O_RDWR)), 0);
    const int before = open_descriptors();
    for (const auto& u : kUses) {
        int fd = plat::open(membar, O_RDWR);
        ASSERT_GE(fd, 0) << u.what;
        EXPECT_TRUE(u.use(fd)) << u.what;
        // What harnesses add to the process's descriptors sees it.
        EXPECT_EQ(plat::sim::open_sim_handles("membar"), 1u) << u.what;
        EXPECT_EQ(plat::close(fd), 0) << u.what;
        EXPECT_EQ(plat::sim::open_sim_handles(), 0u) << u.what;
        char c;
        EXPECT_EQ(plat::pread(fd, &c, 1, 0), -EBADF) << u.what;
        EXPECT_EQ(plat::close(fd), -EBADF) << u.what;
        EXPECT_EQ(open_descriptors(), before) << u.what;
    }
    EXPECT_EQ(sim_read(membar), "abcdef");
}

// The number of a descriptor closed, by whichever thread, reaches nothing
// any more; given again by the system, it reaches the file opened then.
TEST_F(SimAttrHandles, ADescriptorNumberGivenAgainReachesTheFileOpenedNow) {
    const std::string rss = "/sys/class/net/eth1/device/max_rss";
    const std::string vendor = "/sys/class/net/eth3/device/vendor";
    // The device folders the simulator keeps open are opened first, so that
    // the numbers below are the files'.
    ASSERT_EQ(plat::close(plat::open(rss, O_RDWR | O_CREAT)), 0);
    ASSERT_EQ(plat::close(plat::open(vendor, O_RDONLY | O_CREAT)), 0);
    // Opened so that a descriptor of the system stands behind the number;
    // the model answers its reads.
    int fd = plat::open(rss, O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    char buf[16];
    EXPECT_GT(plat::pread(fd, buf, sizeof buf, 0), 0);
    std::thread([fd] { EXPECT_EQ(plat::close(fd), 0); }).join();
    EXPECT_EQ(plat::pread(fd, buf, sizeof buf, 0), -EBADF);
    const int again = plat::open(vendor, O_RDONLY | O_CREAT);
    ASSERT_EQ(again, fd);  // the lowest number free
    EXPECT_EQ(pread_text(again), sim_read(vendor));
    EXPECT_EQ(plat::close(again), 0);
}
