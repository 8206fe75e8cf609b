// Texts made without the printf machinery: addresses, WWNs and table
// headers are formatted thousands of times in one listing. Each form gives
// the same characters as the printf form named beside it.
#pragma once

#include <cstddef>
#include <cstring>

namespace vn::text {

enum class Case { lower, upper };

// The two digits of `b` at `out` ("%02x" or "%02X"); returns the end.
inline char* put_hex(char* out, unsigned char b, Case c) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const char* digits = c == Case::upper ? kUpper : kLower;
    out[0] = digits[b >> 4];
    out[1] = digits[b & 0xF];
    return out + 2;
}

// `n` bytes of two digits each, `sep` between them unless it is '\0', and a
// terminator: 3 n characters at most ("%02x:%02x:..."). Returns the
// terminator's place.
inline char* put_hex_bytes(char* out, const unsigned char* bytes, size_t n, char sep, Case c) {
    for (size_t i = 0; i < n; ++i) {
        if (i && sep) *out++ = sep;
        out = put_hex(out, bytes[i], c);
    }
    *out = '\0';
    return out;
}

// Copies `len` bytes of `text` into `dst` of `cap` bytes, cut short to fit
// and terminated when `cap` > 0, as snprintf(dst, cap, "%s", text) does.
inline void copy_cut(char* dst, size_t cap, const char* text, size_t len) {
    if (cap == 0) return;
    const size_t n = len < cap ? len : cap - 1;
    if (n) std::memcpy(dst, text, n);
    dst[n] = '\0';
}

}  // namespace vn::text
