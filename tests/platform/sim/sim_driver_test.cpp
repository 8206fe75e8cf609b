// The simulated driver as the seam presents it.
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

// Drives the simulated driver through the platform calls programs use (ethtool requests, interface
// ioctls, attribute files, sleeps, program runs) and compares the answers with the host's state
// files. The host is reset before each test, so a test may rewrite counters, settings or faults
// freely. Tests write a state file and ask the driver, or ask the driver and read the state file
// back. The two ethtool helpers work as a pair: the count from the driver information sizes the
// request for names.
class SimDriver : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

// The result goes out through rc as 0 or a negative errno. The structure starts zeroed, so its
// fields mean something only once rc is 0.
ethtool_drvinfo drvinfo(const std::string& ifname, int& rc) {
    ethtool_drvinfo d{};
    d.cmd = ETHTOOL_GDRVINFO;
    rc = plat::ethtool(ifname, &d);
    return d;
}

// The buffer is the request header followed by len slots of ETH_GSTRING_LEN bytes each. An empty
// result stands both for a failed request and for a set without names.
std::vector<std::string> strings(const std::string& ifname, uint32_t set, uint32_t len) {
    std::vector<uint8_t> buf(sizeof(ethtool_gstrings) + len * ETH_GSTRING_LEN);
    auto* g = reinterpret_cast<ethtool_gstrings*>(buf.data());
    g->cmd = ETHTOOL_GSTRINGS;
    g->string_set = set;
    g->len = len;
    if (plat::ethtool(ifname, g) != 0) return {};
    std::vector<std::string> out;
    // The length is read again after the call because the driver lowers it to what it has: 16
    // asked of a file with two counters gives 2 names. Each name ends at its first zero byte, not
    // at the end of its slot.
    for (uint32_t i = 0; i < g->len; ++i)
        out.emplace_back(reinterpret_cast<char*>(g->data) + i * ETH_GSTRING_LEN);
    return out;
}

}  // namespace

TEST_F(SimDriver, IsSelectedByTheEnvironment) {
    EXPECT_TRUE(plat::is_simulated());
    EXPECT_EQ(plat::sim_root(), testsupport::sim_host());
    // Only the system path moves below the host's root; an ordinary file path stays as given.
    EXPECT_EQ(plat::resolve("/sys/class/net"), testsupport::sim_host() + "/sys/class/net");
    EXPECT_EQ(plat::resolve("/home/user/image.bin"), "/home/user/image.bin");
}

TEST_F(SimDriver, DriverInformationNamesTheDriverOfEachFamily) {
    struct Case {
        const char* ifname;
        const char* driver;
    } cases[] = {{"eth0", "othernic"}, {"eth1", "vncnic"}, {"eth3", "kestra_nic"}, {"eth5", "vncnic"}};
    for (const auto& c : cases) {
        int rc = -1;
        auto d = drvinfo(c.ifname, rc);
        EXPECT_EQ(rc, 0) << c.ifname;
        EXPECT_STREQ(d.driver, c.driver) << c.ifname;
    }
    // Starts at 0, which neither expectation below accepts, so a result that was never set would
    // show. An interface without driver information (lo) and one that does not exist (eth99) fail
    // differently.
    int rc = 0;
    drvinfo("lo", rc);
    EXPECT_EQ(rc, -EOPNOTSUPP);
    drvinfo("eth99", rc);
    EXPECT_EQ(rc, -ENODEV);
}

TEST_F(SimDriver, StringsAndValuesComeInTheSameOrderAndNeverPastTheCallersCount) {
    int rc = -1;
    auto d = drvinfo("eth1", rc);
    // More than four counters, so that asking for three below really cuts the list short.
    ASSERT_GT(d.n_stats, 4u);
    auto names = strings("eth1", ETH_SS_STATS, d.n_stats);
    ASSERT_EQ(names.size(), d.n_stats);
    EXPECT_EQ(names[0], "xmit_called");
    // A caller that asks for fewer gets fewer.
    EXPECT_EQ(strings("eth1", ETH_SS_STATS, 3).size(), 3u);

    sim_write("sim/if/eth1/stats", "rx_pkts=7\ntx_bytes=9\n");
    // Room for the header and two 64-bit values, which is what n_stats tells the driver it may
    // fill.
    std::vector<uint8_t> buf(sizeof(ethtool_stats) + 2 * 8);
    auto* s = reinterpret_cast<ethtool_stats*>(buf.data());
    s->cmd = ETHTOOL_GSTATS;
    s->n_stats = 2;
    ASSERT_EQ(plat::ethtool("eth1", s), 0);
    EXPECT_EQ(s->data[0], 7u);
    EXPECT_EQ(s->data[1], 9u);
}

TEST_F(SimDriver, TheStatisticsCountIsTheNumberOfNamesGivenWhateverElseTheFileHolds) {
    // A line counts when it has an equals sign and does not start with #. The name ends at the
    // last equals sign: "a=b=1" is counter "a=b" with value 1, and "=5" is a counter with an empty
    // name and value 5.
    struct Case {
        const char* stats;
        uint32_t count;
        std::vector<std::string> names;
        std::vector<uint64_t> values;
    } cases[] = {
        {"rx_pkts=7\ntx_bytes=9\n", 2, {"rx_pkts", "tx_bytes"}, {7, 9}},
        {"rx_pkts=7\ntx_bytes=9", 2, {"rx_pkts", "tx_bytes"}, {7, 9}},  // no newline at the end
        {"# heading\n\nrx_pkts=7\nnot a counter\ntx dma map error=0\n\n", 2, {"rx_pkts", "tx dma map error"}, {7, 0}},
        {"a=b=1\n=5\n#x=1\n", 2, {"a=b", ""}, {1, 5}},
        {"", 0, {}, {}},
    };
    for (const Case& c : cases) {
        sim_write("sim/if/eth1/stats", c.stats);
        int rc = -1;
        // Asked first with nothing else read, then once the names were read.
        EXPECT_EQ(drvinfo("eth1", rc).n_stats, c.count) << c.stats;
        EXPECT_EQ(strings("eth1", ETH_SS_STATS, 16), c.names) << c.stats;
        EXPECT_EQ(drvinfo("eth1", rc).n_stats, c.count) << c.stats;
        std::vector<uint8_t> buf(sizeof(ethtool_stats) + 16 * 8);
        auto* s = reinterpret_cast<ethtool_stats*>(buf.data());
        s->cmd = ETHTOOL_GSTATS;
        // More room than any row needs; the driver puts the real count here, and the comparison
        // below relies on it.
        s->n_stats = 16;
        ASSERT_EQ(plat::ethtool("eth1", s), 0);
        EXPECT_EQ(std::vector<uint64_t>(s->data, s->data + s->n_stats), c.values) << c.stats;
    }
    sim_write("sim/if/eth1/selftests", "Register_Test=0\n# none\nLED_Test=0\n");
    int rc = -1;
    EXPECT_EQ(drvinfo("eth1", rc).testinfo_len, 2u);
}

// A state file's numbers are read as strtoull reads them (any base, a sign,
// blanks before and after), a value past 64 bits or with anything after it
// as none (0).
TEST_F(SimDriver, StateNumbersAreReadInEveryFormTheDriverTakes) {
    // A leading 0 means octal (010 is 8), 0x means hexadecimal (1F is 16 + 15 = 31), and -1 wraps
    // to the largest 64-bit value. The zeros for "5a" and for overflow are stricter than strtoull
    // alone, which would give 5 and the largest value.
    const struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"7", 7},
        {"42 ", 42},
        {"1234567890123456789", 1234567890123456789ull},     // 19 digits
        {"18446744073709551615", 18446744073709551615ull},   // 20 digits, the largest
        {"18446744073709551616", 0},                          // one past it
        {"99999999999999999999", 0},
        {"0x1F", 31},
        {"010", 8},
        {" 5", 5},
        {"+5", 5},
        {"-1", 18446744073709551615ull},
        {"5a", 0},
        {"42 x", 0},
        {"", 0},
    };
    std::string stats;
    // Counters are named c0, c1 and so on, one a line, so value i of the answer belongs to row i.
    for (size_t i = 0; i < std::size(cases); ++i) stats += "c" + std::to_string(i) + "=" + cases[i].text + "\n";
    sim_write("sim/if/eth1/stats", stats);
    std::vector<uint8_t> buf(sizeof(ethtool_stats) + std::size(cases) * 8);
    auto* s = reinterpret_cast<ethtool_stats*>(buf.data());
    s->cmd = ETHTOOL_GSTATS;
    s->n_stats = static_cast<uint32_t>(std::size(cases));
    ASSERT_EQ(plat::ethtool("eth1", s), 0);
    // Checked before the values: the buffer starts zeroed, so a counter left out at the end would
    // pass for a row that expects 0.
    ASSERT_EQ(s->n_stats, std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(s->data[i], cases[i].value) << '"' << cases[i].text << '"';
}

TEST_F(SimDriver, FaultLinesAreTakenWordByWordWhateverTheBlanks) {
    // 16 is a write taken whole, the size of the buffer. With after=1 the first write passes and
    // the second fails; with times=1 it is the other way round. A line with no effect named, or
    // with an unknown word, does nothing and does not stop the line after it.
    struct Case {
        const char* faults;
        int first, second;  // results of two writes in a row
    } cases[] = {
        {"eth1 write max_rss errno=EIO\n", -EIO, -EIO},
        {"\teth1\twrite   max_rss errno=EIO   # till the end\r\n", -EIO, -EIO},
        {"\n\n  \neth1 write max_rss errno=EPERM after=1", 16, -EPERM},
        {"eth1 write max_rss errno=EIO times=1\n", -EIO, 16},
        {"# eth1 write max_rss errno=EIO\n", 16, 16},
        {"eth1 write max_rss\n", 16, 16},
        {"eth1 write max_rss bogus\neth1 write max_rss errno=ENOSPC\n", -ENOSPC, -ENOSPC},
        {"eth1 write max_rss errno=EIO#no blank before the comment\n", -EIO, -EIO},
    };
    for (const Case& c : cases) {
        sim_set_faults(c.faults);
        int fd = plat::open("/sys/class/net/eth1/device/max_rss", O_RDWR);
        ASSERT_GE(fd, 0) << c.faults;
        char rss[16] = "8";
        EXPECT_EQ(plat::pwrite(fd, rss, sizeof rss, 0), c.first) << c.faults;
        EXPECT_EQ(plat::pwrite(fd, rss, sizeof rss, 0), c.second) << c.faults;
        plat::close(fd);
    }
    sim_set_faults("");
}

TEST_F(SimDriver, SettingsPersistInTheStateDirectory) {
    ethtool_pauseparam p{};
    p.cmd = ETHTOOL_SPAUSEPARAM;
    p.rx_pause = 0;
    p.tx_pause = 1;
    ASSERT_EQ(plat::ethtool("eth3", &p), 0);
    EXPECT_NE(sim_read("sim/if/eth3/driver").find("rx_pause=0\n"), std::string::npos);
    EXPECT_NE(sim_read("sim/if/eth3/requests").find("SPAUSEPARAM rx_pause=0 tx_pause=1"), std::string::npos);

    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "eth3");
    ifr.ifr_mtu = 9000;
    ASSERT_EQ(plat::if_ioctl(SIOCSIFMTU, &ifr), 0);
    ifr.ifr_mtu = 100;
    EXPECT_EQ(plat::if_ioctl(SIOCSIFMTU, &ifr), -EINVAL);
    // Cleared so that the 9000 below can only come from the driver, which also shows that the
    // refused 100 changed nothing.
    ifr.ifr_mtu = 0;
    ASSERT_EQ(plat::if_ioctl(SIOCGIFMTU, &ifr), 0);
    EXPECT_EQ(ifr.ifr_mtu, 9000);
    EXPECT_EQ(sim_read("/sys/class/net/eth3/mtu"), "9000\n");
}

TEST_F(SimDriver, InjectedFaultsReachTheCaller) {
    // The star matches whatever interface asks, here eth5. A short read gives half of what was
    // asked, 32 bytes of 64.
    sim_set_faults(
        "eth1 open elb_mode absent\n"
        "eth1 read config short\n"
        "eth1 write max_rss errno=EIO\n"
        "eth3 ethtool GSTRINGS unsupported\n"
        "eth4 ethtool GDRVINFO errno=EBUSY after=1\n"
        "* ioctl SIOCGIFHWADDR errno=EPERM\n");
    EXPECT_EQ(plat::open("/sys/class/net/eth1/device/elb_mode", O_RDWR), -ENOENT);
    int fd = plat::open("/sys/class/net/eth1/device/config", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[64];
    EXPECT_EQ(plat::pread(fd, buf, 64, 0), 32);
    plat::close(fd);
    fd = plat::open("/sys/class/net/eth1/device/max_rss", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(plat::pwrite(fd, "8", 1, 0), -EIO);
    plat::close(fd);
    EXPECT_TRUE(strings("eth3", ETH_SS_STATS, 4).empty());
    int rc = -1;
    drvinfo("eth4", rc);
    EXPECT_EQ(rc, 0);  // let through once
    drvinfo("eth4", rc);
    EXPECT_EQ(rc, -EBUSY);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "eth5");
    EXPECT_EQ(plat::if_ioctl(SIOCGIFHWADDR, &ifr), -EPERM);
    sim_set_faults("");
    EXPECT_EQ(plat::if_ioctl(SIOCGIFHWADDR, &ifr), 0);
}

TEST_F(SimDriver, ActiveAttributesCheckWhatIsWritten) {
    int fd = plat::open("/sys/class/net/eth1/device/max_rss", O_RDWR);
    ASSERT_GE(fd, 0);
    char rss[16] = "8";
    EXPECT_EQ(plat::pwrite(fd, rss, sizeof rss, 0), 16);
    EXPECT_EQ(plat::pwrite(fd, "3", 1, 0), -EINVAL);
    plat::close(fd);
    // The stored text is the number and a newline: neither the zero bytes that padded the first
    // write nor the refused 3 reach the file.
    EXPECT_EQ(sim_read("/sys/class/net/eth1/device/max_rss"), "8\n");

    fd = plat::open("/sys/class/net/eth2/device/diag_mode", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(plat::write(fd, "1", 1), 1);
    EXPECT_EQ(plat::pwrite(fd, "0", 1, 0), 1);
    plat::close(fd);
    // The log gains a character for each write, 1 and then 0; the second write's offset of 0 does
    // not overwrite the first.
    EXPECT_EQ(sim_read("sim/if/eth2/diag_mode_log"), "10");
}

TEST_F(SimDriver, SleepsAdvanceThePersistentVirtualClock) {
    uint64_t t0 = plat::monotonic_ms();
    plat::sleep_ms(30000);
    // Exact equality holds because the clock is virtual and moves by the length of the wait, not
    // by the time the test takes.
    EXPECT_EQ(plat::monotonic_ms(), t0 + 30000);
    EXPECT_EQ(sim_read("sim/clock"), std::to_string(t0 + 30000) + "\n");
}

TEST_F(SimDriver, ProgramsAreFoundByName) {
    std::string out;
    int status = -1;
    // A shell is refused although systems normally have one: a program the simulated host does not
    // offer is not run from the real system.
    EXPECT_EQ(plat::run({"/bin/sh", "-c", "true"}, out, status), -ENOENT);
    EXPECT_EQ(plat::run({"/sbin/ip", "link", "show", "eth5"}, out, status), 0);
}
