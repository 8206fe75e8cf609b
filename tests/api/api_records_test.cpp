// Port records: the flash DCBX block decoded from bytes.
#include "cna/cna_port_records.h"
#include "cna/cna_status.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DcbxFlashConfig, FieldsFromBytes) {
    CNA_UINT8 bytes[48] = {};
    bytes[0] = 0x02;                      // protocol 1.01
    bytes[2] = 0x05;                      // willing, FCoE may exceed
    bytes[8] = 40;                        // group 3
    bytes[9] = 30;                        // group 2
    bytes[10] = 20;                       // group 1
    bytes[11] = 10;                       // group 0
    bytes[12] = 4, bytes[15] = 7;         // groups 7 and 4
    bytes[36] = 0x21;                     // CoS3 -> 1, CoS2 -> 2
    bytes[37] = 0x43;                     // CoS1 -> 3, CoS0 -> 4
    bytes[41] = 8;                        // traffic classes
    bytes[42] = 0x65;                     // CoS7 -> 5, CoS6 -> 6
    bytes[44] = 0x08, bytes[45] = 0x88, bytes[46] = 2;
    mpi_dcbx_flash_config c{};
    ASSERT_EQ(cnaParseDcbxFlashConfig(bytes, sizeof bytes, &c), 0u);
    cna_dcbx_flash_fields f = cnaDcbxFlashFields(c);
    EXPECT_TRUE(f.DCBXProtocol_v1_01);
    EXPECT_TRUE(f.willing);
    EXPECT_FALSE(f.allowNICToExceedETSBW);
    EXPECT_TRUE(f.allowFCoEToExceedETSBW);
    const int percent[8] = {10, 20, 30, 40, 7, 0, 0, 4};
    for (int g = 0; g < 8; ++g) EXPECT_EQ(f.BWPercentGroup[g], percent[g]) << g;
    const int group[8] = {4, 3, 2, 1, 0, 0, 6, 5};
    for (int cos = 0; cos < 8; ++cos) EXPECT_EQ(f.PriGroupForCoS[cos], group[cos]) << cos;
    EXPECT_EQ(f.numTCClasses, 8);
    EXPECT_EQ(f.FcoeEnablePri, 0x08);
    EXPECT_EQ(f.PFCEnablePri, 0x88);
    EXPECT_EQ(f.Num_TC_PFCs, 2);

    // Written back field by field, the bytes come out as they went in.
    mpi_dcbx_flash_config rebuilt{};
    cnaDcbxFlashSetFields(rebuilt, f);
    CNA_UINT8 out[48] = {};
    cnaDcbxFlashToBytes(rebuilt, out);
    EXPECT_EQ(std::memcmp(out, bytes, 48), 0);
}

TEST(DcbxFlashConfig, ShortBufferIsRefused) {
    CNA_UINT8 bytes[47] = {};
    mpi_dcbx_flash_config c{};
    EXPECT_EQ(cnaParseDcbxFlashConfig(bytes, sizeof bytes, &c), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(cnaParseDcbxFlashConfig(nullptr, 48, &c), CNA_STATUS_INVALID_PARAM);
}

}  // namespace
