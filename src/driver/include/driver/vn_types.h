// Types and status codes shared by every entry point of the hardware tool
// library and the partitioning library.
#pragma once

#include <cstdint>

using VN_UINT8 = uint8_t;
using VN_UINT16 = uint16_t;
using VN_UINT32 = uint32_t;
using VN_UINT64 = uint64_t;
using VN_INT32 = int32_t;
using VN_SIZE = int64_t;

using PVN_UINT8 = VN_UINT8*;
using PVN_UINT16 = VN_UINT16*;
using PVN_UINT32 = VN_UINT32*;
using PVN_UINT64 = VN_UINT64*;
using PVN_INT32 = VN_INT32*;
using PVN_PINT8 = char*;

// A port is named by its Linux interface name.
using VN_ADAPTER_HANDLE = char*;
using PVN_ADAPTER_HANDLE = VN_ADAPTER_HANDLE*;

// Result of every entry point. Codes 0 to 38 mean what the API status of the
// same number means; the higher ones are the library's own. A few operations
// pass a failed system call's -1 through, which reads as 0xFFFFFFFF here.
using VN_STATUS = VN_UINT32;

constexpr VN_STATUS VN_STATUS_SUCCESS = 0;
constexpr VN_STATUS VN_STATUS_INVALID_PARAM = 1;
constexpr VN_STATUS VN_STATUS_DATA_TOO_LARGE = 2;           // caller's buffer too small (size reported)
constexpr VN_STATUS VN_STATUS_NOT_SUPPORTED_BY_OS = 3;      // known keyword without access; register test failed
constexpr VN_STATUS VN_STATUS_NOT_VELNOR_PORT = 4;          // unknown device ID or foreign driver
constexpr VN_STATUS VN_STATUS_OBJECT_NOT_FOUND = 5;         // pause / combined checksum read failed
constexpr VN_STATUS VN_STATUS_MULTIPLE_OBJECTS = 6;
constexpr VN_STATUS VN_STATUS_NOT_APPLICABLE_INTERFACE = 7;
constexpr VN_STATUS VN_STATUS_NOT_APPLICABLE_PORT_TYPE = 8;
constexpr VN_STATUS VN_STATUS_OUT_OF_RANGE = 9;
constexpr VN_STATUS VN_STATUS_INVALID_HANDLE = 10;
constexpr VN_STATUS VN_STATUS_LIBRARY_NOT_LOADED = 11;
constexpr VN_STATUS VN_STATUS_FILE_ACCESS = 12;
constexpr VN_STATUS VN_STATUS_MALLOC_ERROR = 13;
constexpr VN_STATUS VN_STATUS_SYSCALL_FAILED = 14;
constexpr VN_STATUS VN_STATUS_LINK_DOWN = 15;
constexpr VN_STATUS VN_STATUS_ATOMIC_INTERRUPTED = 16;
constexpr VN_STATUS VN_STATUS_DEVICE_BUSY = 17;
constexpr VN_STATUS VN_STATUS_OUT_OF_RESOURCES = 18;
constexpr VN_STATUS VN_STATUS_NOT_AVAILABLE = 19;
constexpr VN_STATUS VN_STATUS_CONFIG_CONFLICT = 20;
constexpr VN_STATUS VN_STATUS_MUTEX_ERROR = 21;
constexpr VN_STATUS VN_STATUS_FLASH_READ_ERROR = 26;
constexpr VN_STATUS VN_STATUS_FLASH_WRITE_ERROR = 27;
constexpr VN_STATUS VN_STATUS_FLASH_INVALID_DATA = 28;
constexpr VN_STATUS VN_STATUS_NOT_SUPPORTED = 29;
constexpr VN_STATUS VN_STATUS_PARTIAL_RESULTS = 30;
constexpr VN_STATUS VN_STATUS_DRIVER_NOT_INSTALLED = 31;
constexpr VN_STATUS VN_STATUS_IMAGE_MISMATCH = 32;
constexpr VN_STATUS VN_STATUS_IMAGE_CORRUPT = 33;
constexpr VN_STATUS VN_STATUS_NO_TLV_CONFIG = 34;
constexpr VN_STATUS VN_STATUS_FCOE_DATA_ERROR = 38;
// Test results written into a test's status output.
constexpr VN_STATUS VN_STATUS_LOOPBACK_FAILED = 49;
constexpr VN_STATUS VN_STATUS_INTERRUPT_FAILED = 50;
// Quiescent-mode write failures carry the driver's error number.
constexpr VN_STATUS VN_STATUS_QUIESCENT_WRITE_55 = 55;
constexpr VN_STATUS VN_STATUS_QUIESCENT_WRITE_56 = 56;
// The library's own codes.
constexpr VN_STATUS VN_STATUS_BUFFER_TOO_SMALL = 60;       // needed size reported
constexpr VN_STATUS VN_STATUS_DRVINFO_FAILED = 71;
constexpr VN_STATUS VN_STATUS_TEST_DRVINFO_FAILED = 72;
constexpr VN_STATUS VN_STATUS_TEST_NO_MEMORY = 73;
constexpr VN_STATUS VN_STATUS_SET_PAUSE_FAILED = 76;
constexpr VN_STATUS VN_STATUS_SET_TSO_FAILED = 88;
constexpr VN_STATUS VN_STATUS_NO_STATISTICS = 94;
constexpr VN_STATUS VN_STATUS_STATS_NO_MEMORY = 95;
constexpr VN_STATUS VN_STATUS_STATS_GSTRINGS_FAILED = 96;
constexpr VN_STATUS VN_STATUS_STATS_GSTATS_FAILED = 97;     // also a failed address request
constexpr VN_STATUS VN_STATUS_ADDRESS_REQUEST_FAILED = 97;
constexpr VN_STATUS VN_STATUS_SYSCALL_RESULT = 0xFFFFFFFFu;  // a system call's -1 passed through
// A flash write failed and what it had changed could not all be put back:
// the region's content is neither the old nor the new one.
constexpr VN_STATUS VN_STATUS_FLASH_RESTORE_FAILED = VN_STATUS_ATOMIC_INTERRUPTED;
// A flash write completed (and read back right) but the flash's write
// protection could not be set again.
constexpr VN_STATUS VN_STATUS_FLASH_PROTECTION_OFF = 61;

// Chip families, as vn_internal_get_device reports them.
constexpr VN_UINT32 VN_FAMILY_R4V = 2;
constexpr VN_UINT32 VN_FAMILY_KESTRA = 3;
constexpr VN_UINT32 VN_FAMILY_VINTRA = 4;

// The tool library's feature mask.
struct VNTOOLS_API_FEATURES {
    VN_UINT32 bitmask1;
};
static_assert(sizeof(VNTOOLS_API_FEATURES) == 4);

constexpr VN_UINT32 VNTOOLS_FEATURE_HIDE_KESTRA = 0x1;
constexpr VN_UINT32 VNTOOLS_FEATURE_SHOW_VINTRA = 0x10;

// One slot of the port listing.
constexpr int VN_PORT_NAME_SLOT = 64;
