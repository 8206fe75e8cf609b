// The decoded and raw DCBX TLV printers.
#include "display/reports.h"

#include "testsupport.h"

#include "report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using report_test::captured;

// The raw tests skip this many lines to reach the first row of bytes, so a change to the printed
// heading must be matched here. Below, the raw printer is checked for row count and clamping,
// using a buffer and a separately reported size. The decoded printer is then checked for the order
// of its groups and sets and for its application entries.
constexpr int kHeadingLines = 6;  // dashes, title, dashes, blank, title, equals

// The size is passed on independently of the bytes, so a test can report more than it supplied.
// The bytes must fit in DSP_TLV_RAW_BUFFER_SIZE, as the copy has no bound of its own.
std::vector<std::string> raw_lines(const std::vector<uint8_t>& bytes, uint32_t size) {
    std::vector<uint8_t> buffer(DSP_TLV_RAW_BUFFER_SIZE, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return testsupport::split_lines(captured([&] { dsp_print_TLV_raw(2, buffer.data(), size); }));
}

TEST(TlvRaw, EightBytesALineUpToTheReportedSize) {
    std::vector<uint8_t> bytes(DSP_TLV_RAW_BUFFER_SIZE);
    // Values wrap at 256, which makes a row's position readable: byte 496 holds 497 - 256 = 241,
    // or f1.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);

    // 13 bytes: two lines; the buffer was cleared before the read, so the rest shows as 00.
    std::vector<uint8_t> thirteen(bytes.begin(), bytes.begin() + 13);
    auto lines = raw_lines(thirteen, 13);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeadingLines + 2));
    EXPECT_EQ(lines[0], std::string(69, '-'));
    EXPECT_EQ(lines[1], "DCBX Parameters Details for CNA instance 2 - ");
    EXPECT_EQ(lines[kHeadingLines], "01 02 03 04 05 06 07 08 ");
    EXPECT_EQ(lines[kHeadingLines + 1], "09 0a 0b 0c 0d 00 00 00 ");

    // Rows are the size divided by 8, rounded up: 9 gives 2 and 500 gives 63. Size 0 leaves the
    // heading alone. The 63 rows cover 504 bytes, so the last row shows four bytes past the 500
    // limit.
    const struct {
        uint32_t size;
        size_t rows;
    } cases[] = {{0, 0}, {8, 1}, {9, 2}, {500, 63}, {501, 63}, {0xFFFFFFFFu, 63}};
    for (const auto& c : cases) {
        lines = raw_lines(bytes, c.size);
        ASSERT_EQ(lines.size(), kHeadingLines + c.rows) << c.size;
        // A size above 500 is clamped: the last line starts at byte 496 and reads
        // no further than the 508-byte buffer.
        if (c.rows == 63) {
            EXPECT_EQ(lines.back(), "f1 f2 f3 f4 f5 f6 f7 f8 ") << c.size;
        }
    }
}

std::string details(const CNA_DCBX_TLV& tlv) {
    return captured([&] { dsp_print_TLV_details(0, tlv); });
}

TEST(TlvDetails, GroupsSetsAndPairs) {
    CNA_DCBX_TLV tlv{};
    for (int n = 0; n < 8; ++n) {
        // Group IDs and percentages differ for each index, so a value printed beside the wrong
        // priority or group is noticed.
        tlv.Current.Priorities[n].GroupID = static_cast<CNA_UINT8>(10 + n);
        tlv.Current.Groups[n].Bandwidth = static_cast<CNA_UINT8>(n * 5);
    }
    tlv.Current.Priorities[3].EnablePFC = 1;
    // 0x100 has a zero low byte, so Current must read No, while the 1 in Local reads Yes.
    tlv.Current.AreTLVsValid = 0x100;  // only the low byte counts
    tlv.Local.AreTLVsValid = 1;
    const std::string out = details(tlv);

    EXPECT_EQ(testsupport::count_of(out, "DCBX Parameter Type and Length\n"), 3);
    // Three groups, each printing the three sets, make nine blocks; the type-and-length heading
    // appears once per group.
    EXPECT_EQ(testsupport::count_of(out, "DCBX Parameter Information\n"), 9);
    // Sets in the order Current, Local, Remote in every group.
    testsupport::expect_in_order(out, {"Parameter Type: Current", "Parameter Type: Local", "Parameter Type: Remote",
                                       "Parameter Type: Current", "PFC Enabled on Priority 3:Yes",
                                       "Parameter Type: Local", "Parameter Type: Remote",
                                       "Parameter Type: Current", "Parameter Type: Local",
                                       "Parameter Type: Remote"});
    EXPECT_NE(out.find("   Parameter Type: Current\n   Pad Byte Present: N/A\n   DCBX Parameter Valid: No\n"),
              std::string::npos);
    EXPECT_NE(out.find("   Parameter Type: Local\n   Pad Byte Present: N/A\n   DCBX Parameter Valid: Yes\n"),
              std::string::npos);
    // Odd priority first; a blank line after priorities 0, 2 and 4 only.
    EXPECT_NE(out.find("   Priority Group ID of Priority 1:11\n   Priority Group ID of Priority 0:10\n\n"
                       "   Priority Group ID of Priority 3:13\n"),
              std::string::npos)
        << out;
    // The percentages follow the last pair in ascending order, unlike the swapped priorities: 0 *
    // 5 = 0, then 1 * 5 = 5, up to 35 for group 7.
    EXPECT_NE(out.find("   Priority Group ID of Priority 6:16\n\n   Priority Group 0 Percentage:0\n"
                       "   Priority Group 1 Percentage:5\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("   Priority Group 7 Percentage:35\n\n   Number of Traffic Classes Supported:N/A\n"),
              std::string::npos);
    // All application IDs are still zero here, so no set prints an entry.
    EXPECT_EQ(testsupport::count_of(out, "Application Protocol ID"), 0);
}

TEST(TlvDetails, ApplicationEntriesWithIdZeroAreSkipped) {
    CNA_DCBX_TLV tlv{};
    tlv.Remote.app[0].AppProtocolID = 0;
    // Every priority bit is set, proving that the zero ID alone causes the skip.
    tlv.Remote.app[0].UserPriority8021Q = 0xFF;
    tlv.Remote.app[2].AppProtocolID = 0x8906;
    tlv.Remote.app[2].UserPriority8021Q = 0x09;  // bits 0 and 3
    // Entry 7 follows four empty ones, so an ID of zero must skip an entry without ending the
    // scan.
    tlv.Remote.app[7].AppProtocolID = 0xabc;
    const std::string out = details(tlv);
    EXPECT_EQ(testsupport::count_of(out, "Application Protocol ID"), 2);
    EXPECT_NE(out.find("\n   Application Protocol ID : 0x8906\n\nDCBX Parameter Data\n"
                       "   Bit 0 Protocol traffic enabled on Priority 0: Yes\n"
                       "   Bit 1 Protocol traffic enabled on Priority 1: No\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("   Bit 3 Protocol traffic enabled on Priority 3: Yes\n"), std::string::npos);
    // The ID prints in upper-case hex without leading zeros.
    EXPECT_NE(out.find("Application Protocol ID : 0xABC\n"), std::string::npos);
    // Two entries with eight bits each give 16 lines; entry 7 prints all eight even though its
    // priority byte is 0.
    EXPECT_EQ(testsupport::count_of(out, "Protocol traffic enabled"), 16);
}

}  // namespace
