// Host and adapter records that the port cache keeps for every port: the
// host network interface, the adapter identity, the interface's IP block,
// wake-on-LAN options from flash and the VLAN/teaming driver information.
#pragma once

#include "cna/cna_types.h"

#include <cstddef>

// One host network interface.
typedef struct CNA_INTERFACE_ATTR {
    // The two address records take 8 bytes each, which is why Name starts at 16.
    CNA_MACADDR MacAddr;          // current address
    CNA_MACADDR PhysicalMacAddr;
    char Name[128];
    char Description[256];
    char Alias[32];
    CNA_UINT32 IfIndex;
    CNA_UINT32 Status;  // 1 up, 2 down, 4 unknown
    CNA_UINT32 IfType;
    CNA_UINT32 Port;
    // Four one-byte flags fill 448 to 451, so MTU follows at 452 without padding.
    CNA_BOOLEAN IsVelnor;  // served by the maker's drivers
    CNA_BOOLEAN IsTeam;
    CNA_BOOLEAN IsVLAN;
    CNA_BOOLEAN IsSlave;
    CNA_UINT32 MTU;
    CNA_UINT16 VLAN_ID;
    CNA_UINT16 FullOperStatus;
    CNA_UINT32 OSFlags;
    CNA_BOOLEAN IsCNA;
    // Runs from 465 to the end at 492. A new one-byte flag placed before it must shorten it by one
    // to keep the size.
    CNA_UINT8 reserved[27];
} CNA_INTERFACE_ATTR;

// These checks stop the build when a field is added, resized or moved, since code built against
// the old layout would read the wrong bytes.
static_assert(sizeof(CNA_INTERFACE_ATTR) == 492);
static_assert(offsetof(CNA_INTERFACE_ATTR, Name) == 16);
static_assert(offsetof(CNA_INTERFACE_ATTR, IfIndex) == 432);
static_assert(offsetof(CNA_INTERFACE_ATTR, IsVelnor) == 448);
static_assert(offsetof(CNA_INTERFACE_ATTR, MTU) == 452);
static_assert(offsetof(CNA_INTERFACE_ATTR, IsCNA) == 464);

// Identity of one adapter.
typedef struct CNA_ADAPTER_PROPERTIES {
    CNA_WWN NodeWWN;
    char Manufacturer[64];
    char Model[32];
    char SerialNumber[32];
    char DriverDescription[128];
    char DriverName[32];
    char DriverVersion[32];
    char MPIFirmwareVersion[32];
    char PXEVersion[32];
    char FCodeVersion[32];
    char EFIVersion[32];
    char OptionRomVersion[32];
    char FlashFWVersion[32];
    char ChipModel[32];
    char ChipVersion[32];
    CNA_UINT32 PhysicalPortIDCount;
    CNA_UINT32 EthernetPortCount;
    CNA_UINT32 AdapterID;
    // Fills 596 to 599 so that VendorID lands on 600. Dropping it would pull the four 16-bit IDs
    // and the texts after them down by 4 bytes.
    CNA_UINT8 reserved1[4];
    CNA_UINT16 VendorID;
    CNA_UINT16 SubVendorID;
    CNA_UINT16 DeviceID;
    CNA_UINT16 SubSystemID;
    char FCoEFWVersion[32];
    char FCoEDriverVersion[32];
    char FCWQMAPIVersion[32];
    char VTDriverVersion[32];
    char VTDriverFileName[32];
    char VTDriverDate[32];
    char FRU[32];
    char FlashVersion[32];
    // 64 spare bytes from 864 to 928. A new 32-character text here uses up eight of the sixteen
    // words.
    CNA_UINT32 reserved2[16];
} CNA_ADAPTER_PROPERTIES, *PCNA_ADAPTER_PROPERTIES;

static_assert(sizeof(CNA_ADAPTER_PROPERTIES) == 928);
static_assert(offsetof(CNA_ADAPTER_PROPERTIES, SerialNumber) == 104);
static_assert(offsetof(CNA_ADAPTER_PROPERTIES, PhysicalPortIDCount) == 584);
static_assert(offsetof(CNA_ADAPTER_PROPERTIES, VendorID) == 600);
static_assert(offsetof(CNA_ADAPTER_PROPERTIES, FCoEFWVersion) == 608);
static_assert(offsetof(CNA_ADAPTER_PROPERTIES, FlashVersion) == 832);

// An interface's IP properties: one block, head then the address lists; the
// list pointers aim inside the same block. Freed with cnaFreeMem.
typedef struct CNA_IF_IP_PROPERTIES {
    // The head takes 328 bytes and each listed address 24, so two IPv6, one DNS and one IPv4
    // address need 328 + 4 * 24 = 424.
    CNA_UINT32 Length;  // whole block; 0 = empty
    CNA_BOOLEAN IPv4DHCPEnabled;
    CNA_UINT8 reserved[3];
    CNA_IPADDR IPv4Address;
    CNA_IPADDR IPv4SubnetMask;
    CNA_IPADDR IPv4GatewayAddr;
    CNA_IPADDR IPv6GatewayAddr;
    CNA_UINT32 IPv6AddressCount;
    CNA_UINT32 DHCPServerCount;
    CNA_UINT32 DNSServerCount;
    char InterfaceScopeID[32];
    // A plain byte copy of the block leaves these pointers aimed at the old block, which dangle
    // once that is freed. Copies go through copy_ip_block, which aims them anew. The lists are
    // never freed on their own.
    CNA_IPADDR* IPv6Addresses;
    CNA_IPADDR* DHCPServers;
    CNA_IPADDR* DNSServers;
    CNA_UINT8 reserved3[8];
    char GUIDName[128];
    // This count and its pointer sit at the end, apart from the other three pairs, and
    // IPv4Addresses also needs re-aiming in a copy.
    CNA_UINT32 IPv4AddressCount;
    CNA_UINT32 reserved4;
    CNA_IPADDR* IPv4Addresses;
} CNA_IF_IP_PROPERTIES;

// Holds only with 8-byte pointers: the scope text ends at 148 and the compiler pads to 152 for the
// first pointer. A 32-bit build stops here.
static_assert(sizeof(CNA_IF_IP_PROPERTIES) == 328);
static_assert(offsetof(CNA_IF_IP_PROPERTIES, IPv6AddressCount) == 104);
static_assert(offsetof(CNA_IF_IP_PROPERTIES, IPv6Addresses) == 152);
static_assert(offsetof(CNA_IF_IP_PROPERTIES, GUIDName) == 184);
static_assert(offsetof(CNA_IF_IP_PROPERTIES, IPv4Addresses) == 320);

// Wake-on-LAN options kept in an adapter's flash (wq ports).
typedef struct CNA_WOL_PORT_ATTR {
    CNA_BOOLEAN EnableMagicPacket;
    CNA_BOOLEAN EnablePatternFilter;
    CNA_BOOLEAN EnableWakeOnUnicast;
    CNA_BOOLEAN EnableWakeOnMulticast;
    CNA_BOOLEAN EnableWakeOnBroadcast;
    CNA_BOOLEAN EnableLinkUp;
    CNA_BOOLEAN EnableLinkDown;
    CNA_BOOLEAN WOLModeAtPowerDown;
    CNA_BOOLEAN WOLModeAtBoot;
    // Nine one-byte options and seven spare bytes make 16, so a new option takes its byte from
    // here.
    CNA_UINT8 reserved[7];
} CNA_WOL_PORT_ATTR;

static_assert(sizeof(CNA_WOL_PORT_ATTR) == 16);

// VLAN/teaming driver information.
typedef struct CNA_VTDRIVER_PROPERTIES {
    char VTDriverVersion[32];
    char VTDriverFileName[32];
    char VTDriverDate[32];
    char VTDriverPath[1024];
    char R4DriverVersion[32];
    char R4DriverFileName[32];
    char R4DriverDate[32];
    CNA_BOOLEAN IsDriverLoaded;
    CNA_BOOLEAN IsR4DriverLoaded;
    // The flags end at 1218 and one padding byte follows before the 4-byte words at 1220, so a
    // fourth one-byte flag would fit here without moving anything.
    CNA_BOOLEAN R4DriverSupportsTazmir;
    CNA_UINT32 reserved[14];
} CNA_VTDRIVER_PROPERTIES;

static_assert(sizeof(CNA_VTDRIVER_PROPERTIES) == 1276);
static_assert(offsetof(CNA_VTDRIVER_PROPERTIES, IsDriverLoaded) == 1216);

typedef struct CNA_IF_RESOURCES {
    CNA_UINT64 MemoryAddrBase;
    CNA_UINT64 MemoryAddrEnd;
    CNA_UINT32 IRQ;
    // Bus, device and function are the three numbers cnaParseBusInfoStr reads from a text such as
    // "0000:05:00.1", there 5, 0 and 1.
    CNA_UINT32 BusNo;
    CNA_UINT32 DeviceNo;
    CNA_UINT32 FunctionNo;
} CNA_IF_RESOURCES;

static_assert(sizeof(CNA_IF_RESOURCES) == 32);

typedef struct CNA_IF_DRIVER {
    char Provider[32];
    char Name[256];
    char FileName[256];
    char Version[32];
    char Date[32];
    CNA_UINT8 Status;  // 1 when filled
    // The five texts take 608 bytes and Status one, so these seven bring the record to 616.
    CNA_UINT8 reserved[7];
} CNA_IF_DRIVER;

static_assert(sizeof(CNA_IF_DRIVER) == 616);
