// Virtual functions, virtual ports and queues of one SR-IOV port, with the
// adapter's answers from fakes in the gateway's call table: VF slots that
// fail between answering ones, wrong capability counts, refused saves and
// the interactive settings dialogue.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cna/wqm_binding.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "teaming/nicsriov.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;
using testsupport::StdinLines;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What the fakes answer and what they were asked.
struct FakeAdapter {
    CNA_SRIOV_PF_INFO pf{};
    int pf_rc = 0;
    // Handed out in the second capability record. The walks take it as their slot limit, up to a
    // bound of their own.
    CNA_UINT32 max_vf = 64;
    std::map<CNA_UINT32, CNA_SRIOV_VF_INFO> vfs;  // slots that answer
    // The value matters: 9 lets a walk go on to the next slot, while 29 ends it at once.
    int missing_vf_rc = 9;                        // a slot that does not
    // Each slot asked for, in order and including failing ones. The tests read from it where a
    // walk stopped, which the output alone does not show.
    std::vector<CNA_UINT32> vf_queries;
    int pf_vport_rc = 2;  // the physical function's virtual port
    std::vector<CNA_INT32> vport_queries;
    CNA_SRIOV_PHASE2_CAPS caps{};
    CNA_VMQ_STATUS vmq{};
    int vmq_rc = 0;
    std::vector<CNA_UINT32> answering_queues;
    CNA_UINT32 vmq_queries = 0;
    // One answer shared by the four setters; a nonzero value refuses whatever is saved.
    int set_rc = 0;
    // Each setter adds its line before answering, so a refused save is listed as well.
    std::vector<std::string> saves;
};
// The fakes are plain functions without a context argument, so they share this one object. SetUp
// replaces it as a whole, and no answer or record passes from one test to the next.
FakeAdapter g;

// A failing query's status as the gateway hands it on.
constexpr int kFailed = 102;

CNA_STATUS pf_info(CNA_HANDLE, CNA_SRIOV_PF_INFO* info, CNA_UINT64*) {
    *info = g.pf;
    return g.pf_rc;
}
// The two records disagree on purpose: a walk limited by the first one would end after a single
// slot, not after the 64 the tests count.
CNA_STATUS caps(CNA_HANDLE, CNA_SRIOV_CAPS* one, CNA_SRIOV_CAPS* two) {
    one->MaxVF = 1;
    two->MaxVF = g.max_vf;
    return 0;
}
CNA_STATUS vf_info(CNA_HANDLE, CNA_UINT32 vf, CNA_SRIOV_VF_INFO* info, CNA_UINT64*) {
    // Recorded before the lookup, so that slots without an answer are counted too. For those the
    // caller's record is left unwritten.
    g.vf_queries.push_back(vf);
    const auto it = g.vfs.find(vf);
    if (it == g.vfs.end()) return g.missing_vf_rc;
    *info = it->second;
    return 0;
}
CNA_STATUS vport_info(CNA_HANDLE, CNA_SRIOV_GET_VPORT_INFO* vport, CNA_UINT64*) {
    g.vport_queries.push_back(vport->vf_id);
    // A negative id asks for the physical function's own virtual port. Its return code can be set
    // by a test, but no fields are filled in.
    if (vport->vf_id < 0) return g.pf_vport_rc;
    // The port number is derived from the VF id, so the output shows which VF was asked: 0 gives
    // 100, 3 gives 103, and 0xffff gives 65635.
    vport->vport_info.vport_id = 100 + static_cast<CNA_UINT32>(vport->vf_id);
    vport->vport_info.attached_func_id = static_cast<CNA_UINT32>(vport->vf_id);
    vport->vport_info.vport_state = 1;
    vport->vport_info.num_queue_pairs = 4;
    return 0;
}
CNA_STATUS phase2(CNA_HANDLE, CNA_SRIOV_PHASE2_CAPS* out) {
    *out = g.caps;
    return 0;
}
CNA_STATUS vmq_status(CNA_HANDLE, PCNA_VMQ_STATUS status, CNA_UINT64*) {
    *status = g.vmq;
    return g.vmq_rc;
}
CNA_STATUS vmq_info(CNA_HANDLE, CNA_GET_VMQ_INFO* info, CNA_UINT64*) {
    // Counts failing queries too, which is how the bound on the queue walk is measured when no
    // queue answers.
    ++g.vmq_queries;
    for (CNA_UINT32 q : g.answering_queues) {
        if (q != info->vmq_id) continue;
        info->vmq_info[0].vmq_state = 2;
        // The queue number doubles as its filter count, so a printed count of 4 proves that the
        // record shown came from queue 4.
        info->vmq_info[0].num_filter = q;
        return 0;
    }
    return 9;
}
CNA_STATUS set_mac(CNA_HANDLE, CNA_UINT32 vf, cna_mac_t mac, CNA_UINT64*) {
    char text[64];
    // Records the first and last byte of the address, the two that the tests vary:
    // 0a:00:00:00:00:0b for VF 0 becomes "mac 0 0a:0b".
    std::snprintf(text, sizeof text, "mac %u %02x:%02x", vf, mac.mac_address[0], mac.mac_address[5]);
    g.saves.push_back(text);
    return g.set_rc;
}
CNA_STATUS set_spoof(CNA_HANDLE, CNA_UINT32 vf, CNA_UINT32 value, CNA_UINT64*) {
    g.saves.push_back("spoof " + std::to_string(vf) + " " + std::to_string(value));
    return g.set_rc;
}
CNA_STATUS set_vlan(CNA_HANDLE, CNA_UINT32 vf, CNA_UINT32 value, CNA_UINT64*) {
    g.saves.push_back("vlan " + std::to_string(vf) + " " + std::to_string(value));
    return g.set_rc;
}
CNA_STATUS set_bandwidth(CNA_HANDLE, CNA_UINT32 vf, CNA_UINT32 low, CNA_UINT32 high, CNA_UINT64*) {
    g.saves.push_back("bw " + std::to_string(vf) + " " + std::to_string(low) + " " + std::to_string(high));
    return g.set_rc;
}

// The values here reappear as the defaults in the dialogue's prompts: VLAN 5, bandwidth 10 to 80,
// spoof check 1. Changing one means changing the expected texts with it.
CNA_SRIOV_VF_INFO vf_record(CNA_UINT32 id, CNA_UINT8 last_mac_byte) {
    CNA_SRIOV_VF_INFO vf{};
    vf.vf_id = id;
    vf.current_mac.mac_address[0] = 0x02;
    vf.current_mac.mac_address[5] = last_mac_byte;
    vf.bandwidth.min_bw = 10;
    vf.bandwidth.max_bw = 80;
    vf.vlan_id = 5;
    vf.anti_mac_spoof = 1;
    return vf;
}

// Leaves the configuration alone, unlike the helper of the same name in nicsriov_test.cpp. The
// features that interactive() switches on before the capture have to be still in force during the
// call.
template <typename Call>
std::string captured(Call&& call) {
    testsupport::capture_stdout();
    call();
    tracen_flush_console();
    return testsupport::captured_stdout();
}

// A fresh host of the given adapters, its ports loaded, no fakes yet.
void load_host(const std::vector<std::string>& options) {
    testsupport::reset_sim_host(options);
    wqCloseVNWQMLibrary();
    VNWQMInitStatus = VNWQM_NOT_TRIED;
    // Default calls first, then the ports, so that they are loaded from the simulated host. Fakes
    // therefore have to be installed after load_host; put in earlier, they would be wiped here.
    cnainterface_reset_calls();
    nicadapter_initPortTable();
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
}

// Also puts the call table back, so that no later test reaches the fakes or the state in g through
// it.
void unload_host() {
    nicadapter_unloadAdapters();
    wqCloseVNWQMLibrary();
    VNWQMInitStatus = VNWQM_NOT_TRIED;
    cnainterface_reset_calls();
}

class SriovVf : public ::testing::Test {
protected:
    void SetUp() override {
        load_host({"--adapters", "kestra"});
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 2);
        g = FakeAdapter{};
        // Three active VFs in slots 0, 2 and 3; slot 1 fails.
        g.pf.num_active_vfs = 3;
        g.pf.swCapability.vlan_support = 1;
        // Slot number, VF id and last MAC byte are the same number, so any of them in the output
        // tells which slot it came from. The gap at slot 1 separates counting slots from counting
        // VFs found.
        for (CNA_UINT32 slot : {0u, 2u, 3u}) g.vfs[slot] = vf_record(slot, static_cast<CNA_UINT8>(slot));
        // Sets each byte to 1, so every capability field reads as nonzero whatever its width. A
        // test then clears the single one it wants missing.
        std::memset(&g.caps, 1, sizeof g.caps);
        CNAINTERFACE_API_CALLS& c = cnainterface_calls();
        c.SRIOVGetPfInfo = &pf_info;
        c.getSRIOVCapabilities = &caps;
        c.SRIOVGetVfInfo = &vf_info;
        c.SRIOVGetVPortInfo = &vport_info;
        c.GetSriovPhase2Caps = &phase2;
        c.GetVMQStatus = &vmq_status;
        c.GetVMQInfo = &vmq_info;
        c.SRIOVSetVfMacAddress = &set_mac;
        c.SRIOVSetVfAntiMacSpoofChk = &set_spoof;
        c.SRIOVSetVfPortVlanId = &set_vlan;
        c.SRIOVSetVfBandwidth = &set_bandwidth;
    }
    void TearDown() override {
        // The parameter table and the features are global, so they are switched off here even for
        // tests that never turned them on.
        interactive(false, 0);
        unload_host();
    }
    static void interactive(bool on, uint32_t features) {
        // The parameter table keeps the pointer itself, so the text must outlive this call; a
        // local array would leave the table pointing at dead storage.
        static char text[] = "on";
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
        // Discards the input state of the case before, which is why interactive() is called ahead
        // of the StdinLines that supply the next answers.
        cfi_ui_resetInput();
        cfgn_feature_update(&features);
    }
};

TEST_F(SriovVf, ListSkipsFailingSlotsAndEndsOnceEveryVfWasShown) {
    int rc = -1;
    std::string out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, -1); });
    EXPECT_EQ(rc, 0);
    expect_in_order(out, {"Virtual Function List for CNA Model: ",
                          " (  1) VF Function ID   0  MAC Address: 02:00:00:00:00:00"
                          "  VLAN ID:   5  Bandwidth(min-max):  10- 80 Name: NA\n",
                          " (  3) VF Function ID   2 ", " (  4) VF Function ID   3 "});
    // The number in brackets is the slot plus one, so slots 0, 2 and 3 show as 1, 3 and 4. With
    // three active VFs reported, the third one found ends the walk and slot 4 is not asked.
    EXPECT_EQ(g.vf_queries, (std::vector<CNA_UINT32>{0, 1, 2, 3}));

    // One selected VF (the second found, slot 2): no query after it.
    g.vf_queries.clear();
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, 1); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count_of(out, "VF Function ID"), 1) << out;
    EXPECT_TRUE(has(out, " (  3) VF Function ID   2 ")) << out;
    EXPECT_EQ(g.vf_queries, (std::vector<CNA_UINT32>{0, 1, 2}));

    // Not there: every slot up to the limit, the last one's failure.
    g.vf_queries.clear();
    // Selection 4 means the fifth VF found, and the message counts from 1 as well. Only three
    // answer, so the walk uses up its 64 slots and returns the last failure, 9, as 102.
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, 4); });
    EXPECT_EQ(rc, kFailed);
    EXPECT_TRUE(has(out, "VF num 5 not found.\n")) << out;
    EXPECT_EQ(g.vf_queries.size(), 64u);

    // "Not supported" ends the walk at once.
    g.vfs.clear();
    g.missing_vf_rc = 29;
    g.vf_queries.clear();
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, -1); });
    EXPECT_EQ(rc, 29);
    // One query is enough: 29 is taken as valid for the whole port, where 9 would have led on to
    // slot 1.
    EXPECT_EQ(g.vf_queries.size(), 1u);
    EXPECT_TRUE(has(out, "No VF(s) to display\n")) << out;

    // Here the physical function itself is refused, which gives a message of its own with the
    // model name instead of the one about an empty list.
    g.pf_rc = 29;
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, -1); });
    EXPECT_EQ(rc, 29);
    EXPECT_TRUE(has(out, "SR-IOV PF info not supported for this CNA/port/OS ( CNA Model: VN8342)\n")) << out;
}

TEST_F(SriovVf, WalksAreBoundedWhateverTheAdapterReports) {
    // Neither reported number can end the walk now: three VFs answer, four billion are claimed,
    // and the slot limit is as large. The 64 queries come from the bound built into each walk.
    g.max_vf = 0xFFFFFFFFu;
    g.pf.num_active_vfs = 0xFFFFFFFFu;
    int rc = -1;
    captured([&] { rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, -1); });
    EXPECT_EQ(g.vf_queries.size(), 64u);
    g.vf_queries.clear();
    captured([&] { rc = nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(0, -1); });
    EXPECT_EQ(g.vf_queries.size(), 64u);
    g.vf_queries.clear();
    // Every virtual port is selected with -2 here, and so is every queue below, where the VF lists
    // take -1.
    captured([&] { rc = nicsriov2_SRIOVDisplayVirtualPortList(0, -2); });
    EXPECT_EQ(g.vf_queries.size(), 64u);

    g.vmq.vmq_support = 1;
    g.vmq.num_max_receive_queue = 0xFFFFFFFFu;
    const std::string out = captured([&] { rc = nicsriov2_SRIOVDisplayVMQDetails(0, -2); });
    EXPECT_EQ(rc, 0);
    // The queue walk has its own bound of 1024. No queue answers, and that still counts as success
    // with a line saying there is nothing to show.
    EXPECT_EQ(g.vmq_queries, 1024u);
    EXPECT_TRUE(has(out, "No VMQ(s) to display\n")) << out;
}

TEST_F(SriovVf, DetailsOfOneOrEveryVf) {
    int rc = -1;
    // Selection 2 is the third VF found, which sits in slot 3; hence function id 3, virtual port
    // 103 and a MAC address ending in 03.
    std::string out = captured([&] { rc = nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(0, 2); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "\nVirtual Function Info for CNA Model: VN8342    SN: ")) << out;
    EXPECT_TRUE(has(out, "Virtual Function ID: 3\n"
                         "     Name                      : NA\n"
                         "     VPort ID                  : 103\n"
                         "     Minimum bandwidth         : 10\n"
                         "     Maximum bandwidth         : 80\n"
                         "     VF MAC address            : 02:00:00:00:00:03\n"
                         "     VLAN Support              : enabled\n"
                         "     Port VLAN ID              : 5\n"
                         "     RSS Support               : disabled\n"
                         "     Anti MAC spoofing support : enabled\n"))
        << out;
    EXPECT_EQ(count_of(out, "Virtual Function ID"), 1);

    // Every VF: a blank line between them; the virtual port asked of "-1".
    g.vport_queries.clear();
    out = captured([&] { rc = nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(0, -1); });
    EXPECT_EQ(count_of(out, "Virtual Function ID"), 3);
    EXPECT_EQ(count_of(out, "\n\nVirtual Function ID"), 3) << out;  // the heading ends in one too
    EXPECT_FALSE(has(out, "VPort ID")) << out;
    // When all VFs are shown, the queries carry -1 instead of a VF id. The fake answers that with
    // 2, and so the output has no VPort ID line.
    EXPECT_EQ(g.vport_queries, (std::vector<CNA_INT32>{-1, -1, -1, -1}));

    // No active VFs is an ordinary state: the call answers 0 and says that the list is empty,
    // though the fake still has slots that would answer.
    g.pf.num_active_vfs = 0;
    out = captured([&] { rc = nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(0, -1); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "No VF(s) to display\n"));
}

TEST_F(SriovVf, VirtualPorts) {
    int rc = -1;
    std::string out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualPortList(0, -2); });
    // The bracketed number counts the ports shown, not the slots: slots 0, 2 and 3 appear as 1, 2
    // and 3, unlike in the VF list.
    expect_in_order(out, {"\nVirtual Port List for CNA Model: VN8342 ",
                          "  (  1) VF Port ID     100 Attached Function ID:   0 State: Active\n",
                          "  (  2) VF Port ID     102 Attached Function ID:   2 State: Active\n",
                          "  (  3) VF Port ID     103 Attached Function ID:   3 State: Active\n"});
    EXPECT_EQ(rc, 0);

    // The physical function's default port first when the API answers it.
    g.pf_vport_rc = 0;
    g.vfs.clear();
    // Id 0xffff is displayed as the default port instead of as a number, and 100 + 65535 gives the
    // port id 65635.
    g.vfs[0] = vf_record(0xffff, 1);
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualPortDetails(0, 1); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, "\n  (  2) VF Port ID   65635 Attached Function ID: Default VPort State: Active\n"
                         "\nVirtual Port ID: 65635\n"
                         "    Type Virtual Port        : Default\n"
                         "    Attached Function ID     : Default VPort\n"
                         "    Number of Queue Pairs    : 4\n"
                         "    State                    : Active\n"))
        << out;

    // Without this capability the call ends with 204, but the heading has already been printed by
    // then.
    g.caps.GetVportInfo = 0;
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualPortList(0, -2); });
    EXPECT_EQ(rc, 204);
    expect_in_order(out,
                    {"\nVirtual Port List for CNA Model: ", "SR-IOV feature not supported for this adapter/port/OS\n"});

    g.caps.GetVportInfo = 1;
    // An empty record means no active VFs. The result is 204 and the empty-list line, even though
    // the physical function's port would still answer.
    g.pf = CNA_SRIOV_PF_INFO{};
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVirtualPortList(0, -2); });
    EXPECT_EQ(rc, 204);
    EXPECT_TRUE(has(out, "No Virtual Ports to display\n"));
}

TEST_F(SriovVf, Queues) {
    g.vmq.vmq_support = 1;
    g.vmq.num_max_receive_queue = 6;
    // The gaps make position and queue number differ: selection 1 is the second queue that
    // answers, number 4, and is shown as 2. Selection 5 asks for a sixth, which does not exist, so
    // the message names 6.
    g.answering_queues = {1, 4, 5};
    int rc = -1;
    std::string out = captured([&] { rc = nicsriov2_SRIOVDisplayVMQDetails(0, 1); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(out, " (  2) Virtual Queue ID:   4\n"
                         "   Virtual Machine State     : Non-Active\n"
                         "   Virtual Machine Name      : NA\n"
                         "   Number of Filters         : 4\n"))
        << out;
    EXPECT_EQ(count_of(out, "Virtual Queue ID"), 1);
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVMQDetails(0, 5); });
    expect_in_order(out, {"VMQ num 6 not found.\n", "No VMQ(s) to display\n"});

    // A 29 from the status query is returned unchanged, and a line about missing support replaces
    // the list.
    g.vmq_rc = 29;
    out = captured([&] { rc = nicsriov2_SRIOVDisplayVMQDetails(0, -2); });
    EXPECT_EQ(rc, 29);
    EXPECT_TRUE(has(out, "No VMQ support for this port/adapter\n"));
}

TEST_F(SriovVf, SavesAndTheirOutcomeLines) {
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    // The input record is global and outlives a test, so it is cleared before the action and its
    // value are filled in.
    nicsriov_init_user_input();
    input.action = NICSRIOV_ACTION_VF_SET_VLAN;
    input.vf_vlan = 256;
    int rc = -1;
    std::string out = captured([&] { rc = nicsriov2_sriov_SRIOVC_ConfigureParamters(0, 1); });
    EXPECT_EQ(rc, 0);
    expect_in_order(out, {"\nVirtual Function Info for CNA Model: ",
                          "About to set VLAN ID to 256 for Virtual Function 2\n", "Successfully saved VLAN ID\n"});
    // Codes 29 and 3 lead to the same line, while 9 counts as a plain failure.
    const char* const not_supported = "VLAN ID saving is not supported for this OS/Adapter/Port/VF\n";
    const std::pair<int, const char*> outcomes[] = {
        {29, not_supported}, {3, not_supported}, {9, "Failed to save VLAN ID\n"}};
    // What the caller gets for each outcome, in the same order as the pairs above: 29 and 3 come
    // through unchanged, and 9 arrives as 102.
    const int mapped[] = {29, 3, kFailed};
    int k = 0;
    for (const auto& [code, line] : outcomes) {
        g.set_rc = code;
        out = captured([&] { rc = nicsriov2_sriov_SRIOVC_ConfigureParamters(0, 1); });
        EXPECT_EQ(rc, mapped[k++]);
        EXPECT_TRUE(has(out, line)) << out;
    }
    input.action = NICSRIOV_ACTION_VF_SET_MAC;
    input.vf_mac.Data[0] = 0x0a;
    input.vf_mac.Data[5] = 0x0b;
    // The loop leaves a refusing code behind, which would make the MAC save fail.
    g.set_rc = 0;
    out = captured([&] { rc = nicsriov2_sriov_SRIOVC_ConfigureParamters(0, 0); });
    EXPECT_TRUE(has(out, "About to set SR-IOV VF MAC Address to 0a:00:00:00:00:0b for Virtual Function 1\n")) << out;
    EXPECT_EQ(g.saves.back(), "mac 0 0a:0b");
    // Bad arguments are refused with codes of their own: 100 for a missing address, and 113 for
    // port index 99 on a host with two ports.
    EXPECT_EQ(nicsriov2_save_SRIOV_VF_MAC(0, 0, nullptr), 100);
    EXPECT_EQ(nicsriov2_save_VF_VLAN_ID(99, 0, 1), 113);
}

TEST_F(SriovVf, InteractiveDialogue) {
    // Each feature bit decides whether a setting is offered. Bit 21 brings the spoof check and bit
    // 23 the pair of bandwidths; kAll sets bits 20 to 23, which adds the VLAN and the MAC address.
    constexpr uint32_t kSpoof = 1u << 21, kBandwidth = 1u << 23, kAll = 0xFu << 20;
    // An empty answer keeps the value in square brackets. For "\n40\nyes\n" the minimum stays 10,
    // the maximum becomes 40, and "bw 0 10 40" is saved. Minimum 50 with maximum 20 is refused
    // with 100 before anything is saved.
    const struct {
        uint32_t features;
        const char* input;
        int code;
        // The exact saves, so an unwanted one fails the case too. With all settings offered and
        // just the VLAN and the MAC address answered, the unchanged spoof check and bandwidth must
        // not be written.
        std::vector<std::string> saves;
        std::vector<std::string> shows;
    } cases[] = {
        {kSpoof, "0\nyes\n", 0, {"spoof 0 0"},
         {"Set Anti MAC Spoof check (0=disabled; 1=enabled) [1]: ", "Save modified parameters? (yes, no) [yes]: ",
          "About to set Anti MAC Spoof Check to 0 for Virtual Function 1\n", "Successfully saved value(s)\n"}},
        {kBandwidth, "\n40\nyes\n", 0, {"bw 0 10 40"},
         {"Set Minimum Bandwidth (0%..100%) [10]: ", "Set Maximum Bandwidth (0%..100%) [80]: ",
          "About to set Minimum (10) and Maximum (40) Bandwidth for Virtual Function 1\n"}},
        {kBandwidth, "50\n20\n", 100, {},
         {"Suspeced min value (50) is greater than max (20); Numbers entered in revers.\n"}},
        {kBandwidth, "abc\n20\n", 100, {}, {"The entered string \"abc\" is invalid.\n", "Set Maximum Bandwidth"}},
        {kSpoof, "0\nno\n", 0, {}, {"Setting parameters abandoned by user.\n"}},
        {kSpoof, "\n\n", 0, {}, {"Skipping set oparation. Nothing changed.\n", "Successfully saved value(s)\n"}},
        {kAll, "256\n\n\n02:00:00:00:00:09\n\nyes\n", 0, {"vlan 0 256", "mac 0 02:09"},
         {"Set VLAN ID (0..256) [5]", "Set MAC Address [02:00:00:00:00:00]: "}},
        {kAll, "257\n", 100, {}, {"The entered string \"257\" is invalid.\n"}},
        {0, "", 100, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        g.saves.clear();
        interactive(true, c.features);
        StdinLines input(c.input);
        int rc = -1;
        const std::string out = captured([&] { rc = nicsriov2_sriov_SRIOVConfigureVirtualFunctions(0, 0); });
        EXPECT_EQ(rc, c.code) << out;
        EXPECT_EQ(g.saves, c.saves);
        expect_in_order(out, c.shows);
        EXPECT_FALSE(has(out, "Failed")) << out;
        // An empty list of expected texts proves nothing, so silence is checked here: with no
        // setting on offer the dialogue answers 100 without a prompt.
        if (c.features == 0) {
            EXPECT_EQ(out, "");
        }
    }

    // A refused save is the dialogue's answer.
    g.saves.clear();
    // The user confirms the change but the adapter refuses it. Both the setting and the dialogue
    // report the failure, and 9 comes back as 102.
    g.set_rc = 9;
    interactive(true, kSpoof);
    StdinLines input("0\nyes\n");
    int rc = -1;
    const std::string out = captured([&] { rc = nicsriov2_sriov_SRIOVConfigureVirtualFunctions(0, 0); });
    EXPECT_EQ(rc, kFailed);
    expect_in_order(out, {"Failed to set Anti MAC Spoof Check\n", "Failed to set value.\n"});

    // Without a terminal every offered setting is refused.
    interactive(false, kSpoof);
    EXPECT_EQ(nicsriov2_sriov_SRIOVConfigureVirtualFunctions(0, 0), 100);
}

}  // namespace

namespace {

// Reports SR-IOV as enabled whatever the handle, so that the port walk gets as far as running its
// operation on the port.
CNA_STATUS sriov_enabled(CNA_HANDLE, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2, CNA_UINT32*) {
    *status = 1;
    *vf1 = *vf2 = 8;
    return CNA_STATUS_SUCCESS;
}

}  // namespace

// A Tazmir port with SR-IOV reported enabled: the API itself answers 29 for
// its physical function, and the port walk makes the command's 195 of it.
TEST(SriovVfTazmir, NotSupportedByTheApiFailsTheWalk) {
    load_host({"--adapters", "tazmir"});
    ASSERT_GT(nicadapter_get_number_of_active_ports(), 0);
    // The one fake in this test. The physical function's query goes to the simulated API, whose
    // own 29 is the point here.
    cnainterface_calls().getSRIOVStatus_v2 = &sriov_enabled;
    nicsriov_init_user_input();
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    input.command_kind = NICSRIOV_KIND_VF;
    input.target_kind = NICSRIOV_TARGET_ALL;
    input.action = NICSRIOV_ACTION_VF_LIST;
    int rc = -1, walk_rc = -1;
    const std::string out = captured([&] {
        // The same operation is run directly and through the walk, to show both codes: 29 from the
        // operation itself, 195 once the walk has summed up its ports.
        rc = nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(0, -1);
        walk_rc = nicsriov_display_status_for_all_ports(&nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL, -1);
    });
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(walk_rc, 195);
    EXPECT_TRUE(has(out, "SR-IOV PF info not supported for this CNA/port/OS ( CNA Model: ")) << out;
    // No fixture here, so the test gives back the host and the call table itself.
    unload_host();
}
