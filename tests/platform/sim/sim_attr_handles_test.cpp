// A driver attribute opened without creating or truncating is answered by
// its model or by the file's content as it is at each read, without the file
// opened: the open still fails as the system's would, reads see every
// change made meanwhile (in place, replaced, removed), and whatever needs
// the file itself (its status, a lock, a write to a plain file) gets it.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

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
    const char* dev = "/sys/class/net/eth1/device/";
    EXPECT_EQ(plat::open(std::string(dev) + "no_such_attr", O_RDONLY), -ENOENT);
    sim_write(std::string(dev) + "no_such_attr", "7\n");
    {
        plat::Fd fd = plat::open_device_attr("eth1", "no_such_attr", O_RDONLY);
        ASSERT_TRUE(fd);
        EXPECT_EQ(pread_text(fd.get()), "7\n");
    }
    std::filesystem::remove(sim_path(std::string(dev) + "no_such_attr"));
    EXPECT_EQ(plat::open(std::string(dev) + "no_such_attr", O_RDONLY), -ENOENT);

    // A model's attribute that is not a plain file opens as the system opens it.
    std::filesystem::remove(sim_path(std::string(dev) + "crb"));
    std::filesystem::create_directory(sim_path(std::string(dev) + "crb"));
    EXPECT_EQ(plat::open(std::string(dev) + "crb", O_RDWR), -EISDIR);
}

TEST_F(SimAttrHandles, ReadsOfAPlainAttributeSeeChangesMadeAfterTheOpen) {
    plat::Fd fd = plat::open_device_attr("eth1", "vendor", O_RDONLY);
    ASSERT_TRUE(fd);
    const std::string vendor = sim_read("/sys/class/net/eth1/device/vendor");
    EXPECT_EQ(pread_text(fd.get()), vendor);
    // Read on from where the last read ended, then from the start again.
    char c = 0;
    ASSERT_EQ(plat::read(fd.get(), &c, 1), 1);
    EXPECT_EQ(c, vendor[0]);
    ASSERT_EQ(plat::read(fd.get(), &c, 1), 1);
    EXPECT_EQ(c, vendor[1]);
    EXPECT_EQ(plat::lseek(fd.get(), 0, SEEK_SET), 0);

    sim_restore("/sys/class/net/eth1/device/vendor", "0xbeef\n");  // in place
    EXPECT_EQ(pread_text(fd.get()), "0xbeef\n");
    sim_write("/sys/class/net/eth1/device/vendor", "0xcafe\n");  // replaced
    EXPECT_EQ(pread_text(fd.get()), "0xcafe\n");
    EXPECT_EQ(pread_text(fd.get(), 4), "fe\n");

    // Read-only: no write, not even one a fault would let through.
    EXPECT_EQ(plat::pwrite(fd.get(), "x", 1, 0), -EBADF);
    EXPECT_EQ(sim_read("/sys/class/net/eth1/device/vendor"), "0xcafe\n");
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
    const std::string mem = "/sys/class/net/eth1/device/mem";
    sim_write(mem, "abcdef");
    plat::Fd fd = plat::open_device_attr("eth1", "mem", O_RDWR);
    ASSERT_TRUE(fd);
    EXPECT_EQ(pread_text(fd.get()), "abcdef");
    ASSERT_EQ(plat::pwrite(fd.get(), "XY", 2, 2), 2);
    EXPECT_EQ(sim_read(mem), "abXYef");
    EXPECT_EQ(pread_text(fd.get()), "abXYef");
    EXPECT_EQ(plat::lseek(fd.get(), 0, SEEK_END), 6);
    ASSERT_EQ(plat::write(fd.get(), "gh", 2), 2);
    EXPECT_EQ(sim_read(mem), "abXYefgh");

    // A model's attribute: its status and a lock are the file's.
    plat::Fd flash = plat::open_device_attr("eth3", "flash", O_RDWR);
    ASSERT_TRUE(flash);
    EXPECT_TRUE(plat::is_regular_file(flash.get()));
    EXPECT_TRUE(plat::same_file(flash.get(), "/sys/class/net/eth3/device/flash"));
    EXPECT_EQ(plat::lock_file(flash.get(), true), 0);
    EXPECT_EQ(plat::unlock_file(flash.get()), 0);
}
