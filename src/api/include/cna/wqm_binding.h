// Binding to the maker's storage-management library, which serves the
// Tazmir converged adapters. The library is loaded at run time when it is
// installed; this module is the only place that knows it exists. Everything
// else calls the wq* wrappers below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/wqm_types.h"

// The three names tried in order; the first that opens is used.
inline constexpr const char* kWqmLibraryNames[] = {
    "libvnwqm.so",
    "/opt/krz/zqe/lib/libvnwqm.so",
    "libvnwqm_adapter_provider.so",
};

// ---- entry points of the library ----
typedef void (*PFN_WQGetVersion)(WQ_PINT8 pVersion, WQ_UINT32 VersionSize);
// Gives back a pointer to text, not a WQ_UINT32 status, so its result cannot be compared with
// 0x20000066 the way the results of the status wrappers are.
typedef WQ_PINT8 (*PFN_WQGetErrorString)(WQ_UINT32 ErrorCode);
// The return value is the status. The handle comes back through pDeviceHandle and is a number of
// its own, not the Instance; the per-device calls below take the handle.
typedef WQ_UINT32 (*PFN_WQOpenDevice)(WQ_UINT32 Instance, int* pDeviceHandle);
typedef WQ_UINT32 (*PFN_WQCloseDevice)(int Device);
typedef WQ_UINT32 (*PFN_WQGetHbaDeviceNodeProperty)(int Device, DEVICENODEPROPERTY* pProp);
typedef WQ_UINT32 (*PFN_WQGetHbaDevicePortProperty)(int Device, WQ_UINT16 HbaDevPortNum, DEVICEPORTPROPERTY* pProp);
typedef WQ_UINT32 (*PFN_WQGetHbaDeviceChipProperty)(int Device, CHIPPROPERTY* pProp);
typedef WQ_UINT32 (*PFN_WQGetHbaDeviceDriverProperty)(int Device, DRIVERPROPERTY* pProp);
typedef WQ_UINT32 (*PFN_WQGetNVRam)(int Device, WQ_UINT16 HbaDevPortNum, WQ_UINT32 Mode, WQ_PUINT8 pBuffer,
                                    WQ_UINT32 BufferSize);
typedef WQ_UINT32 (*PFN_WQGetVariableValue)(int Device, WQ_PVOID pNVRam, EnumNVRAMVar parmNumber);
// The size goes by pointer here, unlike in the NVRAM and flash calls, so a caller needs a variable
// for it and cannot pass a constant.
typedef WQ_UINT32 (*PFN_WQGetVpd)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32* pBufferSize);
typedef WQ_UINT32 (*PFN_WQGetBeaconControl)(int Device, WQ_UINT32* pUpdateMode);
// Three slots of CNA_VNWQM_FP share this type: the two update entries and the region read. The
// compiler accepts any of them in the place of another, so the symbol resolved for each slot is
// what keeps a read from becoming a write.
typedef WQ_UINT32 (*PFN_WQOptionRomRegion)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer,
                                           WQ_UINT32 BufferSize, WQ_UINT32 Region);
typedef WQ_UINT32 (*PFN_WQGetOptionRomLayout)(int Device, WQ_UINT16 HbaDevPortNum, WQM_OPT_ROM_LAYOUT* pLayout);
// The parameter types are those of PFN_WQOptionRomRegion, so the two are one type to the compiler.
// The last number is a byte offset here and a region code there; mixing them up compiles without a
// warning.
typedef WQ_UINT32 (*PFN_WQGetOptionRomOffset)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer,
                                              WQ_UINT32 BufferSize, WQ_UINT32 Offset);
typedef WQ_UINT32 (*PFN_WQGetSFPData)(int Device, WQ_UINT16 HbaDevPortNum, WQ_SFP_DATA* pData, WQ_UINT32 BufferSize);
typedef WQ_UINT32 (*PFN_WQGetStatistics)(int Device, WQ_UINT16 HbaDevPortNum, STATISTICS* pStats);
// Shared by fpWQFindAllInstances and fpWQGetNumberOfAdapters.
typedef WQ_UINT32 (*PFN_WQNoArgs)(void);
typedef WQ_UINT32 (*PFN_WQSetHBAModel)(int handle);

// One slot for each entry point. A library may lack some entries, so code that calls a slot
// directly has to test it for null first; the wq* wrappers answer 0x20000066 in that case.
typedef struct CNA_VNWQM_FP {
    PFN_WQGetVersion fpWQGetVersion;
    PFN_WQGetErrorString fpWQGetErrorString;
    PFN_WQOpenDevice fpWQOpenDevice;
    PFN_WQCloseDevice fpWQCloseDevice;
    PFN_WQGetHbaDeviceNodeProperty fpWQGetHbaDeviceNodeProperty;
    PFN_WQGetHbaDevicePortProperty fpWQGetHbaDevicePortProperty;
    PFN_WQGetHbaDeviceChipProperty fpWQGetHbaDeviceChipProperty;
    PFN_WQGetHbaDeviceDriverProperty fpWQGetHbaDeviceDriverProperty;
    PFN_WQGetNVRam fpWQGetNVRam;
    PFN_WQGetVariableValue fpWQGetVariableValue;
    PFN_WQGetVpd fpWQGetVpd;
    PFN_WQGetBeaconControl fpWQGetBeaconControl;
    PFN_WQOptionRomRegion fpWQUpdateOptionRomEx;
    PFN_WQOptionRomRegion fpWQUpdateOptionRomEx2;
    PFN_WQOptionRomRegion fpWQGetOptionRomEx;
    PFN_WQGetOptionRomLayout fpWQGetOptionRomLayout;
    PFN_WQGetOptionRomOffset fpWQGetOptionRomOffset;
    PFN_WQGetSFPData fpWQGetSFPData;
    PFN_WQGetStatistics fpWQGetStatistics;
    PFN_WQNoArgs fpWQFindAllInstances;
    PFN_WQSetHBAModel fpWQSetHBAModel;  // never resolved
    PFN_WQNoArgs fpWQGetNumberOfAdapters;
} CNA_VNWQM_FP;

// Module state: 0 not tried (also after a close), 1 open, 2 failed or not
// allowed (never left again in this process).
enum { VNWQM_NOT_TRIED = 0, VNWQM_OPEN = 1, VNWQM_FAILED = 2 };
// Goes together with VNWQMHandle and VNWQM_ptrs. Because state 2 is never left, a library
// installed after a failed attempt is not picked up until the process starts again.
extern int VNWQMInitStatus;
extern void* VNWQMHandle;
extern CNA_VNWQM_FP VNWQM_ptrs;

// ---- loading ----
WQ_UINT32 wqOpenVNWQMLibrary(void);
// Puts the state back to 0, so a later open tries the names again. Device handles from before the
// close must not be used afterwards, and cna::wq_pass drops their link to an instance.
WQ_UINT32 wqCloseVNWQMLibrary(void);
// 0 for a device whose chip reads as a Tazmir chip, else 1.
int wqCanResetIt(int Device);

// ---- wrappers: 0x20000066 when the library or the entry is missing ----
WQ_UINT32 wqWQGetVersion(WQ_PINT8 pVersion, WQ_UINT32 VersionSize);
WQ_PINT8 wqWQGetErrorString(WQ_UINT32 ErrorCode);
// Handles opened here are the ones cna::wq_pass can tie to an instance; through a handle opened by
// other means no answer is kept for the pass.
WQ_UINT32 wqWQOpenDevice(WQ_UINT32 Instance, int* pDeviceHandle);
WQ_UINT32 wqWQCloseDevice(int Device);
WQ_UINT32 wqWQGetHbaDeviceNodeProperty(int Device, DEVICENODEPROPERTY* pProp);
WQ_UINT32 wqWQGetHbaDevicePortProperty(int Device, WQ_UINT16 HbaDevPortNum, DEVICEPORTPROPERTY* pProp);
WQ_UINT32 wqWQGetHbaDeviceChipProperty(int Device, CHIPPROPERTY* pProp);
WQ_UINT32 wqWQGetHbaDeviceDriverProperty(int Device, DRIVERPROPERTY* pProp);
WQ_UINT32 wqWQGetNVRam(int Device, WQ_UINT16 HbaDevPortNum, WQ_UINT32 Mode, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize);
WQ_UINT32 wqWQGetVariableValue(int Device, WQ_PVOID pNVRam, EnumNVRAMVar parmNumber);
WQ_UINT32 wqWQGetVpd(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32* pBufferSize);
WQ_UINT32 wqWQGetBeaconControl(int Device, WQ_UINT32* pUpdateMode);
// A flash write through the library ends the answers kept for the current pass, so layout, region
// and VPD reads after it ask the library again.
WQ_UINT32 wqWQUpdateOptionRomEx(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                WQ_UINT32 Region);
WQ_UINT32 wqWQUpdateOptionRomEx2(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                 WQ_UINT32 Region);
WQ_UINT32 wqWQGetOptionRomEx(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                             WQ_UINT32 Region);
WQ_UINT32 wqWQGetOptionRomLayout(int Device, WQ_UINT16 HbaDevPortNum, WQM_OPT_ROM_LAYOUT* pLayout);
WQ_UINT32 wqWQGetOptionRomOffset(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                 WQ_UINT32 Offset);
WQ_UINT32 wqWQGetSFPData(int Device, WQ_UINT16 HbaDevPortNum, WQ_SFP_DATA* pData, WQ_UINT32 BufferSize);
WQ_UINT32 wqWQGetStatistics(int Device, WQ_UINT16 HbaDevPortNum, STATISTICS* pStats);
WQ_UINT32 wqWQFindAllInstances(void);
// Its slot is never resolved, so callers have to expect 0x20000066.
WQ_UINT32 wqWQSetHBAModel(int handle);
// The library's instance count, 0xFFFFFFFF when unavailable.
WQ_UINT32 wqWQGetNumberOfAdapters(void);
