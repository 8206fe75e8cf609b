// Records and statuses of the storage-management library as the flash
// update path and the API's binding share them. The library itself is
// reached only through the API's binding; the flash library gets its entry
// points as a record of function pointers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t WQ_UINT8;
typedef uint16_t WQ_UINT16;
typedef uint32_t WQ_UINT32;
typedef char WQ_INT8;
typedef int32_t WQ_INT32;
typedef WQ_UINT8* WQ_PUINT8;
typedef WQ_INT8* WQ_PINT8;
typedef void* WQ_PVOID;

// Statuses with a fixed meaning; any other non-zero value is a library
// failure whose text wqWQGetErrorString gives.
enum : WQ_UINT32 {
    WQ_STATUS_SUCCESS = 0,
    WQ_STATUS_NO_MORE_HANDLES = 0x20000065,
    WQ_STATUS_LIBRARY_UNAVAILABLE = 0x20000066,
    WQ_STATUS_ADAPTER_RESETTING = 0x20000067,
    WQ_STATUS_NO_SUCH_INSTANCE = 0x2000006D,
    WQ_STATUS_VPD_READ_FAILED = 0x20000107,
};

#pragma pack(push, 1)

typedef struct DEVICENODEPROPERTY {
    WQ_UINT8 WWN[8];
    WQ_INT8 Manufacturer[80];
    WQ_INT8 Model[32];
    WQ_UINT8 SerialNumber[32];
    WQ_INT8 DriverVersion[32];
    WQ_INT8 FirmwareVersion[32];
    WQ_INT8 OptionRomVersion[32];
    WQ_UINT16 NumberOfPorts;
    WQ_UINT16 InterfaceType;  // 3 virtual port, 4 FCoE function
    WQ_UINT32 DriverAttributes;
    WQ_UINT32 FirmwareAttributes;
    WQ_UINT32 BIValid;        // bit 0 firmware, bit 1 EFI, bit 2 FCode version valid
    WQ_UINT8 BIFwVersion[4];
    WQ_UINT8 BIEfiVersion[4];
    WQ_UINT8 BIFCodeVersion[4];
    WQ_UINT8 MpiFwVersion[4];
    WQ_UINT8 PepFwVersion[4];
    WQ_UINT8 BIMpiFwVersion[4];
    WQ_UINT8 BIPepFwVersion[4];
    WQ_UINT32 Reserved[24];
} DEVICENODEPROPERTY, *PDEVICENODEPROPERTY;

typedef struct DEVICEPORTPROPERTY {
    WQ_UINT8 WWN[8];
    WQ_UINT8 PortID[3];
    WQ_UINT8 PortType;
    WQ_UINT8 PortState;
    WQ_UINT8 ConnectionMode;
    WQ_UINT16 DiscPortCount;
    WQ_UINT16 DiscTargetCount;
    WQ_INT8 DeviceName[32];
    WQ_UINT8 Pad0[2];
    WQ_UINT32 PortSpeed;
    WQ_UINT16 LinkState1;
    WQ_UINT16 LinkState2;
    WQ_UINT16 LinkState3;
    WQ_UINT16 LinkState6;
    WQ_UINT32 Reserved[21];
} DEVICEPORTPROPERTY, *PDEVICEPORTPROPERTY;

typedef struct CHIPPROPERTY {
    WQ_UINT16 VendorID;
    WQ_UINT16 DeviceID;
    WQ_UINT16 SubVendorID;
    WQ_UINT16 SubSystemID;
    WQ_UINT16 PciBusNumber;
    WQ_UINT16 PciSlotNumber;
    WQ_UINT32 IoAddress;
    WQ_UINT32 IoAddressLength;
    WQ_UINT32 MemoryAddress;
    WQ_UINT32 MemoryAddressLength;
    WQ_UINT16 ChipType;  // 1 A0, 2 A1
    WQ_UINT16 InterruptLevel;
    WQ_UINT16 OutMbx[8];
    WQ_UINT16 DomainNr;
    WQ_UINT16 PcieLinkCap;
    WQ_UINT16 PcieLinkStat;
    WQ_UINT8 PortNumber;
    WQ_UINT8 Reserved1;
    WQ_UINT32 Reserved[6];
} CHIPPROPERTY, *PCHIPPROPERTY;

typedef struct DRIVERPROPERTY {
    WQ_UINT8 Version[32];
    WQ_UINT16 NumberOfBus;
    WQ_UINT16 TargetsPerBus;
    WQ_UINT16 LunsPerTarget;
    WQ_UINT8 Pad0[2];
    WQ_UINT32 MaximumTransferLen;
    WQ_UINT32 MaximumDataSegments;
    WQ_UINT16 DmaBitAddresses;
    WQ_UINT16 IoMapType;
    WQ_UINT32 Attributes;
    WQ_UINT32 InternalFlags[4];
    WQ_UINT32 Reserved[8];
} DRIVERPROPERTY, *PDRIVERPROPERTY;

typedef struct STATISTICS {
    WQ_UINT32 ControllerErrorCount;
    WQ_UINT32 DeviceErrorCount;
    WQ_UINT32 IOCount;
    WQ_UINT32 MegabyteCount;
    WQ_UINT32 LipResetCount;
    WQ_UINT32 InterruptCount;
    WQ_UINT32 LinkFailureCount;
    WQ_UINT32 LossOfSyncCount;
    WQ_UINT32 LossOfSignalCount;
    WQ_UINT32 PrimitiveSeqProtocolErrorCount;
    WQ_UINT32 InvalidTransmissionWordCount;
    WQ_UINT32 InvalidCRCCount;
    WQ_UINT32 Reserved[32];
} STATISTICS, *PSTATISTICS;

typedef struct WQ_SFP_DATA {
    WQ_UINT8 SFPDataA0[256];
    WQ_UINT8 SFPDataA2[256];
} WQ_SFP_DATA;

typedef struct WQM_OPT_ROM_REGION {
    WQ_UINT32 Region;
    WQ_UINT32 Size;
} WQM_OPT_ROM_REGION;

// Variable-length: NoOfRegions entries follow from offset 8. The caller sets
// NoOfRegions to the room of its block before the call that fills them.
typedef struct WQM_OPT_ROM_LAYOUT {
    WQ_UINT32 Size;
    WQ_UINT32 NoOfRegions;
    WQM_OPT_ROM_REGION RegionList[1];
} WQM_OPT_ROM_LAYOUT;

#pragma pack(pop)

static_assert(sizeof(DEVICENODEPROPERTY) == 388);
static_assert(offsetof(DEVICENODEPROPERTY, Model) == 88);
static_assert(offsetof(DEVICENODEPROPERTY, SerialNumber) == 120);
static_assert(offsetof(DEVICENODEPROPERTY, OptionRomVersion) == 216);
static_assert(offsetof(DEVICENODEPROPERTY, NumberOfPorts) == 248);
static_assert(offsetof(DEVICENODEPROPERTY, InterfaceType) == 250);
static_assert(offsetof(DEVICENODEPROPERTY, BIValid) == 260);
static_assert(offsetof(DEVICENODEPROPERTY, BIPepFwVersion) == 288);
static_assert(offsetof(DEVICENODEPROPERTY, Reserved) == 292);
static_assert(sizeof(DEVICEPORTPROPERTY) == 148);
static_assert(offsetof(DEVICEPORTPROPERTY, DeviceName) == 18);
static_assert(offsetof(DEVICEPORTPROPERTY, PortSpeed) == 52);
static_assert(offsetof(DEVICEPORTPROPERTY, Reserved) == 64);
static_assert(sizeof(CHIPPROPERTY) == 80);
static_assert(offsetof(CHIPPROPERTY, ChipType) == 28);
static_assert(offsetof(CHIPPROPERTY, DomainNr) == 48);
static_assert(offsetof(CHIPPROPERTY, PortNumber) == 54);
static_assert(offsetof(CHIPPROPERTY, Reserved) == 56);
static_assert(sizeof(DRIVERPROPERTY) == 104);
static_assert(offsetof(DRIVERPROPERTY, MaximumTransferLen) == 40);
static_assert(offsetof(DRIVERPROPERTY, Attributes) == 52);
static_assert(offsetof(DRIVERPROPERTY, Reserved) == 72);
static_assert(sizeof(STATISTICS) == 176);
static_assert(offsetof(STATISTICS, Reserved) == 48);
static_assert(sizeof(WQ_SFP_DATA) == 512);
static_assert(sizeof(WQM_OPT_ROM_REGION) == 8);
static_assert(offsetof(WQM_OPT_ROM_LAYOUT, RegionList) == 8);

// Bytes a layout block with room for n regions needs.
constexpr size_t wqm_layout_size(WQ_UINT32 n) { return 8 + 8 * static_cast<size_t>(n); }

// NVRAM variables understood by WQGetVariableValue.
typedef enum EnumNVRAMVar {
    NVRAMVarId = 0,
    NVRAMVarSubSystemVendorID1 = 127,
    NVRAMVarSubSystemDeviceID1 = 128,
    NVRAMVarEnd = 132,
} EnumNVRAMVar;

// NVRAM image modes of WQGetNVRam.
enum : WQ_UINT32 { WQ_NVRAM_CURRENT = 1, WQ_NVRAM_INITIAL = 2 };

// One function seen through the library, as the flash path and the cache
// keep it.
typedef struct WQMDevice {
    WQ_INT32 DeviceStatus;
    int DeviceHandle;
    WQ_UINT32 DeviceNumber;
    CHIPPROPERTY DeviceChipProperty;
    DRIVERPROPERTY DeviceDriverProperty;
    DEVICENODEPROPERTY DeviceNodeProperty;
    DEVICEPORTPROPERTY DevicePortProperty;
    STATISTICS DeviceStatistics;
    WQ_INT32 DeviceFlashSequenceNumber;
    WQ_INT32 DeviceNVRAMSequenceNumber;
    WQ_UINT8 DeviceInitialNVRAM[512];
    WQ_UINT8 DeviceCurrentNVRAM[512];
    WQ_UINT32 BeaconControlFlags;
    WQ_UINT32 PortCount;
    WQ_UINT32 PortIndex;
    struct WQMDevice* next;
    struct WQMDevice* prev;
} WQMDevice;
