// The display vocabulary and the way all-ports reports combine results.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "display/dsp_print.h"
#include "display/dsp_words.h"

namespace {

// One row of a word table: a label for the failure message, the call, and the text it must give.
// The lambda lets functions with different parameter types share one table. It also puts the call
// off until its row is compared, which matters for words kept in a shared buffer, as
// dsp_link_speed's are: calling them all up front would leave earlier rows pointing at later text.
struct WordCase {
    const char* what;
    std::function<const char*()> call;
    const char* expected;
};

// Several of these functions look at the low byte of a wider argument: 0x100 reads as 0 and gives
// "off", 0x1FF reads as 255 and gives "NA", 0x103 reads as 3 and gives "Fiber". The Wake-on-LAN
// and chimney words use the full 64 bits instead, so 2^32 is "NA" and not the word for 0.
// Narrowing or widening a parameter changes which of these rows pass.
TEST(DisplayWords, EdgeValues) {
    // Speeds are whole thousands, rounded down: 999 gives 0, 1999 gives 1 and 2500 gives 2. An
    // alias made up of blanks, CR and LF counts as empty and shows as "None", but a tab does not,
    // and an alias with a letter in it keeps its surrounding blanks.
    const WordCase cases[] = {
        {"on_off(2)", [] { return dsp_get_boolean_on_off_description(2); }, "on"},
        {"on_off(0x100) low byte 0", [] { return dsp_get_boolean_on_off_description(0x100); }, "off"},
        {"true_false(0x200)", [] { return dsp_get_boolean_true_false_description(0x200); }, "false"},
        {"yes_no(7)", [] { return dsp_get_boolean_yes_no_description(7); }, "Yes"},
        {"Enabled_Disabled(255)", [] { return dsp_get_boolean_Enabled_Disabled_description(255); }, "NA"},
        {"Enabled_Disabled(1)", [] { return dsp_get_boolean_Enabled_Disabled_description(1); }, "true"},
        {"Enabled_Disabled(0)", [] { return dsp_get_boolean_Enabled_Disabled_description(0); }, "false"},
        {"Enabled_Disabled(0x1FF)", [] { return dsp_get_boolean_Enabled_Disabled_description(0x1FF); }, "NA"},
        {"Operation_Status(0)", [] { return dsp_get_boolean_Operation_Status_description(0); }, "Not Successful"},
        {"Operation_Status(255)", [] { return dsp_get_boolean_Operation_Status_description(255); }, "NA"},
        {"Operation_Status(3)", [] { return dsp_get_boolean_Operation_Status_description(3); }, "Successful"},
        {"txrx(0)", [] { return dsp_get_txrx_offload_description(0); }, "Unknown"},
        {"txrx(6)", [] { return dsp_get_txrx_offload_description(6); }, "Unknown"},
        {"txrx(5)", [] { return dsp_get_txrx_offload_description(5); }, "RxTx"},
        {"txrx(1)", [] { return dsp_get_txrx_offload_description(1); }, "off"},
        {"pfc(5)", [] { return dsp_get_priority_flow_control_description(5); }, "Rx Tx Enabled"},
        {"pfc(0)", [] { return dsp_get_priority_flow_control_description(0); }, "Unknown"},
        {"flow(2)", [] { return dsp_get_flow_control_description(2); }, "Auto"},
        {"flow(6)", [] { return dsp_get_flow_control_description(6); }, "Unknown"},
        {"link status 1", [] { return dsp_get_link_status_description(1); }, "Up"},
        {"link status 2", [] { return dsp_get_link_status_description(2); }, "Down"},
        {"link status -1", [] { return dsp_get_link_status_description(-1); }, "Unknown"},
        {"connection 5", [] { return dsp_link_connection_type(5); }, "Direct attached copper"},
        {"connection 6", [] { return dsp_link_connection_type(6); }, "NA"},
        {"connection 239", [] { return dsp_link_connection_type(239); }, "No connector"},
        {"connection 255", [] { return dsp_link_connection_type(255); }, "Unknown"},
        {"connection 0x103 low byte", [] { return dsp_link_connection_type(0x103); }, "Fiber"},
        {"duplex 3", [] { return dsp_link_duplex_settings(3); }, "Full Duplex"},
        {"duplex 0", [] { return dsp_link_duplex_settings(0); }, "Unknown (Link down)"},
        {"speed 10000", [] { return dsp_link_speed(10000); }, "10 Gbps"},
        {"speed 1000", [] { return dsp_link_speed(1000); }, "1 Gbps"},
        {"speed 1999", [] { return dsp_link_speed(1999); }, "1 Gbps"},
        {"speed 999", [] { return dsp_link_speed(999); }, "0 Gbps"},
        {"speed 2500", [] { return dsp_link_speed(2500); }, "2 Gbps"},
        {"wol 0", [] { return dsp_display_port_wol_state(0); }, "Disabled"},
        {"wol 1", [] { return dsp_display_port_wol_state(1); }, "Wake on Magic Frame"},
        {"wol 2^32", [] { return dsp_display_port_wol_state(1ULL << 32); }, "NA"},
        {"pxe 0x101", [] { return dsp_display_port_pxe_state(0x101); }, "on"},
        {"pxe 2", [] { return dsp_display_port_pxe_state(2); }, "Unknown"},
        {"pxe_2 0", [] { return dsp_display_port_pxe_state_2(0); }, "Disabled"},
        {"chimney 2", [] { return dsp_display_chimnay_mode(2); }, "Throughput"},
        {"chimney 2^32+1", [] { return dsp_display_chimnay_mode((1ULL << 32) + 1); }, "NA"},
        {"optimize 2", [] { return dsp_display_port_optimize_mode(2); }, "IP Forward"},
        {"optimize 3", [] { return dsp_display_port_optimize_mode(3); }, "NA"},
        {"distribution 1", [] { return disp_get_NAC_AUTO_MAC_NON_description(1); }, "MAC based"},
        {"distribution 0", [] { return disp_get_NAC_AUTO_MAC_NON_description(0); }, "Unknown"},
        {"failback 2", [] { return dsp_get_failback_mode_description_loc(2); }, "Failover to preferred port"},
        {"failback 4", [] { return dsp_get_failback_mode_description_loc(4); }, "Unknown"},
        {"percentage 0x164", [] { return dsp_get_percentage(0x164); }, "100"},
        {"unsigned 0x1FF", [] { return dsp_get_unsigned(0x1FF); }, "255"},
        {"unsigned32", [] { return dsp_get_unsignedCNA_UINT32(4000000000u); }, "4000000000"},
        {"NA", [] { return dsp_display_NA(); }, "NA"},
        {"alias null", [] { return dsp_display_Alias(nullptr); }, "None"},
        {"alias two blanks", [] { return dsp_display_Alias("  "); }, "None"},
        {"alias CR LF", [] { return dsp_display_Alias(" \r\n"); }, "None"},
        {"alias letter", [] { return dsp_display_Alias(" a "); }, " a "},
        {"alias tab", [] { return dsp_display_Alias("\t"); }, "\t"},
    };
    // EXPECT_STREQ compares the text, not the pointers, and a mismatch does not stop the loop, so
    // one run names each row that is off.
    for (const auto& c : cases) EXPECT_STREQ(c.call(), c.expected) << c.what;
}

// A buffer too short for the help text is no error: the text is cut, terminated, and the result is
// still 0. The failure code 100 is for a null buffer or a size of zero.
TEST(DisplayWords, FailbackHelpIsCutToTheBuffer) {
    char full[128];
    ASSERT_EQ(dsp_get_failback_mode_help(full, sizeof full), 0);
    EXPECT_STREQ(full, "1=No failover; 2=Failover to preferred port; 3=Best available\n");
    char small[16];
    // Filled with a non-zero byte so that the terminator found afterwards must have been written
    // by the call.
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(dsp_get_failback_mode_help(small, sizeof small), 0);
    // Sixteen bytes have room for fifteen characters and the terminator, yet fourteen are
    // expected: the blank after the semicolon would be the fifteenth and must not show. A plain
    // cut at size minus one would fail here.
    EXPECT_STREQ(small, "1=No failover;");
    EXPECT_EQ(dsp_get_failback_mode_help(nullptr, 16), 100);
    EXPECT_EQ(dsp_get_failback_mode_help(small, 0), 100);
    // The smallest size accepted: one byte holds just the terminator, so the result is an empty
    // string and success.
    char one[1] = {'x'};
    EXPECT_EQ(dsp_get_failback_mode_help(one, 1), 0);
    EXPECT_EQ(one[0], '\0');
}

// Callers that need a speed word beyond the next dsp_link_speed call have to copy it, because the
// pointer returned stays valid while the text behind it changes.
TEST(DisplayWords, SharedBufferKeepsTheWordUntilTheNextCall) {
    const char* a = dsp_link_speed(10000);
    // The copy has to be taken before the second call; made after it, it would hold "1 Gbps".
    const std::string first = a;
    dsp_link_speed(1000);
    EXPECT_EQ(first, "10 Gbps");
    EXPECT_STREQ(a, "1 Gbps");  // the same buffer, overwritten
}

TEST(AllPortsResult, FirstFailureNeverASum) {
    // codes holds one result per port, in the order the ports are visited.
    struct Case {
        DSP_ALL_PORTS_KIND kind;
        std::vector<int> codes;
        int expected;
    };
    // The first kind keeps the earliest non-zero code: 103, 113, 0 gives 103, and the later
    // success does not clear it. The other kind turns a failure on a port into 187 whatever its
    // code was. Adding codes up would lose failures, since 128 + 128 is 256 and an exit status
    // keeps just the low eight bits, which are 0.
    const Case cases[] = {
        {DSP_ALL_FIRST_FAILURE, {0, 0}, 0},
        {DSP_ALL_FIRST_FAILURE, {0, 113}, 113},
        {DSP_ALL_FIRST_FAILURE, {113, 113}, 113},
        {DSP_ALL_FIRST_FAILURE, {128, 128}, 128},  // a sum would exit 0
        {DSP_ALL_FIRST_FAILURE, {103, 113, 0}, 103},
        {DSP_ALL_STATS_187, {0, 113}, 187},
        {DSP_ALL_STATS_187, {128, 128}, 187},
        {DSP_ALL_STATS_187, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        // The fold starts from success and is fed its own result for each port, so it needs no
        // other state: for 103, 113, 0 the running value is 103 after each step.
        int result = 0;
        for (int rc : c.codes) result = dsp_all_ports_fold(c.kind, result, rc);
        EXPECT_EQ(result, c.expected) << c.kind << " over " << c.codes.size() << " ports";
    }
}

}  // namespace
