// The MPI port-configuration region: bit fields of a port's block, the
// pause transitions, and the checksums the management firmware checks
// before it takes the region.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <algorithm>
#include <cstring>

namespace {

CNA_UINT32 le32(const CNA_UINT8* p) {
    return static_cast<CNA_UINT32>(p[0]) | static_cast<CNA_UINT32>(p[1]) << 8 | static_cast<CNA_UINT32>(p[2]) << 16 |
           static_cast<CNA_UINT32>(p[3]) << 24;
}

void put_le32(CNA_UINT8* p, CNA_UINT32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<CNA_UINT8>(v >> (8 * i));
}

CNA_UINT32 sum_words(const CNA_UINT8* p, size_t count) {
    CNA_UINT32 sum = 0;
    for (size_t i = 0; i < count; ++i) sum += le32(p + 4 * i);
    return sum;
}

// A checksum covers twice its header's DataSize from the header's start.
struct ChecksumRange {
    size_t start;
    size_t words;
};

// The range of the header at `start`, or false when the stored size carries
// it past the bytes read (damaged flash).
bool checksum_range(const CNA_UINT8* buffer, size_t size, size_t start, ChecksumRange& r) {
    if (start + sizeof(mpi_sub_hdr) > size) return false;
    const uint64_t data_size = le32(buffer + start + offsetof(mpi_sub_hdr, DataSize));
    r = {start, static_cast<size_t>((data_size + data_size) / 4)};
    return r.words * 4 <= size - start;
}

void seal(CNA_UINT8* buffer, const ChecksumRange& r) {
    CNA_UINT8* checksum = buffer + r.start + offsetof(mpi_sub_hdr, Checksum);
    put_le32(checksum, 0);
    put_le32(checksum, 0u - sum_words(buffer + r.start, r.words));
}

// One transition of PauseConfiguration: a set of `setting` moves every value
// in `from` (a bit per value) to `to`; other values stay.
struct PauseRow {
    bool priority;
    CNA_UINT32 setting;
    unsigned from;
    CNA_UINT32 to;
};

constexpr unsigned bit(CNA_UINT32 v) { return 1u << v; }

constexpr PauseRow kPauseRows[] = {
    // Flow control: disabling clears standard pause (alone or with priority
    // pause); enabling selects standard pause alone.
    {false, WQ_SETTING_DISABLED, bit(WQ_PAUSE_STANDARD) | bit(WQ_PAUSE_BOTH), WQ_PAUSE_NONE},
    {false, WQ_SETTING_ENABLED, bit(WQ_PAUSE_NONE) | bit(WQ_PAUSE_PRIORITY) | bit(WQ_PAUSE_BOTH), WQ_PAUSE_STANDARD},
    // Priority flow control, the same the other way round.
    {true, WQ_SETTING_DISABLED, bit(WQ_PAUSE_PRIORITY) | bit(WQ_PAUSE_BOTH), WQ_PAUSE_NONE},
    {true, WQ_SETTING_ENABLED, bit(WQ_PAUSE_NONE) | bit(WQ_PAUSE_STANDARD) | bit(WQ_PAUSE_BOTH), WQ_PAUSE_PRIORITY},
};

}  // namespace

CNA_UINT32 subCheckSum(const CNA_UINT32* buffer, CNA_UINT32 count) {
    CNA_UINT32 sum = 0;
    for (CNA_UINT32 i = 0; i < count; ++i) sum += buffer[i];
    return 0u - sum;
}

CNA_UINT32 getMPIBufLen(const CNA_UINT8* buffer, CNA_UINT32 bufSize) {
    if (!buffer || bufSize <= sizeof(mpi_hdr)) return bufSize;
    const uint64_t len = static_cast<uint64_t>(le32(buffer + offsetof(mpi_hdr, HeaderSize))) +
                         le32(buffer + offsetof(mpi_hdr, DataSize));
    return static_cast<CNA_UINT32>(std::min<uint64_t>(len, bufSize));
}

CNA_STATUS updateMPICheckSums(CNA_UINT8* buffer, CNA_UINT32 bufSize) {
    if (!buffer || bufSize < WQ_MPI_PORT1_BLOCK) return CNA_STATUS_FLASH_READ_ERROR;
    const uint64_t used = static_cast<uint64_t>(le32(buffer + offsetof(mpi_hdr, HeaderSize))) +
                          le32(buffer + offsetof(mpi_hdr, DataSize));
    if (bufSize < used) return CNA_STATUS_FLASH_READ_ERROR;

    // Every range is checked before anything changes, so a damaged region is
    // refused as it was read.
    ChecksumRange port0, port1, header;
    if (!checksum_range(buffer, bufSize, WQ_MPI_PORT0_BLOCK, port0) ||
        !checksum_range(buffer, bufSize, WQ_MPI_PORT1_BLOCK, port1) || !checksum_range(buffer, bufSize, 0, header)) {
        CNA_LOG_ERROR("MPI port configuration region damaged: a checksum range passes its %u bytes", bufSize);
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    // The header's range covers the blocks, so it is sealed last.
    seal(buffer, port0);
    seal(buffer, port1);
    seal(buffer, header);
    const CNA_UINT32 result = sum_words(buffer, header.words);
    if (result != 0) {
        CNA_LOG_ERROR("Checksum Calculation Error, result was %u", result);
        return CNA_STATUS_FLASH_WRITE_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

const CNA_UINT8* findRegionEntry(const CNA_UINT8* regionBuf, CNA_UINT32 bufsize, CNA_UINT8 dataType) {
    if (!regionBuf || bufsize < WQ_REGION_ENTRY_OFFSET + sizeof(regionEntry)) return nullptr;
    const CNA_UINT8* entry = regionBuf + WQ_REGION_ENTRY_OFFSET;
    // A CLP address alone also makes the entry.
    if (entry[offsetof(regionEntry, macDataType)] == dataType || entry[offsetof(regionEntry, clpMacDataType)] != 0)
        return entry;
    return nullptr;
}

namespace cna::wq {

CNA_UINT32 get_field(const CNA_UINT8* cfg, MpiField f) {
    const CNA_UINT32 mask = f.width >= 32 ? ~0u : (1u << f.width) - 1;
    return (le32(cfg + f.word) >> f.shift) & mask;
}

void set_field(CNA_UINT8* cfg, MpiField f, CNA_UINT32 value) {
    const CNA_UINT32 mask = f.width >= 32 ? ~0u : (1u << f.width) - 1;
    const CNA_UINT32 word = le32(cfg + f.word);
    put_le32(cfg + f.word, (word & ~(mask << f.shift)) | (value & mask) << f.shift);
}

CNA_UINT32 pause_after_set(CNA_UINT32 pause, CNA_UINT32 setting, bool priority) {
    for (const PauseRow& row : kPauseRows)
        if (row.priority == priority && row.setting == setting && pause < 32 && (row.from & bit(pause))) return row.to;
    return pause;
}

regionEntry read_region_entry(const CNA_UINT8* p) {
    regionEntry e{};
    e.macDataType = p[0];
    e.macDataSize = p[1];
    std::memcpy(e.macData, p + 2, 6);
    e.clpMacDataType = p[8];
    e.clpMacDataSize = p[9];
    std::memcpy(e.clpMacData, p + 10, 6);
    e.vlanDataType = p[16];
    e.vlanDataSize = p[17];
    e.vlanData = static_cast<CNA_UINT16>(p[18] | p[19] << 8);
    e.lastEntryDataType = p[20];
    e.lastEntryDataSize = p[21];
    e.lastEntryData = static_cast<CNA_UINT16>(p[22] | p[23] << 8);
    return e;
}

}  // namespace cna::wq
