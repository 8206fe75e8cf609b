// The VPD checksum rule shared by both keyword editors: the "RV" byte makes
// every byte before and at it sum to 0.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>

namespace vpdsum {

inline bool contains(const uint8_t* b, uint32_t size, uint8_t v) { return std::memchr(b, v, size) != nullptr; }

inline uint32_t u16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

inline void renew(uint8_t* b, uint32_t pos) {
    uint8_t sum = 0;
    for (uint32_t k = 0; k < pos; ++k) sum = static_cast<uint8_t>(sum + b[k]);
    b[pos] = static_cast<uint8_t>(256 - sum);
}

inline bool verify(const uint8_t* b, uint32_t pos) {
    uint8_t sum = 0;
    for (uint32_t k = 0; k <= pos; ++k) sum = static_cast<uint8_t>(sum + b[k]);
    return sum == 0;
}

}  // namespace vpdsum

namespace vpdsum {

// A VPD that was never written (all 0xFF) or was cleared (all 0x00).
inline bool blank(const uint8_t* b, size_t size) {
    bool ff = true, zero = true;
    for (size_t k = 0; k < size; ++k) {
        ff = ff && b[k] == 0xFF;
        zero = zero && b[k] == 0x00;
    }
    return ff || zero;
}

}  // namespace vpdsum
