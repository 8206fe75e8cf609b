// VPD keyword search over the first bytes of region 0x81. The VPD is walked
// tag by tag so that a keyword's two letters inside a text never match.
#include "driver/vn_flash.h"

#include <cstring>
#include <vector>

namespace {

constexpr VN_UINT8 kTagIdString = 0x82;
constexpr VN_UINT8 kTagVpdR = 0x90;
constexpr VN_UINT8 kTagVpdW = 0x91;
constexpr VN_UINT8 kEndTagByte = 0x78;
// Leaves one byte of the caller's field for the terminating zero.
constexpr VN_UINT32 kMaxFieldLen = VN_VPD_FIELD_SIZE - 1;

bool contains(const VN_UINT8* p, VN_UINT32 n, VN_UINT8 b) { return p && std::memchr(p, b, n) != nullptr; }

// Copies one keyword's data as text: at most 79 bytes, ending early at a zero
// byte, never past the buffer.
void copy_field(const VN_UINT8* vpd, VN_UINT32 vpd_size, VN_UINT32 data_pos, VN_UINT32 len, char* out) {
    if (len > kMaxFieldLen) len = kMaxFieldLen;
    VN_UINT32 i = 0;
    for (; i < len && data_pos + i < vpd_size && vpd[data_pos + i] != 0; ++i)
        out[i] = static_cast<char>(vpd[data_pos + i]);
    out[i] = '\0';
}

// The two public lookups differ only in the region reader passed in. The buffer is made of words
// because the readers take a word pointer, and is then searched as bytes.
VN_STATUS read_and_search(char* device, const char* tag, char* data,
                          VN_STATUS (*read)(char*, VN_UINT32, VN_SIZE, PVN_UINT32)) {
    std::vector<VN_UINT32> buf(VN_VPD_READ_SIZE / 4, 0);
    VN_STATUS st = read(device, VN_REGION_VPD, VN_VPD_READ_SIZE, buf.data());
    if (st != VN_STATUS_SUCCESS) return st;
    return vn_vpd_find_keyword(reinterpret_cast<const VN_UINT8*>(buf.data()), VN_VPD_READ_SIZE, tag, data);
}

}  // namespace

// Looks for the tag byte at any position, not just the first. A null buffer counts as tag not
// found.
VN_UINT32 vn_verifyVpdStartTag(const VN_UINT8* pVpdBuffer, VN_UINT32 vpdSize) {
    return contains(pVpdBuffer, vpdSize, kTagIdString) ? 0 : 1;
}

VN_UINT32 vn_verifyVpdEndTag(const VN_UINT8* pVpdBuffer, VN_UINT32 vpdSize) {
    return contains(pVpdBuffer, vpdSize, kEndTagByte) ? 0 : 2;
}

// The caller's buffer must have room for VN_VPD_FIELD_SIZE bytes. It is written only when the
// keyword is found, and the first match wins.
VN_STATUS vn_vpd_find_keyword(const VN_UINT8* vpd, VN_UINT32 vpd_size, const char* vpdTag, char* vpdData) {
    if (!vpdTag || !vpdData) return VN_STATUS_INVALID_PARAM;
    if (vn_verifyVpdStartTag(vpd, vpd_size) != 0 || vn_verifyVpdEndTag(vpd, vpd_size) != 0)
        return VN_STATUS_SYSCALL_FAILED;
    if (std::strlen(vpdTag) < 2) return VN_STATUS_NOT_AVAILABLE;
    VN_UINT32 pos = 0;
    while (pos < vpd_size) {
        VN_UINT8 tag = vpd[pos];
        if (!(tag & 0x80)) {
            // Small resource: the end tag closes the VPD.
            if (((tag >> 3) & 0xF) == 0xF) break;
            // The low three bits hold the data length: a tag byte of 0x2A has 2 data bytes, so the
            // walk moves on by 3.
            pos += 1 + (tag & 0x7);
            continue;
        }
        if (pos + 3 > vpd_size) break;
        // The length is stored low byte first: 0x10 0x01 means 272.
        VN_UINT32 len = VN_UINT32{vpd[pos + 1]} | (VN_UINT32{vpd[pos + 2]} << 8);
        VN_UINT32 body = pos + 3;
        // A resource that claims more than the buffer holds is cut at the buffer's end.
        VN_UINT32 end = body + len < vpd_size ? body + len : vpd_size;
        if (tag == kTagVpdR || tag == kTagVpdW) {
            // Each entry is two letters, a length byte and the data, so a length of 5 moves `k` on
            // by 8. An entry whose three header bytes do not fit before `end` stops the scan.
            for (VN_UINT32 k = body; k + 3 <= end;) {
                VN_UINT32 klen = vpd[k + 2];
                if (vpd[k] == static_cast<VN_UINT8>(vpdTag[0]) && vpd[k + 1] == static_cast<VN_UINT8>(vpdTag[1])) {
                    // Passing `end` as the limit keeps a keyword with too large a length from
                    // running into the next resource.
                    copy_field(vpd, end, k + 3, klen, vpdData);
                    return VN_STATUS_SUCCESS;
                }
                k += 3 + klen;
            }
        }
        pos = body + len;
    }
    return VN_STATUS_NOT_AVAILABLE;
}

VN_STATUS GetVPDField(char* deviceHandle, const char* vpdTag, char* vpdData) {
    return read_and_search(deviceHandle, vpdTag, vpdData, vn_r4v_read_flash_region);
}

VN_STATUS KestraGetVPDField(char* deviceHandle, const char* vpdTag, char* vpdData) {
    return read_and_search(deviceHandle, vpdTag, vpdData, vn_kestra_read_flash_region);
}
