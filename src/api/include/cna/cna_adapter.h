// Adapters: counting, opening by index, node WWN or MAC address, the handle
// check of every adapter-level call, the per-process adapter numbers, the
// adapter's identity record, its ports, VPD, chip family and aliases.
//
// An adapter is served from the demo store (demo mode), from the port cache
// (cache mode) or by scanning the storage library's instances.
#pragma once

#include "cna/cna_handles.h"
#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"
#include "cna/cna_vpd.h"
#include "cna/wqm_binding.h"

#include "driver/vn_types.h"

typedef struct stor_adapter_entry {
    CNA_UINT32 identifier;  // the adapter number
    char serialNo[32];
} stor_adapter_entry;

// Alias kinds of cnaGetAliasByMACAddr / cnaSetAliasByMACAddr.
enum : CNA_UINT32 { CNA_ALIAS_ADDR_PHYSICAL = 1, CNA_ALIAS_ADDR_LOCAL_ADMIN = 2 };

// cnaGetAdapterPorts read only some of the ports.
inline constexpr CNA_STATUS CNA_STATUS_PARTIAL_PORTS = 30;

// ---- enumeration and opening ----
CNA_STATUS cnaGetNumberOfAdapters(CNA_UINT32* count);
CNA_STATUS cnaOpenAdapter(CNA_UINT32 adapterIndex, CNA_HANDLE* adapterHandle);
CNA_STATUS cnaOpenAdapterByWWN(CNA_WWN wwn, CNA_HANDLE* adapterHandle);
// *portIndex: the port's 0-based place within its adapter.
CNA_STATUS cnaOpenAdapterByMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* adapterHandle, CNA_UINT32* portIndex);
// Closes the storage-library device of the handle, then deletes it; 10 unknown.
CNA_STATUS cnaCloseAdapter(CNA_HANDLE adapterHandle);
// Resolves the handle and proves the adapter reachable; adapterData (may be
// NULL) points at the stored identity.
CNA_STATUS validateAdapterHandle(CNA_HANDLE adapterHandle, cna_adapter_data** adapterData);
// An open tool-library handle on the adapter's interface; the caller closes it.
CNA_STATUS mkGetAdapterDeviceHandle(CNA_HANDLE adapterHandle, VN_ADAPTER_HANDLE* deviceHandle);
// The adapter's storage-library device (owned by the adapter handle).
CNA_STATUS wqGetAdapterDeviceHandle(CNA_HANDLE adapterHandle, int* deviceHandle);
// A stable number per serial number for the life of the process; 0 when the
// process lock cannot be taken.
CNA_UINT32 getAdapterID(const char* serialNo);
CNA_STATUS initAdapterIdentifiers(void);
int isNetDriverInstalled(void);

// ---- properties, ports, VPD ----
CNA_STATUS cnaGetAdapterProperties(CNA_HANDLE adapterHandle, CNA_ADAPTER_PROPERTIES* properties);
// An array the caller frees with cnaFreeMem (NULL when no port could be
// read); 30 when only some ports were read.
CNA_STATUS cnaGetAdapterPorts(CNA_HANDLE adapterHandle, CNA_UINT32* portCount, CNA_PORT_PROPERTIES** ports);
CNA_STATUS cnaGetAdapterVPDInfo(CNA_HANDLE adapterHandle, CNA_VPD_INFO* pVPDInfo);
// 0 when one of the adapter's ports has the address, else 5.
CNA_STATUS cnaValidateMacAddr(CNA_HANDLE adapterHandle, CNA_MACADDR addr);
// *Is_R4: 1 device 0x0100, 0 devices 0x8020 and 0x8030, 2 any other.
CNA_STATUS IsR4Adapter(CNA_HANDLE adapterHandle, CNA_UINT32* Is_R4);

// ---- aliases: shorter than 32 characters, without "=", CR or LF (9) ----
CNA_STATUS cnaGetAdapterAlias(CNA_HANDLE adapterHandle, char* aliasBuf, CNA_SIZE bufSize);
CNA_STATUS cnaSetAdapterAlias(CNA_HANDLE adapterHandle, char* alias);
CNA_STATUS cnaGetAliasByMACAddr(CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* aliasBuf,
                                CNA_SIZE bufSize);
CNA_STATUS cnaSetAliasByMACAddr(CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* alias);

// ---- chip family ----
CNA_STATUS cnaGetIsTazmirAdapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer);
CNA_STATUS cnaGetIsR4VAdapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer);
CNA_STATUS cnaGetIsKestraAdapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer);
CNA_STATUS cnaGetIsVintraAdapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer);
CNA_STATUS cnaGetIsR4VGenerationAdapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer);
CNA_BOOLEAN cnaIsTazmirAdapter(CNA_HANDLE adapterHandle);
CNA_BOOLEAN cnaIsR4VAdapter(CNA_HANDLE adapterHandle);
CNA_BOOLEAN cnaIsKestraAdapter(CNA_HANDLE adapterHandle);
CNA_BOOLEAN cnaIsVintraAdapter(CNA_HANDLE adapterHandle);
CNA_BOOLEAN cnaIsR4VGenerationAdapter(CNA_HANDLE adapterHandle);

namespace cna {
// The reported PCI identity: device 0x8001 reads as 0x8000 with the
// subsystem ID plus 1, except subsystem 0x0069 under subsystem vendor 0x1137,
// which reads minus 1; any other device is unchanged.
void report_device_ids(CNA_UINT16 device, CNA_UINT16 subVendor, CNA_UINT16 subSystem, CNA_UINT16& reportedDevice,
                       CNA_UINT16& reportedSubSystem);
// The VPD "FN" text as an adapter's FRU: the first 31 bytes up to a zero
// byte or one with its top bit set; false (and empty) when a byte before
// that is not printable.
bool fru_text(const char* data, size_t size, char (&fru)[32]);
// ChipModel, ChipVersion, the chip type code and the PCI identity of a
// chip record.
void fill_chip_fields(const CHIPPROPERTY& chip, CNA_ADAPTER_PROPERTIES& p);
// 0 when the alias fits (under 32 characters) and can add no key; else 9.
CNA_STATUS check_alias_text(const char* alias);
// Forgets the adapter numbers (they otherwise live for the process).
void reset_adapter_ids();
}  // namespace cna
