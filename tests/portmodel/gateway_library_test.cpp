// The API load with the feature masks of the configuration, the free, the
// library state and the wrappers that load on demand.
#include "gateway_support.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <cna/wqm_binding.h>

#include <string>
#include <vector>

namespace {

// What the fake API saw, in order.
std::vector<std::string> g_log;
// What the fake load answers; any value but 0 makes the load fail.
CNA_STATUS g_loadStatus = 0;
// The fake API's own memory of its mask: the setter stores here and the getter reads it back, so a
// value outlives a free as long as the test runs. It starts at 2, bit 1 set and bit 0 clear.
CNA_UINT32 g_apiMask = 2;
CNA_UINT32 g_toolsMask = 0;
// The force argument of the latest IP read, as it reached the API.
CNA_BOOLEAN g_lastForce = 0;

// The fakes note loads, frees and mask writes in g_log, so a test can compare the whole order of
// calls. Mask reads are not noted.
class Library : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        // These globals are shared by all tests of the file, so traces of an earlier test are
        // wiped first.
        g_log.clear();
        g_loadStatus = 0;
        g_apiMask = 2;
        g_toolsMask = 0;
        CNAINTERFACE_API_CALLS& c = calls();
        c.loadLibrary = [] {
            g_log.push_back("load");
            return g_loadStatus;
        };
        c.freeLibrary = [] {
            g_log.push_back("free");
            return CNA_STATUS{0};
        };
        c.VNToolsGetAPIFeatures = [](CNA_VNTOOLS_API_FEATURES* f) {
            f->bitmask1 = g_toolsMask;
            return CNA_STATUS{0};
        };
        c.VNToolsSetAPIFeatures = [](CNA_VNTOOLS_API_FEATURES f) {
            g_toolsMask = f.bitmask1;
            g_log.push_back("tools mask " + std::to_string(f.bitmask1));
            return CNA_STATUS{0};
        };
        // Answers 0 each time and keeps nothing, so with no bit configured the log shows "npar
        // mask 0" at each load.
        c.NparGetAPIFeatures = [](CNA_NPAR_API_FEATURES* f) {
            f->bitmask1 = 0;
            return CNA_STATUS{0};
        };
        c.NparSetAPIFeatures = [](CNA_NPAR_API_FEATURES f) {
            g_log.push_back("npar mask " + std::to_string(f.bitmask1));
            return CNA_STATUS{0};
        };
        c.getAPIFeatures = [](CNA_API_FEATURES* f) {
            f->bitmask1 = g_apiMask;
            return CNA_STATUS{0};
        };
        c.setAPIFeatures = [](CNA_API_FEATURES f) {
            g_apiMask = f.bitmask1;
            g_log.push_back("api mask " + std::to_string(f.bitmask1));
            return CNA_STATUS{0};
        };
        c.getnetWQMAPIVersion = [](char* b, CNA_SIZE n) {
            snprintf(b, static_cast<size_t>(n), "%s", "02.00.25");
            return CNA_STATUS{0};
        };
        c.getIPPropertiesV2 = [](const char*, CNA_IF_IP_PROPERTIES**, CNA_BOOLEAN force) {
            g_lastForce = force;
            return CNA_STATUS{0};
        };
    }
    // Gives the live configuration, so a change made through it counts from the next load on.
    static CFGN_TRACE_CONFIG& cfg() { return *cfgn_get_trace_cfg_values(); }
};

// The API's own mask decides, at the load, whether the storage library is
// opened: it is written before the API is loaded.
TEST_F(Library, MasksAreSetBeforeTheApiLoads) {
    EXPECT_EQ(cnainterface_loadLibrary(), 0);
    // With nothing configured each mask is written back as it was read: 0, 0 and 2.
    EXPECT_EQ(g_log, (std::vector<std::string>{"tools mask 0", "npar mask 0", "api mask 2", "load"}));
    EXPECT_EQ(cnainterface_is_library_loaded(), 1);
}

TEST_F(Library, SecondLoadIsSilentAndTouchesNothing) {
    show_traces();
    // The first load must show the mask lines, or their absence in the second would prove nothing.
    EXPECT_NE(output_of([] { EXPECT_EQ(cnainterface_loadLibrary(), 0); }).find("bitmask1"), std::string::npos);
    // Cleared after the first load, so that any API call made by the second would show up.
    g_log.clear();
    const std::string out = output_of([] { EXPECT_EQ(cnainterface_loadLibrary(), 0); });
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(out.find("bitmask1"), std::string::npos) << out;
    EXPECT_EQ(out.find("returned rc"), std::string::npos) << out;
}

// Masks are read, changed and written at every real load. The first leaves API mask 2 and tools
// mask 0. The two settings then ask for bit 0 of the one and bit 3 of the other, so the reload
// must write 2 | 1 = 3 and 0 | 8 = 8, keeping the bits already there.
TEST_F(Library, ReloadAfterAFreeTakesTheMasksOfTheChangedConfiguration) {
    calls().setEventLogFilter = [](CNA_UINT32) { return CNA_STATUS{0}; };
    EXPECT_EQ(cnainterface_setEventLogFilter(5), 0);  // loads on demand
    const CNA_UINT32 firstApi = g_apiMask;
    const CNA_UINT32 firstTools = g_toolsMask;
    // Both bits must be clear at the start, or the reload could not be seen to set them.
    EXPECT_EQ(firstApi & 1u, 0u);
    EXPECT_EQ(firstTools & 8u, 0u);
    EXPECT_EQ(cnainterface_freeLibrary(), 0);
    EXPECT_EQ(cnainterface_is_library_loaded(), 0);

    give(cfg().net_cli_trace_param_netwqmapi_mask_1_bit_0, "L64-1");
    give(cfg().net_cli_trace_param_vntools_mask_1_bit_3, "ALL-1");
    g_log.clear();
    show_traces();
    calls().getNumberOfAdapters = [](CNA_UINT32* n) {
        *n = 2;
        return CNA_STATUS{0};
    };
    CNA_UINT32 adapters = 0;
    // No explicit load here: asking for the count loads the library again on demand.
    const std::string out = output_of([&] { adapters = cnainterface_getNumberOfAdapters(); });
    EXPECT_EQ(adapters, 2u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"tools mask " + std::to_string(firstTools | 8u), "npar mask 0",
                                               "api mask " + std::to_string(firstApi | 1u), "load"}));
    // The trace names the old and the new mask, for the tools 0x00000000 and then 0x00000008.
    char tools[96], api[96];
    std::snprintf(tools, sizeof tools, "Got VNTools bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (", firstTools,
                  firstTools | 8u);
    std::snprintf(api, sizeof api, "Got nteWQMAPI bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (", firstApi,
                  firstApi | 1u);
    testsupport::expect_in_order(out, {tools, "returned rc = 0x0; Feature set correctly.", api});
}

// The fakes store 3 even where they fail, so 0 shows that the wrapper drops the count on an error.
// A failed count leaves the library loaded.
TEST_F(Library, AdapterCountIsZeroAfterAnyFailure) {
    calls().getNumberOfAdapters = [](CNA_UINT32* n) {
        *n = 3;
        return CNA_STATUS{14};
    };
    EXPECT_EQ(cnainterface_getNumberOfAdapters(), 0u);
    EXPECT_EQ(pcna_interface->loaded, 1);
    // Unloaded so that the next count has to load first; with that load failing, the API must not
    // be asked at all.
    cnainterface_freeLibrary();
    g_loadStatus = 14;
    calls().getNumberOfAdapters = [](CNA_UINT32* n) {
        g_log.push_back("count");
        *n = 3;
        return CNA_STATUS{0};
    };
    EXPECT_EQ(cnainterface_getNumberOfAdapters(), 0u);
    EXPECT_EQ(g_log.back(), "load");  // the count was not asked
}

// Opening loads on demand but closing does not: without a library there can be nothing to release,
// so it returns 1 and leaves the log empty. A null handle pointer is refused only after the load.
// The API's error 10 on closing comes back as 102.
TEST_F(Library, AdapterOpenAndClose) {
    calls().getAdapterHandler = [](CNA_UINT32, CNA_HANDLE* h) {
        g_log.push_back("open");
        *h = 5;
        return CNA_STATUS{0};
    };
    calls().releaseAdapterHandler = [](CNA_HANDLE) {
        g_log.push_back("close");
        return CNA_STATUS{10};
    };
    EXPECT_EQ(cnainterface_releaseAdapterHandler(5), 1);  // not loaded: not asked
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(cnainterface_getAdapterHandler(0, nullptr), 1);
    EXPECT_EQ(g_log.back(), "load");  // loaded on demand, the open not asked
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnainterface_getAdapterHandler(0, &h), 0);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(cnainterface_releaseAdapterHandler(5), 102);
    EXPECT_EQ(g_log.back(), "close");
}

TEST_F(Library, LibraryStateFollowsLoadAndFree) {
    EXPECT_EQ(cnainterface_is_library_loaded(), 0);
    cnainterface_loadLibrary();
    EXPECT_EQ(cnainterface_is_library_loaded(), 1);
    cnainterface_freeLibrary();
    EXPECT_EQ(cnainterface_is_library_loaded(), 0);
    // The value is handed back as given, 3, and not reduced to 0 or 1.
    cnainterface_set_force_reload(3);
    EXPECT_EQ(cnainterface_get_force_reload(), 3u);
}

// The load's status 14 comes back as 102, and the loaded flag stays 0.
TEST_F(Library, FailingLoadLeavesTheLibraryUnloaded) {
    g_loadStatus = 14;
    EXPECT_EQ(cnainterface_loadLibrary(), 102);
    EXPECT_EQ(pcna_interface->loaded, 0);
    // The version reader gives an empty text, never a null pointer.
    const char* v = cnainterface_getnetWQMAPIVersion();
    ASSERT_NE(v, nullptr);
    // The fake would answer "02.00.25", so the empty text comes from the failed load. Further down
    // the load works and the version call itself fails, with the same result.
    EXPECT_STREQ(v, "");
    g_loadStatus = 0;
    calls().getnetWQMAPIVersion = [](char*, CNA_SIZE) { return CNA_STATUS{2}; };
    EXPECT_STREQ(cnainterface_getnetWQMAPIVersion(), "");
}

// When the tools mask cannot be read it is not written either, so its line is absent from the log,
// but the NPAR and API masks and the load still follow. The 0x66 in the trace is 102.
TEST_F(Library, FailingMaskStepsAreIgnored) {
    calls().VNToolsGetAPIFeatures = [](CNA_VNTOOLS_API_FEATURES*) { return CNA_STATUS{41}; };
    show_traces();
    const std::string out = output_of([] { EXPECT_EQ(cnainterface_loadLibrary(), 0); });
    EXPECT_NE(out.find("cnainterface_setVNToolsSetAPIFeatures returned rc = 0x66; Ignoring it."), std::string::npos)
        << out;
    EXPECT_EQ(g_log, (std::vector<std::string>{"npar mask 0", "api mask 2", "load"}));
}

TEST_F(Library, ExtraMaskMessagesOnlyWhenAskedFor) {
    EXPECT_EQ(output_of([] { cnainterface_loadLibrary(); }), "");
    // Masks are set only at a real load, so the library has to be freed before the messages can
    // appear.
    cnainterface_freeLibrary();
    cfgn_force_display_extra_messages_for_mask_setting();
    const std::string out = output_of([] { cnainterface_loadLibrary(); });
    testsupport::expect_in_order(out, {"\nGot VNTools bitmask1: 0x", "\n\n", "\nGot NPAR bitmask1: 0x", "\n\n",
                                       "\nGot nteWQMAPI bitmask1: 0x", "\n\n"});
}

// The first read reaches the API with force 1 although the caller passed 0. After that the
// caller's own flag goes through: 0 stays 0 and 1 stays 1.
TEST_F(Library, FirstIpReadOfTheProcessBypassesTheCache) {
    CNA_IF_IP_PROPERTIES* p = nullptr;
    EXPECT_EQ(cnainterface_getIPPropertiesV2("eth1", &p, 0), 0);
    EXPECT_EQ(g_lastForce, 1);
    EXPECT_EQ(g_log.back(), "load");
    EXPECT_EQ(cnainterface_getIPPropertiesV2("eth1", &p, 0), 0);
    EXPECT_EQ(g_lastForce, 0);
    EXPECT_EQ(cnainterface_getIPPropertiesV2("eth1", &p, 1), 0);
    EXPECT_EQ(g_lastForce, 1);
}

// Unlike the adapter count, this wrapper goes on after a failed load. If the call itself succeeds,
// the load's 102 is returned; if it fails, its own code, here 29, takes the place of the load's.
TEST_F(Library, OnDemandWrappersCallTheApiWhateverTheLoadReported) {
    g_loadStatus = 14;
    calls().setEventLogFile = [](const char*) {
        g_log.push_back("log file");
        return CNA_STATUS{0};
    };
    EXPECT_EQ(cnainterface_setEventLogFile("/tmp/x"), 102);  // the load's result
    EXPECT_EQ(g_log.back(), "log file");
    calls().setEventLogFile = [](const char*) { return CNA_STATUS{29}; };
    EXPECT_EQ(cnainterface_setEventLogFile("/tmp/x"), 29);
}

// With the real API on a simulated host: the configuration that clears the
// storage-library bit keeps the very first load from opening it.
TEST(LibraryOnHost, StorageLibraryBitDecidesTheFirstLoad) {
    testsupport::reset_sim_host({"--adapters", "tazmir"});
    // A failed load earlier in this process would be remembered.
    wqCloseVNWQMLibrary();
    VNWQMInitStatus = VNWQM_NOT_TRIED;
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    // Earlier tests in this process replaced entries of the call table; this one needs the real
    // functions behind the wrappers.
    cnainterface_reset_calls();
    cnainterface_init();

    ASSERT_EQ(cnainterface_loadLibrary(), 0);
    // The control case: with the default configuration the storage library is opened, so a
    // different outcome below is due to the changed bit.
    EXPECT_EQ(VNWQMInitStatus, VNWQM_OPEN);
    // Without the free the second load would return at once and never look at the changed
    // configuration.
    ASSERT_EQ(cnainterface_freeLibrary(), 0);

    CFGN_TEXT& bit = cfgn_get_trace_cfg_values()->net_cli_trace_param_netwqmapi_mask_1_bit_1;
    snprintf(bit.value, sizeof bit.value, "%s", "L64-0");
    // The text alone is not enough for this entry, which is filled by hand: the setting is also
    // marked active.
    bit.active = 1;
    ASSERT_EQ(cnainterface_loadLibrary(), 0);
    // Any state but open will do. The free above must therefore also have ended the open state, or
    // the old value would still stand here.
    EXPECT_NE(VNWQMInitStatus, VNWQM_OPEN);
    CNA_API_FEATURES f{};
    cnaGetAPIFeatures(&f);
    EXPECT_EQ(f.bitmask1 & CNA_API_FEATURE_BM1_ALLOW_WQM, 0u);
    cnainterface_freeLibrary();
    // The API keeps its mask after the library is freed, so the default is written back, and the
    // configuration after it, to keep the cleared bit from later tests.
    cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
    cfgn_init_trace_cfg_values();
}

}  // namespace
