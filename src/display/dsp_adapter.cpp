// Words of the adapter report.
#include "display/reports.h"

#include "framework/cfgn.h"

#include <cstdio>
#include <cstring>

// Returns the text with CHX in front unless it already contains CHX anywhere; the result sits in
// one static buffer that the next call overwrites, and null gives an empty string.
const char* dsp_prepend_CHX(const char* text) {
    static char result[36];
    std::memset(result, 0, sizeof result);
    if (text == nullptr) return result;
    if (std::strstr(text, "CHX") != nullptr) {
        std::snprintf(result, sizeof result, "%s", text);
        return result;
    }
    char work[36];
    std::snprintf(work, sizeof work, "%s", text);
    cfgn_trim_left(work);
    cfgn_trim_right(work);
    std::snprintf(result, 35, "CHX%.31s", work);
    return result;
}
