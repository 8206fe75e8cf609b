// Gateway wrappers over a fake API: the status mapping of the common shape,
// the other shapes of the wrapper table, and the wrappers that answer
// without the API.
#include "gateway_support.h"

#include "testsupport.h"

#include <cstring>

namespace {

CNA_STATUS g_status = 0;   // what the fake API answers
int g_calls = 0;           // how often it was called
// The argument a fake last received, kept by the fakes that check how a wrapper converts its
// input.
CNA_UINT32 g_lastValue = 0;

// Ignores its arguments and leaves the port handle unwritten; only the status and the number of
// calls matter to the tests that use it.
CNA_STATUS fake_open(CNA_HANDLE, CNA_UINT32, CNA_HANDLE*) {
    ++g_calls;
    return g_status;
}

// Clears the shared globals before each test but installs no fakes: a test replaces just the rows
// it needs after SetUp, and the other rows keep the real calls.
class Wrappers : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        g_status = 0;
        g_calls = 0;
        g_lastValue = 0;
    }
};

// A fixed set of statuses passes through and the rest collapse into 102. The rows include
// neighbours on both sides of that choice: 68 stays 68 but 69 gives 102, and 76 stays 76 but 77
// gives 102.
TEST_F(Wrappers, CommonShapeMapsEveryStatus) {
    calls().openPortByAdapter = fake_open;
    show_traces();
    const struct {
        CNA_STATUS status;
        int rc;
    } cases[] = {
        {0, 0},   {1, 102},  {10, 102}, {11, 102}, {14, 102}, {29, 29}, {3, 3},   {46, 46}, {2, 2},
        {26, 26}, {30, 102}, {33, 33},  {44, 44},  {50, 50},  {52, 52}, {68, 68}, {69, 102}, {76, 76},
        {77, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        g_status = c.status;
        CNA_HANDLE port = 0;
        int rc = -1;
        const std::string out = output_of([&] { rc = cnainterface_openPortByAdapter(1, 0, &port); });
        EXPECT_EQ(rc, c.rc);
        EXPECT_NE(out.find("Entering: cnainterface_openPortByAdapter"), std::string::npos);
        // The failure trace shows the API's own status, also where the caller sees 102.
        const std::string failure =
            "Call originated by fn: cnainterface_openPortByAdapter (";
        if (c.status == 0) {
            EXPECT_EQ(out.find("Call originated"), std::string::npos) << out;
        } else {
            // The search for the result starts at the failure line, so a number printed earlier
            // cannot satisfy it. For status 14 the caller gets 102 while this line must read
            // result=14(0x.
            const size_t at = out.find(failure);
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_NE(out.find("result=" + std::to_string(c.status) + "(0x", at), std::string::npos) << out;
        }
    }
    // One API call for each row: a failing status is not retried.
    EXPECT_EQ(g_calls, static_cast<int>(std::size(cases)));
}

// Without show_traces the same failure leaves the console empty, but the mapping to 102 still
// takes place.
TEST_F(Wrappers, FailureTraceIsDebugOutputOnly) {
    calls().openPortByAdapter = fake_open;
    g_status = 14;
    CNA_HANDLE port = 0;
    EXPECT_EQ(output_of([&] { EXPECT_EQ(cnainterface_openPortByAdapter(1, 0, &port), 102); }), "");
}

TEST_F(Wrappers, OtherShapesOfTheTable) {
    show_traces();
    // Raw: the caller maps the status itself.
    calls().disableAndLoadFlashImageBufferV2 = [](CNA_HANDLE, CNA_UINT8*, CNA_UINT32, CNA_BOOLEAN,
                                                  CNA_LOADFLASH_UPDATE_HANDLER) -> CNA_STATUS { return g_status; };
    // 11 tells this shape from the common one, which would return 102 for it. The failure trace
    // appears for each nonzero status all the same.
    for (CNA_STATUS s : {0u, 11u, 46u, 33u}) {
        g_status = s;
        int rc = -1;
        const std::string out =
            output_of([&] { rc = cnainterface_disableAndLoadFlashImageBufferV2(1, nullptr, 0, 1, nullptr); });
        EXPECT_EQ(rc, static_cast<int>(s));
        EXPECT_EQ(out.find("Call originated") != std::string::npos, s != 0) << out;
    }
    // Closing trace on success and failure alike.
    calls().getAdapterBootInfo = [](CNA_HANDLE, CNA_BOOTINFO_T*) -> CNA_STATUS { return g_status; };
    for (CNA_STATUS s : {0u, 3u, 29u, 14u}) {
        g_status = s;
        int rc = -1;
        const std::string out = output_of([&] { rc = cnainterface_getAdapterBootInfo(1, nullptr); });
        const int expect = s == 14 ? 102 : static_cast<int>(s);
        EXPECT_EQ(rc, expect);
        char line[96];
        // The closing trace carries the mapped code, in hexadecimal and then in decimal: status 14
        // must be shown as rc=66 (102), not as 14.
        std::snprintf(line, sizeof line, "cnainterface_getAdapterBootInfo() function returns rc=%x (%d)", expect,
                      expect);
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    // Texts: the API's pointer; the option goes over as its low byte.
    calls().getIfPropertyOptionDescription = [](CNA_UINT32, CNA_UINT32, CNA_UINT8 option) -> const char* {
        g_lastValue = option;
        return "Enabled";
    };
    // 0x1203 is cut to 0x03, so the fake records 3. Traces are still on here, and output_of keeps
    // them off the test's own console.
    output_of([] { EXPECT_STREQ(cnainterface_getIfPropertyOptionDescription(1, 2, 0x1203), "Enabled"); });
    EXPECT_EQ(g_lastValue, 3u);
    // Booleans: the low byte, no status.
    calls().isR4VPort = [](CNA_HANDLE h) -> CNA_BOOLEAN { return h == 7 ? 1 : 0; };
    output_of([] {
        EXPECT_EQ(cnainterface_isR4VPort(7), 1);
        EXPECT_EQ(cnainterface_isR4VPort(8), 0);
    });
}

// The flag is tested for zero or nonzero and its value is not forwarded: 5 is sent as 1, just as 1
// is, and 0 is sent as 2.
TEST_F(Wrappers, BeaconOnIsOneAndOffIsTwo) {
    calls().setBeaconStatus = [](CNA_HANDLE, CNA_UINT32 v) -> CNA_STATUS {
        g_lastValue = v;
        return 0;
    };
    const struct {
        CNA_BOOLEAN on;
        CNA_UINT32 sent;
    } cases[] = {{1, 1}, {5, 1}, {0, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(cnainterface_setBeaconStatus(3, c.on), 0);
        EXPECT_EQ(g_lastValue, c.sent) << int(c.on);
    }
}

// No fakes are installed because these wrappers produce their answers themselves. They still trace
// their entry, and those that answer 29 or 3 also trace a failure; resetPort answers 0 and must
// not.
TEST_F(Wrappers, AnswersWithoutTheApi) {
    show_traces();
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can fix its own
        // arguments although the signatures differ.
        int (*run)();
        int rc;
        bool failureTrace;
    } cases[] = {
        {"cnainterface_resetDCBX", [] { return cnainterface_resetDCBX(1); }, 29, true},
        {"cnainterface_runDiagLoopback", [] { return cnainterface_runDiagLoopback(1, 0, nullptr); }, 29, true},
        {"cnainterface_getPortInterface", [] { return cnainterface_getPortInterface("eth1", nullptr); }, 3, true},
        {"cnainterface_saveConfigToFile", [] { return cnainterface_saveConfigToFile("x"); }, 3, true},
        {"cnainterface_restoreConfigFromFile", [] { return cnainterface_restoreConfigFromFile("x", 1); }, 3, true},
        {"cnainterface_resetPort", [] { return cnainterface_resetPort(1); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        const std::string out = output_of([&] { rc = c.run(); });
        EXPECT_EQ(rc, c.rc);
        EXPECT_NE(out.find(std::string("Entering: ") + c.name), std::string::npos) << out;
        EXPECT_EQ(out.find(std::string("Call originated by fn: ") + c.name) != std::string::npos, c.failureTrace)
            << out;
    }
}

// Readers of calls the API does not offer must not hand out the caller's
// untouched record as data.
TEST_F(Wrappers, PlaceholderReadersAnswerNotSupportedAndLeaveTheRecord) {
    unsigned char record[64];
    // A nonzero pattern, so that a wrapper that cleared the record would be noticed as well as one
    // that filled it.
    std::memset(record, 0xA5, sizeof record);
    const struct {
        const char* name;
        int (*run)(unsigned char*);
    } cases[] = {
        {"virtual port statistics", [](unsigned char* r) { return cnainterface_getVirtualPortStatistics(1, r); }},
        {"TCP/IP statistics", [](unsigned char* r) { return cnainterface_getTCPIPCStatistics(1, r); }},
        {"WOL filters", [](unsigned char* r) { return cnainterface_getPortWOLFilters(1, r); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(record), 29) << c.name;
        // ASSERT ends the test at the first changed byte instead of reporting up to 64 of them.
        for (unsigned char b : record) ASSERT_EQ(b, 0xA5) << c.name;
    }
    // Unlike the readers above, this one succeeds and does write: the 7 must be replaced by 1.
    CNA_UINT32 mode = 7;
    EXPECT_EQ(cnainterface_getVLANMode(1, &mode), 0);
    EXPECT_EQ(mode, 1u);
}

// The three calls cover the gaps a trace line may have. A null file name or function name is
// printed as empty text, and so is a missing description, as for status 14, which the fake answers
// with null. The description is repeated on a second line whose prefix is Debug when the name
// passed is the literal __FUNCTION__.
TEST_F(Wrappers, FailureTraceLines) {
    calls().getNETWQMAPIErrorDescription = [](CNA_STATUS s) -> const char* {
        return s == 29 ? "Function is not supported by this hardware/driver/api stack" : nullptr;
    };
    show_traces();
    const std::string out = output_of([] {
        cnainterface_LOG_WITH_FN(12, "gw.cpp", 400, "cnainterface_x", 29);
        cnainterface_LOG_WITH_FN(13, nullptr, 400, "__FUNCTION__", 29);
        cnainterface_LOG_WITH_FN(14, nullptr, 400, nullptr, 14);  // no text for 14
    });
    testsupport::expect_in_order(
        out, {"Call originated by fn: cnainterface_x (12 gw.cpp) result=29(0x1d) Function is not supported",
              "cnainterface_LOG_WITH_FN: Function is not supported by this hardware/driver/api stack\n",
              "Call originated by fn: __FUNCTION__ (13 ) result=29(0x1d) Function",
              "Debug: Function is not supported by this hardware/driver/api stack\n",
              "Call originated by fn:  (14 ) result=14(0xe) ", "cnainterface_LOG_WITH_FN: \n"});
    // At the default level nothing of it shows.
    cfgn_get_trace_cfg_values()->net_cli_trace_level.value = 100;
    // A line logged at level 400 is dropped once the configured level is 100.
    EXPECT_EQ(output_of([] { cnainterface_LOG_WITH_FN(1, "f", 400, "n", 29); }), "");
}

// The two API mask wrappers turn 3 and 29 into 0, whereas the VNTools wrapper passes both on.
// Status 41 becomes 102 in all three.
TEST_F(Wrappers, ApiMaskWrappersCountNotSupportedAsSuccess) {
    calls().getAPIFeatures = [](CNA_API_FEATURES*) -> CNA_STATUS { return g_status; };
    calls().setAPIFeatures = [](CNA_API_FEATURES) -> CNA_STATUS { return g_status; };
    calls().VNToolsSetAPIFeatures = [](CNA_VNTOOLS_API_FEATURES) -> CNA_STATUS { return g_status; };
    const struct {
        CNA_STATUS status;
        int api;
        int vntools;
    } cases[] = {{0, 0, 0}, {3, 0, 3}, {29, 0, 29}, {41, 102, 102}};
    for (const auto& c : cases) {
        g_status = c.status;
        CNA_API_FEATURES f{};
        EXPECT_EQ(cnainterface_getAPIFeatures(&f), c.api) << c.status;
        EXPECT_EQ(cnainterface_setAPIFeatures(f), c.api) << c.status;
        EXPECT_EQ(cnainterface_VNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{}), c.vntools) << c.status;
    }
}

TEST_F(Wrappers, MemoryRelease) {
    calls().freeMem = [](void*) -> CNA_STATUS {
        ++g_calls;
        return 1;
    };
    calls().cnaFreeMem = [](void* p) -> CNA_STATUS { return p ? 0 : 1; };
    // A local variable will do as the buffer, since neither fake releases anything.
    int block = 0;
    EXPECT_EQ(cnainterface_freeMem(nullptr), 0);
    EXPECT_EQ(g_calls, 0);  // a null buffer never reaches the API
    // The fake answers 1, yet the wrapper reports 0: the API's status is dropped here.
    EXPECT_EQ(cnainterface_freeMem(&block), 0);
    EXPECT_EQ(g_calls, 1);
    // This wrapper hands back 1 as it is, where the common shape would have made it 102.
    EXPECT_EQ(cnainterface_cnaFreeMem(nullptr), 1);
    EXPECT_EQ(cnainterface_cnaFreeMem(&block), 0);
}

}  // namespace
