// Walks of the flash-support and inventory commands told to end by a
// termination signal, end to end: a report walk puts no report in place,
// and a read-only walk begins no further port. The simulated host sends the
// signal at a write of the report, or at a driver request of one port.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "image_host.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::count_of;
using testsupport::read_text;
using testsupport::write_text;

using imagehost::Host;

// What the runs' folder beside the host holds.
std::set<std::string> folder_of(const Host& host) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(host.sim.root()).parent_path()))
        names.insert(e.path().filename().string());
    return names;
}

void set_faults(const Host& host, const std::string& lines) { write_text(host.sim.root() + "/sim/faults", lines); }

// Each line of these reports is two writes (its text, then its end), so the
// signal can be put at the report's first write, before the walk's first
// device, or at its last, after the last device and before the commit.
TEST(WalkSignalE2E, AReportWalkToldToEndLeavesTheOldReport) {
    const Host host("r4v,r4v,r4v,r4v");
    const std::string out = host.file("out.xml");
    const struct Command {
        const char* what;
        std::vector<std::string> args;
        const char* device;  // what starts a device in the report
        int devices;
    } commands[] = {
        {"discovery", {"-updtdiscover", host.file("img.bin"), out}, "<device>", 4},
        {"inventory", {"-zvqtool", "mode=inventory", "output=" + out}, "<Device ", 8},
    };
    for (const Command& c : commands) {
        fs::remove(out);
        set_faults(host, "");
        const auto whole = host.sim.lanvora(c.args);
        ASSERT_EQ(whole.exit_code, 0) << c.what << "\n" << whole.out << whole.err;
        const std::string report = read_text(out);
        ASSERT_EQ(count_of(report, c.device), c.devices) << report;
        const int writes = 2 * count_of(report, "\n");
        const std::set<std::string> files = folder_of(host);
        // No write after the last one counted.
        set_faults(host, "* replace * signal=15 after=" + std::to_string(writes) + " times=1\n");
        ASSERT_EQ(host.sim.lanvora(c.args).exit_code, 0) << c.what;
        for (const int at : {0, writes - 1}) {
            for (const int sig : {SIGTERM, SIGINT}) {
                SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig) + " at write " + std::to_string(at));
                write_text(out, "OLDCONTENT\n");
                set_faults(host, "* replace * signal=" + std::to_string(sig) + " after=" + std::to_string(at) + " times=1\n");
                const auto r = host.sim.lanvora(c.args);
                EXPECT_EQ(r.exit_code, 128 + sig) << r.out << r.err;
                EXPECT_EQ(r.out + r.err, "");
                EXPECT_TRUE(read_text(out) == "OLDCONTENT\n") << "the report was replaced";
                EXPECT_EQ(folder_of(host), files) << "nothing left beside the report";
            }
        }
    }
}

// The image matching of -flashsupport -s, told to end during the second
// port (at its driver-information request; the first of each port is made
// while the model loads), begins no further port: the third port's request
// would kill the run.
TEST(WalkSignalE2E, TheImageMatchingBeginsNoFurtherPortOnceToldToEnd) {
    const Host host("r4v:2,kestra:2");
    const std::vector<std::string> args = {"-flashsupport", "-s", host.file("img.bin")};
    const auto whole = host.sim.lanvora(args);
    ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
    ASSERT_EQ(count_of(whole.out, "MATCH with image file"), 8) << whole.out;
    const std::string third = "eth3 ethtool GDRVINFO signal=9 after=1 times=1\n";
    set_faults(host, third);
    ASSERT_EQ(host.sim.lanvora(args).exit_code, 128 + SIGKILL) << "the third port's request is part of the walk";
    set_faults(host, "eth2 ethtool GDRVINFO signal=15 after=1 times=1\n" + third);
    const auto r = host.sim.lanvora(args);
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
    EXPECT_NE(r.out.find(" 2. CNA: 1 CNA Port index: 2 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" 3. CNA:"), std::string::npos) << r.out;
}

}  // namespace
