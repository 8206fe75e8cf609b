// The flash-update library never touches an adapter itself: the API fills a
// per-device operations table with its driver callbacks before every call,
// and the library reads and writes flash regions, reads the adapter's flash
// layout table, logs and asks for the running firmware version only through
// that row. The library takes no lock; its callers must not run it
// concurrently (the API holds its cross-process semaphore).
#pragma once

#include "driver/vn_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using VNFU_STATUS = int32_t;

// Status codes of every library call (their CNA_STATUS counterparts are the
// API's status map).
enum : VNFU_STATUS {
    VNFU_STATUS_SUCCESS = 0,
    VNFU_STATUS_INVALID_PARAMETER = 1,   // missing input buffer
    VNFU_STATUS_DEVICE_NOT_SUPPORTED = 2,
    VNFU_STATUS_CHIP_REV_NOT_SUPPORTED = 3,
    VNFU_STATUS_MEMORY_ALLOC = 4,
    VNFU_STATUS_IMAGE_MISMATCH = 5,      // no card type, board-configuration IDs differ
    VNFU_STATUS_ILT_SIGNATURE = 6,
    VNFU_STATUS_BIOS_SIGNATURE = 7,
    VNFU_STATUS_VALIDATION_FAILED = 9,   // card-type list, component, board-configuration text
    VNFU_STATUS_BOOTCODE_WRITE = 10,
    VNFU_STATUS_PEGTUNE_WRITE = 11,
    VNFU_STATUS_NOT_ACTIVATED = 12,
    VNFU_STATUS_VPD_PARSE = 13,
    VNFU_STATUS_VPD_BLANK = 14,
    VNFU_STATUS_VPD_PARSE2 = 15,
    VNFU_STATUS_VPD_KEYWORD = 16,
    VNFU_STATUS_VPD_CHECKSUM = 17,
    VNFU_STATUS_FLT_READ = 18,
    VNFU_STATUS_BOOTCODE_WRITE2 = 19,
    VNFU_STATUS_CRBINIT_WRITE = 20,
    VNFU_STATUS_NIC_BOOT_WRITE = 21,
    VNFU_STATUS_ISCSI_BOOT_WRITE = 22,
    VNFU_STATUS_FCOE_BOOT_WRITE = 23,
    VNFU_STATUS_FIRMWARE_WRITE = 24,
    VNFU_STATUS_ILT_CORRUPT = 25,
    VNFU_STATUS_NO_FW_FOR_CHIP_REV = 26,
    VNFU_STATUS_MISSING_OUTPUT = 27,
    VNFU_STATUS_REGION_NOT_IN_FLT = 28,
    VNFU_STATUS_MINIDUMP_WRITE = 34,
    VNFU_STATUS_RESET_SEQ_WRITE = 35,
    VNFU_STATUS_POST_VALIDATION = 36,
    VNFU_STATUS_REGION_READ = 37,
};

// Log levels of vnfuLogMessage.
enum : int {
    VNFU_LOG_DEBUG = 0,
    VNFU_LOG_INFO = 1,
    VNFU_LOG_WARNING = 2,
    VNFU_LOG_ERROR = 3,
    VNFU_LOG_NONE = 5,
};

// One region of the adapter's flash layout table as the library keeps it.
struct VNFU_FLT_REGION {
    VN_UINT32 Region;  // flash region code
    VN_UINT32 Size;    // bytes
};

// The library's summary of an adapter's flash layout table. `Size` is the
// byte count the procedural form of the record would have (8 + 8 per region).
struct VNFU_FLASH_LAYOUT_TABLE {
    VN_UINT32 Size = 8;
    VN_UINT32 NoOfRegions = 0;
    std::vector<VNFU_FLT_REGION> Region;
};

// One row of the operations table. `device` is opaque to the library: the API
// passes its adapter handle through every entry point unchanged.
typedef VNFU_STATUS (*VNFU_READ_FLASH_REGION)(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer);
typedef VNFU_STATUS (*VNFU_WRITE_FLASH_REGION)(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer);
typedef VNFU_STATUS (*VNFU_GET_FLASH_LAYOUT_TABLE)(void* device, VNFU_FLASH_LAYOUT_TABLE* table, VN_UINT32* size);
typedef void (*VNFU_LOG_MSG)(int level, const char* text);
typedef VNFU_STATUS (*VNFU_GET_RUNNING_FW_VERSION)(void* device, VN_UINT32* major, VN_UINT32* minor, VN_UINT32* sub);

typedef struct deviceUpdateFunctions {
    VN_UINT32 deviceID;  // exact PCI device ID the row serves
    VNFU_READ_FLASH_REGION vnfuReadFlashRegion;
    VNFU_WRITE_FLASH_REGION vnfuWriteFlashRegion;
    VNFU_GET_FLASH_LAYOUT_TABLE vnfuGetFlashLayoutTable;
    VNFU_LOG_MSG vnfuLogMsg;
    VNFU_GET_RUNNING_FW_VERSION vnfuGetRunningFirmwareVersion;
} DEVICE_UPDATE_FUNCTIONS;

constexpr std::size_t VNFU_MAX_DEVICES = 100;

extern DEVICE_UPDATE_FUNCTIONS gDeviceUpdateFunctions[VNFU_MAX_DEVICES];
extern VN_UINT32 gDeviceUpdateFunctionCount;
extern VNFU_LOG_MSG g_vnfuLogMsg;

namespace flash {

// Appends a row unless one with the same device ID exists (or the table is
// full); true when a row was added. cnaVNFUInit of the API uses it.
bool register_device(const DEVICE_UPDATE_FUNCTIONS& row);

// Empties the table and drops the log operation: a process that embeds the
// library (and every test) starts again from nothing.
void clear_devices();

// The device look-up of every entry point that takes a device ID: the first
// row with exactly that ID, whose log operation is then put in force; null
// when there is none.
const DEVICE_UPDATE_FUNCTIONS* find_device(VN_UINT32 deviceID);

// Calls without a device ID log through the last registered row when no log
// operation is in force.
void use_default_log();

}  // namespace flash

// Library log: 0 debug, 1 information, 2 warning, 3 error, 5 nothing. The line
// is cut to 255 characters and handed to the log operation in force, if any.
void vnfuLogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Region buffer: the size of `region` from the adapter's flash layout table
// and a zero-filled buffer of that size. 27 without outputs, 2 for an
// unregistered device, the table operation's status, 28 for a region the
// table does not hold, 4 when the buffer cannot be had.
VNFU_STATUS vnfuMakeFlashRegionBuffer(void* device, VN_UINT32 deviceID, VN_UINT32 region, VN_UINT32* pBufLen,
                                      std::vector<VN_UINT8>* ppBuf);

// Whole seconds through the platform's clock; 0.
int vnfuOSSSleep(VN_UINT32 seconds);

// Zero-filled allocation released with std::free; NULL when refused.
void* vnfuZMalloc(size_t size);
// The last `length` characters of `text` (all of it when shorter) as a new
// text the caller releases with std::free; NULL for an empty or NULL text
// or a refused allocation.
char* vnfuRightTrim(const char* text, size_t length);
