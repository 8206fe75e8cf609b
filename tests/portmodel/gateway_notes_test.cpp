// Wrappers with behaviour of their own: statuses that become notes or
// success, the chip reset the configuration suppresses, console lines and
// traces around the call.
#include "cna/cna_library.h"
#include "gateway_support.h"
#include "portmodel/nicadapter.h"

#include "testsupport.h"

#include <cstring>
#include <functional>

namespace {

// The fakes capture nothing, so they and the tests meet in these two globals: a test sets
// g_status, calls a wrapper, and the fake behind it returns that status for the wrapper to map.
// The fakes that count in g_calls let a test prove that the API was not reached.
CNA_STATUS g_status = 0;
int g_calls = 0;

class Notes : public GatewayTest {
protected:
    // The base SetUp comes first because its reset puts the real calls back in every row; fakes
    // installed before it would be lost. The globals outlive a test, so they start over here too.
    void SetUp() override {
        GatewayTest::SetUp();
        g_status = 0;
        g_calls = 0;
        calls().chipReset = [](CNA_HANDLE) {
            ++g_calls;
            return g_status;
        };
        calls().isChipResetSupported = [](CNA_HANDLE, CNA_BOOLEAN* s) {
            ++g_calls;
            *s = CNA_TRUE;
            return g_status;
        };
    }
    // The key stays active until the reset in TearDown brings the built-in configuration back.
    static void suppress_chip_reset() { give(cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_22, "L"); }
};

// Status 44 comes back unchanged and not as 102. Under suppression the wrapper returns 0 although
// g_status is still 44, so this 0 cannot be the fake's answer.
TEST_F(Notes, ChipResetAsksTheApiUnlessSuppressed) {
    g_status = 44;  // a port did not come back in time
    EXPECT_EQ(cnainterface_chipReset(1), 44);
    EXPECT_EQ(g_calls, 1);
    suppress_chip_reset();
    show_traces();
    const std::string out = output_of([] { EXPECT_EQ(cnainterface_chipReset(1), 0); });
    EXPECT_EQ(g_calls, 1);  // the adapter was left alone
    EXPECT_NE(out.find(" *** Chip reset suppressed via lanvora.cfg file.\n"), std::string::npos) << out;
}

TEST_F(Notes, ChipResetCapability) {
    // A null result pointer is answered with 100 before the API is asked.
    EXPECT_EQ(cnainterface_isChipResetSupported(1, nullptr), 100);
    EXPECT_EQ(g_calls, 0);

    CNA_BOOLEAN supported = 0;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 0);
    EXPECT_EQ(supported, 1);
    g_status = 10;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 102);

    suppress_chip_reset();
    g_calls = 0;
    // Starts at 1 so that the 0 below must come from the wrapper; the fake would have written
    // CNA_TRUE.
    supported = 1;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(g_calls, 0);
}

// Each row pins the return code and the complete output of one wrapper for one API status. The
// same status is treated differently from wrapper to wrapper: 29 prints the note and stays 29 for
// the link, stays 29 in silence for operational bandwidth, and becomes 0 for header-data split.
TEST_F(Notes, StatusesThatBecomeNotes) {
    const std::string unsupported = "Function is not supported by this hardware/driver/api stack\n";
    CNAINTERFACE_API_CALLS& c = calls();
    c.getNICStatistics = [](CNA_HANDLE, CNA_VN_NIC_STATISTICS*) { return g_status; };
    c.getXGMACStatistics = [](CNA_HANDLE, CNA_XGMAC_STATISTICS*) { return g_status; };
    c.getLinkProperties = [](CNA_HANDLE, CNA_LINK_PROPERTIES*) { return g_status; };
    c.getLargeSendOffloadEnabledV2 = [](CNA_HANDLE, CNA_UINT32*, CNA_BOOLEAN) { return g_status; };
    c.getRSSModeEnabledV2 = [](CNA_HANDLE, CNA_BOOLEAN*, CNA_BOOLEAN) { return g_status; };
    c.getOperBandwidthConfig = [](CNA_HANDLE, CNA_BANDWIDTH_CONFIG*) { return g_status; };
    // Writes 1 even when it fails, so that the flag check after the loop shows whether the wrapper
    // overwrote it.
    c.getHeaderDataSplitEnabled = [](CNA_HANDLE, CNA_BOOLEAN* e) {
        *e = 1;
        return g_status;
    };
    CNA_VN_NIC_STATISTICS nic{};
    CNA_XGMAC_STATISTICS xgmac{};
    CNA_LINK_PROPERTIES link{};
    CNA_UINT32 lso = 0;
    CNA_BOOLEAN flag = 0;
    CNA_BANDWIDTH_CONFIG bw{};
    const struct {
        const char* what;
        std::function<int()> run;
        CNA_STATUS status;
        // Compared for equality at the default trace level; an empty text means the wrapper must
        // print nothing.
        std::string printed;
        int rc;
    } cases[] = {
        {"NIC statistics", [&] { return cnainterface_getNICStatistics(1, &nic); }, 29, unsupported, 29},
        {"MAC statistics", [&] { return cnainterface_getXGMACStatistics(1, &xgmac); }, 29, unsupported, 29},
        {"link", [&] { return cnainterface_getLinkProperties(1, &link); }, 29, unsupported, 29},
        {"LSO", [&] { return cnainterface_getLargeSendOffloadEnabledV2(1, &lso, 0); }, 29, unsupported, 29},
        {"RSS", [&] { return cnainterface_getRSSModeEnabledV2(1, &flag, 0); }, 29, unsupported, 29},
        {"link other failure", [&] { return cnainterface_getLinkProperties(1, &link); }, 14, "", 102},
        {"operational bandwidth", [&] { return cnainterface_getOperBandwidthConfig(1, &bw); }, 34,
         "No current TLV configuration found, DCBX disabled\n", 0},
        {"operational bandwidth 29", [&] { return cnainterface_getOperBandwidthConfig(1, &bw); }, 29, "", 29},
        {"header-data split", [&] { return cnainterface_getHeaderDataSplitEnabled(1, &flag); }, 29, "", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        g_status = k.status;
        int rc = -1;
        EXPECT_EQ(output_of([&] { rc = k.run(); }), k.printed);
        EXPECT_EQ(rc, k.rc);
    }
    EXPECT_EQ(flag, 0);  // header-data split reads off
    // The note replaces the failure trace.
    show_traces();
    g_status = 29;
    EXPECT_EQ(output_of([&] { cnainterface_getNICStatistics(1, &nic); }).find("Call originated"), std::string::npos);
}

// Status 30 counts as success and the API's count of 4 still reaches the caller, while status 1
// becomes 102.
TEST_F(Notes, SomeUnreadPortsAreANoteWithTheAdapterNumber) {
    calls().getAdapterPorts = [](CNA_HANDLE, CNA_UINT32* count, CNA_PORT_PROPERTIES** ports) {
        *count = 4;
        *ports = nullptr;
        return g_status;
    };
    CNA_UINT32 count = 0;
    CNA_PORT_PROPERTIES* ports = nullptr;
    int rc = -1;
    g_status = 30;
    show_traces();
    // The last argument counts from zero and the note from one, so 2 is printed as adapter 3.
    const std::string out = output_of([&] { rc = cnainterface_getAdapterPorts(1, &count, &ports, 2); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count, 4u);
    EXPECT_NE(out.find("Not all ports have been detected or enabled for adapter: 3. CNA.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Call originated"), std::string::npos) << out;
    g_status = 1;
    EXPECT_EQ(cnainterface_getAdapterPorts(1, &count, &ports, 2), 102);
}

TEST_F(Notes, StatisticsSuccessTraces) {
    calls().getXGMACStatistics = [](CNA_HANDLE, CNA_XGMAC_STATISTICS* s) {
        s->txPkts = 12;
        s->txOctets = 3400;
        // A bare 0 would make the lambda return int instead of CNA_STATUS.
        return CNA_STATUS{0};
    };
    show_traces();
    CNA_XGMAC_STATISTICS xgmac{};
    const std::string out = output_of([&] { EXPECT_EQ(cnainterface_getXGMACStatistics(1, &xgmac), 0); });
    testsupport::expect_in_order(out, {"STATS: cnainterface_getXGMACStatistics got: txPkts=12 \n",
                                       "STATS: cnainterface_getXGMACStatistics got: txOctets=3400 \n"});
}

// Status 50 keeps its value and prints the reboot note, 14 becomes 102 in silence, and 0 announces
// the restore and refreshes the model. The freeLibrary count shows that neither failure refreshes.
TEST_F(Notes, RestoreOfDefaults) {
    calls().RestoreDefaultsForPort = [](CNA_HANDLE) { return g_status; };
    // A refresh of the model frees the library first: that is what is counted.
    calls().freeLibrary = [] {
        ++g_calls;
        return CNA_STATUS{0};
    };
    g_status = 50;
    int rc = -1;
    EXPECT_EQ(output_of([&] { rc = cnainterface_RestoreDefaultsForPort(1); }),
              "\nReboot required to complete restore defaults operation.\n\n");
    EXPECT_EQ(rc, 50);
    EXPECT_EQ(g_calls, 0);
    g_status = 14;
    EXPECT_EQ(output_of([&] { rc = cnainterface_RestoreDefaultsForPort(1); }), "");
    EXPECT_EQ(rc, 102);
    EXPECT_EQ(g_calls, 0);
    g_status = 0;
    const std::string out = output_of([&] { rc = cnainterface_RestoreDefaultsForPort(1); });
    // rfind from position 0 can match only at the start, so whatever the refresh prints later is
    // left open.
    EXPECT_EQ(out.rfind("Restoring port default values...\n", 0), 0u) << out;
    EXPECT_GE(g_calls, 1);
    // The refresh loaded the model: give back what it holds, and the
    // library, whose free was counted here instead of done.
    nicadapter_unloadAdapters();
    cnaFreeLibrary();
}

TEST_F(Notes, InterfaceListAnnouncesARefresh) {
    calls().getInterfaces = [](CNA_INTERFACE_ATTR**, CNA_UINT32*, CNA_BOOLEAN) { return CNA_STATUS{0}; };
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    EXPECT_EQ(output_of([&] { cnainterface_getInterfaces(&list, &count, 1); }),
              "Refreshing interfaces ... Please wait ...\n");
    EXPECT_EQ(output_of([&] { cnainterface_getInterfaces(&list, &count, 0); }), "");
}

// Status 5 reaches the caller as 102, yet the record is traced first and the failure line follows.
// Date is empty because the record was zeroed and the fake leaves it alone. Provider is filled to
// its last byte, so the trace has to stop at the field's size: exactly 32 letters, then the
// closing quote.
TEST_F(Notes, DriverRecordIsTracedAlsoAfterAFailure) {
    calls().getIfDriver = [](const char*, CNA_IF_DRIVER* d) {
        std::strcpy(d->Name, "vncnic");
        std::memset(d->Provider, 'P', sizeof d->Provider);  // no terminator
        return CNA_STATUS{5};
    };
    show_traces();
    CNA_IF_DRIVER driver{};
    int rc = -1;
    const std::string out = output_of([&] { rc = cnainterface_getIfDriver("eth1", &driver); });
    EXPECT_EQ(rc, 102);
    testsupport::expect_in_order(out, {"ifName=\"eth1\"\n", "Got Date=\"\"\n", "Got Name=\"vncnic\"\n",
                                       "Got Provider=\"" + std::string(32, 'P') + "\"\n", "Call originated"});
}

}  // namespace
