// Wrappers with behaviour of their own: statuses that become notes or
// success, the chip reset the configuration suppresses, console lines and
// traces around the call.
#include "gateway_support.h"

#include "testsupport.h"

#include <cstring>

namespace {

CNA_STATUS g_status = 0;
int g_calls = 0;

class Notes : public GatewayTest {
protected:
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
    static void suppress_chip_reset() { give(cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_22, "L"); }
};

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
    EXPECT_EQ(cnainterface_isChipResetSupported(1, nullptr), 100);
    EXPECT_EQ(g_calls, 0);

    CNA_BOOLEAN supported = 0;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 0);
    EXPECT_EQ(supported, 1);
    g_status = 10;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 102);

    suppress_chip_reset();
    g_calls = 0;
    supported = 1;
    EXPECT_EQ(cnainterface_isChipResetSupported(1, &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(Notes, InterfaceListAnnouncesARefresh) {
    calls().getInterfaces = [](CNA_INTERFACE_ATTR**, CNA_UINT32*, CNA_BOOLEAN) { return CNA_STATUS{0}; };
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    EXPECT_EQ(output_of([&] { cnainterface_getInterfaces(&list, &count, 1); }),
              "Refreshing interfaces ... Please wait ...\n");
    EXPECT_EQ(output_of([&] { cnainterface_getInterfaces(&list, &count, 0); }), "");
}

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
