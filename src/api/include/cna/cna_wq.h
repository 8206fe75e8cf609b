// The wq back end: ports of the converged adapters, reached through the
// storage-management library, the adapter's flash regions and the host's
// interface requests.
//
// The adapter keeps each port's persistent settings in the MPI
// port-configuration region: a header, one block per port, and three
// checksums. Its MAC addresses sit in one small region per port.
#pragma once

#include "cna/cna_types.h"

#include <cstddef>
#include <vector>

// Flash regions the back end reads and writes.
enum : CNA_UINT32 {
    WQ_REGION_FCOE_DATA_PORT0 = 21,
    WQ_REGION_FCOE_DATA_PORT1 = 23,
    WQ_REGION_MPI_FIRMWARE = 64,
    WQ_REGION_MPI_PORT_CONFIG = 65,
    WQ_REGION_MAC_PORT0 = 70,
    WQ_REGION_MAC_PORT1 = 71,
};

// ---- the port-configuration region ----
typedef struct mpi_hdr {
    CNA_UINT32 Signature;
    CNA_UINT32 Checksum;
    CNA_UINT32 HeaderSize;
    CNA_UINT32 DataSize;
    CNA_UINT32 Port0Offset;  // not consulted: the blocks sit at fixed offsets
    CNA_UINT32 Port1Offset;
    CNA_UINT32 reserved[2];
} mpi_hdr;

typedef struct mpi_sub_hdr {
    CNA_UINT32 Signature;
    CNA_UINT32 Checksum;
    CNA_UINT32 HeaderSize;
    CNA_UINT32 DataSize;
} mpi_sub_hdr;

static_assert(sizeof(mpi_hdr) == 32);
static_assert(offsetof(mpi_hdr, DataSize) == 12);
static_assert(sizeof(mpi_sub_hdr) == 16);
static_assert(offsetof(mpi_sub_hdr, DataSize) == 12);

enum : CNA_UINT32 {
    WQ_MPI_PORT0_BLOCK = 0x500,
    WQ_MPI_PORT1_BLOCK = 0xB00,
    WQ_MPI_PORT_CONFIG = 0x020,  // offsets inside a port block
    WQ_MPI_WOL_CONFIG = 0x04C,
    WQ_MPI_DCBX_CONFIG = 0x2F0,
    WQ_MPI_PORT_CONFIG_SIZE = 40,
    WQ_MPI_DCBX_CONFIG_SIZE = 48,
};

// PauseConfiguration values.
enum : CNA_UINT32 { WQ_PAUSE_NONE = 0, WQ_PAUSE_STANDARD = 1, WQ_PAUSE_PRIORITY = 2, WQ_PAUSE_BOTH = 3 };
// Setting values exchanged with the port calls.
enum : CNA_UINT32 { WQ_SETTING_DISABLED = 1, WQ_SETTING_ENABLED = 5 };

// Renews the two port blocks' checksums and the header's. 26 (nothing
// changed) when the region is too short or a stored size would carry a
// checksum range past the bytes given; 27 when the header does not sum to 0
// afterwards.
CNA_STATUS updateMPICheckSums(CNA_UINT8* buffer, CNA_UINT32 bufSize);
// Two's complement of the wrap-around sum of count words.
CNA_UINT32 subCheckSum(const CNA_UINT32* buffer, CNA_UINT32 count);
// Bytes of the region that are written back: HeaderSize + DataSize, never
// more than bufSize; bufSize itself for a region of a header or less.
CNA_UINT32 getMPIBufLen(const CNA_UINT8* buffer, CNA_UINT32 bufSize);

// ---- the MAC address regions ----
typedef struct regionEntry {
    CNA_UINT8 macDataType;
    CNA_UINT8 macDataSize;
    CNA_UINT8 macData[6];
    CNA_UINT8 clpMacDataType;
    CNA_UINT8 clpMacDataSize;
    CNA_UINT8 clpMacData[6];
    CNA_UINT8 vlanDataType;
    CNA_UINT8 vlanDataSize;
    CNA_UINT16 vlanData;
    CNA_UINT8 lastEntryDataType;
    CNA_UINT8 lastEntryDataSize;
    CNA_UINT16 lastEntryData;
} regionEntry;

static_assert(sizeof(regionEntry) == 24);
static_assert(offsetof(regionEntry, clpMacDataType) == 8);
static_assert(offsetof(regionEntry, vlanData) == 18);
static_assert(offsetof(regionEntry, lastEntryData) == 22);

enum : CNA_UINT8 { WQ_REGION_ENTRY_MAC = 1 };
enum : CNA_UINT32 { WQ_REGION_ENTRY_OFFSET = 16 };

// The entry at byte 16 when it carries dataType (or a CLP address), else
// NULL; NULL too for a region of fewer than 40 bytes.
const CNA_UINT8* findRegionEntry(const CNA_UINT8* regionBuf, CNA_UINT32 bufsize, CNA_UINT8 dataType);

// The flash MAC of port portNo (0 or 1) of a device: 9 for another port,
// 5 without a MAC entry, else the region read's status.
CNA_STATUS wqGetDevicePhysMacAddr(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr);
// The same and the port's CLP MAC (all zero when the entry has none).
CNA_STATUS wqGetDeviceFlashMacAddrs(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr, CNA_MACADDR* clpaddr);

namespace cna::wq {

// One bit field of a port's mpi_port_config: the byte offset of its 32-bit
// little-endian word, its lowest bit and its width.
struct MpiField {
    CNA_UINT32 word;
    unsigned shift;
    unsigned width;
};

inline constexpr MpiField kDCBXEnable{4, 4, 1};
inline constexpr MpiField kPauseConfiguration{4, 5, 2};
inline constexpr MpiField kCoSTagsInFCoEFIFO{28, 0, 8};
inline constexpr MpiField kFCoEPctLinkBW{36, 0, 7};
inline constexpr MpiField kFCoEStrictPriMode{36, 7, 1};
inline constexpr MpiField kFCoEStrictPriCos{36, 8, 3};
inline constexpr MpiField kFCoEBandwidthRefresh{36, 11, 1};
inline constexpr MpiField kNicBandwidthRefresh{36, 16, 1};

// `cfg` points at a port's mpi_port_config inside a checked region buffer.
CNA_UINT32 get_field(const CNA_UINT8* cfg, MpiField f);
void set_field(CNA_UINT8* cfg, MpiField f, CNA_UINT32 value);

// Offset of a port's mpi_port_config in the region.
constexpr CNA_UINT32 port_config_offset(CNA_UINT32 port) {
    return (port == 0 ? WQ_MPI_PORT0_BLOCK : WQ_MPI_PORT1_BLOCK) + WQ_MPI_PORT_CONFIG;
}
constexpr CNA_UINT32 dcbx_config_offset(CNA_UINT32 port) {
    return (port == 0 ? WQ_MPI_PORT0_BLOCK : WQ_MPI_PORT1_BLOCK) + WQ_MPI_DCBX_CONFIG;
}

// PauseConfiguration after setting flow control (priority false) or
// priority flow control (true) to `setting`; the same value when the
// setting leaves it as it is.
CNA_UINT32 pause_after_set(CNA_UINT32 pause, CNA_UINT32 setting, bool priority);

// The entry's fields, read byte by byte from a region of at least 40 bytes.
regionEntry read_region_entry(const CNA_UINT8* entry);

// Flash regions through the region glue (cnaGetFlashRegion and
// cnaSetFlashRegion, with their statuses), the read held in a vector.
CNA_STATUS read_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& out);
CNA_STATUS write_region(int device, CNA_UINT32 region, const CNA_UINT8* data, CNA_UINT32 length);

}  // namespace cna::wq
