// Eleven runs of the program changing aliases at once on one simulated host:
// each adapter's identity is read from its flash while the others read
// theirs, and no change is refused or lost.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

TEST(ConcurrentAliasE2E, ElevenRunsChangingAliasesAtOnceAllTake) {
    constexpr int kRuns = 11;
    const e2e::SimHost host({"--adapters", "r4v:" + std::to_string(kRuns)});
    // The shared properties file that keeps aliases.
    testsupport::write_text(host.root() + "/etc/agent.properties", "");

    std::vector<std::future<testsupport::RunResult>> runs;
    for (int i = 0; i < kRuns; ++i) {
        // Port 2i+1 is the first port of adapter i+1.
        std::vector<std::string> args = {"-nh", std::to_string(2 * i + 1), "CNA_Alias", "rack" + std::to_string(i + 1)};
        runs.push_back(std::async(std::launch::async, [&host, args] { return host.lanvora(args); }));
    }
    for (int i = 0; i < kRuns; ++i) {
        const auto r = runs[i].get();
        EXPECT_EQ(r.exit_code, 0) << "run " << i + 1 << "\n" << r.out << r.err;
    }

    const auto listing = host.lanvora({"-i"});
    ASSERT_EQ(listing.exit_code, 0) << listing.out << listing.err;
    for (int i = 0; i < kRuns; ++i) {
        const std::string port = " CNA Port index: " + std::to_string(2 * i + 1) + " ";
        const size_t at = listing.out.find(port);
        ASSERT_NE(at, std::string::npos) << port << "\n" << listing.out;
        const size_t alias = listing.out.find("Adapter Alias: ", at);
        ASSERT_NE(alias, std::string::npos) << listing.out;
        EXPECT_EQ(listing.out.substr(alias, listing.out.find('\n', alias) - alias),
                  "Adapter Alias: rack" + std::to_string(i + 1));
    }
    // Every port stays registered by its adapter's serial number, none by an
    // interface name (what a serial number that could not be read gives).
    const std::string shared = testsupport::read_text(host.root() + "/etc/agent.properties");
    EXPECT_EQ(shared.find(".serial=eth"), std::string::npos) << shared;
    for (int i = 0; i < kRuns; ++i) {
        const std::string dir = host.root() + "/sim/adapters/r4v" + std::to_string(i);
        EXPECT_EQ(testsupport::read_text(dir + "/violations"), "") << dir;
        EXPECT_EQ(testsupport::read_text(dir + "/flash_sem"), "free\n") << dir;
    }
}

}  // namespace
