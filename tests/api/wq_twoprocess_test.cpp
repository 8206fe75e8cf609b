// Two processes changing the two ports of one converged adapter at the same
// time: every change rewrites the whole port-configuration region, so
// without the cross-process semaphore one process would write back the
// other's old setting.
#include "wq_support.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

namespace {

using namespace wqtest;

constexpr int kRounds = 200;

// The variable that points a child at its simulated host also marks it as a child. An empty value
// counts as unset.
bool in_child() {
    const char* r = std::getenv("LANVORA_TEST_SIM_ROOT");
    return r && *r;
}

// Region 65 of the host's adapter, read from its flash file.
Bytes flash_region(const std::string& host) {
    for (const auto& e : std::filesystem::directory_iterator(host + "/sim/adapters")) {
        const std::string dir = e.path().string() + "/wqm";
        for (const std::string& line : testsupport::split_lines(testsupport::read_text(dir + "/layout"))) {
            unsigned code = 0, size = 0, offset = 0;
            if (std::sscanf(line.c_str(), "%x %x %x", &code, &size, &offset) != 3 || code != WQ_REGION_MPI_PORT_CONFIG)
                continue;
            std::ifstream f(dir + "/flash.bin", std::ios::binary);
            f.seekg(offset);
            Bytes r(size);
            f.read(reinterpret_cast<char*>(r.data()), size);
            return r;
        }
    }
    return {};
}

TEST(WqTwoProcesses, FlowControlOnBothPortsOfOneAdapter) {
    // A child must not run this test, or it would start children of its own.
    if (in_child()) GTEST_SKIP();
    testsupport::TempDir dir;
    const std::string host = dir.file("host");
    auto gen = testsupport::run_program("lanvora-simhost", {"--adapters", "tazmir", host}, "");
    ASSERT_EQ(gen.exit_code, 0) << gen.err;

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::setenv("LANVORA_TEST_SIM_ROOT", host.c_str(), 1);
    // launch::async starts each run on its own thread at once. A deferred future would run only
    // inside get(), one child after the other, and the two would never compete for the region.
    auto child = [&](const char* test) {
        return std::async(std::launch::async, [&self, &host, test] {
            return testsupport::run_program(self, {std::string("--gtest_filter=WqTwoProcessesChild.") + test}, host);
        });
    };
    auto port0 = child("Port0");
    auto port1 = child("Port1");
    // Both children have ended before the variable is removed, so no thread is still starting a
    // process from the environment while it changes.
    const auto r0 = port0.get(), r1 = port1.get();
    ::unsetenv("LANVORA_TEST_SIM_ROOT");
    ASSERT_EQ(r0.exit_code, 0) << r0.out;
    ASSERT_EQ(r1.exit_code, 0) << r1.out;

    const Bytes r = flash_region(host);
    // 0x1100 is 0xB00 + 2 * 0x300, the end of the port-1 checksum range.
    ASSERT_GE(r.size(), 0x1100u);
    using namespace cna::wq;
    // The ports end on different values, so a write that put back the other port's old setting
    // leaves at least one of them wrong.
    EXPECT_EQ(get_field(r.data() + port_config_offset(0), kPauseConfiguration), 1u) << "port 0 ends enabled";
    EXPECT_EQ(get_field(r.data() + port_config_offset(1), kPauseConfiguration), 0u) << "port 1 ends disabled";
    EXPECT_EQ(word_sum(r, 0, 2 * le32(r, 12)), 0u);
    EXPECT_EQ(word_sum(r, 0x500, 2 * le32(r, 0x500 + 12)), 0u);
    EXPECT_EQ(word_sum(r, 0xB00, 2 * le32(r, 0xB00 + 12)), 0u);
}

// Each child turns flow control of its port off and on, ending with its own
// last value.
void flip(const char* ifname, CNA_UINT32 last) {
    if (!in_child()) GTEST_SKIP() << "runs as a child of WqTwoProcesses";
    cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    CNA_HANDLE h = 0;
    ASSERT_EQ(wqOpenPortByPhysMACAddr(mac_of(ifname), &h), 0u);
    const CNA_UINT32 other = last == WQ_SETTING_ENABLED ? WQ_SETTING_DISABLED : WQ_SETTING_ENABLED;
    for (int round = 0; round < kRounds; ++round) {
        // Counts back from the end so that the final round always uses last. With 200 rounds,
        // round 0 gives 199 % 2 = 1 and sets other, and round 199 gives 0 and sets last.
        const CNA_UINT32 setting = (kRounds - 1 - round) % 2 == 0 ? last : other;
        ASSERT_EQ(wqSetFlowControl(h, setting), 0u) << "round " << round;
        CNA_UINT32 now = 0;
        // Reading back at once catches a lost change in the round where it happens, before the
        // next set can cover it.
        ASSERT_EQ(wqGetFlowControl(h, &now, nullptr), 0u);
        ASSERT_EQ(now, setting) << "round " << round;
    }
    wqClosePort(h);
    cnaFreeLibrary();
}

TEST(WqTwoProcessesChild, Port0) { flip("eth1", WQ_SETTING_ENABLED); }
TEST(WqTwoProcessesChild, Port1) { flip("eth2", WQ_SETTING_DISABLED); }

}  // namespace
