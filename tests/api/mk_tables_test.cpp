// Tables of the mk back end: keyword texts against what the tool library
// serves, answer parsing, value maps, link and test-result translations.
#include "../../src/api/mk/mk_tables.h"

#include "driver/vntools.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the mk tables and small translators over rows of inputs with their expected results,
// without opening a port. Only the keyword test needs the simulated host, because it sends each
// text through the tool library; the others call the functions directly. Output variables are
// often preset to an unlikely number such as 77, so a refused input can be seen to leave them
// alone. Loops print the row's input on failure, which tells the rows apart.
TEST(MkTables, KeywordTextsReachTheToolLibrary) {
    testsupport::reset_sim_host();  // eth1: an R4V port
    // The status the tool library gives each keyword: a text off by one
    // blank would fall to 29 (unknown keyword).
    struct Row {
        const char* keyword;
        // 0 means the keyword was read. 3 is a refusal too, but it still shows that the text was
        // recognised, unlike 29.
        VN_STATUS read;
    } rows[] = {
        {mk::kKwLocalAdminAddress, 0}, {mk::kKwFrameSize, 0},           {mk::kKwLsoV1, 0},
        {mk::kKwLro, 0},               {mk::kKwIpv4Checksum, 0},        {mk::kKwRxChecksum, 0},
        {mk::kKwTxChecksum, 0},        {mk::kKwTcpConnOffload, 3},      {mk::kKwFlowControl, 0},
        {mk::kKwPriorityVlanTag, 29},  {mk::kKwRssMode, 29},            {mk::kKwRssRings, 0},
        {mk::kKwInterruptModeration, 29}, {mk::kKwCompletionQueue, 3},  {mk::kKwChimneyMode, 3},
        {mk::kKwHealthMonitoring, 0},  {mk::kKwMaxJumboBuffers, 0},     {mk::kKwRxBuffers, 0},
        {mk::kKwTxBuffers, 0},         {mk::kKwOptimization, 29},       {mk::kKwVlanId, 29},
    };
    for (const Row& r : rows) {
        char ifname[] = "eth1";
        char answer[256] = {};
        // The tool library takes a writable char pointer, so the constant text is copied first.
        std::string kw = r.keyword;
        EXPECT_EQ(vn_read_nic_param(ifname, kw.data(), answer), r.read) << '"' << r.keyword << '"';
    }
    // The trailing blank belongs to the keyword and must survive any tidying of the table.
    EXPECT_STREQ(mk::kKwRxBuffers, "Number of Receive Buffers ");
    EXPECT_STREQ(mk::kKwTcpConnOffload, "TCPConnectionOffloadIPv4 ");
}

// The value is what stands between the first '[' and the next ']'. Without a closing bracket it
// runs to the end, so "a [12" gives "12"; with no opening one it is empty.
TEST(MkTables, StripParamStr) {
    struct Row {
        const char* answer;
        const char* value;
    } rows[] = {
        {"Max Jumbo Buffers   [2] { 0=32, 1=64 }", "2"},
        {"Max Ethernet Frame Size [1500] { 576 - 9600 }", "1500"},
        {"no brackets at all", ""},
        {"", ""},
        {"[", ""},
        {"x]y[3]", ""},  // a ']' before any '[' ends the scan
        {"[]", ""},
        {"a [12", "12"},
        {"[1][2]", "1"},
    };
    for (const Row& r : rows) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", r.answer);
        EXPECT_STREQ(mkStripParamStr(buf), r.value) << '"' << r.answer << '"';
    }
    EXPECT_EQ(mkStripParamStr(nullptr), nullptr);
}

// Blanks around the digits are accepted, but signs, letters and empty text are refused. The
// largest value is 4294967295; one more would overflow 32 bits and is refused rather than wrapped.
TEST(MkTables, DecimalAnswers) {
    struct Row {
        const char* text;
        bool ok;
        CNA_UINT32 value;
    } rows[] = {
        {"1500", true, 1500}, {"0", true, 0},   {" 7 ", true, 7},          {"4294967295", true, 0xFFFFFFFFu},
        {"", false, 0},       {" ", false, 0},  {"4294967296", false, 0},  {"-1", false, 0},
        {"12a", false, 0},    {"abc", false, 0}, {"+3", false, 0},
    };
    for (const Row& r : rows) {
        CNA_UINT32 v = 77;
        EXPECT_EQ(mk::parse_decimal(r.text, v), r.ok) << '"' << r.text << '"';
        EXPECT_EQ(v, r.ok ? r.value : 77u) << '"' << r.text << '"';
    }
    // Starts at 5, so the 1 checked below must have been written by the call.
    CNA_BOOLEAN b = 5;
    EXPECT_TRUE(mk::parse_flag("1", b));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(mk::parse_flag("2", b));
    EXPECT_FALSE(mk::parse_flag("", b));
}

// Going from index to value and back must return the same index, which also proves that no two
// indexes of a map share a value.
TEST(MkTables, ChoiceMapsRoundTrip) {
    for (const mk::ChoiceMap& m : mk::kChoiceMaps) {
        for (CNA_UINT32 i = 0; i < m.count; ++i) {
            CNA_UINT32 v = 0, back = 99;
            ASSERT_TRUE(m.value_of(i, v)) << m.keyword;
            ASSERT_TRUE(m.index_of(v, back)) << m.keyword;
            EXPECT_EQ(back, i) << m.keyword;
        }
        CNA_UINT32 v = 0;
        // The count itself is the first index past the end and must be refused.
        EXPECT_FALSE(m.value_of(m.count, v)) << m.keyword;
    }
    CNA_UINT32 index = 0;
    // A value between or beyond the listed ones has no index; 3 rings is not a choice.
    EXPECT_FALSE(mk::choice(mk::Choice::RssRings).index_of(3, index));
    ASSERT_TRUE(mk::choice(mk::Choice::FlowControl).index_of(4, index));
    EXPECT_EQ(index, 1u);  // transmit pause is the driver's index 1
    EXPECT_STREQ(mk::reset_word(1), "Reset");
    EXPECT_STREQ(mk::reset_word(0), "NoReset");
    // Of the values tried only 1 gives "Reset"; 2 falls back to "NoReset" like 0.
    EXPECT_STREQ(mk::reset_word(2), "NoReset");
}

TEST(MkTables, ConnectorByte) {
    // The counter is an int because a byte could never exceed 0xFF and the loop would not end.
    for (int b = 0; b <= 0xFF; ++b) {
        // Known bytes pass through and the rest become 0xFF, so 5 stays 5 and 6 turns into 0xFF.
        // When the first argument is false the answer is 0xE0 whatever the byte.
        CNA_UINT8 expect = (b <= 5 || b == 0xEF || b == 0xFF) ? CNA_UINT8(b) : CNA_UINT8(0xFF);
        EXPECT_EQ(mk::connector_type(true, CNA_UINT8(b)), expect) << b;
        EXPECT_EQ(mk::connector_type(false, CNA_UINT8(b)), 0xE0) << b;
    }
}

// On is 1 on both sides, but the driver's 0 for off becomes 2. Other states are refused and leave
// the output as it was.
TEST(MkTables, BeaconStates) {
    CNA_UINT32 s = 77;
    EXPECT_TRUE(mk::beacon_status(1, s));
    EXPECT_EQ(s, 1u);
    EXPECT_TRUE(mk::beacon_status(0, s));
    EXPECT_EQ(s, 2u);
    s = 77;
    EXPECT_FALSE(mk::beacon_status(2, s));
    EXPECT_FALSE(mk::beacon_status(0xFFFFFFFF, s));
    EXPECT_EQ(s, 77u);
}

// The accepted masks are unbroken runs of ones from bit 0, at least two long, such as 7. Refused
// are 1 as too short, 5 for its gap and 0x1E because it starts at bit 1.
TEST(MkTables, CaptureMasks) {
    for (CNA_INT32 m : {3, 7, 15, 31, 63, 127, 255, 0xFFFF}) EXPECT_TRUE(mk::capture_mask_valid(m)) << m;
    for (CNA_INT32 m : {0, 1, 5, 0x1E, 256, 0xFFFE, -1}) EXPECT_FALSE(mk::capture_mask_valid(m)) << m;
}

TEST(MkTables, TestResultCodes) {
    struct Row {
        // One driver code is read five ways. For 11, hw keeps 11, flash gives 0, led gives 1, and
        // ilb and elb both give 10. Codes 10 and 12 each concern one loopback only: 10 sets elb to
        // 11, 12 sets ilb to 12.
        CNA_UINT32 in, hw, flash, led, ilb, elb;
    } rows[] = {
        {0, 0, 0, 0, 0, 0},  {1, 1, 0, 1, 1, 1},   {3, 3, 0, 3, 3, 3},    {4, 4, 0, 1, 4, 4},
        {9, 9, 0, 1, 9, 9},  {10, 10, 0, 1, 0, 11}, {11, 11, 0, 1, 10, 10}, {12, 12, 0, 1, 12, 0},
        {14, 14, 0, 1, 14, 0}, {15, 15, 0, 1, 0, 0}, {26, 26, 1, 1, 0, 0},  {27, 27, 2, 1, 0, 0},
        {31, 31, 0, 1, 0, 0}, {32, 0, 3, 1, 0, 0},   {0xFFFFFFFF, 0, 0, 1, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(mk::hw_test_code(r.in), r.hw) << r.in;
        EXPECT_EQ(mk::flash_test_code(r.in), r.flash) << r.in;
        EXPECT_EQ(mk::led_test_code(r.in), r.led) << r.in;
        EXPECT_EQ(mk::ilb_error_code(r.in), r.ilb) << r.in;
        EXPECT_EQ(mk::elb_error_code(r.in), r.elb) << r.in;
    }
}

// On 0x8020, port 0 has region 118 and the higher ports share 133. On 0x8030, ports 0 to 3 give
// 118, 133, 167 and 168, and the last also serves higher numbers, as port 9 of 0x8033 shows.
// Region 0 is the answer for 0x8043 and 0x8001.
TEST(MkTables, DcbxRegionsPerFamily) {
    struct Row {
        CNA_UINT16 device;
        CNA_UINT32 port, region;
    } rows[] = {
        {0x8020, 0, 118}, {0x8020, 1, 133}, {0x8020, 2, 133}, {0x8020, 3, 133}, {0x0100, 7, 133},
        {0x8030, 0, 118}, {0x8030, 1, 133}, {0x8030, 2, 167}, {0x8030, 3, 168}, {0x8033, 9, 168},
        {0x8040, 2, 167}, {0x8044, 3, 168}, {0x8043, 0, 0},   {0x8001, 0, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(mk::dcbx_region(r.device, r.port), r.region) << std::hex << r.device << " " << r.port;
}

}  // namespace
