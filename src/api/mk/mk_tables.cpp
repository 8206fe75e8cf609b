// Value translations of the mk back end.
#include "mk_tables.h"

#include "cna/cna_util.h"

#include <algorithm>
#include <cctype>

namespace mk {

// Translates values between the driver, the tool library and the API without keeping any state.
// Functions that return bool and fill a reference write it only when they return true, so a
// caller's default survives a refusal. The two ChoiceMap lookups are inverses over the same list:
// for the receive buffers, index 2 gives 256 and 256 gives index 2.
bool ChoiceMap::value_of(CNA_UINT32 index, CNA_UINT32& value) const {
    if (index >= count) return false;
    value = values[index];
    return true;
}

bool ChoiceMap::index_of(CNA_UINT32 value, CNA_UINT32& index) const {
    auto l = list();
    // The span ends at count, so the zeros that fill the rest of values cannot match.
    auto it = std::find(l.begin(), l.end(), value);
    if (it == l.end()) return false;
    index = static_cast<CNA_UINT32>(it - l.begin());
    return true;
}

bool parse_decimal(const char* text, CNA_UINT32& value) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t v = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot wrap on a long text. 4294967295 passes, 4294967296 fails at its last
        // digit.
        if (v > 0xFFFFFFFFull) return false;
        ++p;
    }
    if (p == digits) return false;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return false;
    value = static_cast<CNA_UINT32>(v);
    return true;
}

bool parse_flag(const char* text, CNA_BOOLEAN& value) {
    CNA_UINT32 v = 0;
    // The number is compared, not the text, so "01" is accepted as 1.
    if (!parse_decimal(text, v) || v > 1) return false;
    value = static_cast<CNA_BOOLEAN>(v);
    return true;
}

CNA_UINT8 connector_type(bool read_ok, CNA_UINT8 byte) {
    if (!read_ok) return 0xE0;
    if (byte <= 5 || byte == 0xEF || byte == 0xFF) return byte;
    return 0xFF;
}

bool beacon_status(CNA_UINT32 tool_state, CNA_UINT32& api_status) {
    if (tool_state > 1) return false;
    api_status = tool_state == 1 ? 1 : 2;
    return true;
}

bool capture_mask_valid(CNA_INT32 mask) {
    static constexpr CNA_INT32 kValid[] = {3, 7, 15, 31, 63, 127, 255, kCaptureMaskAll};
    return std::find(std::begin(kValid), std::end(kValid), mask) != std::end(kValid);
}

CNA_UINT32 hw_test_code(CNA_UINT32 c) { return c >= 1 && c <= 31 ? c : 0; }

CNA_UINT32 flash_test_code(CNA_UINT32 c) {
    switch (c) {
    case 26: return 1;
    case 27: return 2;
    case 32: return 3;
    default: return 0;
    }
}

CNA_UINT32 led_test_code(CNA_UINT32 c) { return c <= 3 ? c : 1; }

CNA_UINT32 ilb_error_code(CNA_UINT32 c) {
    if ((c >= 1 && c <= 9) || (c >= 12 && c <= 14)) return c;
    return c == 11 ? 10 : 0;
}

CNA_UINT32 elb_error_code(CNA_UINT32 c) {
    if (c >= 1 && c <= 9) return c;
    if (c == 10) return 11;
    if (c == 11) return 10;
    return 0;
}

CNA_UINT32 dcbx_region(CNA_UINT16 deviceID, CNA_UINT32 portNo) {
    static constexpr CNA_UINT32 kR4V[] = {0x76, 0x85, 0x85, 0x85};
    static constexpr CNA_UINT32 kKestraVintra[] = {0x76, 0x85, 0xA7, 0xA8};
    // Ports above 3 share the last slot: port 5 of a Kestra chip gets 0xA8.
    const CNA_UINT32 slot = std::min<CNA_UINT32>(portNo, 3);
    if (isR4VDevice(deviceID)) return kR4V[slot];
    if (isKestraDevice(deviceID) || isVintraDevice(deviceID)) return kKestraVintra[slot];
    return 0;
}

}  // namespace mk

char* mkStripParamStr(char* text) {
    if (!text) return nullptr;
    char* end = text;
    while (*end) ++end;
    if (end - text <= 1) return end;
    char* start = nullptr;
    for (char* p = text; *p; ++p) {
        // Later opening brackets belong to the value: "[a[b]" gives "a[b".
        if (*p == '[' && !start) {
            start = p + 1;
        } else if (*p == ']') {
            *p = '\0';
            break;
        }
    }
    // end was found before the text was cut, so it still points at the original terminator.
    // "a]b[c]" stops at the first ']' with no start and gives the empty string there.
    return start ? start : end;
}
