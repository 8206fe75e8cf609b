// The reports that read the port model, in process on a simulated host with
// the R4V, Kestra and Tazmir families (the model numbers the Tazmir ports
// first: ports 1-2 Tazmir, 3-4 R4V, 5-6 Kestra). API answers the simulator
// cannot give (TLVs, failing DCBX reads) come from fakes in the gateway's
// call table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/dsp_reports.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "adapter_host.h"
#include "report_capture.h"
#include "testsupport.h"

namespace {

using report_test::captured;
using testsupport::count_of;

// Zero-based instance of the first port of each adapter; its second port is one higher. Printed
// numbers are one more, so kR4V is port 3.
constexpr int kTazmir = 0, kR4V = 2, kKestra = 4;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The capabilities that caps_of answers with. They are copied on each call, so a test can change a
// flag between two reports and the next read sees it.
CNA_DCBX_CAPABILITIES g_caps;
CNA_STATUS caps_of(CNA_HANDLE, CNA_DCBX_CAPABILITIES* caps) {
    *caps = g_caps;
    return CNA_STATUS_SUCCESS;
}
// Fails without touching the result, unlike a read that succeeds and finds the capability missing.
// The reports answer the two differently.
CNA_STATUS no_caps(CNA_HANDLE, CNA_DCBX_CAPABILITIES*) { return CNA_STATUS_FLASH_READ_ERROR; }

// Leaves the flag unwritten, so a report that shows a value after this call shows something it was
// never given.
CNA_STATUS fail_flag(CNA_HANDLE, CNA_BOOLEAN*) { return CNA_STATUS_FLASH_READ_ERROR; }
// With all bits set each support flag looks present, so a report that ignored the error code would
// print settings it should leave out.
CNA_STATUS fail_support(CNA_HANDLE, CNA_PARAM_SUPPORT* s) {
    std::memset(s, 0xFF, sizeof *s);  // what a failed read leaves must not count
    return CNA_STATUS_INVALID_HANDLE;
}
// 13 bytes are one full row of eight and five more, which makes the dump show how it fills a row
// that is not complete.
CNA_STATUS raw13(CNA_HANDLE, CNA_UINT8* buffer, CNA_UINT32* size, CNA_UINT64*) {
    for (CNA_UINT8 i = 0; i < 13; ++i) buffer[i] = static_cast<CNA_UINT8>(i + 1);
    *size = 13;
    return CNA_STATUS_SUCCESS;
}
// Everything is zero except the first application protocol, so that one value can be recognised in
// the printed details.
CNA_STATUS decoded(CNA_HANDLE, CNA_DCBX_TLV* tlv) {
    std::memset(tlv, 0, sizeof *tlv);
    tlv->Current.app[0].AppProtocolID = 0x8906;
    return CNA_STATUS_SUCCESS;
}

// Builds a fresh host with three two-port adapters for each test. The capabilities start at zero,
// so a test has to raise the flags it wants seen.
class Reports : public display_test::AdapterHost {
protected:
    void SetUp() override {
        fresh_host({"--adapters", "r4v,kestra,tazmir"});
        std::memset(&g_caps, 0, sizeof g_caps);
        calls().getDCBxCapabilities = &caps_of;
        load_ports(6);
        // The instance constants rely on the order in which the model numbers the families, so
        // that order is checked before a test runs.
        ASSERT_TRUE(nicadapter_isTazmir(kTazmir) && nicadapter_isR4V(kR4V));
        // Kestra belongs to the R4V generation without being an R4V adapter. Several tests below
        // depend on this difference.
        ASSERT_TRUE(nicadapter_isR4VGeneration(kKestra) && !nicadapter_isR4V(kKestra));
    }
};

TEST_F(Reports, AdapterReportOfEveryActivePortWithItsFamilyLines) {
    int rc = -1;
    const std::string out = captured([&] { rc = dsp_dispaly_all_CNAs(); });
    EXPECT_EQ(rc, 0);
    // Three adapters of two active ports each: every port's banner heads its
    // adapter's report, so each adapter is reported twice.
    EXPECT_EQ(count_of(out, "Adapter Model"), 6) << out;
    EXPECT_EQ(count_of(out, "=== CNA Information for "), 6);
    for (int port = 1; port <= 6; ++port)
        EXPECT_TRUE(has(out, "=== CNA Information for " + std::to_string(port) + ". CNA Port Index ===\n")) << port;
    EXPECT_EQ(count_of(out, "MAC Address Function 1 "), 6);
    EXPECT_EQ(count_of(out, "MAC Address Function 2 "), 6);
    // Tazmir: MPI firmware and the FCoE lines; the others neither.
    EXPECT_EQ(count_of(out, "MPI Firmware Version        : "), 2);
    // The two firmware lines exclude each other: two Tazmir ports with one and four others with
    // the second make up the six reports.
    EXPECT_EQ(count_of(out, "Running Firmware Version    : "), 4);
    EXPECT_EQ(count_of(out, "FCoE Driver Version"), 2);
    EXPECT_FALSE(has(out, "UEFI Version"));
    EXPECT_TRUE(has(out, "Device CHX ID               : CHX8020\n"));

    // Asks for the adapter's second port, instance 3. The adapter is described once, but with the
    // addresses of both its functions.
    const std::string one = captured([&] { rc = dsp_dispaly_CNA_by_instance(kR4V + 1); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count_of(one, "Adapter Model"), 1);
    EXPECT_EQ(count_of(one, "MAC Address Function"), 2) << one;
}

TEST_F(Reports, InvalidInstanceGives113WithoutALine) {
    // The reports share one signature and one rule for a wrong instance: with ports 0 to 5, 6 is
    // the first that does not exist, and it gives 113 and no text.
    for (auto report : {&dsp_dispaly_CNA_by_instance, &dsp_dispaly_physical_link_status_by_instance,
                        &dsp_displayConfiguredPortSettings, &dsp_dispaly_DCBX_CFG_by_instance,
                        &dsp_dispaly_IEEEDCBX_CFG_by_instance, &dsp_dispaly_TLVs_Details_by_instance,
                        &dsp_dispaly_TLVs_Raw_by_instance, &dsp_dispaly_DCBX_by_instance, &dsp_dispaly_Z_by_instance}) {
        int rc = -1;
        EXPECT_EQ(captured([&] { rc = report(6); }), "");
        EXPECT_EQ(rc, 113);
    }
}

TEST_F(Reports, LinkStatusLines) {
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_physical_link_status_by_instance(kR4V); }),
              "Link Status          : Up\nPort Speed           : 10 Gbps\n");
    EXPECT_EQ(rc, 0);
}

TEST_F(Reports, ConfiguredSettingsAfterAFailedSupportReadShowOnlyTheAlias) {
    // Without valid support information no setting can be called supported. The alias is still
    // shown, and the report counts as a success.
    calls().getCNAParamSupportInfo = &fail_support;
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = dsp_displayConfiguredPortSettings(kKestra); }),
              "\nPort_Alias                          : None\n\n");
    EXPECT_EQ(rc, 0);
}

TEST_F(Reports, ConfiguredSettingsFrameSizeOutsideTheTazmirFamily) {
    const std::string out = captured([] { dsp_displayConfiguredPortSettings(kKestra); });
    EXPECT_TRUE(has(out, "Frame_Size                          : 1500\n")) << out;
    // The two lines are alternatives, and this family gets the frame size in bytes.
    EXPECT_FALSE(has(out, "Jumbo_Frames"));
}

TEST_F(Reports, FlashConfigurationPerFamily) {
    g_caps.GetDCBXConfig = 1;
    int rc = -1;
    const std::string r4v = captured([&] { rc = dsp_dispaly_DCBX_CFG_by_instance(kR4V); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(r4v, "SAN Bandwidth Percentage: ")) << r4v;
    EXPECT_FALSE(has(r4v, "Priority Group 0 Bandwidth"));
    const std::string kestra = captured([&] { rc = dsp_dispaly_DCBX_CFG_by_instance(kKestra); });
    EXPECT_EQ(rc, 0);
    // The LAN line and eight priority groups make nine. R4V has a SAN share instead of the groups,
    // as checked above.
    EXPECT_EQ(count_of(kestra, "Bandwidth Percentage: "), 9) << kestra;  // LAN and eight groups
    EXPECT_FALSE(has(kestra, "SAN Bandwidth"));
    // The Tazmir family has the run-time form instead.
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_DCBX_CFG_by_instance(kTazmir); }), "");
    EXPECT_EQ(rc, 0);

    g_caps.GetDCBXConfig = 2;  // only 1 counts
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_DCBX_CFG_by_instance(kR4V); }), "");
    EXPECT_EQ(rc, 0);
    // A missing capability is a quiet 0, while a capability read that fails gives 100, in both the
    // plain and the IEEE report.
    calls().getDCBxCapabilities = &no_caps;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_DCBX_CFG_by_instance(kR4V); }), "");
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(dsp_dispaly_IEEEDCBX_CFG_by_instance(kR4V), 100);
}

TEST_F(Reports, IeeeSettingsOnlyOnTheVintraFamily) {
    // The capability is granted, so the empty output that follows is decided by the adapter family
    // alone.
    g_caps.DCBXConfigIeeeExt = 1;
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_IEEEDCBX_CFG_by_instance(kKestra); }), "");
    EXPECT_EQ(rc, 0);
    // The simulated Vintra functions are not active ports; the Kestra
    // adapter taken for a Vintra one shows the block from the port entry.
    nicadapter_get_instance_adapter(kKestra)->adapter.DeviceID = 0x8040;
    // A reference into the port entry that the report prints from. Only two of the four flags are
    // raised here, and the other two must show as false.
    NICADAPTER_PORT_DCBX& d = nicadapter_get_instance_port(kKestra)->dcbx;
    d.IsIEEEDCBXEnabled = 1;
    d.PFCConfigWilling = 1;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_IEEEDCBX_CFG_by_instance(kKestra); }),
              "Display IEEE DCBX Port Settings\n-------------------------------\nIEEE DCBX                      \n"
              "-------------------------------\nIEEE DCBxEnabled: true\nMake Recommendation: false\n"
              "ETS Config Willing: false\nPFC Config Willing: true\n");
    EXPECT_EQ(rc, 0);
    // The family now fits but the capability is gone, so both conditions are needed for the block
    // to appear.
    g_caps.DCBXConfigIeeeExt = 0;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_IEEEDCBX_CFG_by_instance(kKestra); }), "");
    EXPECT_EQ(rc, 0);
}

TEST_F(Reports, TazmirFormWithBothFlagReadsFailingShowsNATwice) {
    // Both reads must fail: each feeds a line of its own, and each has to say NA instead of a
    // made-up state.
    calls().getDCBXEnabled = &fail_flag;
    calls().getOperDCBXEnabled = &fail_flag;
    int rc = -1;
    const std::string out = captured([&] { rc = dsp_dispaly_DCBX_by_instance(kTazmir); });
    EXPECT_TRUE(has(out, "DCBX Enable               : NA\n")) << out;
    EXPECT_TRUE(has(out, "DCBX Negotiation          : NA\n"));
    EXPECT_NE(rc, 0);  // the negotiation read's code
    // R4V-generation ports are refused with a trace only.
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_DCBX_by_instance(kR4V); }), "");
    EXPECT_EQ(rc, 0);
}

TEST_F(Reports, TazmirFormOfAllPortsSkipsR4VGenerationPortsAndGoesOn) {
    // The API lists Tazmir adapters first; taking the Kestra adapter for a
    // Tazmir one puts Tazmir ports 5-6 after the R4V ports 3-4.
    nicadapter_get_instance_adapter(kKestra)->adapter.DeviceID = 0x8000;
    // A skipped port then lies in the middle of the walk, so the test can tell going on after a
    // refused port from stopping at it.
    int rc = -1;
    const std::string out = captured([&] { rc = dsp_dispaly_DCBX_for_all_ports(); });
    // Four banners for six ports: the skipped ones do not even get a heading.
    EXPECT_EQ(count_of(out, "=== Display Port DCBX Information for "), 4) << out;
    for (const char* banner : {"for 1. CNA", "for 2. CNA", "for 5. CNA", "for 6. CNA"})
        EXPECT_TRUE(has(out, banner)) << banner;
    EXPECT_EQ(count_of(out, "DCBX Enable  "), 4);
    EXPECT_EQ(rc, 187);  // the negotiation state cannot be read on these ports
}

TEST_F(Reports, TlvDisplaysGiveZeroAfterACompleteDisplay) {
    g_caps.GetRawDCBXTLVParams = 1;
    g_caps.GetDCBXTLVParams = 1;
    calls().getDCBxTLVRawParams = &raw13;
    calls().getDCBxTLVDetailParams = &decoded;
    int rc = -1;
    const std::string raw = captured([&] { rc = dsp_dispaly_TLVs_Raw_by_instance(kR4V); });
    EXPECT_EQ(rc, 0);
    // The 13 bytes fill one row and five places of the next, and the last three places are shown
    // as 00.
    EXPECT_TRUE(has(raw, "01 02 03 04 05 06 07 08 \n09 0a 0b 0c 0d 00 00 00 \n")) << raw;
    const std::string details = captured([&] { rc = dsp_dispaly_TLVs_Details_by_instance(kKestra); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(details, "Application Protocol ID : 0x8906\n")) << details;
    // The form for all ports runs the same display on each port, and 0 here means that none of
    // them failed.
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_DCBX_TLV_Raw_for_all_ports(); }).empty(), false);
    EXPECT_EQ(rc, 0);
    captured([&] { rc = dsp_dispaly_DCBX_TLV_Details_for_all_ports(); });
    EXPECT_EQ(rc, 0);
}

TEST_F(Reports, TlvDisplaysThatShowNothingGiveOne) {
    int rc = -1;
    // No TLV capability (the platform's answer), then a failing read.
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_TLVs_Raw_by_instance(kR4V); }), "");
    // 1 stands for a display that had nothing to show. It is not an error of the port, so no text
    // comes with it.
    EXPECT_EQ(rc, 1);
    g_caps.GetDCBXTLVParams = 1;
    EXPECT_EQ(captured([&] { rc = dsp_dispaly_TLVs_Details_by_instance(kR4V); }), "");
    EXPECT_EQ(rc, 1);
    captured([&] { rc = dsp_dispaly_DCBX_TLV_Details_for_all_ports(); });
    // The form for all ports does not pass the 1 on: any port without a complete display turns the
    // result into 187.
    EXPECT_EQ(rc, 187);
}

TEST_F(Reports, CompositeReportKeepsGoingPastFailingSections) {
    calls().getDCBXEnabled = &fail_flag;
    calls().getOperDCBXEnabled = &fail_flag;
    int rc = -1;
    const std::string out = captured([&] { rc = dsp_dispaly_Z_by_instance(kTazmir); });
    // The DCBX section fails on both reads, yet the composite report returns 0 and goes on to the
    // sections behind it.
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "\n**********************************\n**********************************\n"
                         "*** Displaying for 1. CNA Port ***\n")) << out;
    // "\n*** " matches section titles, end lines and the title in the box, but not the rows of
    // stars, which have no blank after the third star. Taking off the end lines and one for the
    // box leaves the 11 sections.
    EXPECT_EQ(count_of(out, "\n*** ") - count_of(out, "\n*** End of: ") - 1, 11);  // less the box title
    EXPECT_EQ(count_of(out, "*** End of: "), 1);
    EXPECT_TRUE(has(out, "***  for 1. CNA Port ***\n"));  // the port information section's empty title
    EXPECT_TRUE(has(out, "*** End of: Display Transceiver DMI Data (-trans) for 1. CNA Port ***\n"));
    EXPECT_TRUE(has(out, "DCBX Enable               : NA\n"));
}

TEST_F(Reports, VlanAndTeamingReportNeedsTheDriver) {
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = dsp_zvt_display_implementation(); }),
              "No Vlan Information available since the VT driver is not installed\n");
    // The same line is printed wherever the driver is missing, so callers tell this state by the
    // code 183.
    EXPECT_EQ(rc, 183);
    const std::string all = captured([&] { rc = dsp_dispaly_Z_for_all_ports(); });
    EXPECT_EQ(rc, 1);
    // The combined report still visits all six ports, although the whole run ends with 1.
    EXPECT_EQ(count_of(all, "=== Combined info for "), 6);
}

}  // namespace
