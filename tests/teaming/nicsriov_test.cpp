// SR-IOV operations in process on a simulated host of two Kestra adapters
// (ports 1-2 and 3-4). What the simulator cannot give (partitioning
// management functions, an active partition region, SR-IOV status words)
// comes from fakes in the gateway's call table.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cna/wqm_binding.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "teaming/nicsriov.h"
#include "testsupport.h"

namespace {

using testsupport::expect_in_order;

// Resets the tracer and the configuration before the call, so a setting the call depends on has to
// be made inside it. The result of the call is dropped; tests that need a return code write it to
// a variable captured by reference.
template <typename Call>
std::string captured(Call&& call) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    call();
    // Lines the tracer still holds must reach stdout before the capture is read, or they would be
    // missing from the returned text.
    tracen_flush_console();
    return testsupport::captured_stdout();
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The partitioning facts the fakes report: one management function per
// name, all of the first adapter.
char g_serial[32];
// How many names mgmt_functions claims to have. A test that wants another number sets it before
// partitioned_first_adapter, because the list is read during the rebuild there.
CNA_UINT32 g_names_reported = 1;
// The adapter status word that sriov_status hands out: the display shows 1 as enabled and 0 as
// disabled. It is read at each query, so a test can change it between two calls.
CNA_UINT32 g_status = 1;

CNA_STATUS mgmt_functions(char* buffer, CNA_UINT32* port, CNA_UINT32* count) {
    // The buffer holds 128 names of 64 bytes; the count may say more.
    const CNA_UINT32 filled = g_names_reported < 128 ? g_names_reported : 128;
    // Names sit at fixed 64-byte steps and count from 1: index 0 gives "eth1" at offset 0, and
    // index 127 gives "eth128" at offset 8128, the last slot of the buffer.
    for (CNA_UINT32 i = 0; i < filled; ++i) std::snprintf(buffer + 64 * i, 64, "eth%u", i + 1);
    *port = 0;
    *count = g_names_reported;
    return CNA_STATUS_SUCCESS;
}
// Answers the first adapter's serial number whichever name is asked, which ties each reported
// management function to that adapter. Clearing 80 bytes before copying 32 leaves a terminating
// zero even when the serial fills all of g_serial.
CNA_STATUS serial_of(char*, char* serial) {
    std::memset(serial, 0, 80);
    std::memcpy(serial, g_serial, sizeof g_serial);
    return CNA_STATUS_SUCCESS;
}
// Function 0 is the partitioned NIC function of physical port 0; the other
// records are of port 1 and not partitioned.
CNA_STATUS active_region(char*, CNA_SIZE size, CNA_UINT32* words) {
    // Accepts just the 2048-byte region, so a caller that passes another size gets an error
    // instead of records.
    if (size != 2048) return CNA_STATUS_INVALID_PARAM;
    std::memset(words, 0, size);
    auto* records = reinterpret_cast<CNA_NPAR_ROM_SETTINGS_T*>(words);
    // Eight records, indexed by PCI function. Record 0 differs from the others both in its port
    // number and in bit 1 of its mask; the rest of the region stays zero.
    for (int i = 0; i < 8; ++i) {
        records[i].port_num = i == 0 ? 0 : 1;
        records[i].cap_mask = i == 0 ? 0x80000002u : 0x80000000u;
    }
    return CNA_STATUS_SUCCESS;
}
CNA_STATUS capability_masks(char*, CNA_UINT32* data, CNA_UINT32* size) {
    // Supports a size query first: with no buffer, or one under 8 bytes, it stores the needed 8
    // (two 32-bit words) and fails. The caller is expected to come back with a buffer of that
    // size.
    if (data == nullptr || *size < 8) {
        *size = 8;
        return CNA_STATUS_INVALID_PARAM;
    }
    // The same two masks as in active_region: function 0 has bit 1 set, function 1 does not.
    data[0] = 0x80000002u;
    data[1] = 0x80000000u;
    return CNA_STATUS_SUCCESS;
}
// Ignores the handle, so each adapter gets the same answer: the status from g_status and 8 VFs on
// either port. The last output is left untouched.
CNA_STATUS sriov_status(CNA_HANDLE, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2, CNA_UINT32*) {
    *status = g_status;
    *vf1 = 8;
    *vf2 = 8;
    return CNA_STATUS_SUCCESS;
}

class Sriov : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "kestra,kestra"});
        // Library and load status go back to closed and untried, so that the outcome of a load in
        // an earlier test does not carry over into this one.
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        // The default calls have to be back before the port table is loaded, since the loading
        // must see the simulated host and not a fake left in the table.
        cnainterface_reset_calls();
        nicadapter_initPortTable();
        // The tests index ports 0 to 3 and adapters 0 and 1 directly. A fatal failure here keeps
        // the test body from running with entries that do not exist.
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
        // The serial exists only once the ports are loaded. It is copied as raw bytes of the full
        // array size, with no reliance on a terminating zero.
        std::memcpy(g_serial, nicadapter_get_instance_adapter(0)->adapter.SerialNumber, sizeof g_serial);
        g_names_reported = 1;
        g_status = 1;
        nicsriov_init_user_input();
    }
    void TearDown() override {
        nicadapter_unloadAdapters();
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        // The calls are reset before the partition list is rebuilt. In the opposite order the
        // rebuild would ask the fakes again and leave a partitioned adapter in the global list for
        // the next test.
        cnainterface_reset_calls();
        nicsriov_BuildAdapterNPARInformation();
        cfgn_init_trace_cfg_values();
    }
    // Makes the first adapter look partitioned. The four fakes go in first and the rebuild comes
    // last, because the rebuild is what reads them into gNparMgmtList and gNparListCount;
    // installing them alone would change neither.
    static void partitioned_first_adapter() {
        CNAINTERFACE_API_CALLS& c = cnainterface_calls();
        c.NparGetMgmtFunc = &mgmt_functions;
        c.NparGetSerialID = &serial_of;
        c.NparR4VReadActiveNparRegion = &active_region;
        c.NparGetPCIFunctionCapabilityMasks = &capability_masks;
        nicsriov_BuildAdapterNPARInformation();
    }
};

TEST(SriovHelpString, RangeTextAndItsBounds) {
    char text[256] = {};
    EXPECT_EQ(nicsriov_get_help_string_VF_v2(text, sizeof text, 64), 0);
    EXPECT_STREQ(text, "0 ... 64");
    // Six bytes hold five characters and the terminating zero, so "0 ... 64" is cut to "0 ...".
    // The x filling shows that the zero is really written.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(nicsriov_get_help_string_VF_v2(small, sizeof small, 64), 0);
    EXPECT_STREQ(small, "0 ...");  // at most size - 1 characters
    // A buffer of one byte has no room for any text: the call answers 1 and leaves the byte as it
    // was. A null buffer is refused with the same 1.
    char one[1] = {'x'};
    EXPECT_EQ(nicsriov_get_help_string_VF_v2(one, 1, 64), 1);
    EXPECT_EQ(one[0], 'x');
    EXPECT_EQ(nicsriov_get_help_string_VF_v2(nullptr, 256, 64), 1);
}

TEST(SriovFormats, MacTextsAndModel) {
    const CNA_UINT8 zero[6] = {};
    const CNA_UINT8 mac[6] = {0x00, 0x0e, 0x1e, 0xab, 0xcd, 0xef};
    // The two formatters differ for a missing address: this one says "None" for null and for all
    // zeros, while the _v2 one prints six zero bytes for both.
    EXPECT_STREQ(nicsriov2_get_MAC_string(nullptr), "None");
    EXPECT_STREQ(nicsriov2_get_MAC_string(zero), "None");
    EXPECT_STREQ(nicsriov2_get_MAC_string(mac), "00:0e:1e:ab:cd:ef");
    EXPECT_STREQ(nicsriov2_get_MAC_string_v2(nullptr), "00:00:00:00:00:00");
    EXPECT_STREQ(nicsriov2_get_MAC_string_v2(zero), "00:00:00:00:00:00");

    NICADAPTER_ADAPTER_ENTRY adapter{};
    EXPECT_STREQ(nicsriov2_getModel(&adapter), "");
    // A model made of blanks counts as no model, so the prefix is left out as well and the result
    // is empty.
    std::memset(adapter.adapter.Model, ' ', 5);
    EXPECT_STREQ(nicsriov2_getModel(&adapter), "");
    // With the field filled to its last byte, the text has to be bounded by the reader: 31
    // characters follow the prefix.
    std::memset(adapter.adapter.Model, 'M', sizeof adapter.adapter.Model);  // no terminating zero
    EXPECT_EQ(std::string(nicsriov2_getModel(&adapter)), " CNA Model: " + std::string(31, 'M'));
}

TEST_F(Sriov, PartitionActiveOnlyForTheFunctionsOfItsPhysicalPort) {
    partitioned_first_adapter();
    ASSERT_EQ(gNparListCount, 1u);
    EXPECT_EQ(gNparMgmtList[0].npar_capable, 1);
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(0);
    // Function 0 is the one partitioned record. 1 and 7 have records, but on the other physical
    // port; 8, 9 and 0xFFFFFFFF lie past the eight records and must give 0 without a lookup
    // outside them.
    const struct {
        CNA_UINT32 function;
        int enabled;
    } cases[] = {{0, 1}, {1, 0}, {7, 0}, {8, 0}, {9, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) {
        // Changes the loaded port entry in place. The answer has to follow at once, without
        // another rebuild of the partition list.
        port->port.FunctionID = c.function;
        EXPECT_EQ(nicsriov_isNPAREnabledOnAdapter(0), c.enabled) << c.function;
    }
    // The second adapter has another serial number: no entry of its own.
    EXPECT_EQ(nicsriov_isNPAREnabledOnAdapter(2), 0);
    // A negative index names no port and is answered with 0, like a port that is not partitioned.
    EXPECT_EQ(nicsriov_isNPAREnabledOnAdapter(-1), 0);
}

TEST_F(Sriov, ManagementFunctionCountBoundToTheNamesTheBufferHolds) {
    // More names than fit: the fake fills 128 slots yet reports 500. Taking the report at its word
    // would read past the buffer, so the list must stop at 128, with "eth128" as its last entry.
    g_names_reported = 500;
    partitioned_first_adapter();
    EXPECT_EQ(gNparListCount, 128u);
    EXPECT_STREQ(gNparMgmtList[127].management_function, "eth128");
}

TEST_F(Sriov, StatusOnAPartitionedAdapterIsEnabledButNotActive) {
    partitioned_first_adapter();
    // Function 0 is the record active_region marks as partitioned; another number would make the
    // adapter count as not partitioned, and the note would not be printed.
    nicadapter_get_instance_port(0)->port.FunctionID = 0;
    cnainterface_calls().getSRIOVStatus_v2 = &sriov_status;
    int rc = -1;
    std::string out = captured([&] { rc = nicsriov_display_sriov_status(0); });
    EXPECT_EQ(rc, 0);
    expect_in_order(out, {"Adapter supports SR-IOV                   : Yes\n",
                          "SR-IOV Adapter Status                     : Enabled (not active)\n",
                          "SR-IOV Driver Status                      : Enabled\n",
                          "Number of VFs on Port 1                   : 8\n",
                          "Number of VFs on Port 2                   : 8\n",
                          "Maximum Virtual Functions per Port        : 64\n",
                          "NPAR Adapter Status                       : Enabled\n",
                          "\n\nNOTE: The SR-IOV configuration is enabled, however not active.\n"
                          "      When both NPAR and SR-IOV are enabled, NPAR takes precedence and becomes active.\n\n",
                          "Successfully got SR-IOV info.\n"});

    // With the adapter status at 0 there is no conflict to explain: the driver line and the note
    // disappear, while the partitioning line stays because it does not depend on this status.
    g_status = 0;
    out = captured([&] { rc = nicsriov_display_sriov_status(0); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "SR-IOV Adapter Status                     : Disabled\n")) << out;
    EXPECT_FALSE(has(out, "SR-IOV Driver Status"));
    EXPECT_FALSE(has(out, "NOTE:"));
    EXPECT_TRUE(has(out, "NPAR Adapter Status                       : Enabled\n"));
}

TEST_F(Sriov, CountsRefusedOnAPartitionedAdapterBeforeAnyAdapterQuery) {
    partitioned_first_adapter();
    nicadapter_get_instance_port(0)->port.FunctionID = 0;
    // Any query of the adapter would show in the output.
    cnainterface_calls().getSRIOVStatus_v2 = [](CNA_HANDLE, CNA_UINT32*, CNA_UINT32*, CNA_UINT32*,
                                                CNA_UINT32*) -> CNA_STATUS {
        // The print turns an unwanted query into visible text, which would break the exact
        // comparison of the output below.
        std::printf("queried\n");
        return CNA_STATUS_SUCCESS;
    };
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    input.command_kind = NICSRIOV_KIND_PF;
    input.action = NICSRIOV_ACTION_SAME_COUNT;
    input.vf_count_port1 = input.vf_count_port2 = 8;
    int rc = -1;
    const std::string out = captured([&] { rc = nicsriov_configure_sriov(0); });
    // The refusal is answered with 100, and the exact text shows that nothing else was printed,
    // neither a query nor an attempt to save.
    EXPECT_EQ(rc, 100);
    const std::string stars(64, '*');
    EXPECT_EQ(out, "\n" + stars + "\n***\n*** NPAR must be disabled and then system rebooted\n"
                   "*** prior to SR-IOV configuration.\n***\n" + stars + "\n\nFailed/unable to save SR-IOV values.\n");

    // Over all adapters: the partitioned one fails, the other one is saved.
    // The walk acts through the adapter's last port, here a partition too.
    nicadapter_get_instance_port(1)->port.FunctionID = 0;
    // A fresh table carries the default entries, so this puts the real status call back. The
    // second adapter needs it to get as far as saving.
    cnainterface_calls().getSRIOVStatus_v2 = CNAINTERFACE_API_CALLS{}.getSRIOVStatus_v2;
    input.target_kind = NICSRIOV_TARGET_ALL;
    const std::string all = captured([&] { rc = nicsriov_display_status_for_all_adapters(&nicsriov_configure_sriov); });
    // One failed adapter is enough for 195 over the whole walk, yet it does not stop the walk: the
    // second adapter is still saved.
    EXPECT_EQ(rc, 195);
    expect_in_order(all, {" 1. Adapter Serial Number: ", "*** NPAR must be disabled", "Failed/unable to save SR-IOV values.\n",
                          " 2. Adapter Serial Number: ", "About to save VF values ...\n",
                          "Successfully saved SR-IOV info.\n"});
    EXPECT_EQ(testsupport::count_of(all, "About to save"), 1);
}

// The first adapter becomes a Vantir adapter; the configuration's SR-IOV
// suppression for them is set inside each captured call (capturing resets
// the configuration).
void suppress_sriov_for_vantir() {
    // Writes to the live configuration, where the setting lasts until the next reset. Both the
    // value and the active flag are set.
    CFGN_TEXT& key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_38;
    std::snprintf(key.value, sizeof key.value, "%s", "L");
    key.active = 1;
}

TEST_F(Sriov, VantirAdapterWithSuppressionAnswers29WithoutOutput) {
    NICADAPTER_ADAPTER_ENTRY* vantir = nicadapter_get_instance_adapter(0);
    vantir->adapter.SubSystemID = 0x024E;
    vantir->adapter.SubVendorID = 0x1077;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    input.command_kind = NICSRIOV_KIND_PF;
    input.action = NICSRIOV_ACTION_SAME_COUNT;
    input.vf_count_port1 = input.vf_count_port2 = 8;
    // The three operations share one signature, so one loop checks them all: return code 29 and
    // not a single character of output, even though the input asks for a valid change.
    for (auto operation : {&nicsriov_display_sriov_status, &nicsriov_display_sriov_ranges,
                           &nicsriov_configure_sriov_IMPLEMENTATION}) {
        int rc = -1;
        EXPECT_EQ(captured([&] {
                      suppress_sriov_for_vantir();
                      rc = operation(0);
                  }),
                  "");
        EXPECT_EQ(rc, 29);
    }
    // The capability question is answered with a plain 0 rather than the 29 the operations return.
    int capable = -1;
    captured([&] {
        suppress_sriov_for_vantir();
        capable = nicsriov_isAdapterSRIOVCapable(1);
    });
    EXPECT_EQ(capable, 0);

    // "all" skips the adapter; "allall" runs the operation there, which fails.
    input.action = NICSRIOV_ACTION_STATUS;
    input.target_kind = NICSRIOV_TARGET_ALL;
    int rc = -1;
    std::string out = captured([&] {
        suppress_sriov_for_vantir();
        rc = nicsriov_display_status_for_all_adapters(&nicsriov_display_sriov_status);
    });
    // Skipping is not a failure, so the walk ends with 0. The one remaining header keeps the
    // number 2, which shows that numbering follows the adapter's position and not the headers
    // printed.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testsupport::count_of(out, "Adapter Serial Number: "), 1) << out;
    EXPECT_TRUE(has(out, " 2. Adapter Serial Number: "));
    // With all_adapters set the first adapter gets its header too. Its operation answers 29, which
    // the walk turns into 195, and the second adapter still succeeds: two headers, one success
    // line.
    input.all_adapters = 1;
    out = captured([&] {
        suppress_sriov_for_vantir();
        rc = nicsriov_display_status_for_all_adapters(&nicsriov_display_sriov_status);
    });
    EXPECT_EQ(rc, 195);
    EXPECT_EQ(testsupport::count_of(out, "Adapter Serial Number: "), 2) << out;
    EXPECT_EQ(testsupport::count_of(out, "Successfully got SR-IOV info."), 1);
}

TEST_F(Sriov, MacTargetMatchesThePhysicalOrTheLocallyAdministeredAddress) {
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(3);
    const CNA_MACADDR laa = {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, {0, 0}};
    port->port.LocalAdminAddr = laa;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    input.target_kind = NICSRIOV_TARGET_MAC;
    // Both addresses of port index 3 must find the same place. With two ports to an adapter, that
    // is adapter index 1.
    for (const CNA_MACADDR& mac : {laa, port->port.PhysicalAddr}) {
        input.target_mac = mac;
        EXPECT_EQ(nicsriov_get_adapter_number(&input), 1);
        EXPECT_EQ(nicsriov_get_port_index(&input), 3);
    }
    // Inverts the last byte of the physical address left by the loop, giving an address that
    // matches neither; both lookups then answer -1.
    input.target_mac.Data[5] ^= 0xFF;
    EXPECT_EQ(nicsriov_get_adapter_number(&input), -1);
    EXPECT_EQ(nicsriov_get_port_index(&input), -1);
}

// The walks over every port, told to end just before the next adapter's
// header: during the first adapter's last change (the VLAN of a VF of its
// second port), or during the next adapter's SR-IOV status query that comes
// before its header. What was begun is told, and the run ends by the signal
// before the header. A process of its own plays the program.
int g_changes = 0;
// Set for the case that ends during a change; vlan_set then raises the signal inside its second
// call.
bool g_signal_at_second_change = false;
CNA_HANDLE g_signal_at_status_of = 0;  // 0: none
CNA_STATUS vlan_set(CNA_HANDLE, CNA_UINT32, CNA_UINT32, CNA_UINT64*) {
    // A change that may not begin returns an error before it is counted, so g_changes holds just
    // the changes that were begun.
    if (!plat::change_write_may_begin()) return CNA_STATUS_SYSTEM_ERROR;
    // Each port gets one VLAN change, so the second call belongs to the first adapter's second
    // port. The signal arrives while that change is under way, and its result must still be
    // reported.
    if (++g_changes == 2 && g_signal_at_second_change) ::kill(::getpid(), SIGTERM);
    return CNA_STATUS_SUCCESS;
}
CNA_STATUS status_then_signal(CNA_HANDLE handle, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2,
                              CNA_UINT32* reserved) {
    if (handle == g_signal_at_status_of) {
        // Cleared before the signal is raised, so that a later status query of the same adapter
        // does not raise it again.
        g_signal_at_status_of = 0;
        ::kill(::getpid(), SIGTERM);
    }
    return sriov_status(handle, status, vf1, vf2, reserved);
}

TEST_F(Sriov, APortWalkToldToEndPrintsNoFurtherAdapterHeader) {
    struct Case {
        const char* what;
        void (*request)(NICSRIOV_USER_INPUT&);
        int (*main)();
        bool at_second_change;  // else at the second adapter's status query
    };
    // These lambdas capture nothing, which lets them convert to the plain function pointer in
    // Case. This one makes one change per port; the other two only read, so they have no second
    // change to be interrupted at.
    const auto vf_vlan = [](NICSRIOV_USER_INPUT& in) {
        in.command_kind = NICSRIOV_KIND_VF;
        in.vf_selection = NICSRIOV_VF_ONE;
        in.vf_number = 1;
        in.action = NICSRIOV_ACTION_VF_SET_VLAN;
        in.vf_vlan = 6;
    };
    const auto vp_list = [](NICSRIOV_USER_INPUT& in) {
        in.command_kind = NICSRIOV_KIND_VP;
        in.vp_selection = NICSRIOV_VP_ALL;
        in.action = NICSRIOV_ACTION_VP_LIST;
    };
    const auto vmq_details = [](NICSRIOV_USER_INPUT& in) {
        in.command_kind = NICSRIOV_KIND_VMQ;
        in.vmq_selection = NICSRIOV_VMQ_ALL;
        in.action = NICSRIOV_ACTION_VMQ_DETAILS;
    };
    const Case cases[] = {
        {"VF VLAN, during the second port's change", vf_vlan, &nicsriov_vfsriov_implementation_main, true},
        {"VF VLAN, at the next adapter", vf_vlan, &nicsriov_vfsriov_implementation_main, false},
        {"virtual ports, at the next adapter", vp_list, &nicsriov_vpsriov_implementation_main, false},
        {"queues, at the next adapter", vmq_details, &nicsriov_vmqsriov_implementation_main, false},
    };
    CNAINTERFACE_API_CALLS& c = cnainterface_calls();
    c.getSRIOVStatus_v2 = &status_then_signal;
    c.SRIOVSetVfPortVlanId = &vlan_set;
    // Port index 2 is the first port of the second adapter, and its handle is what the status
    // query is recognised by. It must not be 0, because 0 means that no signal is wanted.
    const CNA_HANDLE second_adapter = static_cast<CNA_HANDLE>(nicadapter_get_instance_port(2)->info.port_handle);
    ASSERT_NE(second_adapter, 0u);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starts from cleared input each time, so the undisturbed run and the interrupted one do
        // the same work and their outputs can be compared character by character.
        const auto run = [&k] {
            nicsriov_init_user_input();
            NICSRIOV_USER_INPUT& in = *nicsriov_get_user_input();
            in.target_kind = NICSRIOV_TARGET_ALL;
            k.request(in);
            g_changes = 0;
            return k.main();
        };
        g_signal_at_second_change = false;
        g_signal_at_status_of = 0;
        // The reference output, taken with both triggers off. It has to contain the second
        // adapter's header, or its absence later would prove nothing.
        const std::string undisturbed = captured(run);
        ASSERT_TRUE(has(undisturbed, " 2. Adapter Serial Number: ")) << undisturbed;
        const auto r = testsupport::run_as_program([&] {
            // This run does not go through captured, so it makes the same two resets itself;
            // otherwise the outputs could differ for reasons unrelated to the signal.
            tracen_init_glob_vars();
            cfgn_init_trace_cfg_values();
            g_signal_at_second_change = k.at_second_change;
            g_signal_at_status_of = k.at_second_change ? 0 : second_adapter;
            run();
        });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        // Everything up to the second port's result, and not a line more.
        ASSERT_EQ(undisturbed.compare(0, r.out.size(), r.out), 0) << r.out << "\n----\n" << undisturbed;
        // An empty output would also pass as a beginning of the reference, so the second port must
        // be seen to have been reached.
        EXPECT_TRUE(has(r.out, "CNA Port Instance 2\n")) << r.out;
        // The reference goes on with " ---" right where the interrupted output stops, so the cut
        // lies exactly before the next header and no line of the second port was lost.
        EXPECT_EQ(undisturbed.compare(r.out.size(), 4, " ---"), 0) << r.out << "\n----\n" << undisturbed;
    }
}

}  // namespace
