// VPD in the PCI large-resource format: the identifier string (0x82), the
// read-only keyword area (0x90), an optional read/write area (0x91) and the
// end tag (0x78). Lengths come from the VPD itself, so the walk here clamps
// every area and field to the bytes present and stops at the record's
// capacity; a keyword is only ever found at a keyword position.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t VNFU_VPD_MAX_ENTRIES = 30;
constexpr std::size_t VNFU_VPD_FIELD_SIZE = 128;  // 127 characters and the terminator
constexpr std::size_t VNFU_VPD_DESC_SIZE = 81;

struct VNFU_VPD_ENTRY {
    char Tag[4];  // keyword, or "00" for the identifier string
    char FieldData[VNFU_VPD_FIELD_SIZE];
    char Description[VNFU_VPD_DESC_SIZE];
};
static_assert(sizeof(VNFU_VPD_ENTRY) == 213 && offsetof(VNFU_VPD_ENTRY, Description) == 132);

struct VNFU_VPD_INFO {
    VN_UINT32 NumEntries;
    VNFU_VPD_ENTRY Entries[VNFU_VPD_MAX_ENTRIES];
};
static_assert(offsetof(VNFU_VPD_INFO, Entries) == 4 && sizeof(VNFU_VPD_INFO) == 6396);

constexpr VN_UINT8 VPD_TAG_ID_STRING = 0x82;
constexpr VN_UINT8 VPD_TAG_READ_ONLY = 0x90;
constexpr VN_UINT8 VPD_TAG_READ_WRITE = 0x91;
constexpr VN_UINT8 VPD_TAG_END = 0x78;

namespace flash {

// One keyword field: where it lies and its value's bytes (clamped to the area).
struct VpdField {
    char keyword[3];
    std::size_t offset;  // of the keyword
    Bytes value;
    bool read_only;  // in the 0x90 area
};

// The identifier string and the keyword fields of both areas, in order.
// False when byte 0 is not the identifier tag.
struct VpdLayout {
    Bytes id_string;
    std::vector<VpdField> fields;
};
bool vpd_walk(Bytes vpd, VpdLayout* out);

// The value of `keyword` as text into `out` (at most 79 characters and
// `outSize` - 1, cut at a 0 byte): 0 found, 5 not found; the caller checks
// the tags first.
VN_UINT32 vpd_find_keyword(Bytes vpd, const char* keyword, char* out, std::size_t outSize);

// Fills `info` (entries and synthetic "RM") from a VPD that passed the tag checks.
void vpd_fill_info(Bytes vpd, VNFU_VPD_INFO* info);

// The description of a keyword ("UNKNOWN" for one not in the table).
const char* vpd_description(const char* keyword);

}  // namespace flash

const char* vnfuGetVPDFieldDescripton(const char* keyword);
// 0 when the VPD starts with the identifier tag; 13 otherwise or without a buffer.
VNFU_STATUS vnfuVerifyVpdStartTag(flash::Bytes vpd);
// 0 when an end tag is present (its position in *position); 13 otherwise.
VNFU_STATUS vnfuVerifyVpdEndTag(flash::Bytes vpd, std::size_t* position);
bool vnfuIsVPDTagAlreadyDiscovered(const VNFU_VPD_INFO* info, const char* tag);
// 0; 13 without a buffer or the start or end tag (record untouched).
VNFU_STATUS vnfuGetVPDInfoFromBuf(flash::Bytes vpd, VNFU_VPD_INFO* info);
// All 0xFF or all 0x00.
bool vnfuIsBlankVpd(flash::Bytes vpd);
bool IsBlankVpd(flash::Bytes vpd);
// Older library: 0 when the bytes up to the "RV" checksum byte sum to 0;
// 161 no end tag or no "RV" field; 162 bad sum.
VN_UINT32 verifyVpdChecksum(flash::Bytes vpd);
