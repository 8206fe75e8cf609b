// The statistics arithmetic, the private folder rule and the two counter
// printers.
#include "display/dsp_stats.h"

#include "report_capture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using report_test::captured;
using testsupport::count_of;

// The all-ones counter runs through these tests in two roles. To the subtraction it is just the
// largest value, but the printers treat it as a special reading: an ordinary counter holding it
// prints as 0, and the NIC printer drops its two rxLro lines when both hold it.
constexpr uint64_t kOnes = ~uint64_t{0};

TEST(StatsArithmetic, AminusB) {
    struct Case {
        uint64_t a, b, want;
    };
    // The difference stops at zero: 3 - 10 gives 0 where plain unsigned arithmetic would wrap to a
    // huge number. All ones minus 0 stays all ones.
    const Case cases[] = {{10, 3, 7}, {3, 10, 0}, {5, 5, 0}, {kOnes, kOnes, 0}, {kOnes, 0, kOnes}};
    for (const Case& c : cases) EXPECT_EQ(stats_AminusB(c.a, c.b), c.want) << c.a << " - " << c.b;
}

TEST(StatsArithmetic, NicKeepsLroSessionsAndReservedWordsAndChecksPrintedCounters) {
    CNA_VN_NIC_STATISTICS cur{}, base{};
    cur.ctrs.lroSessions = 9;
    base.ctrs.lroSessions = 4;
    cur.ctrs.reserved = 9;
    base.ctrs.reserved = 4;
    cur.rxs.rxOk = 9;
    base.rxs.rxOk = 4;
    cur.rxs.AvgRxBF = 9;  // not printed: subtracted, never checked
    base.rxs.AvgRxBF = 10;
    cur.rxs.rxLroBytes = 1;  // printed, but not checked
    base.rxs.rxLroBytes = 2;
    // The answer is 0 although AvgRxBF and rxLroBytes are both below their base, because neither
    // takes part in the check.
    EXPECT_EQ(stats_negative_cnt_NIC(&cur, &base), 0);
    // The current macAlignError is still 0, so a base of 1 makes this one checked counter negative
    // and turns the result to 1.
    base.macs.macAlignError = 1;
    EXPECT_EQ(stats_negative_cnt_NIC(&cur, &base), 1);
    // Subtraction writes into cur, so both checks have to come first. It gives 9 - 4 = 5 for rxOk
    // and floors 9 - 10 to 0 for AvgRxBF.
    stats_subtract_statistics_NIC(&cur, &base);
    EXPECT_EQ(cur.ctrs.lroSessions, 9u);
    EXPECT_EQ(cur.ctrs.reserved, 9u);
    EXPECT_EQ(cur.rxs.rxOk, 5u);
    EXPECT_EQ(cur.rxs.AvgRxBF, 0u);

    CNA_XGMAC_STATISTICS x{}, xb{};
    x.reserved[0] = 1;
    xb.reserved[0] = 2;  // reserved words are neither checked nor reduced
    x.txBytes = 1;
    EXPECT_EQ(stats_negative_cnt_XGMAC(&x, &xb), 0);
    xb.txBytes = 2;
    EXPECT_EQ(stats_negative_cnt_XGMAC(&x, &xb), 1);
    stats_subtract_statistics_XGMAC(&x, &xb);
    EXPECT_EQ(x.reserved[0], 1u);
    EXPECT_EQ(x.txBytes, 0u);
}

TEST(StatsFiles, PrivateFolderRule) {
    struct Case {
        bool folder;
        unsigned owner, mode, uid;
        bool usable;
    };
    // A usable folder exists, belongs to the given uid and grants nothing to group or others. One
    // stray bit is enough to refuse it: 0710 fails on the group digit, 0701 on the last one.
    // Root's folder is refused to uid 1000 but accepted for uid 0.
    const Case cases[] = {
        {true, 1000, 0700, 1000, true},  {true, 0, 0700, 0, true},      {false, 1000, 0700, 1000, false},
        {true, 0, 0700, 1000, false},    {true, 1000, 0777, 1000, false}, {true, 1000, 0710, 1000, false},
        {true, 1000, 0701, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dsp_stats::private_folder_usable(c.folder, c.owner, c.mode, c.uid), c.usable)
            << c.folder << " " << c.owner << " " << std::oct << c.mode;
}

TEST(StatsFiles, Signature) {
    // The trailing {7, 7} must not reach the signature; bytes 10 and 11 of the expected image are
    // 0.
    CNA_MACADDR mac{{1, 2, 3, 4, 5, 6}, {7, 7}};
    CFI_STATS_SIGN a{}, b{};
    EXPECT_EQ(cfi_mksign(&a, nullptr, 0, 1), 1);
    EXPECT_EQ(cfi_mksign(&a, &mac, -1, 1), 1);
    EXPECT_EQ(cfi_mksign(nullptr, &mac, 0, 1), 1);
    ASSERT_EQ(cfi_mksign(&a, &mac, 3, 5), 0);
    unsigned char raw[32];
    std::memcpy(raw, &a, sizeof raw);
    // Pins the byte layout: the six address bytes start at offset 4, the argument 3 sits at 12 and
    // the argument 5 at 28. Numbers have their low byte first, so the image assumes a
    // little-endian host.
    const unsigned char want[32] = {0xf9, 0xdf, 0xbc, 0x1a, 1, 2, 3, 4, 5, 6, 0, 0, 3, 0, 0, 0,
                                    2,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw, want, sizeof raw), 0);
    // Only the last argument differs from a's, and that alone must make the signatures unequal.
    ASSERT_EQ(cfi_mksign(&b, &mac, 3, 1), 0);
    EXPECT_FALSE(sign_eq(&a, &b));
    ASSERT_EQ(cfi_mksign(&b, &mac, 3, 5), 0);
    EXPECT_TRUE(sign_eq(&a, &b));
}

// Builds the exact line expected from both printers. With a one-digit value it is 24 + 2 + 1 + 1 =
// 28 characters, the length the tests cut from the start or end of the output.
std::string line(const char* name, uint64_t v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-24s: %llu\n", name, static_cast<unsigned long long>(v));
    return buf;
}

TEST(StatsPrint, XgmacLines) {
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = stats_display_port_STATISTICS_struc_XGMAC(nullptr); }), "");
    EXPECT_EQ(rc, 1);
    CNA_XGMAC_STATISTICS x{};
    x.lsoTxOk = 41;
    x.rxFCSerrorPkts = 42;
    x.txCalled = kOnes;
    x.txOctets = 99;  // kept in the record, not printed
    const std::string out = captured([&] { rc = stats_display_port_STATISTICS_struc_XGMAC(&x); });
    EXPECT_EQ(rc, 0);
    // The total counts repeats: lsoTxOk and rxFCSerrorPkts each appear twice with the same value.
    EXPECT_EQ(count_of(out, "\n"), 48);
    EXPECT_EQ(count_of(out, line("lsoTxOk", 41)), 2);
    EXPECT_EQ(count_of(out, line("rxFCSerrorPkts", 42)), 2);
    EXPECT_EQ(out.substr(0, 28), line("txCalled", 0));
    EXPECT_EQ(count_of(out, "txOctets"), 0);
}

TEST(StatsPrint, NicLinesAndTheLroRule) {
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = stats_display_port_STATISTICS_struc_NIC(nullptr, 0); }), "");
    EXPECT_EQ(rc, 1);
    CNA_VN_NIC_STATISTICS n{};
    n.rxs.rxErrorResource = 7;
    n.rxs.rxPktsWoCtx = 8;
    n.macs.macAlignError = kOnes;
    std::string out = captured([&] { rc = stats_display_port_STATISTICS_struc_NIC(&n, 0); });
    EXPECT_EQ(count_of(out, "\n"), 81);
    EXPECT_EQ(count_of(out, line("rxErrorResource", 7)), 2);
    EXPECT_EQ(count_of(out, line("rxPktsWoCtx", 8)), 2);
    // macAlignError is the closing line, and its all-ones value shows as 0.
    EXPECT_EQ(out.substr(out.size() - 28), line("macAlignError", 0));
    EXPECT_EQ(count_of(out, "lroSessions"), 0);
    n.rxs.rxLroFrames = kOnes;
    n.rxs.rxLroBytes = kOnes;
    out = captured([&] { rc = stats_display_port_STATISTICS_struc_NIC(&n, 0); });
    // Two lines fewer than the 81 above, the rxLroFrames and rxLroBytes lines, which are left out
    // rather than shown as 0.
    EXPECT_EQ(count_of(out, "\n"), 79);
    EXPECT_EQ(count_of(out, "rxLro"), 0);
}

}  // namespace
