// The maker's drivers installed on the host, driver utility paths.
#pragma once

#include "cna/cna_status.h"
#include "cna/cna_types.h"

#include <cstddef>
#include <string>

typedef struct cna_velnor_driverinfo_s {
    CNA_UINT8 Type;  // 1 NIC, 2 FC, 3 iSCSI
    char Name[32];
    char Version[32];
} CNA_VELNOR_DRIVERINFO;

typedef struct cna_drivers_s {
    CNA_BOOLEAN is5XNicDriverInstalled;
    CNA_UINT8 reserved[11];
    CNA_UINT32 driverCount;
    CNA_VELNOR_DRIVERINFO drivers[3];  // more follow when the caller's buffer allows
} CNA_VELNOR_DRIVERS;
static_assert(sizeof(CNA_VELNOR_DRIVERINFO) == 65);
static_assert(offsetof(CNA_VELNOR_DRIVERS, driverCount) == 12);
static_assert(offsetof(CNA_VELNOR_DRIVERS, drivers) == 16);
static_assert(sizeof(CNA_VELNOR_DRIVERS) == 212);

enum : CNA_UINT8 { CNA_DRIVER_TYPE_NIC = 1, CNA_DRIVER_TYPE_FC = 2, CNA_DRIVER_TYPE_ISCSI = 3 };

// The smallest buffer the driver list accepts; each entry past three adds
// sizeof(CNA_VELNOR_DRIVERINFO).
constexpr CNA_SIZE kVelnorDriversMinSize = sizeof(CNA_VELNOR_DRIVERS);

typedef struct velnor_driver_id_s {
    char driverName[32];
    char driverVer[32];
} VELNOR_DRIVER_ID;

CNA_STATUS cnaGetVelnorDrivers(CNA_VELNOR_DRIVERS* drivers, CNA_SIZE* size);

int getVelnorNicDrivers(VELNOR_DRIVER_ID** list, int* count);
int getVelnorIscsiDrivers(VELNOR_DRIVER_ID** list, int* count);
int getVelnorFCDrivers(VELNOR_DRIVER_ID** list, int* count);
int getVelnorLinuxNicDrivers(VELNOR_DRIVER_ID** list, int* count);
int getVelnorLinuxIscsiDrivers(VELNOR_DRIVER_ID** list, int* count);
int getVelnorLinuxFCDrivers(VELNOR_DRIVER_ID** list, int* count);
// 1 installed (also when the check cannot be made), 0 not installed.
int isVelnorLinuxDriverInstalled(const char* pattern, int bound);
// 0 added or already there; -1 NULL argument or no memory (list unchanged).
// Lists are released with std::free.
int addVelnorDriverID(VELNOR_DRIVER_ID** list, int* count, const VELNOR_DRIVER_ID* entry);

CNA_STATUS cnaGetDriverUtilPath(const char* name, char* path, CNA_UINT32 pathSize);
CNA_STATUS getDriverUtilPath(const char* name, char* path, CNA_UINT32 pathSize);
CNA_STATUS getDriverUtilPathV2(const char* name, char* path, CNA_UINT32 pathSize, CNA_BOOLEAN forceUpdate);

namespace cna {
// A vendor file of a network interface's device names the maker when it
// holds exactly the line "0x1077".
bool is_makers_vendor_file(const std::string& content);
// True when a line of the module lister's output names the module: its
// first word equals `pattern` (bound) or contains it (not bound).
bool module_line_matches(const std::string& line, const std::string& pattern, bool bound);
}  // namespace cna
