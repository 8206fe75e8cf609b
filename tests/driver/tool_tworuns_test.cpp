// Two separate processes on one simulated host see the same state: a host
// written by lanvora-simhost, then this executable run twice on it.
#include "driver/vntools.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// The variable tells the two roles of this executable apart. The parent test sets it just before
// it starts the children, so a set, non-empty value means a child: the parent test then skips
// itself, and without the value both child tests skip.
bool in_child() {
    const char* r = std::getenv("LANVORA_TEST_SIM_ROOT");
    return r && *r;
}
}  // namespace

TEST(ToolTwoRuns, SecondRunSeesWhatTheFirstWrote) {
    if (in_child()) GTEST_SKIP();
    testsupport::TempDir dir;
    std::string host = dir.file("host");
    auto gen = testsupport::run_program("lanvora-simhost", {"--adapters", "kestra", host}, "");
    ASSERT_EQ(gen.exit_code, 0) << gen.err;
    // Written once more without --force: refused, the host stays.
    auto again = testsupport::run_program("lanvora-simhost", {host}, "");
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("not empty"), std::string::npos);

    // Resolving the link gives the path of the running binary, so the children are this same
    // program, narrowed by the filter to one test each.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::setenv("LANVORA_TEST_SIM_ROOT", host.c_str(), 1);
    // Write has to run before Read, which prints what it finds. The exit codes are checked only
    // once the variable is unset again, because a failed ASSERT leaves the test at once and would
    // keep it set for later tests.
    auto w = testsupport::run_program(self, {"--gtest_filter=ToolTwoRunsChild.Write"}, host);
    auto r = testsupport::run_program(self, {"--gtest_filter=ToolTwoRunsChild.Read"}, host);
    ::unsetenv("LANVORA_TEST_SIM_ROOT");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("answer=Max Ethernet Frame Size    [9000] { 576 - 9600 }\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("flow=FlowControl   [1] { 0=Disabled, 1=Tx, 2=Rx, 3=Rx&Tx }\n"), std::string::npos);
    // The 7000 ms slept in the first process show in the second one's clock, so the time belongs
    // to the host and not to a process.
    EXPECT_NE(r.out.find("clock=7000\n"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::read_text(host + "/sys/class/net/eth1/mtu"), "9000\n");
}

TEST(ToolTwoRunsChild, Write) {
    if (!in_child()) GTEST_SKIP() << "runs as a child of ToolTwoRuns";
    char eth1[] = "eth1", mtu[] = "Max Ethernet Frame Size", v9000[] = "9000", fc[] = "FlowControl", one[] = "1";
    ASSERT_EQ(vn_write_nic_param(eth1, mtu, v9000, nullptr), 0u);
    ASSERT_EQ(vn_write_nic_param(eth1, fc, one, nullptr), 0u);
    plat::sleep_ms(7000);
}

TEST(ToolTwoRunsChild, Read) {
    if (!in_child()) GTEST_SKIP() << "runs as a child of ToolTwoRuns";
    char eth1[] = "eth1", mtu[] = "Max Ethernet Frame Size", fc[] = "FlowControl";
    char answer[256] = "";
    ASSERT_EQ(vn_read_nic_param(eth1, mtu, answer), 0u);
    std::printf("answer=%s\n", answer);
    ASSERT_EQ(vn_read_nic_param(eth1, fc, answer), 0u);
    std::printf("flow=%s\n", answer);
    std::printf("clock=%llu\n", static_cast<unsigned long long>(plat::monotonic_ms()));
}
