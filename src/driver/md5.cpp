// MD5 as RFC 1321 defines it. The block function is written out round by
// round so that the compiler keeps the state in registers; flash images of
// several megabytes go through it.
#include "driver/vn_md5.h"

#include <cstring>

namespace vn::md5 {

namespace {

// c must lie in 1 to 31, since a shift by 32 would be undefined; the steps below use 4 to 23. For
// example, rotl(0x80000001, 4) joins 0x10 and 0x8 to give 0x18.
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

inline uint32_t load_le32(const uint8_t* p) {
    // The copy allows any alignment of p, which may point into the middle of a caller's buffer.
    // Bytes 01 02 03 04 load as 0x04030201.
    uint32_t v;
    std::memcpy(&v, p, 4);  // the host is little-endian (checked in vn_flash.h's users)
    return v;
}

// F, G as the RFC writes them, in forms with one operation fewer.
#define VN_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Each bit of z picks the bit of x where it is 1 and of y where it is 0.
#define VN_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define VN_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define VN_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// One step changes only its first argument, modulo 2^32. The calls rotate the variable names (a,
// d, c, b) instead of moving the values. It expands to two statements that carry their own
// semicolons, so it cannot be the body of an unbraced if.
#define VN_MD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += f((b), (c), (d)) + (x) + (t);    \
    (a) = rotl((a), (s)) + (b);

// Reads exactly 64 * blocks bytes from p and does no buffering or padding; update hands it whole
// blocks only. With zero blocks the state stays as it was.
void transform(uint32_t st[4], const uint8_t* p, size_t blocks) {
    uint32_t a0 = st[0], b0 = st[1], c0 = st[2], d0 = st[3];
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = load_le32(p + 4 * i);
        // The rounds work on copies because the values from before the block are added back in
        // after the last step.
        uint32_t a = a0, b = b0, c = c0, d = d0;

        // The order of steps matters, as each one uses the result of the step before. The word
        // index goes up by 1 in the first round, by 5 from 1 in the second (1, 6, 11, 0), by 3
        // from 5 in the third (5, 8, 11, 14) and by 7 from 0 in the fourth (0, 7, 14, 5), modulo
        // 16.
        VN_MD5_STEP(VN_MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
        VN_MD5_STEP(VN_MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
        VN_MD5_STEP(VN_MD5_F, c, d, a, b, x[2], 0x242070db, 17)
        VN_MD5_STEP(VN_MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
        VN_MD5_STEP(VN_MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
        VN_MD5_STEP(VN_MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
        VN_MD5_STEP(VN_MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
        VN_MD5_STEP(VN_MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
        VN_MD5_STEP(VN_MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
        VN_MD5_STEP(VN_MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
        VN_MD5_STEP(VN_MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
        VN_MD5_STEP(VN_MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
        VN_MD5_STEP(VN_MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
        VN_MD5_STEP(VN_MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
        VN_MD5_STEP(VN_MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
        VN_MD5_STEP(VN_MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

        VN_MD5_STEP(VN_MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
        VN_MD5_STEP(VN_MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
        VN_MD5_STEP(VN_MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
        VN_MD5_STEP(VN_MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
        VN_MD5_STEP(VN_MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
        VN_MD5_STEP(VN_MD5_G, d, a, b, c, x[10], 0x02441453, 9)
        VN_MD5_STEP(VN_MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
        VN_MD5_STEP(VN_MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
        VN_MD5_STEP(VN_MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
        VN_MD5_STEP(VN_MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
        VN_MD5_STEP(VN_MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
        VN_MD5_STEP(VN_MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
        VN_MD5_STEP(VN_MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
        VN_MD5_STEP(VN_MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
        VN_MD5_STEP(VN_MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
        VN_MD5_STEP(VN_MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

        VN_MD5_STEP(VN_MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
        VN_MD5_STEP(VN_MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
        VN_MD5_STEP(VN_MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
        VN_MD5_STEP(VN_MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
        VN_MD5_STEP(VN_MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
        VN_MD5_STEP(VN_MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
        VN_MD5_STEP(VN_MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
        VN_MD5_STEP(VN_MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
        VN_MD5_STEP(VN_MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
        VN_MD5_STEP(VN_MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
        VN_MD5_STEP(VN_MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
        VN_MD5_STEP(VN_MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
        VN_MD5_STEP(VN_MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
        VN_MD5_STEP(VN_MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
        VN_MD5_STEP(VN_MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
        VN_MD5_STEP(VN_MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

        VN_MD5_STEP(VN_MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
        VN_MD5_STEP(VN_MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
        VN_MD5_STEP(VN_MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
        VN_MD5_STEP(VN_MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
        VN_MD5_STEP(VN_MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
        VN_MD5_STEP(VN_MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
        VN_MD5_STEP(VN_MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
        VN_MD5_STEP(VN_MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
        VN_MD5_STEP(VN_MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
        VN_MD5_STEP(VN_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
        VN_MD5_STEP(VN_MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
        VN_MD5_STEP(VN_MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
        VN_MD5_STEP(VN_MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
        VN_MD5_STEP(VN_MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
        VN_MD5_STEP(VN_MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
        VN_MD5_STEP(VN_MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    st[0] = a0;
    st[1] = b0;
    st[2] = c0;
    st[3] = d0;
}

#undef VN_MD5_F
#undef VN_MD5_G
#undef VN_MD5_H
#undef VN_MD5_I
#undef VN_MD5_STEP

}  // namespace

// Must run before the first update, and again before a context is reused after final, which leaves
// the finished state in place.
void init(Context& ctx) {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.length = 0;
    ctx.used = 0;
}

// Between calls ctx.used stays below 64 and counts the bytes waiting in ctx.block. With 60 waiting
// and 200 new ones, 4 complete the block, 192 are hashed straight from the input as three blocks,
// and the last 4 are kept.
void update(Context& ctx, const void* data, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx.length += len;
    if (ctx.used > 0) {
        size_t take = 64 - ctx.used;
        if (take > len) take = len;
        std::memcpy(ctx.block + ctx.used, p, take);
        ctx.used += take;
        p += take;
        len -= take;
        // The input is used up without filling the block. Going on would be harmless only because
        // len is now 0; the waiting bytes must stay counted for the next call.
        if (ctx.used < 64) return;
        transform(ctx.state, ctx.block, 1);
        ctx.used = 0;
    }
    if (len >= 64) {
        transform(ctx.state, p, len / 64);
        p += len & ~size_t{63};
        len &= 63;
    }
    if (len > 0) {
        std::memcpy(ctx.block, p, len);
        ctx.used = len;
    }
}

void final(Context& ctx, uint8_t digest[16]) {
    // Taken before padding, because update also adds the padding bytes to ctx.length. The bit
    // count wraps modulo 2^64, as MD5 prescribes.
    uint64_t bits = ctx.length * 8;
    static const uint8_t kPad[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving 8 for the length. With 10 bytes waiting the pad is 46;
    // with 60 it is also 60, running into a second block (120 bytes). The pad is 1 to 64 bytes, so
    // kPad is long enough and the 0x80 byte is always written.
    size_t pad = (ctx.used < 56) ? 56 - ctx.used : 120 - ctx.used;
    update(ctx, kPad, pad);
    uint8_t len_le[8];
    for (int i = 0; i < 8; ++i) len_le[i] = static_cast<uint8_t>(bits >> (8 * i));
    // These 8 bytes complete the block, so update runs the last transform here and the state is
    // final afterwards.
    update(ctx, len_le, 8);
    // State words go out low byte first: 0x67452301 would become 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(ctx.state[i] >> (8 * j));
}

void digest(const void* data, size_t len, uint8_t out[16]) {
    Context ctx;
    init(ctx);
    update(ctx, data, len);
    final(ctx, out);
}

}  // namespace vn::md5
