// Transceiver sensor lines, Wake-on-LAN filter words and the chip-model text.
#include "display/reports.h"

#include "testsupport.h"

#include "report_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using report_test::captured;

// Status 0 has a word of its own, and the values above 5 that are tried, up to 255, come out as
// "OTHER", so an unexpected status still prints as text.
TEST(TransceiverWords, StatusWords) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "UNKNOWN"}, {1, "HIGHALARM"}, {2, "HIGHWARNING"}, {3, "NORMAL"},
        {4, "LOWWARNING"}, {5, "LOWALARM"}, {6, "OTHER"}, {7, "OTHER"}, {255, "OTHER"},
    };
    for (const auto& [status, word] : cases) EXPECT_STREQ(dsp_dmi_status_description(status), word) << status;
}

TEST(TransceiverWords, SensorLinesInOrderWithTheirPrecision) {
    // Zeroed first, so a field left unset prints as 0.00 or 0.0000 and a status left unset as 0
    // (UNKNOWN).
    CNA_DMI_ENVIRONMENT env{};
    env.Temp = 41.5f;
    env.TempHighAlarm = 80.0f;
    env.TempLowAlarm = -5.0f;
    env.TempHighWarn = 75.0f;
    env.TempLowWarn = 0.0f;
    env.TempStatus = 7;
    env.VoltageStatus = 3;
    env.TxPower = 0.5f;
    env.RxPowerLowAlarm = 0.0125f;
    const std::string out = captured([&] { dsp_print_DMI_environment(env); });
    const auto lines = testsupport::split_lines(out);
    ASSERT_EQ(lines.size(), 35u) << out;  // five sensors of five values, a status and a blank line
    // Each sensor takes seven lines, so the sensors start at 0, 7, 14, 21 and 28; the voltage
    // status is at 7 + 5 = 12 and the low alarm of RxPower at 28 + 4 = 32. Temperature and bias
    // show two decimals but the powers four: with two, 0.0125 would lose its last digits.
    const std::pair<size_t, const char*> expected[] = {
        {0, "Temp             : 41.50"},       {1, "TempHighAlarm    : 80.00"},
        {2, "TempHighWarn     : 75.00"},       {3, "TempLowWarn      : 0.00"},
        {4, "TempLowAlarm     : -5.00"},       {5, "TempStatus       : 7 (OTHER)"},
        {6, ""},                               {12, "VoltageStatus    : 3 (NORMAL)"},
        {14, "TxBias           : 0.00"},       {21, "TxPower          : 0.5000"},
        {32, "RxPowerLowAlarm  : 0.0125"},     {33, "RxPowerStatus    : 0 (UNKNOWN)"},
    };
    for (const auto& [at, line] : expected) EXPECT_EQ(lines[at], line) << "line " << at;
}

// Bytes of 0x80 and above would print as ffffff80 and the like if sign-extended, and 0x00 must
// keep both its digits, or the eight-character word would shrink.
TEST(TransceiverWords, FilterWordsAreUnsignedLowerCaseHex) {
    const uint8_t bytes[] = {0x00, 0xFF, 0x10, 0x80, 0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_STREQ(get_filter_str(bytes), "00ff1080");
    EXPECT_STREQ(get_filter_str(bytes + 4), "a5a5a5a5");
}

TEST(TransceiverWords, FilterTableShowsSixFiltersOfEightRowsFromTheirSlots) {
    std::vector<uint8_t> buffer(DSP_WOL_FILTER_BUFFER_SIZE, 0);
    // Filter 2, row 7, word 3: the last word shown of that slot.
    const size_t at = DSP_WOL_FILTER_SLOT_SIZE + 16 * 7 + 4 * 3;
    const uint8_t word[] = {0xde, 0xad, 0xbe, 0xef};
    // The offset is 112 + 12 = 124 into the second slot, the last four of the 128 bytes shown. The
    // word is copied as bytes, so the text reads deadbeef whatever the host's byte order.
    std::memcpy(&buffer[at], word, 4);
    // Bytes past the 128 shown of a slot never print.
    buffer[DSP_WOL_FILTER_SLOT_SIZE - 1] = 0x77;
    const std::string out = captured([&] { dsp_print_WOL_filters(buffer.data()); });
    const auto lines = testsupport::split_lines(out);
    ASSERT_EQ(lines.size(), 54u) << out;
    EXPECT_EQ(lines[0], "Enable WOL Filter  1         : NA");
    EXPECT_EQ(lines[1], "WOL Filter  1 Pattern   00-03: 00000000 00000000 00000000 00000000");
    EXPECT_EQ(lines[17], "WOL Filter  2 Pattern   1c-1f: 00000000 00000000 00000000 deadbeef");
    EXPECT_EQ(lines[45], "Enable WOL Filter  6         : NA");
    EXPECT_EQ(testsupport::count_of(out, "77"), 0) << out;
}

TEST(AdapterWords, ChipModelText) {
    // Blanks around the text are dropped when the prefix is added, but text that already holds it
    // keeps them. Long text is cut at different lengths on the two paths: 34 characters in all
    // when the prefix is added, 35 when it was there already.
    const std::pair<const char*, const char*> cases[] = {
        {" 8021 ", "CHX8021"},
        {"8040", "CHX8040"},
        {"CHX2031", "CHX2031"},
        {"  CHX 9 ", "  CHX 9 "},  // already holding the prefix: unchanged, blanks and all
        {"", "CHX"},
        {"0123456789012345678901234567890123456789", "CHX0123456789012345678901234567890"},
        {"CHX0123456789012345678901234567890123456789", "CHX01234567890123456789012345678901"},
    };
    for (const auto& [text, shown] : cases) EXPECT_STREQ(dsp_prepend_CHX(text), shown) << "[" << text << "]";
    // Null gives an empty string, unlike empty text, which gives the bare prefix.
    EXPECT_STREQ(dsp_prepend_CHX(nullptr), "");
}

}  // namespace
