// NIC parameters by keyword, end to end: every keyword read and written
// through the tool library, checked against the simulated driver's state.
#include "driver/vntools.h"
#include "simhost_fixture.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

class ToolKeyword : public ::testing::Test {
protected:
    // Starts each test from the default settings, on which the expected answers below depend.
    void SetUp() override { reset_sim_host(); }
};

// The two views answer different questions: `driver` shows the settings now in force, `requests`
// what was sent to reach them. A request that changes nothing can be seen only in the second.
std::string driver_state(const std::string& ifname) { return sim_read("sim/if/" + ifname + "/driver"); }
std::string requests(const std::string& ifname) { return sim_read("sim/if/" + ifname + "/requests"); }

// Copies the texts because the library takes writable char* arguments, then passes them by keyword
// as a user of the library would.
VN_STATUS write_param(const std::string& ifname, const std::string& keyword, const std::string& value) {
    std::string i = ifname, k = keyword, v = value;
    return vn_write_nic_param(i.data(), k.data(), v.data(), nullptr);
}

// Fills the buffer with '#' before the call and puts a terminator in its last byte. If the library
// writes nothing, the answer is 255 '#' characters, which sets "left alone" apart from "answered
// with an empty text".
VN_STATUS read_param(const std::string& ifname, const std::string& keyword, std::string& answer) {
    std::string i = ifname, k = keyword;
    char buf[256];
    std::memset(buf, '#', sizeof buf);
    buf[255] = '\0';
    VN_STATUS st = vn_read_nic_param(i.data(), k.data(), buf);
    answer = buf;
    return st;
}

}  // namespace

TEST_F(ToolKeyword, EveryWrittenKeywordReachesTheDriver) {
    // Most values are positions in a list and not sizes. Receive and transmit buffers start at 64
    // and double with each step, so 7 gives 64 * 128 = 8192 and 4 gives 1024. Jumbo buffers start
    // at 32, so 5 gives 1024, and rings start at 2, so 2 gives 8. For flow control, 1 stands for
    // transmit, 2 for receive and 3 for both. Addresses may come with colons, without them, or
    // with single digits, where a means 0a.
    struct Case {
        const char* ifname;
        const char* keyword;
        const char* value;
        const char* file;      // state file of the host
        const char* expected;  // text the file must then contain
    } cases[] = {
        {"eth3", "Max Ethernet Frame Size", "9000", "sim/if/eth3/driver", "mtu=9000\n"},
        {"eth3", "Max Jumbo Buffers", "0", "sim/if/eth3/driver", "rx_jumbo_pending=32\n"},
        {"eth3", "Max Jumbo Buffers", "5", "sim/if/eth3/driver", "rx_jumbo_pending=1024\n"},
        {"eth3", "Number of Receive Buffers ", "7", "sim/if/eth3/driver", "rx_pending=8192\n"},
        {"eth3", "Number of Receive Buffers ", "0", "sim/if/eth3/driver", "rx_pending=64\n"},
        {"eth3", "Number of Transmit Buffers", "4", "sim/if/eth3/driver", "tx_pending=1024\n"},
        {"eth3", "FlowControl", "0", "sim/if/eth3/requests", "SPAUSEPARAM rx_pause=0 tx_pause=0\n"},
        {"eth3", "FlowControl", "1", "sim/if/eth3/requests", "SPAUSEPARAM rx_pause=0 tx_pause=1\n"},
        {"eth5", "FlowControl", "2", "sim/if/eth5/requests", "SPAUSEPARAM rx_pause=1 tx_pause=0\n"},
        {"eth5", "FlowControl", "3", "sim/if/eth5/requests", "SPAUSEPARAM rx_pause=1 tx_pause=1\n"},
        // The R4V keeps its receive pause as it was (on).
        {"eth1", "FlowControl", "0", "sim/if/eth1/requests", "SPAUSEPARAM rx_pause=1 tx_pause=0\n"},
        {"eth1", "rx-checksumming", "0", "sim/if/eth1/driver", "rx_csum=0\n"},
        {"eth1", "tx-checksumming", "0", "sim/if/eth1/driver", "tx_csum=0\n"},
        {"eth1", "scatter-gather", "0", "sim/if/eth1/driver", "sg=0\n"},
        {"eth1", "tcp segmentation offload", "0", "sim/if/eth1/driver", "tso=0\n"},
        {"eth1", "udp fragmentation offload", "1", "sim/if/eth1/driver", "ufo=1\n"},
        {"eth1", "generic segmentation offload", "0", "sim/if/eth1/driver", "gso=0\n"},
        {"eth1", "Large Receive Offload", "1", "sim/if/eth1/driver", "flags=1\n"},
        {"eth1", "Health Monitoring", "0", "/sys/module/vncnic/parameters/auto_fw_reset", "0"},
        {"eth4", "Receive Side Scaling Rings", "2", "/sys/class/net/eth4/device/max_rss", "8\n"},
        {"eth4", "Receive Side Scaling Rings", "0", "/sys/class/net/eth4/device/max_rss", "2\n"},
        {"eth4", "LocallyAdministeredAddress", "02:4c:56:aa:bb:cc", "sim/if/eth4/driver", "mac=02:4c:56:aa:bb:cc\n"},
        {"eth4", "LocallyAdministeredAddress", "024C56AABBCD", "sim/if/eth4/driver", "mac=02:4c:56:aa:bb:cd\n"},
        {"eth4", "LocallyAdministeredAddress", "2:4c:56:a:b:c", "sim/if/eth4/driver", "mac=02:4c:56:0a:0b:0c\n"},
    };
    // The cases share one host and run in order, so a later row sees the settings of the earlier
    // ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ifname) + " '" + c.keyword + "' = " + c.value);
        EXPECT_EQ(write_param(c.ifname, c.keyword, c.value), 0u);
        // The expected texts mostly end in a newline, which pins the whole value: "mtu=9000\n"
        // would not match 90000.
        EXPECT_NE(sim_read(c.file).find(c.expected), std::string::npos) << sim_read(c.file);
    }
}

TEST_F(ToolKeyword, TheFactoryAddressComesBackForAllZeros) {
    // One port of each family, as each has its own driver.
    for (const char* ifname : {"eth1", "eth3", "eth6"}) {
        SCOPED_TRACE(ifname);
        std::string before = driver_state(ifname);
        size_t at = before.find("mac=");
        ASSERT_NE(at, std::string::npos);
        // Cuts out "mac=" and the address up to the end of the line, without the newline.
        std::string factory = before.substr(at, before.find('\n', at) - at);
        ASSERT_EQ(write_param(ifname, "LocallyAdministeredAddress", "02aabbccddee"), 0u);
        // The address must really have changed first. Otherwise finding the factory address at the
        // end would prove nothing.
        ASSERT_EQ(driver_state(ifname).find(factory), std::string::npos);
        // Twelve zeros are not set as an address but ask for the factory one.
        EXPECT_EQ(write_param(ifname, "LocallyAdministeredAddress", "000000000000"), 0u);
        EXPECT_NE(driver_state(ifname).find(factory + "\n"), std::string::npos);
    }
}

TEST_F(ToolKeyword, ValuesOutsideTheirTableAreRefusedAndNothingIsSent) {
    // Status 1 means that the keyword can be set but the value is no good; 3 means that the
    // keyword has no setter. Keywords are compared exactly: "Number of Receive Buffers " with its
    // trailing blank can be set, the same words without it cannot. 99999999999 is above
    // 4294967295, so it must be refused rather than cut down to 32 bits.
    struct Case {
        const char* keyword;
        const char* value;
        VN_STATUS status;
    } cases[] = {
        {"FlowControl", "abc", 1},
        {"FlowControl", "4", 1},
        {"FlowControl", "", 1},
        {"FlowControl", "-1", 1},
        {"Max Jumbo Buffers", "9", 1},
        {"Number of Receive Buffers ", "8", 1},
        {"Number of Transmit Buffers", "5", 1},
        {"rx-checksumming", "2", 1},
        {"Large Receive Offload", "on", 1},
        {"Health Monitoring", "2", 1},
        {"Receive Side Scaling Rings", "3", 1},
        {"Max Ethernet Frame Size", "9000x", 1},
        {"Max Ethernet Frame Size", "99999999999", 1},
        {"LocallyAdministeredAddress", "02:4c:56:aa:bb", 1},
        {"LocallyAdministeredAddress", "02:4c:56:aa:bb:cc:dd", 1},
        {"LocallyAdministeredAddress", "024C56AABBCG", 1},
        // Keywords without a setter.
        {"Chimney Mode", "1", 3},
        {"VlanID", "5", 3},
        {"Number of Receive Buffers", "3", 3},
    };
    // Taken before the loop, because a value may be refused and still have been applied in part.
    std::string state = driver_state("eth3");
    std::string rss = sim_read("/sys/class/net/eth3/device/max_rss");
    std::string health = sim_read("/sys/module/vncnic/parameters/auto_fw_reset");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.keyword + "' = '" + c.value + "'");
        EXPECT_EQ(write_param("eth3", c.keyword, c.value), c.status);
    }
    // An empty log is the stronger check: sending a value equal to the current one would leave the
    // driver state as it was.
    EXPECT_EQ(requests("eth3"), "");
    EXPECT_EQ(driver_state("eth3"), state);
    EXPECT_EQ(sim_read("/sys/class/net/eth3/device/max_rss"), rss);
    EXPECT_EQ(sim_read("/sys/module/vncnic/parameters/auto_fw_reset"), health);
    char eth3[] = "eth3", kw[] = "FlowControl";
    // A missing value or interface name is refused with the same status as a bad value.
    EXPECT_EQ(vn_write_nic_param(eth3, kw, nullptr, nullptr), 1u);
    EXPECT_EQ(vn_write_nic_param(nullptr, kw, kw, nullptr), 1u);
}

TEST_F(ToolKeyword, ReadsAnswerWithTheCurrentChoice) {
    // These settings make the combined answers tell their parts apart. With transmit pause off and
    // receive pause on, FlowControl reads 2. With receive checksums off and transmit checksums on,
    // IPv4ChecksumOffload reads 1.
    reset_sim_host({"--set", "eth3:ufo=1", "--set", "eth3:tx_pause=0", "--set", "eth3:rx_csum=0"});
    // The number in square brackets is the position of the current setting in the list that
    // follows: [3] for jumbo buffers stands for 256. Status 3 marks a known keyword that cannot be
    // read, 29 one the reader does not know. The reader and the writer differ here: VlanID gives
    // 29 when read but 3 when written. The last row shows that upper and lower case matter.
    struct Case {
        const char* keyword;
        VN_STATUS status;
        const char* answer;  // null: the buffer stays untouched
    } cases[] = {
        {"LocallyAdministeredAddress", 0, "LocallyAdministeredAddress [024C56110000]"},
        {"Max Ethernet Frame Size", 0, "Max Ethernet Frame Size    [1500] { 576 - 9600 }"},
        {"Max Jumbo Buffers", 0, "Max Jumbo Buffers   [3] { 0=32, 1=64, 2=128, 3=256, 4=512, 5=1024 }"},
        {"Number of Receive Buffers ", 0,
         "RX Buffers          [4] { 0=64, 1=128, 2=256, 3=512, 4=1024, 5=2048, 6=4096, 7=8192 }"},
        {"Number of Transmit Buffers", 0, "TX Buffers          [3] { 0=64, 1=128, 2=256, 3=512, 4=1024 }"},
        {"Health Monitoring", 0, "Health Monitoring          [1] { 1=Enabled, 0=Disabled }"},
        {"Receive Side Scaling Rings", 0, "Receive Side Scaling Rings  [1] { 0=2, 1=4,  2=8 }"},
        {"IPv4ChecksumOffload", 0, "TCPChecksumOffload     [1] {0=Disabled, 1=Tx, 2=Rx, 3=Rx&Tx}"},
        {"Large Send Offload V1 IPv4", 0, "Large Send Offload  [1] { 1 = Enabled, 0 = Disabled }"},
        {"Large Send Offload V2 IPv4", 0, "Large Send Offload  [1] { 1 = Enabled, 0 = Disabled }"},
        {"rx-checksumming", 0, "rx-checksumming     [0] {0=Disabled, 1=Rx}"},
        {"tx-checksumming", 0, "tx-checksumming     [1] {0=Disabled, 1=Tx}"},
        {"scatter-gather", 0, "scatter-gather     [1] {0=Disabled, 1=sg}"},
        {"tcp segmentation offload", 0, "tcp segmentation offload     [1] {0=Disabled, 1=tso}"},
        {"udp fragmentation offload", 0, "udp fragmentation offload     [1] {0=Disabled, 1=ufo}"},
        {"generic segmentation offload", 0, "generic segmentation offload     [1] {0=Disabled, 1=gso}"},
        {"Large Receive Offload", 0, "Large Receive Offload     [0] {0=Disabled, 1=lro}"},
        {"FlowControl", 0, "FlowControl   [2] { 0=Disabled, 1=Tx, 2=Rx, 3=Rx&Tx }"},
        {"CompletionQueueSize", 3, nullptr},
        {"Chimney Mode", 3, nullptr},
        {"TCPConnectionOffloadIPv4 ", 3, nullptr},
        {"Large Send Offload V2 IPv6", 3, nullptr},
        {"VlanID", 29, nullptr},
        {"Interrupt Moderation", 29, nullptr},
        {"Number of Receive Buffers", 29, nullptr},
        {"flowcontrol", 29, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        std::string answer;
        EXPECT_EQ(read_param("eth3", c.keyword, answer), c.status);
        if (c.answer) {
            EXPECT_EQ(answer, c.answer);
        } else {
            // A failed read must not touch the caller's buffer.
            EXPECT_EQ(answer, std::string(255, '#'));
        }
    }
}

TEST_F(ToolKeyword, AValueOutsideTheListAnswersEmpty) {
    // 48 lies between the list entries 32 and 64, and 2 is neither on nor off, so neither setting
    // has a position to report.
    reset_sim_host({"--set", "eth3:rx_jumbo_pending=48", "--set", "eth3:tso=2"});
    std::string answer;
    char buf[256] = "";
    char eth3[] = "eth3";
    EXPECT_EQ(vn_get_max_jumbo_buffer(eth3, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(vn_get_lso_settings(eth3, buf), 0u);
    EXPECT_STREQ(buf, "");
    // The buffer used above was empty from the start. This call begins with '#' characters, so an
    // empty answer shows that the library did write an empty text.
    EXPECT_EQ(read_param("eth3", "Max Jumbo Buffers", answer), 0u);
    EXPECT_EQ(answer, "");
}

TEST_F(ToolKeyword, ShowAllJoinsTheAnswersWithinTheBuffer) {
    char eth1[] = "eth1";
    char out[2048] = "";
    EXPECT_EQ(vn_showall_nic_param(eth1, out, sizeof out), 0u);
    std::string all = out;
    // A result of 0 means that the text stands at the very beginning. The answers follow each
    // other with nothing between them.
    EXPECT_EQ(all.find("LocallyAdministeredAddress [024C56100000]Max Ethernet Frame Size    [1500]"), 0u);
    EXPECT_NE(all.find("Large Send Offload  [1] { 1 = Enabled, 0 = Disabled }Large Send Offload"), std::string::npos);
    char small[40];
    std::memset(small, '#', sizeof small);
    small[0] = '\0';
    // The buffer has 40 bytes but the call is told 30. The text is cut to 29 characters and its
    // terminator, and the byte at index 30 shows that nothing went past the stated size. Cutting
    // is not an error.
    EXPECT_EQ(vn_showall_nic_param(eth1, small, 30), 0u);
    EXPECT_EQ(std::strlen(small), 29u);
    EXPECT_EQ(small[30], '#');
}

TEST_F(ToolKeyword, HealthMonitoringReportsAFailedWrite) {
    sim_set_faults("* write /sys/module/vncnic/parameters/auto_fw_reset errno=EIO\n");
    EXPECT_EQ(write_param("eth1", "Health Monitoring", "0"), 14u);
    char eth1[] = "eth1";
    // The direct setter must report the failure just as the keyword does.
    EXPECT_EQ(vn_set_auto_fw_reset(eth1, 1), 14u);
    sim_set_faults("");
    EXPECT_EQ(vn_set_auto_fw_reset(eth1, 0), 0u);
    // Only the first character is compared, so a newline after it makes no difference.
    EXPECT_EQ(sim_read("/sys/module/vncnic/parameters/auto_fw_reset").substr(0, 1), "0");
    // Only the second name present.
    std::filesystem::rename(testsupport::sim_path("/sys/module/vncnic/parameters/auto_fw_reset"),
                            testsupport::sim_path("/sys/module/vncnic/parameters/vncnic_auto_fw_reset"));
    // With the first name gone the setter must find the second, and the read below must look there
    // too.
    EXPECT_EQ(vn_set_auto_fw_reset(eth1, 1), 0u);
    std::string answer;
    EXPECT_EQ(read_param("eth1", "Health Monitoring", answer), 0u);
    EXPECT_EQ(answer, "Health Monitoring          [1] { 1=Enabled, 0=Disabled }");
    // With neither name left, both writing and reading fail.
    std::filesystem::remove(testsupport::sim_path("/sys/module/vncnic/parameters/vncnic_auto_fw_reset"));
    EXPECT_EQ(vn_set_auto_fw_reset(eth1, 1), 14u);
    EXPECT_EQ(read_param("eth1", "Health Monitoring", answer), 14u);
}

TEST_F(ToolKeyword, DriverRefusalsComeBackAsTheSettersStatus) {
    // Each line is one fault and hits a different setter, so the statuses below can be told apart:
    // flow control has its own 76, while the other two pass on the general 14.
    sim_set_faults("eth3 ethtool SPAUSEPARAM errno=EIO\neth3 ethtool STSO unsupported\neth3 open max_rss absent\n");
    EXPECT_EQ(write_param("eth3", "FlowControl", "3"), 76u);
    EXPECT_EQ(write_param("eth3", "tcp segmentation offload", "1"), 14u);
    char eth3[] = "eth3";
    // A value other than 0 or 1 gets 88, not the 14 of the refused request above.
    EXPECT_EQ(vn_set_lso_settings(eth3, 5), 88u);
    EXPECT_EQ(write_param("eth3", "Receive Side Scaling Rings", "1"), 14u);
    // The driver takes frames of 576 to 9600 bytes; the library sends as given.
    EXPECT_EQ(write_param("eth3", "Max Ethernet Frame Size", "100"), 14u);
    // The new list replaces the earlier one, so setting the pause parameters is no longer refused,
    // only reading them.
    sim_set_faults("eth3 ethtool GPAUSEPARAM unsupported\neth3 ethtool GTXCSUM errno=EIO\n");
    std::string answer;
    EXPECT_EQ(read_param("eth3", "FlowControl", answer), 5u);
    // The write still fails with 76, because the setter depends on reading the current pause
    // settings first.
    EXPECT_EQ(write_param("eth3", "FlowControl", "3"), 76u);
    // This answer combines the transmit and receive settings, so failing to read one of them fails
    // the whole.
    EXPECT_EQ(read_param("eth3", "IPv4ChecksumOffload", answer), 5u);
}
