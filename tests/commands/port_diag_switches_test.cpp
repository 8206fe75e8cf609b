// The ping, beacon, beacon status and transceiver data test switches, run
// as the lanvora program on this executable's simulated host: ports 1-2 on
// a Tazmir adapter, 3-4 on an R4V adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost_fixture.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

testsupport::RunResult lanvora(const std::vector<std::string>& args) {
    return testsupport::run_program("lanvora", args, testsupport::sim_host(), "", testsupport::sim_host());
}

class PortDiagSwitches : public ::testing::Test {
protected:
    // The host is rebuilt before each test, so a beacon switched on or an /etc/hosts written by
    // one test does not reach the next.
    void SetUp() override { testsupport::reset_sim_host({"--adapters", "tazmir,r4v"}); }
};

// Two exit codes tell the stages apart: 131 means the words were accepted and the port then
// declined the test, 100 means the argument check refused the words.
TEST_F(PortDiagSwitches, PingWords) {
    // Lets the name "far" resolve from the simulated host itself; the last refused row uses a name
    // that is not listed here.
    testsupport::sim_write("/etc/hosts", "198.51.100.4 far\n");
    const auto declined = lanvora({"-ping", "1", "192.0.2.7"});
    EXPECT_EQ(declined.exit_code, 131) << declined.out << declined.err;
    expect_in_order(declined.out, {"------------------\n", "ping IPv4\n", "------------------\n"});
    // Both streams are joined, so the test does not depend on which one carries the message.
    EXPECT_TRUE(has(declined.out + declined.err, "Ping test is not supported on the selected port.\n"));
    EXPECT_FALSE(has(declined.out, "Pinging"));
    // A name of the host's own list passes the argument check.
    EXPECT_EQ(lanvora({"-ping", "3", "far", "3", "64", "500", "8"}).exit_code, 131);

    struct Case {
        std::vector<std::string> words;
    };
    // The rows cover a missing address, an incomplete option list, values out of range, a port
    // word that is no number, a port beyond the four present and an unknown name. 4294967296 is 2
    // to the 32nd, which would wrap to 0 if it were cut to 32 bits.
    const Case refused[] = {
        {{"-ping", "1"}},
        {{"-ping", "1", "192.0.2.7", "5", "64", "1000"}},
        {{"-ping", "1", "192.0.2.7", "0", "64", "1000", "30"}},
        {{"-ping", "1", "192.0.2.7", "5", "64", "1000", "70000"}},
        {{"-ping", "1", "192.0.2.7", "5", "4294967296", "1000", "30"}},
        {{"-ping", "x", "192.0.2.7"}},
        {{"-ping", "9", "192.0.2.7"}},
        {{"-ping", "1", "unknown.example"}},
    };
    for (const Case& c : refused) {
        const auto r = lanvora(c.words);
        EXPECT_EQ(r.exit_code, 100) << c.words.size() << " " << c.words[1] << r.out << r.err;
        // Refused by the argument check: no run.
        EXPECT_FALSE(has(r.out, "ping IPv4")) << r.out;
    }
}

TEST_F(PortDiagSwitches, BeaconOverAllPortsAndOnePort) {
    const auto all = lanvora({"-beacon", "on"});
    // Ports 1 and 2 fail and ports 3 and 4 succeed, yet the run gives 102: a success on the last
    // port does not clear the earlier failures.
    EXPECT_EQ(all.exit_code, 102) << all.out << all.err;
    // One heading per port shows that the walk goes on past the failures of ports 1 and 2.
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(count_of(all.out, "=== About to set Port Beacon to: Enabled for " + std::to_string(port) +
                                        ". CNA Port Index ===\n"),
                  1)
            << all.out;
    EXPECT_EQ(count_of(all.out, "Failed to set Beacon to: Enabled (Function is not supported by this "
                                "hardware/driver/api stack)\n"),
              2);
    EXPECT_EQ(count_of(all.out, "Successfully set Beacon to: Enabled\n"), 2);

    // The state word is taken in upper case too, and naming a port drops the heading that the
    // all-ports form prints.
    const auto off = lanvora({"-beacon", "3", "OFF"});
    EXPECT_EQ(off.exit_code, 0) << off.out << off.err;
    EXPECT_TRUE(has(off.out, "Successfully set Beacon to: Disabled\n"));
    EXPECT_FALSE(has(off.out, "About to set"));
    // A separate run of the program reads the state back, so "Disabled" must come from the
    // simulated host and not from memory of the earlier process.
    const auto status = lanvora({"-beacon_status", "3"});
    EXPECT_EQ(status.exit_code, 0);
    EXPECT_TRUE(has(status.out, "Beacon status: Disabled\n")) << status.out;

    // With one port named, the port's own code 29 becomes the exit code, not the 102 of the
    // all-ports run.
    const auto tazmir = lanvora({"-beacon", "1", "off"});
    EXPECT_EQ(tazmir.exit_code, 29);
    EXPECT_TRUE(has(tazmir.out, "Failed to set Beacon to: Disabled (")) << tazmir.out;

    const auto statuses = lanvora({"-beacon_status"});
    EXPECT_EQ(statuses.exit_code, 102);
    // The CLI code's own text, not the API's table looked up with it.
    EXPECT_FALSE(has(statuses.out, "(Undefined error)")) << statuses.out;
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(count_of(statuses.out, "=== About to Check Status for Port Beacon of " + std::to_string(port) +
                                             ". CNA Port Index ===\n"),
                  1);

    // "-beacon on" is a complete command for all ports, but "-beacon 1" is not, since its only
    // word is no state.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"-beacon", "1"}, {"-beacon", "1", "maybe"}, {"-beacon"}, {"-beacon", "9", "on"},
             {"-beacon_status", "1", "2"}, {"-beacon_status", "x"}}) {
        const auto r = lanvora(words);
        EXPECT_EQ(r.exit_code, 100) << words.back() << r.out << r.err;
        // This text is part of the heading and of both result lines of the set switch, so its
        // absence shows that no port was tried.
        EXPECT_FALSE(has(r.out, "Beacon to:")) << r.out;
    }
}

// Support is the reverse of the beacon's: here the R4V port fails with 29 and the Tazmir port
// succeeds. The start line is printed in both cases, so it says nothing about the outcome.
TEST_F(PortDiagSwitches, TransceiverDataTest) {
    const auto r4v = lanvora({"-testdmi", "3"});
    EXPECT_EQ(r4v.exit_code, 29) << r4v.out << r4v.err;
    expect_in_order(r4v.out, {"=== Transceiver DMI Data Test for 3. CNA Port Index ===\n",
                              "Transceiver DMI Data Test Starts ...\n",
                              "Error: Failed with error 29 (Function is not supported by this "
                              "hardware/driver/api stack)\n"});
    const auto tazmir = lanvora({"-testdmi", "1"});
    EXPECT_EQ(tazmir.exit_code, 0) << tazmir.out << tazmir.err;
    expect_in_order(tazmir.out, {"Transceiver DMI Data Test Starts ...\n", "Successfully returned 512 bytes\n"});
    // An absent port gives 103 from this switch, whereas ping and beacon refuse the same port 9
    // with 100.
    EXPECT_EQ(lanvora({"-testdmi", "9"}).exit_code, 103);
}

}  // namespace
