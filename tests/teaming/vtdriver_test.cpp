// The VLAN/teaming gate's driver queries and the driver-package reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cna/cna_drivers.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "portmodel/feature_switches.h"
#include "simhost_fixture.h"
#include "teaming/vt_model.h"
#include "teaming/vtdriver.h"
#include "test_upper.h"
#include "testsupport.h"

namespace {

// Checks the driver-package reader on file names and on small inf texts written to a temporary
// folder, and the VLAN/teaming gate against fakes hooked into the interface call table. The fakes
// take their answers from file-level variables and count their calls there, so a test sets the
// variables, calls the code and then reads the counters. Hooks and trace settings outlive a single
// call, which is why the VtGate fixture puts them back around each test. The last test pins the
// fixed results of entry points that have no work here.
TEST(VtDriverPackage, FileTypeOfName) {
    struct Case {
        const char* name;
        int type;
    };
    // Type 2 is a zip name, 3 an inf name and 1 neither. Case and a trailing line feed do not
    // matter, but a name that is nothing except the extension, such as ".zip", counts as neither.
    const Case cases[] = {
        {"pkg.ZIP", 2}, {"pkg.zip\n", 2}, {"a.INF", 3},   {"a.inf\n", 3},  {".zip", 1},
        {"pkg.zipx", 1}, {"", 1},        {"pkg", 1},      {"x.Zip", 2},    {".inf\n", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(vtdriver_determine_file_type(c.name), c.type) << c.name;
    EXPECT_EQ(vtdriver_determine_file_type(nullptr), 1);
}

class PackageFolder : public ::testing::Test {
protected:
    void SetUp() override { testsupport::sim_host(); }
    // The file name is fixed because the version reader is given only the folder and looks for
    // this name in it. A second call in the same test replaces the text of the first.
    std::string inf(const std::string& text) {
        const std::string path = dir_.file("vnvtidmp.inf");
        testsupport::write_text(path, text);
        return path;
    }
    testsupport::TempDir dir_;
};

TEST_F(PackageFolder, VersionTextFollowsTheFirstDriverVerComma) {
    char out[64];
    ASSERT_EQ(vtdriver_get_verstr_from_file(inf("\n[Version]\nDriverVer=07/01/2010,4.0.551.0\nDriverVer=1,9.9\n").c_str(),
                                            out, sizeof out),
              0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check;
    // what follows the version is left open.
    EXPECT_EQ(std::string(out).rfind("4.0.551.0", 0), 0u) << out;
    VT_VERSION v{};
    EXPECT_EQ(vtdriver_get_driver_version_from_inf_file(dir_.path().c_str(), &v), 0);
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.sub, 551);

    // No comma: an empty text, which is no version.
    ASSERT_EQ(vtdriver_get_verstr_from_file(inf("driverver=07/01/2010\n").c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(vtdriver_get_driver_version_from_inf_file(dir_.path().c_str(), &v), 1);

    // The text is cut to the caller's buffer.
    char small[4];
    ASSERT_EQ(vtdriver_get_verstr_from_file(inf("DriverVer=x,4.0.551.0\n").c_str(), small, sizeof small), 0);
    EXPECT_STREQ(small, "4.0");
}

TEST_F(PackageFolder, MissingPackagesAndZipPackages) {
    VT_VERSION v{};
    EXPECT_EQ(vtdriver_get_driver_version_from_inf_file(dir_.path().c_str(), &v), 1);  // no vnvtidmp.inf
    EXPECT_EQ(vtdriver_get_driver_version_from_inf_file(dir_.file("absent.zip").c_str(), &v), 1);
    testsupport::write_text(dir_.file("pkg.zip"), "PK");
    // A zip that exists is answered with 190, an absent one with 1, so a caller can tell the two
    // apart.
    EXPECT_EQ(vtdriver_get_driver_version_from_inf_file(dir_.file("pkg.zip").c_str(), &v), 190);
    char out[8];
    EXPECT_EQ(vtdriver_get_verstr_from_file(dir_.file("absent.inf").c_str(), out, sizeof out), 1);
    EXPECT_EQ(vtdriver_get_verstr_from_file(nullptr, out, sizeof out), 1);
    EXPECT_EQ(vtdriver_get_verstr_from_file(dir_.file("x").c_str(), out, 0), 1);
}

// The driver information the fakes hand out.
CNA_BOOLEAN g_r4Loaded = 0;
int g_vtCalls = 0;
CNA_BOOLEAN g_lastAfresh = 0;
CNA_STATUS fake_vt_info(CNA_VTDRIVER_PROPERTIES* p, CNA_BOOLEAN force_non_cache) {
    ++g_vtCalls;
    g_lastAfresh = force_non_cache;
    std::memset(p, 0, sizeof *p);
    // Code that prints this field must stop at its size. The output test below expects 31
    // characters of it.
    std::memset(p->VTDriverVersion, 'v', sizeof p->VTDriverVersion);  // no terminating zero
    p->IsR4DriverLoaded = g_r4Loaded;
    return CNA_STATUS_SUCCESS;
}

class VtGate : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        cfgn_init_trace_cfg_values();
        // The reset comes before the hook; the other way round it would remove the fake again.
        cnainterface_reset_calls();
        cnainterface_calls().getVTDriverInfo = &fake_vt_info;
        g_r4Loaded = 0;
        g_vtCalls = 0;
    }
    void TearDown() override {
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
    }
};

TEST_F(VtGate, OpensForTheOverrideOrTheR4Driver) {
    EXPECT_EQ(vtdriver_CAN_vt_actions_be_performed(0), 0);
    g_r4Loaded = 1;
    EXPECT_EQ(vtdriver_isR4VDriverInstalled(1), 1);
    EXPECT_EQ(vtdriver_CAN_vt_actions_be_performed(0), 1);
    g_r4Loaded = 0;
    // The reference writes into the live configuration, so the gate sees each change at its next
    // call.
    CFGN_BOOL& key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00;
    key = {1, 1};
    const int before = g_vtCalls;
    EXPECT_EQ(vtdriver_CAN_vt_actions_be_performed(0), 1);
    EXPECT_EQ(g_vtCalls, before);  // the override asks the API nothing
    key = {0, 1};
    EXPECT_EQ(vtdriver_CAN_vt_actions_be_performed(0), 0);
}

TEST_F(VtGate, DriverInformationShowsBothBlocks) {
    testsupport::capture_stdout();
    EXPECT_EQ(vtdriver_testGetVTDriverInfo(1), 0);
    // Output goes through the trace layer, so it is flushed before the captured text is taken.
    tracen_flush_console();
    const std::string out = testsupport::captured_stdout();
    testsupport::expect_in_order(out, {"Cached VTDriverProperties\n", "  Tazmir VT Driver Loaded: false\n",
                                       "  Tazmir VT DriverVersion: " + std::string(31, 'v') + "\n",
                                       "NONCached VTDriverProperties\n", "  R4+ VT Driver Loaded: false\n"});
}

// Loading the adapters ends with the installation check's flag set and one
// question to the API, asked afresh.
TEST_F(VtGate, AdapterLoadAsksTheDriverAfresh) {
    NICADAPTER_UPPER_SERVICES services = test_model_services();
    // The teaming model's own hook takes the place of the test default, and it must be bound
    // before the port table is built for the load to reach the driver question.
    services.followModel = &TEAMS_follow_model;
    bind_test_model_services(services);
    testsupport::capture_stdout();
    ASSERT_EQ(nicadapter_initPortTable(), 0);
    tracen_flush_console();
    testsupport::captured_stdout();
    EXPECT_GT(nicadapter_get_number_of_active_ports(), 0);
    // SetUp zeroed the counter, so 1 means the whole load asked exactly once.
    EXPECT_EQ(g_vtCalls, 1);
    EXPECT_EQ(g_lastAfresh, 1);
    nicadapter_unloadAdapters();
    bind_test_model_services();
}

// The driver list: one retry with the size the API asks for.
int g_listCalls = 0;
CNA_SIZE g_needed = 0;
CNA_UINT8 g_first = 1;
CNA_STATUS fake_list(CNA_VELNOR_DRIVERS* d, CNA_SIZE* size) {
    ++g_listCalls;
    if (*size < g_needed) {
        *size = g_needed;
        return CNA_STATUS_BUFFER_TOO_SMALL;
    }
    // Clears as many bytes as the caller claims to own, so a caller that passed the larger size
    // without growing its buffer would be overrun here.
    std::memset(d, 0, *size);
    reinterpret_cast<CNA_UINT8*>(d)[0] = g_first;
    return CNA_STATUS_SUCCESS;
}

TEST_F(VtGate, Windows5xDriverListAsksOnceMore) {
    cnainterface_calls().isNICWindows5xDriverInstalled = &fake_list;
    struct Case {
        CNA_SIZE needed;
        CNA_UINT8 first;
        int calls;
        int result;
    };
    // The first buffer holds at least 212 bytes but fewer than 277, hence one call or two. Only a
    // first byte of exactly 1 counts as installed: 0 and 2 both give 0.
    const Case cases[] = {
        {212, 1, 1, 1},
        {212, 0, 1, 0},
        {212 + 65, 1, 2, 1},
        {1u << 20, 2, 2, 0},
    };
    for (const Case& c : cases) {
        g_listCalls = 0;
        g_needed = c.needed;
        g_first = c.first;
        EXPECT_EQ(isNICWindows5xDriverInstalled(), c.result) << c.needed;
        EXPECT_EQ(g_listCalls, c.calls) << c.needed;
    }
}

TEST(VtDriverEntryPoints, NothingToDoOnThisPlatform) {
    EXPECT_EQ(vtdriver_vtsave_implementation(nullptr), 190);
    EXPECT_EQ(vtdriver_vtrestore_implementation("x"), 190);
    EXPECT_EQ(vtdriver_vtsave_implementation_V2("x"), 190);
    EXPECT_EQ(vtdriver_vtrestore_implementation_V2(nullptr), 190);
    int saved = 7;
    EXPECT_EQ(vtdriver_SAVE_and_REMOVE_VT_upon_LLA_change_by_user(&saved), 0);
    // The call reports success without touching the caller's value, so 7 must survive.
    EXPECT_EQ(saved, 7);
    EXPECT_EQ(vtdriver_RESTORE_VT_upon_LLA_change_by_user(), 0);
    EXPECT_EQ(vtdriver_check_vtdriver_installation(1), 0);
    EXPECT_EQ(vtdriver_check_vtdriver_installation_set_active(1), 0);
}

}  // namespace
