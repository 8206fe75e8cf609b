// The one way the flash image library reads bytes that came from outside (an
// image file, a flash region, a ROM header, a VPD): every read names its
// offset and width and fails when those bytes are not all present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace flash {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

class ByteReader {
public:
    constexpr ByteReader() = default;
    constexpr explicit ByteReader(Bytes b) : b_(b) {}
    ByteReader(const void* data, std::size_t size) : b_(static_cast<const std::uint8_t*>(data), data ? size : 0) {}

    constexpr std::size_t size() const { return b_.size(); }
    constexpr Bytes bytes() const { return b_; }

    // True when [off, off + len) lies inside the buffer (no overflow on huge values).
    constexpr bool fits(std::uint64_t off, std::uint64_t len) const {
        return off <= b_.size() && len <= b_.size() - off;
    }

    std::optional<std::uint8_t> u8(std::uint64_t off) const {
        if (!fits(off, 1)) return std::nullopt;
        return b_[off];
    }
    std::optional<std::uint16_t> u16le(std::uint64_t off) const {
        if (!fits(off, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(b_[off] | b_[off + 1] << 8);
    }
    std::optional<std::uint32_t> u32le(std::uint64_t off) const {
        if (!fits(off, 4)) return std::nullopt;
        return std::uint32_t{b_[off]} | std::uint32_t{b_[off + 1]} << 8 | std::uint32_t{b_[off + 2]} << 16 |
               std::uint32_t{b_[off + 3]} << 24;
    }
    std::optional<std::uint32_t> u32be(std::uint64_t off) const {
        if (!fits(off, 4)) return std::nullopt;
        return std::uint32_t{b_[off]} << 24 | std::uint32_t{b_[off + 1]} << 16 | std::uint32_t{b_[off + 2]} << 8 |
               std::uint32_t{b_[off + 3]};
    }
    // The `len` bytes at `off`, or nothing when they are not all there.
    std::optional<Bytes> bytes(std::uint64_t off, std::uint64_t len) const {
        if (!fits(off, len)) return std::nullopt;
        return b_.subspan(off, len);
    }
    // The bytes from `off` to the end (empty past the end).
    Bytes tail(std::uint64_t off) const { return off >= b_.size() ? Bytes{} : b_.subspan(off); }
    // True when the bytes at `off` equal `text` (without its terminator).
    bool equals(std::uint64_t off, const char* text, std::size_t len) const {
        if (!fits(off, len)) return false;
        for (std::size_t i = 0; i < len; ++i)
            if (b_[off + i] != static_cast<std::uint8_t>(text[i])) return false;
        return true;
    }

private:
    Bytes b_{};
};

// Little-endian stores into a caller's buffer, bounds checked the same way;
// false (and nothing written) when the bytes are not all there.
inline bool put_u8(MutableBytes b, std::uint64_t off, std::uint8_t v) {
    if (off >= b.size()) return false;
    b[off] = v;
    return true;
}
inline bool put_u16le(MutableBytes b, std::uint64_t off, std::uint16_t v) {
    if (off > b.size() || b.size() - off < 2) return false;
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
    return true;
}
inline bool put_u32le(MutableBytes b, std::uint64_t off, std::uint32_t v) {
    if (off > b.size() || b.size() - off < 4) return false;
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
}

}  // namespace flash
