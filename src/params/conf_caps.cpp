// What a port supports: its support masks, the values its capability
// records allow, and the help texts built from them.
#include "params/conf_caps.h"

#include "value_forms.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

// Chooses which half of the support record isParamValidForMask reads: exactly 1 means the Get
// masks, anything else the Set masks. The flag is shared by the whole program, so a caller that
// switches it changes later mask checks for other callers too, until it is switched back.
int __loc_var_is_get_mask = 0;

constexpr int kUnsupported = CLI_ERR_CLI_PARAM_CONFIG_UNSUPPORTED_ERROR;
constexpr CNA_UINT32 kListMax = 31;  // room of every mode list of the records

// The index is checked before any lookup by index, so the && order matters. port_handle
// dereferences the port entry without a test of its own, and its callers rely on this check having
// passed for the same instance.
bool has_entries(int instance) {
    return nicadapter_valid_instance(instance) && nicadapter_get_instance_struct(instance) != nullptr &&
           nicadapter_get_instance_adapter(instance) != nullptr && nicadapter_get_instance_port(instance) != nullptr;
}

CNA_HANDLE port_handle(int instance) {
    return static_cast<CNA_HANDLE>(nicadapter_get_instance_port(instance)->info.port_handle);
}

// Where the allowed values of a capability-checked row come from.
enum class Source { Toe, PriorityPause, GenericPause, Property };

// Ties a setting's row number to the support bit that announces it and to the place its allowed
// values come from. The two toe members are filled for Source::Toe only and the reader for
// Source::Property only; the pause sources need neither, because their lists are fixed fields of
// the flow-control record.
struct CapRow {
    int row;
    int selector;  // mask pair of the Set bit; 0: the row has none
    uint32_t bit;
    Source source;
    // Pointers to members let the static table name a list and its counter before any record
    // exists; they are applied later to the record just read, as in caps->*(r->toe_values).
    const CNA_UINT32 (CNA_TOE_CAPABILITIES::*toe_values)[31];
    const CNA_UINT32 CNA_TOE_CAPABILITIES::*toe_count;
    CONF_CAPS_READER reader;
};

// A bit of 0 gives selector 0, which conf_is_supported takes as "no mask to ask". For such a row,
// 15 for example, the value list alone decides what is accepted.
constexpr CapRow toe(int row, uint32_t bit, CNA_UINT32 (CNA_TOE_CAPABILITIES::*values)[31],
                     CNA_UINT32 CNA_TOE_CAPABILITIES::*count) {
    return {row, bit ? 1 : 0, bit, Source::Toe, values, count, nullptr};
}
constexpr CapRow other(int row, int selector, uint32_t bit, Source source, CONF_CAPS_READER reader = nullptr) {
    return {row, selector, bit, source, nullptr, nullptr, reader};
}

// A row missing from this table is not refused everywhere: conf_is_supported answers 1 for it once
// the port has its entries, while the help text stays empty and conf_is_value_valid_for_params
// answers 0. A new row with capability-checked values therefore has to be added here.
const CapRow kCapRows[] = {
    toe(11, 0x4, &CNA_TOE_CAPABILITIES::IPv4OffloadValues, &CNA_TOE_CAPABILITIES::IPv4OffloadValueCnt),
    toe(12, 0x8, &CNA_TOE_CAPABILITIES::IPv4TCPOffloadValues, &CNA_TOE_CAPABILITIES::IPv4TCPOffloadValueCnt),
    toe(13, 0x10, &CNA_TOE_CAPABILITIES::IPv6TCPOffloadValues, &CNA_TOE_CAPABILITIES::IPv6TCPOffloadValueCnt),
    toe(14, 0x20, &CNA_TOE_CAPABILITIES::IPv4UDPOffloadValues, &CNA_TOE_CAPABILITIES::IPv4UDPOffloadValueCnt),
    toe(15, 0, &CNA_TOE_CAPABILITIES::IPv6UDPOffloadValues, &CNA_TOE_CAPABILITIES::IPv6UDPOffloadValueCnt),
    other(36, 1, 0x100000, Source::PriorityPause),
    other(49, 2, 0x2, Source::GenericPause),
    other(38, 0, 0, Source::Property, &cnainterface_getRSSRingCountCaps),
    other(40, 1, 0x1000000, Source::Property, &cnainterface_getMaxJumboBufferCaps),
    other(42, 1, 0x4000000, Source::Property, &cnainterface_getReceiveBufferCountCaps),
    other(43, 1, 0x8000000, Source::Property, &cnainterface_cnaGetTransmitBufferCountCaps),
    other(67, 0, 0, Source::Property, &cnainterface_getMTUCaps),
};

// Null is a normal answer for a row without capability data, so callers test for it.
const CapRow* cap_row(int row) {
    for (const CapRow& r : kCapRows)
        if (r.row == row) return &r;
    return nullptr;
}

using vf::kModeWords;

// Walks the word table and asks for each word whether its value is in the list. The text therefore
// follows the order of the table, a value listed twice by the adapter still gives its word once,
// and listed values without a word are left out.
const char* mode_words(char* buffer, size_t size, const CNA_UINT32* values, int count) {
    buffer[0] = '\0';
    if (values == nullptr || count <= 0) return buffer;
    std::string text;
    for (const vf::Code& m : kModeWords)
        if (conf_capabilities__is_supported(values, static_cast<CNA_UINT32>(count), static_cast<int>(m.value)))
            text += std::string(m.word) + ", ";
    // Drops the separator behind the last word. With no match the text is empty and stays so.
    if (text.size() > 1 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skip_blanks(const char* text) {
    while (blank(*text)) ++text;
    return text;
}

// Decimal digits, with nothing but blanks before or after them.
bool whole_number(const char* text) {
    const char* p = skip_blanks(text);
    // At least one digit is required, so empty text, blanks alone and a leading sign all fail. The
    // cast is needed because isdigit is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    // Only blanks may stand between the last digit and the terminator: " 9000 " passes, while "90
    // 00" fails at the second 9-digit group's place, where a digit follows the blank.
    return *skip_blanks(p) == '\0';
}

// The leading decimal digits as an unsigned 32-bit number (0 without any);
// too many digits saturate rather than wrap into an allowed value.
CNA_UINT32 leading_u32(const char* text) {
    // 64 bits leave room for one more digit before the limit test: n is at most 4294967295 when a
    // step begins. For "4294967296" the first nine digits give 429496729, the last makes
    // 4294967296, and the result is held at 4294967295.
    uint64_t n = 0;
    for (const char* p = text; p && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<CNA_UINT32>(n);
}

// Turns the 1/0 answer of the capability check into the validators' convention, where 0 means
// valid. Without a current port there is nothing to check against, so the text is refused.
int current_port_value_rule(int row, const char* text) {
    const int instance = nicadapter_get_current_instance();
    if (instance < 0) return CLI_ERR_CLI_INV;
    return conf_is_value_valid_for_params(instance, row, text) ? 0 : static_cast<int>(CLI_ERR_CLI_INV);
}

}  // namespace

int params_isGetMaskSet() {
    // Only the stored value 1 counts as set; params_setMaskAsGet keeps whatever number it is
    // given, so 2 or -1 reads back as not set here.
    const int rc = __loc_var_is_get_mask == 1 ? 1 : 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "getting __loc_var_is_get_mask=%d rc=%d\n", __loc_var_is_get_mask, rc);
    return rc;
}

void params_setMaskAsGet(int getMask) {
    __loc_var_is_get_mask = getMask;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "set max to __loc_var_is_get_mask=%d\n", __loc_var_is_get_mask);
}

// Answers 0 for supported and an error code otherwise, the reverse of conf_is_supported. An
// invalid instance falls back to the current port, and the call fails only if that one is invalid
// too. Any selector other than 1 or 2 is unsupported.
int isParamValidForMask(int instance, int bits, int selector) {
    if (!nicadapter_valid_instance(instance)) instance = nicadapter_get_current_instance();
    if (!nicadapter_valid_instance(instance)) return kUnsupported;
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (port == nullptr) return kUnsupported;
    // A failed read leaves the record zero, so nothing counts as supported.
    CNA_PARAM_SUPPORT support{};
    cnainterface_getCNAParamSupportInfo(static_cast<CNA_HANDLE>(port->info.port_handle), &support);
    const bool get = params_isGetMaskSet() != 0;
    CNA_UINT32 mask = 0;
    if (selector == 1)
        mask = get ? support.GetSupportedMask : support.SetSupportedMask;
    else if (selector == 2)
        mask = get ? support.GetSupportedMask2 : support.SetSupportedMask2;
    else
        return kUnsupported;
    // One common bit is enough: with mask 0x6 and bits 0x3 the result is 0x2, so the parameter
    // counts as supported. Passing several bits asks for any of them, not for all.
    return (mask & static_cast<CNA_UINT32>(bits)) != 0 ? 0 : kUnsupported;
}

// The result points to a static record that the next call clears and refills, for whichever port
// it is made. Use it before calling again and do not free it. Null means that the port has no
// entries or that the adapter read returned a non-zero status.
const CNA_TOE_CAPABILITIES* conf_get_port_capabilities_CNA_TOE_CAPABILITIES(int instance) {
    static CNA_TOE_CAPABILITIES caps;
    // Cleared before the read, and even before the entry check, so no value of a previously read
    // port can remain in it.
    caps = {};
    if (!has_entries(instance)) return nullptr;
    return cnainterface_getChecksumOffloadCapabilities(port_handle(instance), &caps) == 0 ? &caps : nullptr;
}

const CNA_FLOWCONTROL_CAPABILITIES* conf_get_port_capabilities_CNA_FLOWCONTROL_CAPABILITIES(int instance) {
    static CNA_FLOWCONTROL_CAPABILITIES caps;
    caps = {};
    if (!has_entries(instance)) return nullptr;
    return cnainterface_getFlowControlCapabilities(port_handle(instance), &caps) == 0 ? &caps : nullptr;
}

// The reader decides which property is fetched, but the readers share this one static record.
// Capabilities of two properties cannot be held at the same time through two returned pointers;
// copy the first if both are needed.
const CNA_PROPERTY_CAPS* conf_get_port_capabilities_CNA_PROPERTY_CAPS(int instance, CONF_CAPS_READER reader) {
    static CNA_PROPERTY_CAPS caps;
    caps = {};
    if (reader == nullptr || !has_entries(instance)) return nullptr;
    return reader(port_handle(instance), &caps) == 0 ? &caps : nullptr;
}

// Asks whether the row can be set on this port. It looks at the Set masks whatever
// params_setMaskAsGet stored, and does not fall back to the current port as isParamValidForMask
// does.
int conf_is_supported(int instance, int row) {
    if (!has_entries(instance)) return 0;
    const CapRow* r = cap_row(row);
    // Without a table row or a mask pair there is no bit to test, so having the port entries is
    // enough.
    if (r == nullptr || r->selector == 0) return 1;
    CNA_PARAM_SUPPORT support{};
    cnainterface_getCNAParamSupportInfo(port_handle(instance), &support);
    const CNA_UINT32 mask = r->selector == 1 ? support.SetSupportedMask : support.SetSupportedMask2;
    return (mask & r->bit) != 0 ? 1 : 0;
}

int conf_capabilities__is_supported(const CNA_UINT32* values, CNA_UINT32 count, int mode) {
    // Modes run from 1 to 5. The -1 that conf_get_define_value_of_str returns for an unknown word
    // is refused here, and so is 0, which keeps zeroed list entries from matching anything.
    if (values == nullptr || mode < 1 || mode > 5) return 0;
    // The count comes from the adapter's record, so it is held to the 31 elements of the list
    // before it is used as a loop bound.
    if (count > kListMax) count = kListMax;
    for (CNA_UINT32 i = 0; i < count; ++i)
        if (values[i] == static_cast<CNA_UINT32>(mode)) return 1;
    return 0;
}

// The text lives in this function's own static buffer. A pause text made afterwards leaves it
// intact, but the next call here overwrites it.
const char* conf_capabilities__get_help_toe(const CNA_UINT32* values, int count) {
    static char buffer[128];
    return mode_words(buffer, sizeof buffer, values, count);
}

const char* conf_capabilities__get_help_pause(const CNA_UINT32* values, int count) {
    static char buffer[128];
    return mode_words(buffer, sizeof buffer, values, count);
}

// An option list becomes numbers separated by commas, a range becomes "min .. max", and null or
// any other type gives an empty text. The result is static and lasts until the next call.
const char* conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(const CNA_PROPERTY_CAPS* caps) {
    static char buffer[128];
    buffer[0] = '\0';
    if (caps == nullptr) return buffer;
    if (caps->type == CNA_PROPERTY_CAPS_OPTIONS) {
        // Limits the walk to 32 entries however many the record claims; conf_on_CAPS_list uses the
        // same limit, so help text and check cover the same options.
        const CNA_UINT32 count = caps->optionCount < 32 ? caps->optionCount : 32;
        size_t used = 0;
        for (CNA_UINT32 i = 0; i < count && used < sizeof buffer - 1; ++i) {
            const int n = std::snprintf(buffer + used, sizeof buffer - used, "%lld, ",
                                        static_cast<long long>(caps->options[i]));
            if (n < 0) break;
            // snprintf returns the length it wanted to write, not what fitted. With used at 120
            // and n at 10 the sum would be 130; holding it at 127 keeps the remaining size from
            // underflowing and ends the loop.
            used = std::min(used + static_cast<size_t>(n), sizeof buffer - 1);
        }
        const size_t len = std::strlen(buffer);
        // The pair is removed only if it is complete, because a list cut off at the buffer's end
        // may stop in the middle of a number.
        if (len >= 2 && std::strcmp(buffer + len - 2, ", ") == 0) buffer[len - 2] = '\0';
    } else if (caps->type == CNA_PROPERTY_CAPS_RANGE) {
        std::snprintf(buffer, sizeof buffer, "%d .. %d", static_cast<int>(caps->min), static_cast<int>(caps->max));
    }
    return buffer;
}

// Options must match exactly, while a range includes both ends: 1500 and 9000 both pass for a
// range of 1500 to 9000. Null answers 0, so the result of a failed capability read can be passed
// in directly.
int conf_on_CAPS_list(const CNA_PROPERTY_CAPS* caps, CNA_UINT32 value) {
    if (caps == nullptr) return 0;
    if (caps->type == CNA_PROPERTY_CAPS_OPTIONS) {
        const CNA_UINT32 count = caps->optionCount < 32 ? caps->optionCount : 32;
        for (CNA_UINT32 i = 0; i < count; ++i)
            if (caps->options[i] == value) return 1;
        return 0;
    }
    if (caps->type == CNA_PROPERTY_CAPS_RANGE) return value >= caps->min && value <= caps->max ? 1 : 0;
    return 0;
}

// Forms 0 and 1 read the same word table, ignoring case; another form, null text or an unknown
// word gives -1. The mode list check refuses that value, so callers need no test of their own.
int conf_get_define_value_of_str(int form, const char* text) {
    if ((form != 0 && form != 1) || text == nullptr) return -1;
    for (const vf::Code& m : kModeWords)
        if (strcasecmp(text, m.word) == 0) return static_cast<int>(m.value);
    return -1;
}

// Builds the text in two stages: a helper lists the values in its own buffer, then the list is put
// in parentheses here. An unsupported or unlisted row and a failed capability read give an empty
// string rather than null.
const char* conf_get_help_for_params(int instance, int row) {
    static char buffer[128];
    buffer[0] = '\0';
    if (!conf_is_supported(instance, row)) return buffer;
    const CapRow* r = cap_row(row);
    if (r == nullptr) return buffer;
    const char* words = nullptr;
    switch (r->source) {
        case Source::Toe:
            if (const CNA_TOE_CAPABILITIES* caps = conf_get_port_capabilities_CNA_TOE_CAPABILITIES(instance))
                words = conf_capabilities__get_help_toe(caps->*(r->toe_values), static_cast<int>(caps->*(r->toe_count)));
            break;
        case Source::PriorityPause:
        case Source::GenericPause:
            if (const CNA_FLOWCONTROL_CAPABILITIES* caps =
                    conf_get_port_capabilities_CNA_FLOWCONTROL_CAPABILITIES(instance)) {
                const bool priority = r->source == Source::PriorityPause;
                words = conf_capabilities__get_help_pause(
                    priority ? caps->PriorityFlowControlValues : caps->GenericFlowControlValues,
                    static_cast<int>(priority ? caps->PriorityFlowControlValueCnt : caps->GenericFlowControlValueCnt));
            }
            break;
        case Source::Property:
            if (const CNA_PROPERTY_CAPS* caps = conf_get_port_capabilities_CNA_PROPERTY_CAPS(instance, r->reader)) {
                words = conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(caps);
                if (row == 67) TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", words);
            }
            break;
    }
    // The words lie in a helper's buffer, never in this one. That matters because snprintf must
    // not read from the buffer it writes.
    if (words != nullptr) std::snprintf(buffer, sizeof buffer, "(%s)", words);
    return buffer;
}

// Support is checked first, then the text is judged by the row's source: mode words for offload
// and pause rows, plain numbers for property rows. It returns 1 for a valid value and 0 otherwise,
// including when the capabilities cannot be read.
int conf_is_value_valid_for_params(int instance, int row, const char* text) {
    if (text == nullptr || !nicadapter_valid_instance(instance) || !conf_is_supported(instance, row)) return 0;
    const CapRow* r = cap_row(row);
    if (r == nullptr) return 0;
    switch (r->source) {
        case Source::Toe: {
            const CNA_TOE_CAPABILITIES* caps = conf_get_port_capabilities_CNA_TOE_CAPABILITIES(instance);
            return caps && conf_capabilities__is_supported(caps->*(r->toe_values), caps->*(r->toe_count),
                                                           conf_get_define_value_of_str(0, text));
        }
        case Source::PriorityPause:
        case Source::GenericPause: {
            const CNA_FLOWCONTROL_CAPABILITIES* caps = conf_get_port_capabilities_CNA_FLOWCONTROL_CAPABILITIES(instance);
            if (caps == nullptr) return 0;
            const int mode = conf_get_define_value_of_str(1, text);
            return r->source == Source::PriorityPause
                       ? conf_capabilities__is_supported(caps->PriorityFlowControlValues,
                                                         caps->PriorityFlowControlValueCnt, mode)
                       : conf_capabilities__is_supported(caps->GenericFlowControlValues,
                                                         caps->GenericFlowControlValueCnt, mode);
        }
        // Malformed text is rejected before the adapter is asked. leading_u32 needs the blanks
        // skipped first, since it stops at the first character that is not a digit and would read
        // " 9000" as 0.
        case Source::Property:
            // "9000x" names no size: only digits (blanks around them) count.
            return whole_number(text) &&
                   conf_on_CAPS_list(conf_get_port_capabilities_CNA_PROPERTY_CAPS(instance, r->reader),
                                     leading_u32(skip_blanks(text)));
    }
    return 0;
}

namespace {
// Values above INT64_MAX are refused before the cast, which would otherwise turn them into
// negative numbers and let the form judge a different value.
int by_form(int row, uint64_t value) {
    return value <= INT64_MAX && vf::accepts(vf::form(row), static_cast<long long>(value)) ? 0 : 1;
}
}  // namespace

int wol_state_validate(uint64_t value) { return by_form(26, value); }
int chimney_mode_validate(uint64_t value) { return by_form(34, value); }
int conf_port_optimize_mode_validate(uint64_t value) { return by_form(44, value); }
// Accepts 0 to 5; the type is unsigned, so no lower bound is needed. It answers CLI_ERR_CLI_INV on
// refusal, where the form-based validators around it answer 1.
int conf_priority_tagging_validate(uint64_t value) { return value <= 5 ? 0 : static_cast<int>(CLI_ERR_CLI_INV); }
int conf_max_offload_connections_validate(int32_t value) {
    return vf::accepts(vf::form(41), value) ? 0 : 1;
}
int conf_completion_queue_size_validate(int32_t value) {
    return vf::accepts(vf::form(46), value) ? 0 : 1;
}

// These text validators take no port: they judge by the capabilities of the current one, so it
// must be selected before they are called. The same text can pass on one port and fail on another.
int conf_max_jumbo_buffers_validate_str(const char* text) { return current_port_value_rule(40, text); }
int conf_receive_buffer_count_validate_str(const char* text) { return current_port_value_rule(42, text); }
int conf_transmit_buffer_count_validate(const char* text) { return current_port_value_rule(43, text); }
int conf_vt_flow_control_validate_str(const char* text) { return current_port_value_rule(49, text); }
int conf_rss_ring_validate_str(const char* text) { return current_port_value_rule(38, text); }
int conf_MTU_validate_str(const char* text) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entered... conf_MTU_validate_str\n");
    return current_port_value_rule(67, text);
}

// Non-zero means that the port's frame size is set through its jumbo switches instead of an MTU
// number; set_frame_size chooses its set call by this answer.
int display_Jumbo_Frames_Config(int instance) { return nicadapter_jumbo_frames_as_switches(instance); }

// The commit asks this before it sends the LROEnabled group and skips the group on 0, even if the
// support mask carries its bit.
int conf_is_LARGE_RECEIVE_OFFLOAD_supported() { return nutils_isWindows2012() == 0 ? 1 : 0; }
