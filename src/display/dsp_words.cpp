// The display vocabulary: codes of the API records as short words.
#include "display/dsp_words.h"

#include "framework/nutils.h"

#include <cstdio>
#include <cstring>

namespace {

// One row of a code table. The 64-bit signed code holds signed and unsigned 32-bit values alike
// without changing them.
struct Word {
    int64_t code;
    // Points to a string literal in the tables below, so it stays valid for the whole run and can
    // be returned without a copy.
    const char* text;
};

// Searches from the top and returns the first match, or `other` when no row fits. The table size
// is deduced, so rows can be added without touching a count.
template <size_t N>
const char* word_of(const Word (&rows)[N], int64_t code, const char* other) {
    for (const Word& w : rows)
        if (w.code == code) return w.text;
    return other;
}

// Copies a word into a function's own buffer, as callers may keep the
// pointer until that function runs again.
template <size_t N>
const char* held(char (&buffer)[N], const char* text) {
    // Cuts a text that is too long to N - 1 characters and always terminates it.
    std::snprintf(buffer, N, "%s", text);
    return buffer;
}

// Drops the upper 24 bits: 0x1FF becomes 255 and 0x100 becomes 0.
constexpr uint32_t low_byte(uint32_t v) { return v & 0xFFu; }

constexpr Word kWol[] = {{0, "Disabled"}, {1, "Wake on Magic Frame"}};
constexpr Word kPxe[] = {{0, "off"}, {1, "on"}};
constexpr Word kPxe2[] = {{0, "Disabled"}, {1, "Enabled"}};
constexpr Word kLinkStatus[] = {{1, "Up"}, {2, "Down"}};
// Codes 2 and 5 share the word RxTx, so the word cannot be turned back into a code.
constexpr Word kTxRx[] = {{1, "off"}, {2, "RxTx"}, {3, "Rx"}, {4, "Tx"}, {5, "RxTx"}};
constexpr Word kFlowControl[] = {
    {1, "Disabled"}, {2, "Auto"}, {3, "Rx Enabled"}, {4, "Tx Enabled"}, {5, "Rx Tx Enabled"}};
// Only the exceptions have rows. The function using this table supplies true for any other code,
// and kOperationStatus works the same way with Successful.
constexpr Word kEnabledDisabled[] = {{0, "false"}, {255, "NA"}};
constexpr Word kOperationStatus[] = {{0, "Not Successful"}, {255, "NA"}};
constexpr Word kChimney[] = {{0, "Unknown"}, {1, "CPU"}, {2, "Throughput"}};
constexpr Word kOptimize[] = {{0, "Unknown"}, {1, "Default"}, {2, "IP Forward"}};
constexpr Word kDistribution[] = {{1, "MAC based"}, {2, "Auto"}};
constexpr Word kFailback[] = {{1, "No failover"}, {2, "Failover to preferred port"}, {3, "Best available"}};
// Codes between the listed ones, such as 6, come out as NA, while 255 has its own word, Unknown.
constexpr Word kConnection[] = {{0, "Twisted pair copper"},
                                {1, "Attachment Unit Interface"},
                                {2, "Media independent interface"},
                                {3, "Fiber"},
                                {4, "BNC"},
                                {5, "Direct attached copper"},
                                {239, "No connector"},
                                {255, "Unknown"}};
constexpr Word kDuplex[] = {{2, "Half Duplex"}, {3, "Full Duplex"}};

}  // namespace

const char* dsp_display_NA() {
    static char buffer[12];
    return held(buffer, "NA");
}

// Returns the caller's own pointer, not a copy, so the result lives only as long as that text.
// Null is tested first, so nutils_only_white gets a real pointer.
const char* dsp_display_Alias(const char* text) {
    if (text == nullptr || nutils_only_white(text)) return "None";
    return text;
}

const char* dsp_display_port_wol_state(uint64_t value) {
    // The whole 64-bit value is judged, not its low byte: 256 gives NA here, while
    // dsp_display_port_pxe_state turns 256 into off.
    return value <= 1 ? word_of(kWol, static_cast<int64_t>(value), "NA") : "NA";
}

const char* dsp_display_port_pxe_state(uint32_t value) { return word_of(kPxe, low_byte(value), "Unknown"); }
const char* dsp_display_port_pxe_state_2(uint32_t value) { return word_of(kPxe2, low_byte(value), "Unknown"); }
const char* dsp_get_boolean_on_off_description(uint32_t value) { return low_byte(value) ? "on" : "off"; }
const char* dsp_get_boolean_true_false_description(uint32_t value) { return low_byte(value) ? "true" : "false"; }
const char* dsp_get_boolean_yes_no_description(uint32_t value) { return low_byte(value) ? "Yes" : "No"; }

const char* dsp_get_boolean_Enabled_Disabled_description(uint32_t value) {
    return word_of(kEnabledDisabled, low_byte(value), "true");
}

const char* dsp_get_boolean_Operation_Status_description(uint32_t value) {
    return word_of(kOperationStatus, low_byte(value), "Successful");
}

const char* dsp_link_connection_type(uint32_t type) {
    static char buffer[64];
    return held(buffer, word_of(kConnection, low_byte(type), "NA"));
}

// Gives the bare number without a percent sign. The buffer is shared by all calls, so two results
// used in one statement would both show the later value.
const char* dsp_get_percentage(uint32_t value) {
    static char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%u", low_byte(value));
    return buffer;
}

// Prints the low byte only: 300 comes out as 44. dsp_get_unsignedCNA_UINT32 is the one that keeps
// the full value.
const char* dsp_get_unsigned(uint32_t value) {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u", low_byte(value));
    return buffer;
}

// Takes all 32 bits, so 300 stays 300; the largest value has ten digits and fits easily.
const char* dsp_get_unsignedCNA_UINT32(uint32_t value) {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return buffer;
}

// The status is compared in full and with its sign, so a negative one reads Unknown.
const char* dsp_get_link_status_description(int32_t status) { return word_of(kLinkStatus, status, "Unknown"); }
const char* dsp_get_txrx_offload_description(uint32_t mode) { return word_of(kTxRx, mode, "Unknown"); }

const char* dsp_get_priority_flow_control_description(uint32_t mode) {
    return word_of(kFlowControl, mode, "Unknown");
}

// Uses the same table as the priority form above, so a changed word shows up in both.
const char* dsp_get_flow_control_description(uint32_t mode) { return word_of(kFlowControl, mode, "Unknown"); }

const char* dsp_display_chimnay_mode(uint64_t mode) {
    // Code 0 has a row and reads Unknown, whereas anything above 2 reads NA.
    return mode <= 2 ? word_of(kChimney, static_cast<int64_t>(mode), "NA") : "NA";
}

const char* dsp_display_port_optimize_mode(uint64_t mode) {
    return mode <= 2 ? word_of(kOptimize, static_cast<int64_t>(mode), "NA") : "NA";
}

const char* disp_get_NAC_AUTO_MAC_NON_description(int32_t mode) {
    static char buffer[32];
    return held(buffer, word_of(kDistribution, mode, "Unknown"));
}

// Returns the literals directly instead of a static buffer. dsp_get_failback_mode_help depends on
// this, as it uses three results in one statement.
const char* dsp_get_failback_mode_description_loc(int32_t mode) { return word_of(kFailback, mode, "Unknown"); }

// Returns 100 when there is no buffer to write to, and 0 otherwise, even if the text had to be
// cut.
int dsp_get_failback_mode_help(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 100;
    // At most size - 2 characters: the help is cut one short of the buffer.
    if (size < 2) {
        // With a size of 1 the call below would get a limit of 0 and write nothing, not even the
        // terminator.
        buffer[0] = '\0';
        return 0;
    }
    std::snprintf(buffer, size - 1, "%lld=%s; %lld=%s; %lld=%s\n", 1LL, dsp_get_failback_mode_description_loc(1),
                  2LL, dsp_get_failback_mode_description_loc(2), 3LL, dsp_get_failback_mode_description_loc(3));
    return 0;
}

// Only 2 and 3 are known; 0, 1 and the rest are reported as a link that is down.
const char* dsp_link_duplex_settings(int32_t duplex) {
    static char buffer[32];
    return held(buffer, word_of(kDuplex, duplex, "Unknown (Link down)"));
}

const char* dsp_link_speed(uint64_t speed) {
    static char buffer[32];
    // The speed is taken as a signed 32-bit value, as the record's field is.
    const int32_t mbits = static_cast<int32_t>(static_cast<uint32_t>(speed));
    // Integer division drops the remainder: 10000 gives 10 Gbps and 2500 gives 2 Gbps. An input of
    // 0xFFFFFFFF becomes -1 and prints as 0 Gbps.
    std::snprintf(buffer, sizeof buffer, "%d Gbps", mbits / 1000);
    return buffer;
}
