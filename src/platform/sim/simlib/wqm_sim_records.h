// Interface of the simulated storage-management library: the records it
// fills and the layout of the state it keeps under the simulated host.
//
// State (below LANVORA_SIM_ROOT):
//   sim/wqm/<NNN>/props             one library instance (a converged
//                                   function): "key=value" lines
//   sim/wqm/<NNN>/nvram_initial.bin 512-byte NVRAM images (mode 2 / mode 1)
//   sim/wqm/<NNN>/nvram_current.bin
//   sim/wqm/<NNN>/sfp.bin           transceiver pages A0h and A2h; absent:
//                                   no transceiver
//   <adapter>/wqm/flash.bin         the adapter's flash (sparse; unwritten
//                                   bytes read as 0xFF)
//   <adapter>/wqm/layout            option-ROM regions, one "code size
//                                   offset" line each (hexadecimal)
//   <adapter>/wqm/busy              optional count: that many option-ROM
//                                   writes answer "adapter resetting"
// Instance props: adapter (its state folder, relative to the root),
// port, device_id, vendor_id, subsys_vendor, subsys_device, serial, model,
// manufacturer, node_wwn, port_wwn, port_id, driver_version, fw_version,
// optrom_version, ports, interface_type, chip_type, pci_bus, pci_slot,
// beacon, port_speed, port_state, stat_<counter>, and fail_<EntryPoint>
// (a status the entry point answers instead of working). Region reads and
// writes of a converged chip (device 0x8000/0x8001) are taken on port 1 only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wqmsim {

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kNoMoreHandles = 0x20000065;
constexpr uint32_t kAdapterResetting = 0x20000067;
constexpr uint32_t kInvalidHandle = 0x20000068;
constexpr uint32_t kInvalidParameter = 0x20000069;
constexpr uint32_t kRegionNotFound = 0x2000006A;
constexpr uint32_t kNoSuchPort = 0x2000006B;
constexpr uint32_t kNoTransceiver = 0x2000006C;
constexpr uint32_t kNoSuchInstance = 0x2000006D;
constexpr uint32_t kBufferTooSmall = 0x2000006E;
constexpr uint32_t kIoError = 0x2000006F;

constexpr uint32_t kFlashSize = 0x400000;
constexpr size_t kNvramSize = 512;

#pragma pack(push, 1)
struct NodeProperty {
    uint8_t WWN[8];
    char Manufacturer[80];
    char Model[32];
    uint8_t SerialNumber[32];
    char DriverVersion[32];
    char FirmwareVersion[32];
    char OptionRomVersion[32];
    uint16_t NumberOfPorts;
    uint16_t InterfaceType;
    uint32_t DriverAttributes;
    uint32_t FirmwareAttributes;
    uint32_t BIValid;
    uint8_t BIFwVersion[4];
    uint8_t BIEfiVersion[4];
    uint8_t BIFCodeVersion[4];
    uint8_t MpiFwVersion[4];
    uint8_t PepFwVersion[4];
    uint8_t BIMpiFwVersion[4];
    uint8_t BIPepFwVersion[4];
    uint32_t Reserved[24];
};
struct PortProperty {
    uint8_t WWN[8];
    uint8_t PortID[3];
    uint8_t PortType;
    uint8_t PortState;
    uint8_t ConnectionMode;
    uint16_t DiscPortCount;
    uint16_t DiscTargetCount;
    char DeviceName[32];
    uint8_t Pad0[2];
    uint32_t PortSpeed;
    uint16_t LinkState1, LinkState2, LinkState3, LinkState6;
    uint32_t Reserved[21];
};
struct ChipProperty {
    uint16_t VendorID, DeviceID, SubVendorID, SubSystemID, PciBusNumber, PciSlotNumber;
    uint32_t IoAddress, IoAddressLength, MemoryAddress, MemoryAddressLength;
    uint16_t ChipType, InterruptLevel;
    uint16_t OutMbx[8];
    uint16_t DomainNr, PcieLinkCap, PcieLinkStat;
    uint8_t PortNumber, Reserved1;
    uint32_t Reserved[6];
};
struct DriverProperty {
    uint8_t Version[32];
    uint16_t NumberOfBus, TargetsPerBus, LunsPerTarget;
    uint8_t Pad0[2];
    uint32_t MaximumTransferLen, MaximumDataSegments;
    uint16_t DmaBitAddresses, IoMapType;
    uint32_t Attributes;
    uint32_t InternalFlags[4];
    uint32_t Reserved[8];
};
struct Statistics {
    uint32_t Counter[12];
    uint32_t Reserved[32];
};
struct SfpData {
    uint8_t A0[256];
    uint8_t A2[256];
};
struct OptRomRegion {
    uint32_t Region;
    uint32_t Size;
};
struct OptRomLayout {
    uint32_t Size;
    uint32_t NoOfRegions;
    OptRomRegion RegionList[1];
};
#pragma pack(pop)

static_assert(sizeof(NodeProperty) == 388);
static_assert(offsetof(NodeProperty, SerialNumber) == 120);
static_assert(offsetof(NodeProperty, NumberOfPorts) == 248);
static_assert(offsetof(NodeProperty, BIFwVersion) == 264);
static_assert(sizeof(PortProperty) == 148);
static_assert(offsetof(PortProperty, PortSpeed) == 52);
static_assert(sizeof(ChipProperty) == 80);
static_assert(offsetof(ChipProperty, ChipType) == 28);
static_assert(offsetof(ChipProperty, PortNumber) == 54);
static_assert(sizeof(DriverProperty) == 104);
static_assert(offsetof(DriverProperty, Attributes) == 52);
static_assert(sizeof(Statistics) == 176);
static_assert(sizeof(SfpData) == 512);
static_assert(offsetof(OptRomLayout, RegionList) == 8);

// NVRAM variables are little-endian 16-bit cells, variable n at byte 2n.
constexpr unsigned kNvramVarEnd = 132;

}  // namespace wqmsim
