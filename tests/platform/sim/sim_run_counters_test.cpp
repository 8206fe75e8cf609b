// What one run of the program asked of a simulated host, written when the
// host asks for it: the benchmarks' measure of what a real host would pay.
#include "simhost_fixture.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace testsupport;

namespace {

std::map<std::string, unsigned long long> counts(const std::string& text) {
    std::map<std::string, unsigned long long> out;
    for (const std::string& line : split_lines(text)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = std::stoull(line.substr(eq + 1));
    }
    return out;
}

TEST(SimRunCounters, ARunCountsWhatItAskedOnlyWhenTheHostAsks) {
    reset_sim_host();
    const std::string file = sim_host() + "/sim/counters";
    RunResult r = run_program("lanvora", {"-i"}, sim_host());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file)) << "written unasked";

    write_text(file, "");
    r = run_program("lanvora", {"-v"}, sim_host());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto version = counts(read_text(file));
    r = run_program("lanvora", {"-i"}, sim_host());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto listing = counts(read_text(file));

    for (const char* key : {"register_reads", "register_writes", "seam_calls", "flash_bytes_read"}) {
        ASSERT_TRUE(version.count(key)) << key;
        ASSERT_TRUE(listing.count(key)) << key;
    }
    // The version text touches no adapter; the listing reads the R4V flash
    // through its registers and the Kestra flash through its attribute.
    EXPECT_EQ(version["register_reads"], 0u);
    EXPECT_EQ(version["flash_bytes_read"], 0u);
    EXPECT_GT(listing["register_reads"], 0u);
    EXPECT_GT(listing["register_writes"], 0u);
    EXPECT_GT(listing["flash_bytes_read"], 0u);
    EXPECT_GT(listing["seam_calls"], version["seam_calls"]) << "each run counts only its own calls";
    EXPECT_GT(version["seam_calls"], 0u);
}

}  // namespace
