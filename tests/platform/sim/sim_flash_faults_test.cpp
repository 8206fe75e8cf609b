// Flash faults armed in an adapter's flash_faults file are counted down by
// every process that programs the flash: two at once lose no count, and a
// count that runs out takes its line away whole.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "run_at_once.h"
#include "simhost_fixture.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

const std::string kFaults = "sim/adapters/kestra0/flash_faults";

// Programs `n` flash words through the Kestra flash attribute; the number of
// programs refused.
int program(int n) {
    plat::Fd fd = plat::open_device_attr("eth1", "flash", O_RDWR);
    if (!fd) return -1;
    char open_field[16] = "0xcadcadca";
    if (plat::pwrite(fd.get(), open_field, sizeof open_field, 0) != 16) return -1;
    int refused = 0;
    const uint32_t word = 0;
    for (int i = 0; i < n; ++i)
        if (plat::pwrite(fd.get(), &word, sizeof word, 0x300000 + 4 * static_cast<uint64_t>(i)) != 4) ++refused;
    return refused;
}

}  // namespace

TEST(SimFlashFaults, TwoProcessesCountEveryProgram) {
    reset_sim_host({"--adapters", "kestra"});
    constexpr int kEach = 300;
    sim_write(kFaults, "fail_program 100000\nbad_program 0\n");
    const std::function<int()> body = [] { return program(kEach); };
    EXPECT_EQ(run_at_once({body, body}), std::vector<int>({0, 0}));
    // The bad program went to whichever process came first; it reports success.
    EXPECT_EQ(sim_read(kFaults), "fail_program " + std::to_string(100000 - 2 * kEach) + "\n");
}

TEST(SimFlashFaults, ACountThatRunsOutTakesItsLineAway) {
    reset_sim_host({"--adapters", "kestra"});
    sim_write(kFaults, "fail_program 10\nfail_program 0\n");
    EXPECT_EQ(program(11), 1);
    EXPECT_EQ(sim_read(kFaults), "fail_program 0\n");
    EXPECT_EQ(program(1), 1);
    EXPECT_EQ(sim_read(kFaults), "");
}
