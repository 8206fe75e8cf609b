// Per-interface sysfs paths are built only from names that can name nothing
// but an interface.
#include "platform/device_path.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DevicePath, BuildsPathsOnlyFromUsableNamesAndContainedAttributes) {
    struct Case {
        const char* ifname;
        std::string attr;
        std::string want;  // "" = refused
    };
    // A name must be a single path component of at most 15 characters, the longest Linux gives an
    // interface. An attribute may have several components, but none may be empty, "." or "..", and
    // it may not start with a slash.
    const Case cases[] = {
        {"eth1", "config", "/sys/class/net/eth1/device/config"},
        {"eth1", "hwmon/hwmon3/temp1_input", "/sys/class/net/eth1/device/hwmon/hwmon3/temp1_input"},
        {"abcdefghijklmno", "flash", "/sys/class/net/abcdefghijklmno/device/flash"},  // 15: the longest
        {"abcdefghijklmnop", "flash", ""},                                            // 16
        {"", "flash", ""},
        {nullptr, "flash", ""},
        {".", "flash", ""},
        {"..", "flash", ""},
        {"/", "flash", ""},
        {"../x", "flash", ""},
        {"a/b", "flash", ""},
        {"../../../tmp/victim", "fw_dump", ""},
        {"eth1", "", ""},
        {"eth1", "/etc/passwd", ""},
        {"eth1", "../../eth2/device/flash", ""},
        {"eth1", "hwmon/../../x", ""},
        {"eth1", "a//b", ""},
        {"eth1", "hwmon/./x", ""},
    };
    for (const auto& c : cases) {
        // Building a std::string from a null pointer is undefined, so the null case gets a
        // printable label.
        SCOPED_TRACE(std::string(c.ifname ? c.ifname : "(null)") + " " + c.attr);
        EXPECT_EQ(plat::device_attr_path(c.ifname, c.attr), c.want);
    }
    EXPECT_EQ(plat::net_path("eth1"), "/sys/class/net/eth1");
    EXPECT_EQ(plat::net_path("eth1", "statistics/rx_bytes"), "/sys/class/net/eth1/statistics/rx_bytes");
    EXPECT_EQ(plat::net_path("..", "statistics/rx_bytes"), "");
    // The length is given so that the zero byte stays in the string; cut at that byte it would
    // read as plain "eth1".
    EXPECT_FALSE(plat::valid_ifname(std::string("eth1\0x", 6)));
}

TEST(DevicePath, RefusedNamesOpenNothing) {
    // Equal counts before and after show that the names were refused before any open or request
    // was made.
    const plat::SeamCounts before = plat::seam_counts();
    plat::Fd f = plat::open_device_attr("../x", "config", O_RDONLY);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.error(), -ENODEV);
    // A refused path is the empty string, so passing it on to open fails as a missing file.
    EXPECT_EQ(plat::open("", O_RDONLY), -ENOENT);
    EXPECT_EQ(plat::ethtool("a/b", nullptr), -ENODEV);
    const plat::SeamCounts after = plat::seam_counts();
    EXPECT_EQ(after.opens, before.opens);
    EXPECT_EQ(after.requests, before.requests);
}

TEST(DevicePath, DescriptorClosesOnceAndMovesOwnership) {
    plat::Fd a = plat::Fd::open("/dev/null", O_RDONLY);
    ASSERT_TRUE(a.ok());
    const int raw = a.get();
    plat::Fd b = std::move(a);
    // The source gives up its descriptor, so just one of the two closes it.
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(b.close(), 0);
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(b.close(), 0);  // nothing left to close
    plat::Fd c = plat::Fd::open("/dev/null", O_RDONLY);
    // After release the caller owns the descriptor; the close answering 0 shows it was still open.
    int kept = c.release();
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(plat::close(kept), 0);
}

}  // namespace
