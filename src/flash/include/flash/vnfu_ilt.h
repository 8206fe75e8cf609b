// The image layout table (ILT) at the start of a combined flash image: which
// flash regions the file carries, where each component lies, its version,
// card types and chip revision, and the card-type lists of the adapters the
// file serves.
//
// The records below are decoded copies; nothing here casts an image to a
// struct. Every accessor reads through flash::ByteReader and yields nothing
// for bytes that are not in the buffer, so an accessor is safe on any input;
// readers of an untrusted image still run vnfuILT_ValidateILTHeader first and
// refuse the image on false (it also proves every component lies inside).
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// ---- records ---------------------------------------------------------------------

#define ILT_HEADER "VFIM"
#define ILT_HEADER2 "VILT"

constexpr std::size_t ILT_MAX_REGION_ENTRIES = 256;  // numOfEntries, timestamp entry included
constexpr std::size_t ILT_MAX_CARD_LIST_ENTRIES = 1024;

struct ILT_Header_t {
    char signature[4];
    VN_UINT16 tableVersion;
    VN_UINT16 tableLength;    // bytes of the table from offset 0
    VN_UINT16 tableChecksum;  // the table's words sum to 0
    VN_UINT16 numOfEntries;   // region entries plus the timestamp entry
    VN_UINT8 cardtypeexists;
    VN_UINT8 imageVersion[3];  // major, minor, sub-minor
    VN_UINT8 reserved[16];
};
static_assert(sizeof(ILT_Header_t) == 32);
static_assert(offsetof(ILT_Header_t, tableLength) == 6 && offsetof(ILT_Header_t, numOfEntries) == 10 &&
              offsetof(ILT_Header_t, imageVersion) == 13);

struct ILT_Region_t {
    VN_UINT16 regionType;
    VN_UINT8 regionVerLen;
    VN_UINT8 regionVerMajor;
    VN_UINT8 regionVerMinor;
    VN_UINT8 regionVerUpdate;
    VN_UINT16 offsetLo;
    VN_UINT16 offsetHi;
    VN_UINT16 sizeLo;
    VN_UINT16 sizeHi;
    VN_UINT16 swapModeCardType;  // bits 0-14 card types (0 every one), bit 15 swap
    VN_UINT16 chipRevision;      // 0 any
    VN_UINT8 reserved[14];
};
static_assert(sizeof(ILT_Region_t) == 32);
static_assert(offsetof(ILT_Region_t, offsetLo) == 6 && offsetof(ILT_Region_t, swapModeCardType) == 14 &&
              offsetof(ILT_Region_t, chipRevision) == 16);

struct ILT_Timestamp_t {
    VN_UINT16 regionType;
    VN_UINT8 regionVerLen;
    VN_UINT8 regionVerMajor;
    VN_UINT8 regionVerMinor;
    VN_UINT8 regionVerSubMinor;
    VN_UINT16 dateYear;
    VN_UINT8 dateMonth;
    VN_UINT8 dateDay;
    VN_UINT8 timeHour;
    VN_UINT8 timeMin;
    VN_UINT8 funSource;
    VN_UINT8 originatorID;
    VN_UINT16 reserved0;
    VN_UINT32 reserved1[4];
};
static_assert(sizeof(ILT_Timestamp_t) == 32);
static_assert(offsetof(ILT_Timestamp_t, dateYear) == 6 && offsetof(ILT_Timestamp_t, funSource) == 12);

struct ILT_CardType_Header_t {
    VN_UINT16 noCardTypeList;
    VN_UINT16 reserved0;
    VN_UINT32 reserved1;
};
static_assert(sizeof(ILT_CardType_Header_t) == 8);

struct ILT_CardTypeList_t {
    VN_UINT16 listForCardType;  // 0: a default list
    VN_UINT16 noEntriesInList;
    VN_UINT32 reserved;
};
static_assert(sizeof(ILT_CardTypeList_t) == 8);

struct ILT_CardTypeList_Entry_t {
    VN_UINT16 vendorID;
    VN_UINT16 deviceID;
    VN_UINT16 subSystemVID;  // 0xFFFF any
    VN_UINT16 subSystemDID;  // 0xFFFF any
};
static_assert(sizeof(ILT_CardTypeList_Entry_t) == 8);

// One card-type list with its entries, and where its header lies in the image.
struct ILT_CardTypeList {
    ILT_CardTypeList_t header{};
    std::size_t offset = 0;
    std::vector<ILT_CardTypeList_Entry_t> entries;
};

// Flash region codes of image components.
enum : VN_UINT16 {
    ILT_REGION_FC_FW = 0x01,
    ILT_REGION_FC_BOOT = 0x07,
    ILT_REGION_FC_VPD0 = 0x14,
    ILT_REGION_FCOE_NVRAM0 = 0x15,
    ILT_REGION_FC_VPD1 = 0x16,
    ILT_REGION_FCOE_NVRAM1 = 0x17,
    ILT_REGION_NIC_BOOT = 0x2E,
    ILT_REGION_MPI_FW = 0x40,
    ILT_REGION_MPI_CFG = 0x41,
    ILT_REGION_EDC_FW = 0x45,
    ILT_REGION_ISCSI_BOOT = 0x4F,
    ILT_REGION_ISCSI_PARAM = 0x65,
    ILT_REGION_CRBINIT = 0x70,
    ILT_REGION_BOARD_CFG = 0x71,
    ILT_REGION_BOOTLOADER = 0x72,
    ILT_REGION_PEGTUNE = 0x73,
    ILT_REGION_R4V_FW_54 = 0x74,
    ILT_REGION_R4V_BOOT_F0 = 0x78,
    ILT_REGION_VPD = 0x81,
    ILT_REGION_FW = 0x97,
    ILT_REGION_FCOE_BOOT = 0xA2,
    ILT_REGION_MINIDUMP = 0xA3,
    ILT_REGION_FCOE_FW = 0xA4,
    ILT_REGION_RESET_SEQ = 0xB1,
};

// ---- accessors -------------------------------------------------------------------

inline VN_UINT32 vnfuILT_Header_GetImageHeaderSize() { return 32; }
bool vnfuILT_Header_CompareSignature(flash::Bytes image);
std::optional<ILT_Header_t> vnfuILT_GetHeader(flash::Bytes image);
// Header fields; 0 when the header is not all there.
VN_UINT16 vnfuILT_Header_GetTableVersion(flash::Bytes image);
VN_UINT16 vnfuILT_Header_GetTableLength(flash::Bytes image);
VN_UINT16 vnfuILT_Header_GetTableCheckSum(flash::Bytes image);
VN_UINT16 vnfuILT_Header_GetNumOfRegionEntries(flash::Bytes image);
// "%02d.%02d.%02d" of imageVersion into `text` (at least 9 bytes); returns text.
char* vnfuILT_Header_GetImageVersion(flash::Bytes image, char* text, std::size_t textSize);

// Region entry `index` (0 .. numOfEntries - 2); nothing for another index (a
// debug line) or an entry not in the buffer.
std::optional<ILT_Region_t> vnfuILT_Region_GetRegionByIndex(flash::Bytes image, int index);
// Number of region entries (numOfEntries - 1, 0 when there are none).
int vnfuILT_RegionCount(flash::Bytes image);
std::optional<ILT_Timestamp_t> vnfuILT_Region_GetTimeStampEntry(flash::Bytes image);
std::optional<ILT_CardType_Header_t> vnfuILT_CardType_Header_GetCardListHeader(flash::Bytes image);
VN_UINT16 vnfuILT_CardType_Header_GetNumOfCardTypeList(flash::Bytes image);
// List `index` with its entries; nothing past noCardTypeList or the buffer.
std::optional<ILT_CardTypeList> vnfuILT_CardTypeList_GetCardTypeListByIndex(flash::Bytes image, int index);

// ---- structural check ------------------------------------------------------------

// True when the whole table lies within `length` bytes: header, region entries
// (at most 256 with the timestamp entry, at least the timestamp entry),
// timestamp, card-type header and lists (at most 1024 entries each), an even
// tableLength within the buffer, and every region entry's component inside
// the buffer. Logs the first failure at level 1.
bool vnfuILT_ValidateILTHeader(const VN_UINT8* buffer, std::size_t length);
inline bool vnfuILT_ValidateILTHeader(flash::Bytes image) {
    return vnfuILT_ValidateILTHeader(image.data(), image.size());
}

// ---- components ------------------------------------------------------------------

inline VN_UINT32 vnfuHLPR_GetDoubleWord(VN_UINT16 lo, VN_UINT16 hi) { return VN_UINT32{hi} << 16 | lo; }
inline VN_UINT32 vnfu_region_offset(const ILT_Region_t& r) { return vnfuHLPR_GetDoubleWord(r.offsetLo, r.offsetHi); }
inline VN_UINT32 vnfu_region_size(const ILT_Region_t& r) { return vnfuHLPR_GetDoubleWord(r.sizeLo, r.sizeHi); }

// The component of a region entry, or nothing when it does not lie wholly
// inside the image.
std::optional<flash::Bytes> vnfu_component(flash::Bytes image, const ILT_Region_t& region);

// Copies the component of `region` into `out`: 0; -1 when `region` is null,
// the component does not lie inside the image or `out` is too small.
int vnfuGetSpecificImageComponentInBuffer(flash::MutableBytes out, flash::Bytes image, const ILT_Region_t* region);

// Copies the table (tableLength bytes) to the start of `updated`, stamps its
// timestamp entry with the local time, funSource 0 and originatorID 4, and
// renews its checksum. False when the table or its timestamp entry does not
// fit the image, the table length or `updated`.
bool vnfuUdpateTimeStamp(flash::MutableBytes updated, flash::Bytes image);

// ---- sums ------------------------------------------------------------------------

// Two's complement of the 16-bit sum of the little-endian words of `data`
// (data.size() / 2 words): 0 when they already sum to 0.
VN_UINT16 vnfuHLPR_Sum16(flash::Bytes data);
// The 16-bit sum itself; a block is valid when it is 0.
VN_UINT16 vnfuCalculateChksum(flash::Bytes data);
// Two's complement of the 32-bit sum of the little-endian dwords of `data`.
VN_UINT32 vnfuHLPR_Sum32(flash::Bytes data);
