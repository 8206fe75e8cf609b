// The DCBX settings printers of the three adapter forms.
#include "display/reports.h"

#include "report_capture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using report_test::captured;
using testsupport::count_of;

// Prints one record in both forms of the DCBX settings report, chosen by the second argument, and
// compares the two texts. With 1 the report gives a single SAN share and no priority groups; with
// 0 it gives the LAN share and one line per group. The later tests cover the IEEE flags and the
// Tazmir form, which takes two flag values and a bandwidth record instead.
TEST(DcbxConfig, R4vShowsTheSanShareOthersTheEightGroupShares) {
    CNA_DCBX_PORT_CONFIG d{};
    d.IsDCBXEnabled = 1;
    d.Port_Pause_Type = 2;
    // A mode the printer has no word for must come out as Unknown.
    d.PriorityTXMode = 7;
    d.SAN_Bandwidth_Percentage = 60;
    // Only the last group gets a share, so group 0 must read 0 and group 7 must read 25; an
    // off-by-one in the loop would show.
    d.GroupPercentages[7] = 25;
    d.SAN_BW_to_LAN = 1;
    const std::string r4v = captured([&] { dsp_print_DCBX_config(d, 1); });
    const std::string kestra = captured([&] { dsp_print_DCBX_config(d, 0); });
    testsupport::expect_in_order(r4v, {"Display DCBX Port Settings\n--------------------------\nDCBX                      \n",
                                       "DCBxEnabled: true\nWilling: false\nPort Pause Type: Per Priority\n",
                                       "ETS                       \n", "Priority Tx Mode: Unknown\n",
                                       "SAN Bandwidth Percentage: 60\n", "LAN Unused Bandwidth To SAN: false\n",
                                       "SAN Unused Bandwidth To LAN: true\n"});
    EXPECT_EQ(count_of(r4v, "Priority Group"), 0);
    EXPECT_EQ(count_of(kestra, "SAN Bandwidth Percentage"), 0);
    EXPECT_EQ(count_of(kestra, " Bandwidth Percentage: "), 9);  // LAN and the eight groups
    EXPECT_NE(kestra.find("Priority Group 0 Bandwidth Percentage: 0\n"), std::string::npos);
    EXPECT_NE(kestra.find("Priority Group 7 Bandwidth Percentage: 25\nLAN Unused"), std::string::npos);
}

TEST(DcbxConfig, IeeeFlags) {
    CNA_DCBX_PORT_CONFIG d{};
    // Two of the four flags are set and two left clear, and the whole text is compared, so a flag
    // printed on the wrong line changes the result.
    d.IsIEEEDCBXEnabled = 1;
    d.PFCConfigWilling = 1;
    EXPECT_EQ(captured([&] { dsp_print_IEEEDCBX_config(d); }),
              "Display IEEE DCBX Port Settings\n-------------------------------\nIEEE DCBX                      \n"
              "-------------------------------\nIEEE DCBxEnabled: true\nMake Recommendation: false\n"
              "ETS Config Willing: false\nPFC Config Willing: true\n");
}

TEST(DcbxTazmir, FailedFlagReadsShowNaAndClassesComeFromTheBandwidthRecord) {
    CNA_BANDWIDTH_CONFIG bw{};
    bw.FCoEPFCEnabled = 1;
    bw.FCoEGroupID = 1;
    bw.FCoEBandwidthPercent = 60;
    bw.NICBandwidthRefresh = 1;
    // Copies the digit without a terminator; the zeroed record supplies it.
    std::memcpy(bw.FCoEPriorityList, "3", 1);
    // The printer has to stop at the end of the field, since no zero byte ends the list. Exactly
    // 24 sevens are expected, so running on into the next member would fail.
    std::memset(bw.NICPriorityList, '7', sizeof bw.NICPriorityList);  // full, without a terminator
    // 255 in either flag stands for a failed read and prints NA instead of true. The count of 2
    // shows that the lines taken from the record are unaffected.
    const std::string out = captured([&] { dsp_print_DCBX_tazmir(255, 255, bw); });
    EXPECT_EQ(count_of(out, ": NA\n"), 2) << out;
    testsupport::expect_in_order(out, {"DCBX Enable               : NA\n", "DCBX Negotiation          : NA\n",
                                       "Port Pause Type           : Per Priority Pause\n",
                                       "Priority Tx Mode          : Bandwidth\n", "SAN Unused BW to LAN      : true\n",
                                       "LAN Unused BW to SAN      : false\n", "Class 1 Priority Group ID : 1\n",
                                       "Class 1 Bandwidth Percent : 60\n", "Class 1 CoS Priorities    : 3\n",
                                       "Class 2 CoS Priorities    : " + std::string(24, '7') + "\n"});
    // With real flag values the first reads true and a negotiation value of 0 reads Not
    // Successful. The zeroed record also turns the pause type to Standard Pause.
    const std::string ok = captured([&] { dsp_print_DCBX_tazmir(1, 0, CNA_BANDWIDTH_CONFIG{}); });
    EXPECT_NE(ok.find("DCBX Enable               : true\nDCBX Negotiation          : Not Successful\n"
                      "Port Pause Type           : Standard Pause\n"),
              std::string::npos)
        << ok;
}

}  // namespace
