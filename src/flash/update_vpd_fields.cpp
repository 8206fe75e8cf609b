// The VPD keyword editors. The VPD came from the adapter's flash: every
// length in it is checked against the buffer before it is followed.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "flash/vnfu_vpd_edit.h"
#include "vpd_sum.h"

namespace {

using vpdsum::contains;
using vpdsum::u16;

// Edits a VPD image in memory: one function overwrites the value of a two-letter keyword and
// renews the checksum, the other finds the keyword whose value starts with FFV, for images that
// keep their version there. Values are replaced in place and never change length, so no other
// field moves. Neither function touches the adapter; the caller reads the region before and writes
// it back after.
constexpr uint8_t kStartTag = 0x82;
constexpr uint8_t kEndTag = 0x78;

}  // namespace

// Walks the keyword fields once, replacing the value and noting where RV lies. Returns 15 for a
// layout that does not fit the buffer, 16 when the keyword is absent or its length differs from
// dataLength, and 13 when there is no RV. In the last case the value has already been replaced, so
// the buffer should not be written.
VNFU_STATUS vnfuUpdateVpdField(uint8_t* buffer, uint32_t size, const char* keyword, const char* data,
                               uint32_t dataLength) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Enter opcode=%s, Field data=%s", keyword, data);
    if (!contains(buffer, size, kStartTag)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: No start tag found");
        return 15;
    }
    if (!contains(buffer, size, kEndTag)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: No end tag found");
        return 15;
    }
    auto too_small = [] {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: VPD Buffer too small");
        return 15;
    };
    if (size < 3) return too_small();
    uint64_t L = u16(buffer + 1);
    // Same as size < L + 6, and needed before the length at L + 4 is read. The test for size < 3
    // above keeps the subtraction from wrapping.
    if (uint64_t{size} - 3 < L + 3) return too_small();
    // With L = 0x10 the text fills bytes 3 to 0x12, the next tag is at 0x13, its length at 0x14
    // and 0x15, and the first keyword at 0x16.
    uint64_t i = L + 6;
    uint64_t end = i + u16(buffer + L + 4);
    if (end >= size) return too_small();
    bool updated = false;
    int64_t checksumPos = -1;
    // Keeps the two keyword letters and the length byte inside the block. Each pass moves on by at
    // least 3, so the loop ends even when lengths are 0.
    while (i + 3 < end) {
        char tag[3] = {static_cast<char>(buffer[i]), static_cast<char>(buffer[i + 1]), 0};
        uint32_t n = buffer[i + 2];
        if (buffer[i] == static_cast<uint8_t>(keyword[0]) && buffer[i + 1] == static_cast<uint8_t>(keyword[1])) {
            if (n == dataLength) {
                if (i + 3 + n >= size) {
                    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: tag [%s] VPD Buffer too small", keyword);
                    return 15;
                }
                std::memcpy(buffer + i + 3, data, n);
                updated = true;
            } else {
                vnfuLogMessage(VNFU_LOG_DEBUG,
                               "UpdateVpdField: tag [%s] FOUND but not updated as field size may not change (without "
                               "fixing code)",
                               keyword);
            }
        } else if (std::strcmp(tag, "RV") == 0) {
            // Skips the two letters and the length byte, to the first value byte of RV, which is
            // the checksum.
            checksumPos = static_cast<int64_t>(i + 3);
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: tag [%s] found tag RV", keyword);
        } else {
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: tag [%s] Skipping tag [%2.2s] vpdFieldLen=0x%x", keyword,
                           tag, n);
        }
        i += 3 + n;
    }
    if (!updated) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Unable to find and update VPD data!");
        return 16;
    }
    if (checksumPos < 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Unable to find and update VPD checksum!");
        return 13;
    }
    uint32_t pos = static_cast<uint32_t>(checksumPos);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Computing checksum..., ichecksum=0x%x", pos);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Checksum before compute=%x", buffer[pos]);
    // Must follow the replacement, so that the checksum is computed over the new value.
    vpdsum::renew(buffer, pos);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Checksum after compute=%x", buffer[pos]);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateVpdField: Exit, status=%d", 0);
    return 0;
}

// Looks for a field laid out as V, a capital letter, a length and then FFV. The bytes V, A, 0x0B,
// "FFV01.70.05" give "VA". altTag needs room for three characters and is written only on success;
// otherwise the result is 15.
VNFU_STATUS vnfuFindEmbeddedFFVTag(const uint8_t* buffer, uint32_t size, char* altTag) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuFindEmbeddedFFVTag() searching for FFV in %d bytes", size);
    // Starts at 3 because the keyword and length are read from the three bytes before the match.
    for (uint32_t p = 3; p + 3 <= size; ++p) {
        if (std::memcmp(buffer + p, "FFV", 3) != 0) continue;
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuFindEmbeddedFFVTag() FFV found");
        // A length above 2 means that FFV itself lies within the value. A match that fails this
        // test is passed over and the search goes on.
        if (buffer[p - 1] > 2 && buffer[p - 3] == 'V' && buffer[p - 2] >= 'A' && buffer[p - 2] <= 'Z') {
            altTag[0] = 'V';
            altTag[1] = static_cast<char>(buffer[p - 2]);
            altTag[2] = 0;
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuFindEmbeddedFFVTag() returns [%s]", altTag);
            return 0;
        }
    }
    return 15;
}
