// The API's VPD calls on a caller's buffer: statuses and the structural
// look-up (the walk itself is tested with the flash library).
#include "cna/cna_status.h"
#include "cna/cna_vpd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes are laid out by hand so the lengths can be checked: the name takes 7 bytes, and the
// 0x90 block takes 11, being 6 for SN (two letters, a length, "ABC") and 5 for RV (two letters, a
// length, two zero bytes). Change a field and its block length has to follow.
std::vector<CNA_UINT8> sample_vpd() {
    // 0x82 "SN NAME", 0x90 with SN and RV, 0x78.
    std::vector<CNA_UINT8> v = {0x82, 7, 0, 'S', 'N', ' ', 'N', 'A', 'M', 'E', 0x90, 11, 0,
                                'S',  'N', 3, 'A', 'B', 'C', 'R', 'V', 2, 0, 0, 0x78};
    return v;
}

}  // namespace

TEST(ApiVpd, LookUpAndParse) {
    const auto v = sample_vpd();
    char out[80];
    // The name string itself begins with the letters "SN", so a plain byte search would stop
    // there; "ABC" comes out when the 0x90 block's fields are walked.
    ASSERT_EQ(cnaGetVpdFieldFromBuf(v.data(), static_cast<CNA_UINT32>(v.size()), "SN", out, sizeof out), 0u);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(cnaGetVpdFieldFromBuf(v.data(), static_cast<CNA_UINT32>(v.size()), "PN", out, sizeof out),
              CNA_STATUS_NOT_FOUND);
    EXPECT_EQ(cnaGetVpdFieldFromBuf(nullptr, 10, "SN", out, sizeof out), CNA_STATUS_INVALID_PARAM);
    // Without the 0x78 end tag the SN field is still whole, yet the look-up has to refuse the
    // buffer.
    std::vector<CNA_UINT8> no_end(v.begin(), v.end() - 1);
    EXPECT_EQ(cnaGetVpdFieldFromBuf(no_end.data(), static_cast<CNA_UINT32>(no_end.size()), "SN", out, sizeof out),
              CNA_STATUS_CORRUPTED_VPD);

    CNA_VPD_INFO info;
    ASSERT_EQ(cnaGetVPDInfoFromBuf(v.data(), static_cast<CNA_UINT32>(v.size()), &info), 0u);
    ASSERT_EQ(info.NumEntries, 3u);
    EXPECT_STREQ(info.Entries[0].FieldData, "SN NAME");
    EXPECT_STREQ(info.Entries[1].Tag, "SN");
    EXPECT_STREQ(info.Entries[1].Description, "Serial Number");
    EXPECT_EQ(cnaIsVPDTagAlreadyDiscovered(&info, "RV"), CNA_TRUE);
    EXPECT_EQ(cnaGetVPDInfoFromBuf(no_end.data(), static_cast<CNA_UINT32>(no_end.size()), &info),
              CNA_STATUS_CORRUPTED_VPD);
    EXPECT_STREQ(cnaGetVPDFieldDescripton("V4"), "BIOS Version");
}
