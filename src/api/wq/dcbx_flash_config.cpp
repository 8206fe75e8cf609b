// The DCBX block of a wq port as the firmware keeps it in flash.
#include "cna/cna_port_records.h"
#include "cna/cna_status.h"

namespace {

// Converts a port's DCBX flash block between its 48 raw bytes, twelve 32-bit words and named
// fields. cnaParseDcbxFlashConfig builds the words, cnaDcbxFlashFields reads fields out of them
// through bits, cnaDcbxFlashSetFields writes fields back through put, and cnaDcbxFlashToBytes
// returns the words to bytes. Reader and writer share the two place tables, so a changed position
// reaches both. Widths must stay below 32, since 1u << 32 is undefined.
CNA_UINT32 bits(CNA_UINT32 word, unsigned lo, unsigned width) { return (word >> lo) & ((1u << width) - 1); }

// Changes only the chosen bits: lo 16 and width 1 give mask 0x10000. Value bits beyond the width
// are dropped, not reported.
void put(CNA_UINT32& word, unsigned lo, unsigned width, CNA_UINT32 value) {
    CNA_UINT32 mask = ((1u << width) - 1) << lo;
    word = (word & ~mask) | ((value << lo) & mask);
}

// Where each priority group's percentage and each class's group sit:
// {word, low bit}. Groups 3..0 fill word 2 from bit 0 upwards, 7..4 word 3;
// classes 3..0 fill word 9 from bit 0 in 4-bit steps, 7..4 word 10 from 16.
struct Place {
    unsigned word, lo;
};
constexpr Place kGroupPercent[8] = {{2, 24}, {2, 16}, {2, 8}, {2, 0}, {3, 24}, {3, 16}, {3, 8}, {3, 0}};
constexpr Place kCosGroup[8] = {{9, 12}, {9, 8}, {9, 4}, {9, 0}, {10, 28}, {10, 24}, {10, 20}, {10, 16}};

}  // namespace

CNA_STATUS cnaParseDcbxFlashConfig(const CNA_UINT8* bytes, size_t size, mpi_dcbx_flash_config* out) {
    if (!bytes || !out) return CNA_STATUS_INVALID_PARAM;
    if (size < kDcbxFlashConfigSize) return CNA_STATUS_OUT_OF_RANGE;
    for (unsigned i = 0; i < 12; ++i) {
        const CNA_UINT8* b = bytes + 4 * i;
        // Little-endian: bytes 01 02 00 00 give 0x00000201. Widening before the shift keeps a high
        // top byte out of the sign bit of int.
        out->word[i] = CNA_UINT32{b[0]} | CNA_UINT32{b[1]} << 8 | CNA_UINT32{b[2]} << 16 | CNA_UINT32{b[3]} << 24;
    }
    return CNA_STATUS_SUCCESS;
}

void cnaDcbxFlashToBytes(const mpi_dcbx_flash_config& config, CNA_UINT8 bytes[48]) {
    for (unsigned i = 0; i < 12; ++i)
        for (unsigned k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<CNA_UINT8>(config.word[i] >> (8 * k));
}

cna_dcbx_flash_fields cnaDcbxFlashFields(const mpi_dcbx_flash_config& c) {
    cna_dcbx_flash_fields f{};
    f.DCBXProtocol_v1_01 = bits(c.word[0], 1, 1);
    f.willing = bits(c.word[0], 16, 1);
    f.allowNICToExceedETSBW = bits(c.word[0], 17, 1);
    f.allowFCoEToExceedETSBW = bits(c.word[0], 18, 1);
    for (unsigned g = 0; g < 8; ++g) {
        f.BWPercentGroup[g] = static_cast<CNA_UINT8>(bits(c.word[kGroupPercent[g].word], kGroupPercent[g].lo, 8));
        f.PriGroupForCoS[g] = static_cast<CNA_UINT8>(bits(c.word[kCosGroup[g].word], kCosGroup[g].lo, 4));
    }
    f.numTCClasses = static_cast<CNA_UINT8>(bits(c.word[10], 8, 8));
    f.FcoeEnablePri = static_cast<CNA_UINT8>(bits(c.word[11], 0, 8));
    f.PFCEnablePri = static_cast<CNA_UINT8>(bits(c.word[11], 8, 8));
    f.Num_TC_PFCs = static_cast<CNA_UINT8>(bits(c.word[11], 16, 8));
    return f;
}

// Bits that no field covers keep their value, so c should hold the block as read. Percentages are
// not checked to add up to 100. A BWPercentGroup[0] of 50 lands in word 2 as 0x32 at bits 24 to
// 31, which is byte 11 of the block.
void cnaDcbxFlashSetFields(mpi_dcbx_flash_config& c, const cna_dcbx_flash_fields& f) {
    put(c.word[0], 1, 1, f.DCBXProtocol_v1_01);
    put(c.word[0], 16, 1, f.willing);
    put(c.word[0], 17, 1, f.allowNICToExceedETSBW);
    put(c.word[0], 18, 1, f.allowFCoEToExceedETSBW);
    for (unsigned g = 0; g < 8; ++g) {
        put(c.word[kGroupPercent[g].word], kGroupPercent[g].lo, 8, f.BWPercentGroup[g]);
        put(c.word[kCosGroup[g].word], kCosGroup[g].lo, 4, f.PriGroupForCoS[g]);
    }
    put(c.word[10], 8, 8, f.numTCClasses);
    put(c.word[11], 0, 8, f.FcoeEnablePri);
    put(c.word[11], 8, 8, f.PFCEnablePri);
    put(c.word[11], 16, 8, f.Num_TC_PFCs);
}
