// The port cache's rebuild: discovery of the ports through both back ends,
// the merge with the host's interfaces, and the snapshot of every port and
// adapter, so that cache-mode calls answer without touching hardware.
#pragma once

#include "cna/cna_cache.h"
#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"
#include "cna/wqm_binding.h"

#include "driver/vn_types.h"

#include <string>
#include <string_view>

// ---- the refresh ----
// 0 when cache mode is off (nothing done); else the first failing step's
// status; 21 (cache unchanged) without the cross-process semaphore.
CNA_STATUS cnaRefreshCacheData(void);
// Zero-filled record: this platform reports no VLAN/teaming driver.
CNA_STATUS cnaGetVTDriverInfo(CNA_VTDRIVER_PROPERTIES* properties, CNA_BOOLEAN forceNonCache);
CNA_STATUS GetCacheCNAInterfaceList(void);

// ---- the steps ----
CNA_STATUS buildCacheCNAPortList(void);
CNA_STATUS buildCacheNicCNAPortList(void);
CNA_STATUS addAdditionalData(void);
CNA_STATUS addVnNICWParamData(void);
// Flash wake-on-LAN options of a wq record: 11, 1 NULL, 8 not a wq record,
// 14 the instance cannot be opened.
CNA_STATUS getCacheWolFlashParams(CacheCNAPort* port);

// ---- discovery ----
CNA_STATUS buildCacheMkCNAPortList(void);
// 0, or the first failing instance's load status (10 counts as 0).
CNA_STATUS buildCacheFcoeCNAPortList(void);
CNA_STATUS LoadFcoeCnaData(int instance, CacheCNAPort* port);

enum VendorLookup { VENDOR_FOUND = 0, VENDOR_NOT_FOUND = 1, VENDOR_LIST_UNREADABLE = 2 };
// The PCI vendor ID of bus/device/function from the kernel's device list.
VendorLookup getLinuxVendorID(CNA_UINT32 bus, CNA_UINT32 device, CNA_UINT32 function, WQ_UINT16* vendor);

CNA_STATUS getDeviceFCoEPhysMacAddr(int device, CNA_UINT32 port, CNA_MACADDR* mac);
CNA_STATUS getDeviceFCoEFlashPortWWN(int device, CNA_UINT32 port, CNA_WWN* wwn);
CNA_STATUS getDeviceFCoELinkInfo(int device, CNA_UINT32 port, CNA_FCOE_LINKAGE* linkage);

// One-entry caches keyed by adapter serial number (a second port of an
// adapter reuses the first's flash reads).
void cna_init_flash_sn(void);
CNA_STATUS cna_get_cached_fw_flash_version(const char* serial, VN_ADAPTER_HANDLE tool, char* text, size_t size);
CNA_STATUS cnaGetCachedNicBootVersions(const char* serial, CNA_HANDLE portHandle, char* pxe, char* fcode, char* efi,
                                       size_t size);

namespace cna {
// Logs that discovery reached its limit of `limit` `what` and tells the
// user, once per process, that ports were left out.
void tell_ports_left_out(const char* what, unsigned limit);
// A text that reads as three numbers, written with `format`; else unchanged.
std::string format_three_numbers(const std::string& text, const char* format);
// "%d.%d.%d" of a three-number text (formatFirmwareVersion).
std::string formatFirmwareVersion(const std::string& text);
// The chip revision's name ("A0", "B1", ... or "0x%x").
std::string chip_revision_text(CNA_UINT32 revision);
// A VPD "RM"/"V9" text of exactly six digits as "%d.%d.%2.2d"; else as is.
std::string vpd_flash_version(const std::string& text);
// Function and port number of an mk port from its PCI location text ("PCI
// bus %hx, device %hu, function %hu"); false when the text does not parse.
struct PciLocation {
    CNA_UINT32 bus = 0, device = 0, function = 0;
};
bool parse_pci_location(const char* text, PciLocation& loc);
// The port number an mk function gives: the function itself on device
// 0x0100, else its lowest bit.
CNA_UINT32 mk_port_number(CNA_UINT16 deviceID, CNA_UINT32 function);
// The vendor column of the kernel's device list line that names bus,
// device and function (the first column "bbdf": bus, then device << 3 |
// function, in hex); false when the line does not.
bool pci_devices_line_vendor(std::string_view line, CNA_UINT32 bus, CNA_UINT32 device, CNA_UINT32 function,
                             bool skipFirstColumn, WQ_UINT16& vendor);
// The port identity a cache record gives its handle: serial number, flash
// and current MAC, port WWN, instance, device ID and port number.
cna_port_data cache_port_identity(const CacheCNAPort& rec, CNA_UINT8 accessMode);
// The identity an mk port's record holds as read: the subsystem IDs of the
// tool library's word (device in the high half, vendor in the low), and the
// adapter model text (at most `size` bytes, cut at its end); each marks the
// field as read.
void put_mk_subsystem_ids(CacheCNAPort& rec, VN_UINT32 ssys);
void put_mk_model(CacheCNAPort& rec, const VN_UINT8* model, size_t size);
// True when the interface merge leaves the interface out.
bool merge_skips(const CNA_INTERFACE_ATTR& iface);
// Marks as converged ports (IsCNA) the interfaces the port cache holds as
// ports of an adapter the storage-management library serves (its FCoE side).
void mark_converged_ports(CNA_INTERFACE_ATTR* list, CNA_UINT32 count);
}  // namespace cna
