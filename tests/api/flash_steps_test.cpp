/*
 * Checks separate steps of a flash update without touching an adapter: judging a downgrade,
 * waiting for ports after a chip reset, setting a state on a group of ports and gathering boot
 * settings. The last three reach the ports through callables, so the tests script the answers and
 * then look at the status, the outputs and the state left behind. The wait also needs the
 * simulated host, because its pauses are measured on the virtual clock.
 */
#include <gtest/gtest.h>

#include <map>

#include "cna/cna_flash_steps.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

namespace {

// The flag is both input and output. Parts compare as numbers, so 4.08.17 equals 4.8.17 and clears
// it, while 4.08.09 is older and sets it. A version that is N/A, empty or short of three parts
// leaves the caller's value alone.
TEST(FlashSteps, DowngradeTable) {
    struct Case {
        const char* flash;
        const char* image;
        CNA_BOOLEAN before, after;
    } cases[] = {
        {"4.8.17", "4.09.01", 1, 0}, {"4.8.17", "4.08.09", 0, 1}, {"4.8.17", "4.08.17", 1, 0},
        {"4.8.17", "5.00.00", 1, 0}, {"4.8.17", "3.99.99", 0, 1}, {"N/A", "4.09.01", 1, 1},
        {"N/A", "4.09.01", 0, 0},    {"4.8.17", "", 1, 1},        {"4.8", "4.09.01", 0, 0},
    };
    for (const Case& c : cases) {
        CNA_BOOLEAN d = c.before;
        cnaflash::compare_versions(c.flash, c.image, &d);
        EXPECT_EQ(d, c.after) << c.flash << " vs " << c.image;
    }
}

CNA_MACADDR mac(uint8_t last) {
    CNA_MACADDR m{};
    m.Data[0] = 0x02;
    m.Data[5] = last;
    return m;
}

TEST(FlashSteps, ChipResetWaitsForEveryPortWithItsMac) {
    testsupport::sim_host();  // the waits run on the virtual clock
    const cnaflash::PortList base = {mac(1), mac(2), mac(3)};
    struct Case {
        const char* what;
        std::vector<cnaflash::PortList> answers;  // the last repeats
        CNA_STATUS result;
        unsigned checks;
        uint64_t ms;
    } cases[] = {
        {"all back at once", {base}, 0, 1, 60000},
        {"one port with another MAC", {{mac(1), mac(2), mac(9)}}, 44, 60, 60000},
        {"one port missing, then back", {{mac(1), mac(2)}, {mac(3), mac(1), mac(2)}}, 0, 2, 1000 + 60000},
    };
    for (const Case& c : cases) {
        unsigned calls = 0;
        auto take = [&](cnaflash::PortList& out) {
            out = c.answers[std::min<size_t>(calls, c.answers.size() - 1)];
            ++calls;
            return CNA_STATUS{0};
        };
        uint64_t t0 = plat::monotonic_ms();
        EXPECT_EQ(cnaflash::wait_for_ports(base, take, 60, 1000, 60000), c.result) << c.what;
        EXPECT_EQ(calls, c.checks) << c.what;
        EXPECT_EQ(plat::monotonic_ms() - t0, c.ms) << c.what << ": 60 pauses and no settling on failure";
    }
}

TEST(FlashSteps, StateOnEveryPortIsAllOrNone) {
    std::map<CNA_UINT32, CNA_UINT32> states = {{0, 10}, {1, 11}, {2, 12}, {3, 13}};
    cnaflash::PortState ops{
        [&](CNA_UINT32 p, CNA_UINT32* s) {
            *s = states[p];
            return CNA_STATUS{0};
        },
        [&](CNA_UINT32 p, CNA_UINT32 s) {
            // Just the value 1 is refused, so ports 0 and 1 can take it and must then be back at
            // 10 and 11, while setting 0 later succeeds on all four.
            if (p == 2 && s == 1) return CNA_STATUS{29};  // the third port refuses
            states[p] = s;
            return CNA_STATUS{0};
        },
    };
    EXPECT_EQ(cnaflash::set_on_every_port(4, 1, ops), 29u);
    EXPECT_EQ(states, (std::map<CNA_UINT32, CNA_UINT32>{{0, 10}, {1, 11}, {2, 12}, {3, 13}}));
    EXPECT_EQ(cnaflash::set_on_every_port(4, 0, ops), 0u);
    EXPECT_EQ(states, (std::map<CNA_UINT32, CNA_UINT32>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

}  // namespace

namespace {

TEST(FlashSteps, BootInfoFromThePortsRead) {
    struct Read {
        CNA_STATUS status;
        VNFU_BOOTINFO_T info;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;  // ports 0 and 1
        CNA_STATUS result;
        CNA_UINT16 flags;
        // In the first case port 1's values win over port 0's. In the second, one good read is
        // enough for status 0, but its 0xFF values are not copied. In the third, the status is
        // that of the last failed read, 29.
        CNA_UINT8 mode, bfs;
    } cases[] = {
        {"both read", {{0, {0x0201, 2, 0, {}}}, {0, {0x0300, 3, 1, {}}}}, 0, 0x0300, 3, 1},
        {"unknown mode leaves the caller's values", {{0, {0xFF00, 0xFF, 0, {}}}, {75, {}}}, 0, 0xABCD, 0xAB, 0},
        {"every read failed", {{75, {}}, {29, {}}}, 29, 0xABCD, 0xAB, 0},
    };
    for (const Case& c : cases) {
        CNA_BOOTINFO_T out{};
        out.ISCSIFlags = 0xABCD;
        out.ISCSIMode = 0xAB;
        const CNA_UINT32 ports[] = {0, 1};
        CNA_STATUS st = cnaflash::collect_boot_info(ports, 2, [&](CNA_UINT32 p, VNFU_BOOTINFO_T* info) {
            *info = c.reads[p].info;
            return c.reads[p].status;
        }, &out);
        EXPECT_EQ(st, c.result) << c.what;
        EXPECT_EQ(out.ISCSIFlags, c.flags) << c.what;
        EXPECT_EQ(out.ISCSIMode, c.mode) << c.what;
        EXPECT_EQ(out.FCBFSEnabled, c.bfs) << c.what;
    }
}

}  // namespace
