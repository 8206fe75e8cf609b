/*
 * Cuts lines into fields and turns fields into numbers without overflowing. The splitter serves
 * both public functions below: one copies a field by position with empty fields counted, the other
 * counts comma-separated parts with empty ones dropped. No state is kept between calls.
 */
#include "vtcfg_text.h"

#include "teaming/vtcfg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vtcfg {

std::vector<std::string> split(const std::string& text, const char* delimiters, bool keep_empty) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char c : text) {
        // strchr also finds the terminator of the delimiter string, so '\0' is excluded and stays
        // ordinary text.
        if (std::strchr(delimiters, c) != nullptr && c != '\0') {
            if (keep_empty || !cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (keep_empty || !cur.empty()) parts.push_back(cur);
    return parts;
}

int64_t parse_number(const char* text) {
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        const int d = *text - '0';
        // Tested before multiplying, so the product cannot overflow: after 922337203685477580 a
        // digit 7 still fits, an 8 clamps.
        if (value > (INT64_MAX - d) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

}  // namespace vtcfg

int vtcfg_get_token_of_idx(int index, const char* line, char* out, int size, const char* delimiters) {
    if (line == nullptr || *line == '\0' || out == nullptr || delimiters == nullptr || index < 0 || size < 1)
        return 1;
    const std::vector<std::string> f = vtcfg::split(line, delimiters, true);
    if (static_cast<size_t>(index) >= f.size() || f[static_cast<size_t>(index)].empty()) return 1;
    const std::string& field = f[static_cast<size_t>(index)];
    // Longer fields are cut to leave room for the terminator, and this still returns 0.
    const size_t n = std::min(field.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, field.data(), n);
    out[n] = '\0';
    return 0;
}

int vtcfg_get_subtokens_count(const char* text, int length, int* count) {
    if (text == nullptr || count == nullptr || length < 1) return 1;
    const std::string part(text, strnlen(text, static_cast<size_t>(length)));
    *count = static_cast<int>(vtcfg::split(part, ",", false).size());
    return 0;
}
