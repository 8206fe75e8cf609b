// Text helpers of the state-file reader.
#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <vector>

namespace vtcfg {

// The parts of `text` between the delimiter characters; with keep_empty an
// empty part between two delimiters is kept (and counts), else dropped.
std::vector<std::string> split(const std::string& text, const char* delimiters, bool keep_empty);
// A decimal number as atoi reads it (blanks, a sign, the leading digits;
// 0 when there are none), but clamped at the 64-bit range instead of
// overflowing, so that a caller can tell a value outside its range.
int64_t parse_number(const char* text);
inline bool fits_int32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace vtcfg
