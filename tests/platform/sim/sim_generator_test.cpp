// lanvora-simhost as a user runs it.
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::read_text;
using testsupport::run_program;
using testsupport::TempDir;

TEST(SimGenerator, WritesTheChosenAdaptersWithTheirOptions) {
    TempDir dir;
    std::string host = dir.file("h");
    // Vintra takes eth1 to eth4 and the R4V eth5 and eth6, so the three options that name eth6 all
    // act on the R4V's second port.
    auto r = run_program("lanvora-simhost",
                         {"--adapters", "vintra,r4v", "--fault", "eth6 ethtool TEST errno=EIO", "--without",
                          "eth6:elb_mode", "--set", "eth6:version=5.0.24", host},
                         "");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Vintra's four NIC partitions come first, then the R4V's two ports.
    EXPECT_NE(read_text(host + "/sim/if/eth4/driver").find("bus_info=0000:05:00.3\n"), std::string::npos);
    EXPECT_NE(read_text(host + "/sim/if/eth5/driver").find("driver=vncnic\n"), std::string::npos);
    EXPECT_NE(read_text(host + "/sim/if/eth6/driver").find("version=5.0.24\n"), std::string::npos);
    // The fault goes in as one argument, spaces included, and comes out as one line of the faults
    // file.
    EXPECT_EQ(read_text(host + "/sim/faults"), "eth6 ethtool TEST errno=EIO\n");
    EXPECT_EQ(read_text(host + "/sys/class/net/eth6/device/elb_mode"), "");
    EXPECT_EQ(read_text(host + "/sys/class/net/eth5/device/vendor"), "0x1077\n");
    EXPECT_EQ(read_text(host + "/sys/class/net/eth5/device/sim_adapter"), "r4v0\n");
    std::string cfg = read_text(host + "/sys/class/net/eth1/device/config");
    ASSERT_EQ(cfg.size(), 4096u);
    // PCI configuration space starts with the vendor and device IDs, low byte first: 77 10 is
    // vendor 0x1077 and 40 80 is device 0x8040.
    EXPECT_EQ(cfg.substr(0, 4), std::string("\x77\x10\x40\x80", 4));
    // The storage partitions have a device but no interface.
    EXPECT_EQ(read_text(host + "/sys/bus/pci/devices/0000:05:00.4/vendor"), "0x1077\n");
    // The first field is the bus, then the device and function packed as device * 8 + function:
    // 0507 is 05:00.7. The second is vendor 1077 followed by device 8042.
    EXPECT_NE(read_text(host + "/proc/bus/pci/devices").find("0507\t10778042"), std::string::npos);
}

TEST(SimGenerator, RefusesWhatItCannotDo) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        // 2 where the arguments are refused as they stand, 1 where they are well formed but the
        // chosen host cannot meet them: eth1:65 is out of range and gives 2, while eth1:2 on an
        // r4v host gives 1.
        int exit_code;
        // Looked for anywhere in the error output, so a case may give only part of the message.
        const char* message;
    } cases[] = {
        {{"--adapters", "r5x", dir.file("a")}, 2, "unknown adapter family 'r5x'"},
        {{"--set", "eth1:nokey", dir.file("a")}, 2, "--set takes IF:KEY=VALUE"},
        {{"--without", "eth1:../x", dir.file("a")}, 2, "--without takes IF:ATTR"},
        {{"--frobnicate", dir.file("a")}, 2, "unknown option --frobnicate"},
        {{}, 2, "no folder given"},
        {{"--set", "eth42:mtu=9000", dir.file("b")}, 1, "no interface eth42"},
        {{"--stats-unsupplied", "eth1", dir.file("c")}, 2, "--stats-unsupplied takes IF:COUNTER"},
        {{"--stats-unsupplied", "eth1:no_such_counter", dir.file("d")}, 1, "publishes no counter no_such_counter"},
        {{"--storage-without", "../x", dir.file("e")}, 2, "--storage-without takes an interface name"},
        {{"--adapters", "r4v", "--storage-without", "eth1", dir.file("f")}, 1, "lists no port of eth1"},
        {{"--vfs", "eth1:65", dir.file("g")}, 2, "--vfs takes IF:N with N from 1 to 64"},
        {{"--vfs", "eth1:0", dir.file("g")}, 2, "--vfs takes IF:N"},
        {{"--vfs", "eth1", dir.file("g")}, 2, "--vfs takes IF:N"},
        {{"--adapters", "r4v", "--vfs", "eth1:2", dir.file("h")}, 1, "eth1 is no port that offers virtual functions"},
        {{"--adapters", "kestra", "--vfs", "eth9:2", dir.file("i")}, 1, "eth9 is no port that offers"},
    };
    for (const auto& c : cases) {
        auto r = run_program("lanvora-simhost", c.args, "");
        // A mismatch does not end the loop, so one run reports every case that differs.
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Help needs no folder and succeeds, unlike the empty argument list above, which gives 2.
    auto help = run_program("lanvora-simhost", {"--help"}, "");
    EXPECT_EQ(help.exit_code, 0);
    // rfind from position 0 can match only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(help.out.rfind("Usage: lanvora-simhost [options] DIR\n", 0), 0u);
    for (const char* option : {"--stats-unsupplied IF:COUNTER", "--storage-without IF", "--vfs IF:N"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}
