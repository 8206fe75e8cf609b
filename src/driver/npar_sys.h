// Small helpers shared by the SR-IOV, dump, beacon, temperature and
// partitioning code: text parsing of attribute contents. Paths and
// descriptors come from platform/device_path.h.
#pragma once

#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace vnsys {

// Whether the attribute (or file) opens for reading; it is closed again.
inline bool can_read(const std::string& path) {
    return plat::Fd::open(path, O_RDONLY).ok();
}

// Reads at most `max` bytes from offset 0. Returns the read's result.
inline ssize_t read_upto(int fd, std::string& out, size_t max) {
    out.assign(max, '\0');
    ssize_t n = plat::pread(fd, out.data(), max, 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return n;
}

// A decimal number at the start of the text (blanks before it skipped, the
// rest ignored, as the driver's attributes end in a line feed); false when
// the text holds no number.
inline bool parse_leading_int(const std::string& text, long long& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    size_t start = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (i == start) return false;
    value = neg ? -v : v;
    return true;
}

// Copies a text into a caller's buffer of `cap` bytes, always terminated.
inline void copy_text(char* dst, size_t cap, const std::string& src) {
    if (cap == 0) return;
    size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace vnsys
