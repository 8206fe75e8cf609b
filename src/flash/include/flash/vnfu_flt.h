// The adapter's flash layout table in its flash format, and the 16-byte FLT
// locator that boot-code components carry behind their last ROM image.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>

struct FLT_Locator {
    char signature[4];  // "VFLT"
    VN_UINT16 addr_l;
    VN_UINT16 addr_h;
    VN_UINT8 reserved[6];
    VN_UINT16 checksum;  // the eight words sum to 0
};
static_assert(sizeof(FLT_Locator) == 16 && offsetof(FLT_Locator, checksum) == 14);

constexpr std::size_t FLT_LOCATOR_SIZE = 16;
constexpr std::size_t FLT_HEADER_SIZE = 8;
constexpr std::size_t FLT_ENTRY_SIZE = 16;

// Newer check: "VFLT" exactly and the 16-bit sum of the eight words is 0.
// False when the 16 bytes are not all there.
bool vnfuValidateFLTLocator(flash::Bytes locator);
// Older check: "VFLT" in any case, read as a terminated text (the byte behind
// it must be 0), and an address other than 0x360000; the sum is not checked.
bool ValidateFLTLocator(flash::Bytes locator);

namespace flash {

// Entries of a table whose header says `fltLength`: fltLength / 16.
inline std::size_t flt_entry_count(std::size_t fltLength) { return fltLength / FLT_ENTRY_SIZE; }

// The library's summary of a flash-format table: the region code and size of
// every entry the header counts that lies wholly inside `table`. False when
// not even the header is there.
bool flt_summary(Bytes table, VNFU_FLASH_LAYOUT_TABLE* out);

}  // namespace flash
