// The VLAN module: the interface cache on a host with a VLAN and a bond, and
// the VLAN list, previews and dialogues over VLAN lists the fakes serve.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cna/cna_library.h"
#include "commands/commands.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_parser.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "platform/platform.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "teaming/vlans.h"
#include "captured_call.h"
#include "recorded_signals.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;

using testsupport::Captured;
using testsupport::captured;

// The values are first set back to their defaults, so closing the gate needs no more than that.
// With the defaults the VLAN switches end with 183; opening sets the one value that lets them run.
void open_gate(bool open) {
    cfgn_init_trace_cfg_values();
    if (open) cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
}

// The cell keeps a bare pointer, so the text is static and outlives the call. It is not heap
// memory: the cell must be put back to null through here and never freed.
void interactive(bool on) {
    static char text[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
    cfi_ui_resetInput();
}

// ---- the VLAN lists the fakes serve, and the lists written ----

std::map<std::string, std::vector<int>> g_vlans;
// Blocks handed out by fake_get and not yet given back. fake_free needs them to tell its own
// memory from the library's.
std::set<void*> g_lists;
// A copy of what one write carried. The list belongs to the caller and may be gone by the time a
// test looks at it.
struct SetCall {
    std::string name;
    std::vector<CNA_VLAN_SETTINGS> entries;  // at least the first one
    CNA_UINT32 count;
};
std::vector<SetCall> g_sets;

// An interface with no entry in g_vlans gets an empty list and success, not an error. One entry
// more than needed is allocated, so the block has a real address and a zeroed first entry even
// when the list is empty. For eth1 with {0, 10} the caller gets two entries, eth1.0 untagged and
// eth1.10 tagged.
CNA_STATUS fake_get(char* name, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR*, CNA_UINT32) {
    const auto it = g_vlans.find(name);
    const std::vector<int> ids = it == g_vlans.end() ? std::vector<int>{} : it->second;
    auto* out = static_cast<CNA_VLAN_SETTINGS*>(std::calloc(ids.size() + 1, sizeof(CNA_VLAN_SETTINGS)));
    for (size_t i = 0; i < ids.size(); ++i) {
        out[i].VLAN_ID = static_cast<CNA_UINT16>(ids[i]);
        out[i].Tagged = ids[i] != 0;
        std::snprintf(out[i].Name, sizeof out[i].Name, "%s.%d", name, ids[i]);
    }
    g_lists.insert(out);
    *list = out;
    *count = static_cast<CNA_UINT32>(ids.size());
    return CNA_STATUS_SUCCESS;
}

// At least one entry is copied even when the count is 0, because removing every VLAN still passes
// a first entry whose name the tests check; the caller's list must therefore hold one. The write
// is only recorded. g_vlans stays as it was, so a later read serves the old VLANs again.
CNA_STATUS fake_set(char* name, CNA_VLAN_SETTINGS* list, CNA_UINT32 count, CNA_UINT32*) {
    g_sets.push_back({name, std::vector<CNA_VLAN_SETTINGS>(list, list + std::max<CNA_UINT32>(count, 1)), count});
    return CNA_STATUS_SUCCESS;
}

// Erasing the address both asks whether the block came from fake_get and forgets it. Any other
// block goes on to the library, since memory must go back to the allocator it came from.
CNA_STATUS fake_free(void* block) {
    if (g_lists.erase(block) == 0) return cnaFreeMem(block);
    std::free(block);
    return CNA_STATUS_SUCCESS;
}

std::vector<int> range(int from, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(from + i);
    return v;
}

class VlanHost : public ::testing::Test {
protected:
    // The simulated host must stand before the port table is read from it. Tests name ports by
    // list indices 1 to 4, so a host with another number of ports ends the test here. The refresh
    // flag is raised because the interface cache outlives a single test.
    void SetUp() override {
        testsupport::reset_sim_host({"--virtual-ifs"});
        cnainterface_reset_calls();
        tracen_init_glob_vars();
        open_gate(true);
        interactive(false);
        nicadapter_initPortTable();
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        g_vlans.clear();
        g_sets.clear();
    }
    // Undoes what outlives a test: the cached interfaces, the port table, the replaced calls, the
    // gate and the stored words. The library is freed only when the test got as far as loading it.
    void TearDown() override {
        VLANS_free_interfaces();
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        open_gate(false);
        interactive(false);
        for (int row : {2, 3}) cfi_FW_clearParam(nicAdapterTable, row);
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    // The calls are replaced together, because a list made by fake_get has to come back to
    // fake_free. The set-up leaves this to each test, so that one of them can see how the
    // simulated API itself answers.
    static void serve_lists() {
        cnainterface_calls().getVLANIDListExistingIFs = &fake_get;
        cnainterface_calls().setVLANIDList = &fake_set;
        cnainterface_calls().freeMem = &fake_free;
    }
    // The switch as the command line runs it: its words, then its action.
    static Captured run(int (*params)(int, char**), int (*action)(), std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        // The action runs only when the words were accepted, so a code other than 0 may stem from
        // either step. The strings behind argv live through both.
        return captured([&] {
            const int rc = params(static_cast<int>(argv.size()), argv.data());
            return rc != 0 ? rc : action();
        });
    }
    static Captured vlanadd(const std::string& list, const std::string& ids) {
        return run(&cl2_vlanadd_params, &cl2_vlanadd, {list, ids});
    }
    static Captured vlandel(const std::string& list, const std::string& ids) {
        return run(&cl2_vlandel_params, &cl2_vlandel, {list, ids});
    }
};

TEST_F(VlanHost, CacheLookUpsAndRefreshFlag) {
    ASSERT_EQ(VLANS_refresh_interfaces(), 0);
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 0);
    const CNA_INTERFACE_ATTR* bond = VLANS_find_interface("bond0");
    ASSERT_NE(bond, nullptr);
    EXPECT_TRUE(bond->IsTeam);
    // bond and eth are the beginnings of real interface names; a comparison by prefix would find
    // them.
    EXPECT_EQ(VLANS_find_interface("bond"), nullptr);  // exact names only
    EXPECT_EQ(VLANS_find_interface("eth"), nullptr);
    CNA_INTERFACE_ATTR out;
    EXPECT_EQ(VLANS_getLocalGlobalInterface("eth2", &out), 0);
    EXPECT_STREQ(out.Name, "eth2");
    EXPECT_TRUE(out.IsSlave);
    EXPECT_EQ(VLANS_getLocalGlobalInterface("nothere", &out), 5);
    EXPECT_EQ(VLANS_getLocalGlobalInterface(nullptr, &out), 1);
    EXPECT_STREQ(VLANS_get_Interface_Description("nothere"), "");
    EXPECT_GT(VLANS_get_interfaces_count(), 4);

    // Status 13 stands for any failure of the API. The refresh then gives 1, leaves the flag
    // raised so that the next use tries again, and has already dropped the old cache: eth1, known
    // before, is no longer found.
    cnainterface_calls().getInterfaces = [](CNA_INTERFACE_ATTR**, CNA_UINT32*, CNA_BOOLEAN) -> CNA_STATUS { return 13; };
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    const Captured r = captured([] { return VLANS_refresh_interfaces(); });
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(count_of(r.out, "Unable to load interfaces.\n"), 1) << r.out;
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 1);
    EXPECT_EQ(VLANS_find_interface("eth1"), nullptr);
}

TEST(VlanTexts, DisplayAndUName) {
    EXPECT_STREQ(VLAN_display_VLAN(-1), "None");
    EXPECT_STREQ(VLAN_display_VLAN(0), "0(untag)");
    EXPECT_STREQ(VLAN_display_VLAN(4094), "4094");
    char name[256];
    ASSERT_EQ(VLAN_populateUName(name, 100), 0);
    EXPECT_STREQ(name, "VLAN-100");
    EXPECT_EQ(VLAN_populateUName(nullptr, 1), 1);
    const CNA_UINT8 a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 2, 3, 4, 5, 6};
    // Equal addresses held in separate arrays give 1, so the bytes are compared and not the
    // pointers. A null address counts as different.
    EXPECT_EQ(VLANS_equal_MACs(a, b), 1);
    EXPECT_EQ(VLANS_equal_MACs(a, nullptr), 0);
    EXPECT_STREQ(getInterfaceAlias(), "NA");
}

TEST_F(VlanHost, ListShowsEachVlanOfThePort) {
    serve_lists();
    g_vlans["eth1"] = {0, 10};
    const Captured r = run(&cl2_vlanlist_params, &cl2_vlanlist, {});
    EXPECT_EQ(r.rc, 0) << r.out;
    // The id is set to the right in five places: 10 has four blanks after the colon, while the
    // longer 0(untag) has just one.
    expect_in_order(r.out, {"VLAN List:\n", "CNA:  1 CNA Port:  1  VLAN ID: 0(untag) MAC: ",
                            "CNA:  1 CNA Port:  1  VLAN ID:    10 MAC: "});
    // Both rows belong to port 1. The other three ports have no VLAN and get no row.
    EXPECT_EQ(count_of(r.out, "CNA Port:"), 2) << r.out;
    EXPECT_EQ(count_of(r.out, "Nothing to display."), 0) << r.out;

    g_vlans.clear();
    // The lists served have changed, so the flag makes the next listing start from a fresh read of
    // the interfaces.
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    const Captured none = run(&cl2_vlanlist_params, &cl2_vlanlist, {});
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(count_of(none.out, "Nothing to display.\n"), 1) << none.out;
    const Captured preview = run(&cl2_vlandel_preview_params, &cl2_vlandel_preview, {});
    EXPECT_EQ(preview.rc, 0);
    EXPECT_EQ(count_of(preview.out, "No VLANS to display.\n"), 1) << preview.out;
}

TEST_F(VlanHost, AddAppendsToTheOldEntries) {
    serve_lists();
    g_vlans["eth1"] = {0, 10};
    // Taken from the simulated host's clock, on which the 30-second pause after an addition is
    // counted.
    const uint64_t before = plat::monotonic_ms();
    const Captured r = vlanadd("1", "100");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_GE(plat::monotonic_ms() - before, 30000u);
    expect_in_order(r.out, {"About to set VLAN ID(s) for ListIndex: 1\n", "Successfully set VLAN ID(s).\n"});
    ASSERT_EQ(g_sets.size(), 1u);
    const SetCall& s = g_sets[0];
    EXPECT_EQ(s.name, "eth1");
    // A write carries the complete list and not just the addition: the old ids 0 and 10 keep their
    // places and 100 follows as the third entry.
    ASSERT_EQ(s.count, 3u);
    EXPECT_EQ(s.entries[0].VLAN_ID, 0);
    EXPECT_EQ(s.entries[1].VLAN_ID, 10);
    EXPECT_EQ(s.entries[2].VLAN_ID, 100);
    EXPECT_EQ(s.entries[2].Tagged, 1);
    EXPECT_STREQ(s.entries[2].UName, "VLAN-100");
    EXPECT_STREQ(s.entries[2].Name, "IGNORE");

    // The switch's check refuses id 0; the dialogue takes it as the untagged VLAN.
    g_sets.clear();
    g_vlans["eth1"] = {};
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    // The two setters store the selection directly, which passes by the switch's word check. As
    // interactive mode is off, the dialogue takes the stored values and asks nothing.
    ASSERT_EQ(CNA_set_TEAMVLAN_PORTS("1"), 0);
    ASSERT_EQ(CNA_set_VLAN_NUM("0"), 0);
    EXPECT_EQ(captured([] { return VLANS_AddVLANtoPortorTeam(); }).rc, 0);
    ASSERT_EQ(g_sets.size(), 1u);
    ASSERT_EQ(g_sets[0].count, 1u);
    EXPECT_EQ(g_sets[0].entries[0].Tagged, 0);
}

TEST_F(VlanHost, AddRefusals) {
    serve_lists();
    struct Case {
        std::vector<int> existing;
        const char* list;
        const char* ids;
        int rc;
        std::vector<std::string> messages;
    };
    // Builds 1,2,3 and so on up to 10. The cases keep a pointer into this string, so it must
    // neither change nor end before they do.
    std::string ten;
    for (int i = 1; i <= 10; ++i) ten += (i > 1 ? "," : "") + std::to_string(i);
    // The 256 limit counts old and new ids together: 250 existing ones and 10 more make 260. The
    // host has four ports, so index 5 is out of range, and five indices are one more than the list
    // takes. Repeated ids and repeated ports are refused too.
    const Case cases[] = {
        {{}, "1", "10,10", 100, {"Invalid input.\n", "VLAN Id must be in the (0..4094) range.\n"}},
        {{}, "1", "ALL", 100, {"Invalid input. Only \",\" or \";\" or space can be used to separate IDs."}},
        {{}, "1", "5x", 100, {"Invalid input. Only \",\" or \";\" or space can be used to separate IDs."}},
        {range(100, 250), "1", ten.c_str(), 102,
         {"Unable to set VLAN ID for number exceeding 256.\n", "Error while setting VLAN ID.\n"}},
        {{}, "5", "100", 100, {"One or more values out of range.\n", "Invalid input.\n"}},
        {{}, "1,1", "100", 100, {"One or more values out of range.\n", "Invalid input.\n"}},
        {{}, "99999999999", "100", 100, {"One or more values out of range.\n", "Invalid input.\n"}},
        {{}, "1,2,3,4,5", "100", 100, {"Too many tokens. Max=4\n", "Invalid input.\n"}},
    };
    for (const Case& c : cases) {
        g_vlans["eth1"] = c.existing;
        g_sets.clear();
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        const Captured r = vlanadd(c.list, c.ids);
        EXPECT_EQ(r.rc, c.rc) << c.list << " " << c.ids << r.out;
        expect_in_order(r.out, c.messages);
        // A refusal must come before any write, so that no interface is left half changed.
        EXPECT_TRUE(g_sets.empty()) << c.ids;
    }
}

TEST_F(VlanHost, RemoveListedAndAll) {
    serve_lists();
    g_vlans["eth1"] = {10, 20};
    g_vlans["eth2"] = {30};
    // None of the named ids on the only row: a bad selection.
    Captured r = vlandel("1", "77");
    EXPECT_EQ(r.rc, 100) << r.out;
    EXPECT_EQ(count_of(r.out, "Attempt to remove one or more non-existent VLan ID(s).\n"), 1) << r.out;
    EXPECT_TRUE(g_sets.empty());

    r = vlandel("1", "20");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Successfully removed VLAN ID 20, CNA: 1 CNA Port: 1\n"), 1) << r.out;
    ASSERT_EQ(g_sets.size(), 1u);
    // A removal writes the ids that are left. Taking 20 out of {10, 20} makes a single write with
    // 10 alone.
    EXPECT_EQ(g_sets[0].count, 1u);
    EXPECT_EQ(g_sets[0].entries[0].VLAN_ID, 10);

    g_sets.clear();
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    r = vlandel("ALL", "ALL");
    EXPECT_EQ(r.rc, 0) << r.out;
    // One write for each of the two interfaces that have VLANs, in the order of the list.
    ASSERT_EQ(g_sets.size(), 2u) << r.out;
    EXPECT_EQ(g_sets[0].name, "eth1");
    EXPECT_EQ(g_sets[1].name, "eth2");
    for (const SetCall& s : g_sets) {
        // A count of 0 clears the interface, yet the call still passes a filled first entry, which
        // fake_set copied for this check.
        EXPECT_EQ(s.count, 0u);
        EXPECT_STREQ(s.entries[0].Name, "IGNORE");
    }
    // Id 20 shows up again although it was removed above, because fake_set records a write without
    // changing the lists served.
    expect_in_order(r.out, {"Successfully removed VLAN ID(s) 10,20, Team: 0", "Successfully removed VLAN ID(s) 30,"});
}

// Each removal gives the driver 30 microseconds, which the host's clock
// counts once they make up a millisecond.
TEST_F(VlanHost, EachRemovalWaitsThirtyMicroseconds) {
    serve_lists();
    const uint64_t before = plat::monotonic_ms();
    // Moves the clock on by single microseconds until a new millisecond begins, so the removals
    // start from a full one. Otherwise an unknown remainder would shift the round in which the
    // clock ticks. The bound of 1000 steps, one whole millisecond, keeps the loop from running on
    // if the clock stood still.
    for (int i = 0; i < 1000 && plat::monotonic_ms() == before; ++i) plat::sleep_us(1);
    const uint64_t t0 = plat::monotonic_ms();
    // Sixteen rounds make 32 x 30 = 960 microseconds and leave the clock where it was; the
    // seventeenth brings 1020. Any other wait during a removal would make the clock tick early and
    // fail the test.
    for (int round = 1; round <= 17; ++round) {
        SCOPED_TRACE(round);
        g_vlans["eth1"] = {10};
        g_vlans["eth2"] = {20};
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        const Captured r = vlandel("ALL", "ALL");
        ASSERT_EQ(r.rc, 0) << r.out;
        // 2 x 30 us a round: the 34th removal completes the millisecond.
        EXPECT_EQ(plat::monotonic_ms(), t0 + (round == 17 ? 1 : 0));
    }
    EXPECT_EQ(g_sets.size(), 34u);
}

TEST_F(VlanHost, RemoveFromAnOverfullInterfaceWritesNothing) {
    serve_lists();
    // With 300 ids the interface is over the limit of 256 before anything is removed, and the 299
    // left would be as well.
    g_vlans["eth1"] = range(1, 300);
    const Captured r = vlandel("1", "5");
    EXPECT_EQ(r.rc, 102) << r.out;
    EXPECT_EQ(count_of(r.out, "Unable to set VLAN ID for number exceeding 256.\n"), 1) << r.out;
    EXPECT_TRUE(g_sets.empty());
}

TEST_F(VlanHost, ListKeepsAtMost128Rows) {
    serve_lists();
    g_vlans["eth1"] = range(1, 130);
    std::vector<VLAN_LIST_ROW> rows(VLAN_LIST_MAX_ROWS);
    int count = 0;
    const Captured r = captured([&] { return VLANS_DisplayVLANsList_AndGetVlanList(rows.data(), VLAN_LIST_MAX_ROWS, &count); });
    EXPECT_EQ(r.rc, 0);
    // The count reports all 130 VLANs found while only 128 rows are filled, so a caller must not
    // use it as the bound for reading the array.
    EXPECT_EQ(count, 130);
    EXPECT_EQ(rows[127].vlan_id, 128);
    EXPECT_STREQ(rows[127].vlan_ifname, "");  // eth1.128 is no host interface
    // Given the size of the array, this counts the rows that were kept, whereas
    // VLANS_getVLANSCount gives the full 130.
    EXPECT_EQ(VLANS_get_vlans_count_on_ports(rows.data(), VLAN_LIST_MAX_ROWS), 128);
    int total = 0;
    EXPECT_EQ(VLANS_getVLANSCount(&total), 0);
    EXPECT_EQ(total, 130);
    EXPECT_EQ(VLANS_getVLANSCount(nullptr), 181);
}

TEST_F(VlanHost, PreviewsAndLookUpsOverPortRows) {
    serve_lists();
    g_vlans["eth2"] = {7};
    const Captured add = captured([] { return VLANS_BeforeAddVLAN_Preview(nullptr); });
    // The preview for an addition lists all four ports, whether or not they have a VLAN.
    EXPECT_EQ(count_of(add.out, "ListIndex: "), 4) << add.out;
    std::string file;
    const Captured del = captured([&] { return VLANS_BeforeDeleteVLAN_Preview(&file); });
    // The preview for a removal lists VLAN rows only. The single row gets index 1 although it
    // belongs to port 2, so an index from one preview must not be used with the other.
    expect_in_order(del.out, {"ListIndex:  1 CNA:  1 CNA Port:  2  VLAN ID:     7 MAC: "});
    expect_in_order(file, {"#tag | port index + 1 | mac |  comma separated vlans | description \n",
                           "port-inifo|1|", "|7|\n", "port-count|1|\n"});
    // Set to a value that is neither an index nor the -1 for "not found", so a look-up that wrote
    // nothing would be noticed.
    int index = -2;
    const CNA_UINT8* third = nicadapter_get_instance_port(2)->port.PhysicalAddr.Data;
    EXPECT_EQ(captured([&] { return VLANS_get_list_index_for_port_with_mac(&index, third); }).rc, 0);
    // The look-up counts from zero: the third port has index 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(captured([&] { return VLANS_get_list_index_for_TEAM_with_ifName(&index, "bond0"); }).rc, 0);
    EXPECT_EQ(index, -1);  // no team table yet
}

TEST_F(VlanHost, StateFileInterfaceSectionFollowsTheVlanRows) {
    serve_lists();
    g_vlans["eth2"] = {7, 8};
    std::string file;
    const Captured r = captured([&] { return vtcfg_dump_cfg_with_vlanid_info(&file); });
    EXPECT_EQ(count_of(r.out, "CNA Port:  2  VLAN ID: "), 2) << r.out;
    // The count is one of rows, not of interfaces: eth2 alone, with VLANs 7 and 8, gives 2 and a
    // line for each id.
    expect_in_order(file, {"ifce-count|2|\n", "ifce-inifo|7|", "ifce-inifo|8|"});
    EXPECT_EQ(vtcfg_dump_cfg_with_vlanid_info(nullptr), 100);
}

TEST_F(VlanHost, MenuDialoguesReadStandardInput) {
    serve_lists();
    g_vlans["eth1"] = {10};
    interactive(true);
    {
        // The answers come in the order of the questions, first the list index 1 and then the VLAN
        // id 200.
        testsupport::StdinLines input("1\n200\n\n");
        const Captured r = captured([] { return VLANS_AddVLANtoPortorTeam(); });
        EXPECT_EQ(r.rc, 0) << r.out;
        expect_in_order(r.out, {"Select one or more ListIndices from the list (1,2,3,4): ",
                                "Enter one or more VLAN ID(s) (0..4094) : ", "Successfully set VLAN ID(s).\n"});
        ASSERT_EQ(g_sets.size(), 1u);
        // The old VLAN 10 is entry 0, so the id typed in comes second.
        EXPECT_EQ(g_sets[0].entries[1].VLAN_ID, 200);
    }
    {
        testsupport::StdinLines input("1\n10\n\n");
        const Captured r = captured([] { return VLANS_RemoveVLANfromPortorTeam_Interactive(); });
        EXPECT_EQ(r.rc, 0) << r.out;
        expect_in_order(r.out, {"Select ListIndex from the list (1 or ALL): ",
                                "Enter one or more VLAN ID(s) or ALL (0..4094) : ", "Successfully removed VLAN ID"});
    }
    {
        // Typing e at the first question leaves the dialogue with 0, and no closing prompt to
        // press Enter is shown.
        testsupport::StdinLines input("e\n", true);
        const Captured r = captured([] { return VLANS_AddVLANtoPortorTeam(); });
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(count_of(r.out, "Press the Enter key"), 0) << r.out;
    }
}

TEST_F(VlanHost, ApiWithoutVlanSupport) {
    // serve_lists is not called here, so the simulated API answers for itself. The addition fails
    // at reading the old list with 102, yet the 30-second pause is still made. The removal finds
    // no rows to offer and ends with 0.
    const uint64_t before = plat::monotonic_ms();
    Captured r = vlanadd("1", "100");
    EXPECT_EQ(r.rc, 102) << r.out;
    EXPECT_GE(plat::monotonic_ms() - before, 30000u);
    expect_in_order(r.out, {"Error while getting VLAN ID list.\n", "Error while setting VLAN ID.\n"});
    r = vlandel("1", "5");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Nothing to display.\n"), 1) << r.out;
}

// SIGTERM during the first of several VLAN changes (a process of its own
// playing the program, whose change of one interface lasts until the check
// before the next): that interface's change runs to its end, its pause after
// an addition (30 s of the host's clock) included; no other interface is
// written, and the run ends by the signal.
CNA_STATUS signalling_set(char* name, CNA_VLAN_SETTINGS* list, CNA_UINT32 count, CNA_UINT32* errorIndex) {
    // The name goes to a log that the test can read afterwards. What fake_set records in g_sets
    // stays in the process that ran the change, so the test cannot rely on it.
    if (!testsupport::signalled_change(std::string(name) + "\n")) return CNA_STATUS_SYSTEM_ERROR;
    return fake_set(name, list, count, errorIndex);
}

TEST_F(VlanHost, ASignalDuringTheFirstChangeEndsTheRun) {
    struct Case {
        const char* what;
        Captured (*run)();
        size_t written;     // without a signal
        uint64_t pause_ms;  // the waits of the interface's change
    };
    const Case cases[] = {
        {"add", [] { return vlanadd("1,2,3", "100"); }, 3, 30000},
        {"remove", [] { return vlandel("ALL", "ALL"); }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts fake_set back in place, since the case before ended with signalling_set in the
        // table.
        serve_lists();
        g_vlans = {{"eth1", {10}}, {"eth2", {20}}, {"eth3", {30}}};
        g_sets.clear();
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        // A first run without a signal shows that the selection covers more than one interface.
        // Only then does a log with eth1 alone prove that the run was cut short.
        ASSERT_EQ(c.run().rc, 0);
        ASSERT_EQ(g_sets.size(), c.written);
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        cnainterface_calls().setVLANIDList = &signalling_set;
        const uint64_t before = plat::monotonic_ms();
        const testsupport::ProgramRun r = testsupport::run_as_program([&] { c.run(); });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status;
        EXPECT_EQ(r.log, "eth1\n");
        EXPECT_GE(plat::monotonic_ms() - before, c.pause_ms);
        // Less than one more pause may have passed. For the addition the clock moves by at least
        // 30000 ms and by less than 60000, which rules out a second interface's wait.
        EXPECT_LT(plat::monotonic_ms() - before, c.pause_ms + 30000);
    }
}

// The menus' addition and removal reload the adapters after the last
// interface's change. Told to end during that change (its pause), the
// change is told, and neither the reload nor anything after it begins.
TEST_F(VlanHost, TheReloadAfterAMenuChangeBeginsOnlyWhenNotToldToEnd) {
    struct Case {
        const char* what;
        int (*dialogue)();
        const char* answers;
        const char* told;  // the start of the change's last line
    };
    const Case cases[] = {
        {"add", &VLANS_AddVLANtoPortorTeam, "1\n200\n", "Successfully set VLAN ID(s).\n"},
        {"remove", &VLANS_RemoveVLANfromPortorTeam_Interactive, "1\n10\n", "Successfully removed VLAN ID 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve_lists();
        g_vlans = {{"eth1", {10}}};
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        interactive(true);
        {
            // This run without a signal shows that the reload line does follow the change. Without
            // it, a missing reload line further down would prove nothing.
            testsupport::StdinLines input(c.answers, true);
            const Captured undisturbed = captured(c.dialogue);
            ASSERT_EQ(undisturbed.rc, 0) << undisturbed.out;
            expect_in_order(undisturbed.out, {c.told, "Refreshing CNA data ...\n"});
        }
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        cnainterface_calls().setVLANIDList = &signalling_set;
        const testsupport::ProgramRun r = testsupport::run_as_program([&] {
            // The input is set up inside the function, so it belongs to the process that plays the
            // program and reads the answers.
            testsupport::StdinLines input(c.answers, true);
            c.dialogue();
        });
        interactive(false);
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        EXPECT_EQ(r.log, "eth1\n");
        // Finds the start of the last line. The search begins before the closing line break, which
        // would otherwise be the one found. With "a\nb\n" it starts at position 2, finds the break
        // at 1, and the last line is "b\n".
        const size_t last = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
        const std::string last_line = r.out.substr(last == std::string::npos ? 0 : last + 1);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the last line begins with the expected text.
        EXPECT_EQ(last_line.rfind(c.told, 0), 0u) << r.out;
        EXPECT_EQ(last_line.back(), '\n') << r.out;
    }
}

TEST_F(VlanHost, GateRefusesAfterTheHeading) {
    open_gate(false);
    const Captured r = captured([] { return VLANS_AddVLANtoPortorTeam(); });
    EXPECT_EQ(r.rc, 183);
    // The dialogue prints its heading before it asks the gate, so the heading opens the output
    // even though the run is refused.
    EXPECT_EQ(r.out.rfind("VLAN List:\n", 0), 0u) << r.out;
    EXPECT_EQ(run(&cl2_vlanlist_params, &cl2_vlanlist, {}).rc, 183);
}

TEST_F(VlanHost, SwitchWords) {
    struct Case {
        int (*params)(int, char**);
        std::vector<std::string> words;
        int rc;
    };
    // The words get only a first check. ALL and 5x pass it for an addition and are refused later
    // by the action, as the refusal cases show, while 0 and 4095 already fail here.
    const Case cases[] = {
        {&cl2_vlanlist_params, {"x"}, 100},      {&cl2_vlanlist_params, {}, 0},
        {&cl2_vlanadd_preview_params, {"x"}, 100}, {&cl2_vlandel_preview_params, {}, 0},
        {&cl2_vlanadd_params, {"1", "ALL"}, 0},  {&cl2_vlanadd_params, {"1,3", "100"}, 0},
        {&cl2_vlanadd_params, {"1", "5x"}, 0},   {&cl2_vlanadd_params, {"1", "0"}, 100},
        {&cl2_vlanadd_params, {"1", "4095"}, 100}, {&cl2_vlanadd_params, {"1"}, 100},
        {&cl2_vlanadd_params, {"1", "99999999999"}, 100}, {&cl2_vlanadd_params, {"x", "100"}, 100},
        {&cl2_vlandel_params, {"ALL", "ALL"}, 0}, {&cl2_vlandel_params, {"1", "2", "3"}, 100},
    };
    for (const Case& c : cases) {
        // The checks take writable words and the cases are const, so they get a copy.
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        const Captured r = captured([&] { return c.params(static_cast<int>(argv.size()), argv.data()); });
        EXPECT_EQ(r.rc, c.rc) << (c.words.empty() ? "" : c.words[0]) << r.out;
        if (c.rc == 100 && c.params == &cl2_vlanlist_params) {
            EXPECT_EQ(count_of(r.out, "Unexpected argument.\n"), 1);
        }
    }
    // With the adapters gone, the word x that gave 100 before now gives 103, so the adapter check
    // comes before the words are judged.
    nicadapter_unloadAdapters();
    char word[] = "x";
    char* argv[] = {word};
    EXPECT_EQ(cl2_vlanlist_params(1, argv), 103);
    EXPECT_EQ(cl2_vlanadd_params(1, argv), 103);
}

}  // namespace

namespace {

// The VLAN information's word: none selects every VLAN, one word is the id
// or "ALL" (exactly), more words are refused.
TEST(VlanInfoWords, SelectionCell) {
    struct Case {
        std::vector<std::string> words;
        int rc;
        const char* cell;
    };
    const Case cases[] = {
        {{}, 0, "ALL"}, {{"100"}, 0, "100"}, {{"1,2"}, 0, "1,2"}, {{"ALL"}, 0, "ALL"},
        {{"all"}, 100, nullptr}, {{"1", "2"}, 100, nullptr}, {{"x"}, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.empty() ? std::string("none") : c.words[0]);
        // The cell is cleared for each case, so a selection left by the one before cannot pass for
        // this one's.
        cfi_FW_clearParam(nicAdapterTable, 1);
        std::vector<char*> argv;
        // The cast hands out the strings of the const table itself, without a copy, so the
        // function called must not write to its words.
        for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
        EXPECT_EQ(cl2_validate_port_args_for_VLANs_INFO_inst(static_cast<int>(argv.size()), argv.data()), c.rc);
        // A null cell marks a refused word; for those cases only the code is checked, not what the
        // cell holds.
        if (c.cell != nullptr) {
            ASSERT_NE(params_cell(nicAdapterTable, 1), nullptr);
            EXPECT_STREQ(params_cell(nicAdapterTable, 1), c.cell);
        }
    }
    // The table is shared by the whole process, so the last selection must not stay behind for
    // other tests.
    cfi_FW_clearParam(nicAdapterTable, 1);
}

}  // namespace
