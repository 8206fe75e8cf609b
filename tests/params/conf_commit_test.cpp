// The commit of a port's edited settings, against gateway rows that record
// every call the commit makes and answer the API status a case gives; and
// the port setting rows that feed it.
#include "params/conf_alias.h"
#include "params/conf_upper.h"
#include "params/port_params.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_params.h"
#include "testsupport.h"
#include "trace_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Entry = NICADAPTER_PORT_ENTRY;

// What the fakes saw and what they answer. calls[i] and at[i] describe the same call, and answers
// is keyed by the gateway row's name.
struct Recorded {
    std::vector<std::string> calls;
    std::vector<uint64_t> at;  // virtual clock at each call, from the commit's start
    std::map<std::string, CNA_STATUS> answers;
    CNA_PARAM_SUPPORT support{};
    uint64_t start = 0;
    int saves = 0;
    int restores = 0;
    int askRestore = 0;
};
// Global because the fakes are plain function pointers and can carry no state of their own. SetUp
// replaces it before each test.
Recorded g;

// Notes the call and its time before looking up the answer, so a refused call is recorded too. A
// name without an entry in answers gets 0.
CNA_STATUS record(const char* name) {
    g.calls.emplace_back(name);
    g.at.push_back(plat::monotonic_ms() - g.start);
    const auto it = g.answers.find(name);
    return it == g.answers.end() ? 0 : it->second;
}

// The name is a template argument, so each row gets a function of its own that knows which row it
// stands for. The call's arguments are ignored; tests see the values sent through the port entry
// or the trace.
template <const char* Name, typename R, typename... A>
R fake(A...) {
    return static_cast<R>(record(Name));
}
// R and A are deduced from the row's own pointer type, so the fake has the signature its callers
// expect, without writing it out for each row.
template <const char* Name, typename R, typename... A>
void install(R (*&row)(A...)) {
    row = &fake<Name, R, A...>;
}
// The name needs static storage to serve as a template argument, and the do block gives each use
// its own scope, so the macro can be repeated within one function. The recorded name is the row's
// spelling, which the answers and expected calls must match exactly.
#define FAKE(row)                                  \
    do {                                           \
        static constexpr char name[] = #row;       \
        install<name>(cnainterface_calls().row);   \
    } while (0)

void fake_set_calls() {
    FAKE(setChecksumOffloadConfig_V2);
    FAKE(setLargeSendOffloadEnabled_V2);
    FAKE(setHeaderDataSplitEnabled);
    FAKE(setRSSModeEnabled_V2);
    FAKE(setPortVLANID_V2);
    FAKE(setMTUConfig);
    FAKE(setJumboFramesConfig_V2);
    FAKE(setLocalAdminAddress_V2);
    FAKE(setChimneyMode_V2);
    FAKE(setLargeReceiveOffloadEnabled_V2);
    FAKE(setPriorityFlowControl_V2);
    FAKE(setFlowControl_V2);
    FAKE(setVLANTaggingEnabled_V2);
    FAKE(setRSSRingCount_V2);
    FAKE(setHealthMonitoringEnabled_V2);
    FAKE(setMaxJumboBuffers_V2);
    FAKE(setMaxOffloadConnections);
    FAKE(setReceiveBufferCount_V2);
    FAKE(setTransmitBufferCount_V2);
    FAKE(setPortOptimizationMode_V2);
    FAKE(setTCPConnectionOffloadIPv4Enabled);
    FAKE(setRxCompletionQueueSize_V2);
    FAKE(setInterruptModerationEnabled_V2);
    FAKE(activateConfigParameters);
    FAKE(setWOLConfig);
    FAKE(setPXEEnabled);
    // Reads g.support when it is called, not when it is installed, so a test can narrow the masks
    // after SetUp.
    cnainterface_calls().getCNAParamSupportInfo = [](CNA_HANDLE, CNA_PARAM_SUPPORT* s) -> CNA_STATUS {
        *s = g.support;
        return 0;
    };
}

// The cell borrows the static text, which outlives this call. Switching off sets the pointer back
// to null, and TearDown does so for every test.
void interactive(bool on) {
    static char text[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
    cfi_ui_resetInput();
}

// PortParam is shared by the whole process, so a value left in a row would carry over into the
// next test.
void clear_port_cells() {
    for (int i = 0; i < PORTPARAM_END_ROW; ++i) cfi_FW_clearParam(PortParam, i);
}

// Each test gets a freshly built port table, a gateway whose calls go to g, and parameter services
// whose address hooks are counted. Tests edit the entry that port() returns, then call commit()
// and compare what was sent.
class Commit : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        ASSERT_EQ(nicadapter_initPortTable(), 0);
        // Tests use instances 0 to 3, so at least four ports are needed.
        ASSERT_GT(nicadapter_get_number_of_active_ports(), 3);
        g = Recorded{};
        // The starting masks have all bits set, so a test that wants fewer settable groups has to
        // replace g.support before its commit.
        g.support = {~0u, ~0u, 3, 3};
        fake_set_calls();
        PARAMS_UPPER_SERVICES hooks = test_param_services();
        hooks.saveVtBeforeAddressChange = [](int* restore) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "hook output\n");  // goes to the trace only
            ++g.saves;
            *restore = g.askRestore;
            return 0;
        };
        hooks.restoreVtAfterAddressChange = [] {
            ++g.restores;
            return 0;
        };
        bind_test_param_services(hooks);
        clear_port_cells();
    }
    // The gateway, the services and the parameter cells are global, so each is put back here, also
    // after a test that bound its own teams or replaced a single gateway row.
    void TearDown() override {
        cnainterface_reset_calls();
        bind_test_param_services();
        interactive(false);
        clear_port_cells();
        nicadapter_set_current_instance(-1);
        nicadapter_unloadAdapters();
    }
    // Returns the live entry, not a copy: an edit made through it is what the next commit compares
    // with the values held at the last refresh.
    static Entry& port(int instance = 0) { return *nicadapter_get_instance_port(instance); }
    // The commit of instance 0 with its printed output.
    static int commit(std::string* printed) {
        // Only the calls and their times start afresh. Answers and the hook counters stay, so a
        // test that commits twice resets those itself.
        g.calls.clear();
        g.at.clear();
        g.start = plat::monotonic_ms();
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        const int rc = conf_save_configured_port_for_inst(0);
        tracen_flush_console();
        *printed = testsupport::captured_stdout() + testsupport::captured_stderr();
        return rc;
    }
};

constexpr const char* kAbout = "About to save configured values ... Please wait ...\n";
constexpr const char* kSaved = "Successfully saved configured values.\n";
constexpr const char* kFailed = "Error: Failed to save configured values.\n";

// Each case starts from refreshed ports, edits the first one and checks the calls, the virtual
// time spent, the result and the printed text. The 10 s wait comes only with two need-reset
// groups: one group activates at 0 and ends at 3000, two activate at 10000 and end at 13000. With
// nothing to send, neither the saved nor the failed line is printed.
TEST_F(Commit, SendsEachChangedGroupOnceInItsOrder) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        // A plain function pointer, so the edits capture nothing and work only on the entry passed
        // in.
        void (*edit)(Entry&);
        std::map<std::string, CNA_STATUS> answers;
        Calls calls;
        uint64_t activatedAt;  // ms after the start; unused without activation
        uint64_t elapsed;
        int rc;
        std::string printed;
    };
    const std::string reboot = "\nReboot required to complete save operation.\n\n";
    const Case cases[] = {
        {"nothing edited", [](Entry&) {}, {}, {}, 0, 0, 0, kAbout},
        {"header-data split: no need-reset call, no activation", [](Entry& e) { e.port.HeaderDataSplitEnabled ^= 1; },
         {}, {"setHeaderDataSplitEnabled"}, 0, 0, 0, std::string(kAbout) + kSaved},
        {"Wake-on-LAN only", [](Entry& e) { e.port.WolConfig.Enabled ^= 1; }, {}, {"setWOLConfig"}, 0, 0, 0,
         std::string(kAbout) + kSaved},
        {"two need-reset groups: 10 s, activation, 3 s",
         [](Entry& e) {
             // Picks whichever of two values is not held now, so the edit is a real change
             // whatever the simulated adapter starts with. The xor edits do the same for switches.
             e.port.ToeConfig.IPv4Offload = e.port.ToeConfig.IPv4Offload == 5 ? 1 : 5;
             e.port.LSOEnabled ^= 0x4;
         },
         {}, {"setChecksumOffloadConfig_V2", "setLargeSendOffloadEnabled_V2", "activateConfigParameters"}, 10000,
         13000, 0, std::string(kAbout) + kSaved},
        {"VLAN id of the port", [](Entry& e) { e.VLANID_without_VT_driver = 12; }, {},
         {"setPortVLANID_V2", "activateConfigParameters"}, 0, 3000, 0, std::string(kAbout) + kSaved},
        {"a group answering 50 is saved, with the reboot lines", [](Entry& e) { e.port.RSSModeEnabled ^= 1; },
         {{"setRSSModeEnabled_V2", 50}}, {"setRSSModeEnabled_V2", "activateConfigParameters"}, 0, 3000, 0,
         std::string(kAbout) + kSaved + reboot},
        {"a failed group stops the activation and Wake-on-LAN",
         [](Entry& e) {
             e.port.ChimneyMode = e.port.ChimneyMode == 1 ? 2 : 1;
             // Edited only to show that it is not sent: the refused chimney mode ends the commit
             // before Wake-on-LAN has its turn.
             e.port.WolConfig.Enabled ^= 1;
         },
         {{"setChimneyMode_V2", 1}}, {"setChimneyMode_V2"}, 0, 0, 1, std::string(kAbout) + kFailed},
        {"a refused activation fails the commit and skips Wake-on-LAN and PXE",
         [](Entry& e) {
             // The activation is refused, yet its 3 s still pass, which is why this case ends at
             // 3000 with result 1.
             e.port.RSSRingCount += 1;
             e.port.WolConfig.Enabled ^= 1;
             e.port.PXEEnabled ^= 1;
         },
         {{"activateConfigParameters", 29}}, {"setRSSRingCount_V2", "activateConfigParameters"}, 0, 3000, 1,
         std::string(kAbout) + kFailed},
        {"frame size of a port in no team", [](Entry& e) { e.mtu_value = 9000; }, {},
         {"setMTUConfig", "activateConfigParameters"}, 0, 3000, 0, std::string(kAbout) + kSaved},
        {"large receive offload is never offered", [](Entry& e) { e.port.LROEnabled ^= 1; }, {}, {}, 0, 0, 0, kAbout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the edits of the case before, which would otherwise be sent along with this one's.
        ASSERT_EQ(nicadapter_refreshAdapters(), 0);
        g.answers = c.answers;
        c.edit(port());
        std::string printed;
        EXPECT_EQ(commit(&printed), c.rc);
        EXPECT_EQ(g.calls, c.calls);
        // Exact equality is possible because the waits run on the virtual clock.
        EXPECT_EQ(plat::monotonic_ms() - g.start, c.elapsed);
        for (size_t i = 0; i < g.calls.size(); ++i) {
            if (g.calls[i] == "activateConfigParameters") {
                EXPECT_EQ(g.at[i], c.activatedAt);
            }
        }
        EXPECT_EQ(printed, c.printed);
    }
}

TEST_F(Commit, PortThatSetsNothingSaysSoOnlyInTheDialogue) {
    // The header-data split is edited, but with these zero masks the port offers nothing to set,
    // so the edit is not sent and the commit still answers 0.
    g.support = {~0u, 0, 3, 0};
    port().port.HeaderDataSplitEnabled ^= 1;
    interactive(true);
    // The empty line takes the default answer of the dialogue's question.
    testsupport::StdinLines yes("\n");
    std::string printed;
    EXPECT_EQ(commit(&printed), 0);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_NE(printed.find("Nothing saved. The values are not changed since the last refresh or start of the "
                           "application.\n"),
              std::string::npos)
        << printed;
}

TEST_F(Commit, NoToTheQuestionSendsEveryGroupTheMasksAllow) {
    // Nothing is edited here. Answering no drops the comparison with the refreshed values, so the
    // masks alone choose the groups: two bits, two calls.
    g.support = {0x800 | 0x40000, 0x800 | 0x40000, 0, 0};
    g.answers = {{"setChimneyMode_V2", 1}};
    interactive(true);
    testsupport::StdinLines no("no\n");
    std::string printed;
    EXPECT_EQ(commit(&printed), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setHeaderDataSplitEnabled", "setChimneyMode_V2"}));
    EXPECT_NE(printed.find("Only save parameters that were modified?"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Failed to save all values.\n"), std::string::npos) << printed;
}

TEST_F(Commit, CopiesFollowWhatTheAdapterTook) {
    Entry& e = port();
    e.port.HeaderDataSplitEnabled ^= 1;
    e.port.ChimneyMode = e.port.ChimneyMode == 1 ? 2 : 1;
    // Marks every value as changed, so that the loop at the end shows the commit clearing all the
    // flags, even though one group was refused and the result is 1.
    std::fill(std::begin(e.changed), std::end(e.changed), 1);
    g.answers = {{"setChimneyMode_V2", 1}};
    std::string printed;
    EXPECT_EQ(commit(&printed), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setHeaderDataSplitEnabled", "setChimneyMode_V2"}));
    for (int flag : e.changed) EXPECT_EQ(flag, 0);
}

TEST_F(Commit, AFailedGroupLeavesThePortAsTheAdapterHoldsIt) {
    // The refused chimney mode is not shown as if it had landed: the port is
    // read back, so the next commit has nothing to send.
    Entry& e = port();
    const CNA_UINT32 held = e.port.ChimneyMode;
    e.port.ChimneyMode = held == 1 ? 2 : 1;
    g.answers = {{"setChimneyMode_V2", 1}};
    std::string printed;
    EXPECT_EQ(commit(&printed), 1);
    EXPECT_EQ(e.port.ChimneyMode, held);
    EXPECT_EQ(e.portAtRefresh.ChimneyMode, held);
    // With the refusal gone a second attempt would go through, so an empty call list means that
    // the commit found no difference.
    g.answers.clear();
    EXPECT_EQ(commit(&printed), 0);
    EXPECT_TRUE(g.calls.empty());
}

// The save hook runs once for each address change. The restore hook runs only if the save hook
// asked for it, so its count equals ask.
TEST_F(Commit, AddressGoesBetweenTheHooks) {
    for (int ask : {0, 1}) {
        SCOPED_TRACE(ask);
        ASSERT_EQ(nicadapter_refreshAdapters(), 0);
        // commit() does not reset these counters, and the two rounds share one g.
        g.saves = g.restores = 0;
        g.askRestore = ask;
        const CNA_UINT8 address[6] = {0x02, 0, 0, 0, 0, 0x31};
        std::memcpy(port().port.LocalAdminAddr.Data, address, 6);
        std::string printed;
        EXPECT_EQ(commit(&printed), 0);
        EXPECT_EQ(g.calls, (std::vector<std::string>{"setLocalAdminAddress_V2", "activateConfigParameters"}));
        EXPECT_EQ(g.saves, 1);
        EXPECT_EQ(g.restores, ask);
        // The accepted address is now also the refreshed value, so a later commit would not send
        // it again.
        EXPECT_EQ(std::memcmp(port().portAtRefresh.LocalAdminAddr.Data, address, 6), 0);
        EXPECT_EQ(printed.find("hook output"), std::string::npos) << printed;
    }
}

// The debug trace names every value a group sends, before its call.
TEST_F(Commit, TraceShowsTheValuesSent) {
    // One edit in each of several groups. The values are read before the commit and then looked
    // for in the trace in the order the groups are handled, not the order of the edits here.
    Entry& e = port();
    e.port.ToeConfig.IPv4Offload = e.port.ToeConfig.IPv4Offload == 5 ? 1 : 5;
    const long long ipv4 = e.port.ToeConfig.IPv4Offload;
    e.port.RSSRingCount = 7;
    e.VLANID_without_VT_driver = 12;
    e.mtu_value = 9000;
    // 0xab makes the trace show that address bytes are printed as two lower-case hex digits.
    const CNA_UINT8 address[6] = {0x02, 0, 0, 0, 0xab, 0x31};
    std::memcpy(e.port.LocalAdminAddr.Data, address, 6);
    e.port.WolConfig.Enabled ^= 1;
    const long long wol = e.port.WolConfig.Enabled;
    e.port.PXEEnabled ^= 1;
    const long long pxe = e.port.PXEEnabled;
    std::string printed;
    const std::string trace = testsupport::traced([&] { EXPECT_EQ(commit(&printed), 0) << printed; });
    testsupport::expect_in_order(
        trace, {"Saving pport->port.ToeConfig ...\n", "Saving pport->port.ToeConfig.IPv4Offload = " + std::to_string(ipv4) + "\n",
                "About to call cnainterface_setChecksumOffloadConfig_V2 ...\n",
                "Saving pport->VLANID_without_VT_driver = 12\n", "About to call cnainterface_setPortVLANID_V2 ...\n",
                "Saving pport->mtu_value = 9000\n", "Saving pport->port.LocalAdminAddr = 02:00:00:00:ab:31\n",
                "About to call cnainterface_setLocalAdminAddress_V2 ...\n", "Saving pport->port.RSSRingCount = 7\n",
                "About to call cnainterface_setRSSRingCount_V2 ...\n",
                "Saving pport->port.WolConfig.Enabled = " + std::to_string(wol) + "\n",
                "Saving pport->port.PXEEnabled = " + std::to_string(pxe) + "\n"});
}

// An empty line counts as yes, and so do Y and yes. An unknown answer such as x counts as no, so a
// typing error does not save.
TEST_F(Commit, SaveQuestionDefaultsToYes) {
    const std::pair<const char*, int> answers[] = {{"\n", 1}, {"Y\n", 1}, {"yes\n", 1}, {"no\n", 0}, {"x\n", 0}};
    for (const auto& [line, yes] : answers) {
        cfi_ui_resetInput();
        testsupport::StdinLines input(line);
        testsupport::capture_stdout();
        EXPECT_EQ(conf_SaveConfiguratonQuestion(), yes) << line;
        tracen_flush_console();
        EXPECT_EQ(testsupport::captured_stdout(), "\nSave configured values? (yes, no) [yes]: ");
    }
    EXPECT_EQ(conf_need_to_save_current_pport(), 0);
}

TEST_F(Commit, EntryChecks) {
    // Valid instances run from 0 to the count less one. The count itself is the first one refused,
    // and no gateway call is made.
    EXPECT_EQ(conf_save_configured_port_for_inst(-1), 113);
    EXPECT_EQ(conf_save_configured_port_for_inst(nicadapter_get_number_of_active_ports()), 113);
    EXPECT_TRUE(g.calls.empty());
}

// A team table of one team whose members are the given instances.
struct FakeTeams {
    // Static members because the services are plain function pointers: the lambdas below capture
    // nothing and reach the team through the class. The table points at the one record, so both
    // have to outlive bind().
    static inline TEAM_RECORD team{};
    static inline TEAM_TABLE table{};
    static inline int showCalls = 0;
    static inline int reloads = 0;
    static void bind(std::initializer_list<int> members) {
        team = TEAM_RECORD{};
        team.InUse = 1;
        // The name carries the instance: member2 is read back as 2 by findPortIdxForMember, and a
        // name of another form gives -1.
        for (int m : members) std::snprintf(team.Members[team.MemberCount++], 128, "member%d", m);
        table = TEAM_TABLE{};
        table.items = &team;
        table.capacity = table.count = 1;
        showCalls = reloads = 0;
        // Starts from the plain test services, not from those of the fixture, so the address hooks
        // are not counted while a team is bound.
        PARAMS_UPPER_SERVICES teams = test_param_services();
        teams.teamsCount = [] { return 1; };
        teams.showTeams = [](FILE*) { return ++showCalls, 0; };
        teams.teamTable = [] { return &table; };
        teams.findPortIdxForMember = [](const char* name) {
            int instance = -1;
            return std::sscanf(name, "member%d", &instance) == 1 ? instance : -1;
        };
        teams.beforeDisplayTeamsList = [] { return ++reloads, 0; };
        bind_test_param_services(teams);
    }
};

// Only port 0 is edited, but each of the three members gets its own call and holds 9000 as its
// refreshed value afterwards. v2 counts up once per member, while saved is 1 for the whole team.
TEST_F(Commit, FrameSizeGoesToEveryMemberOfTheTeam) {
    FakeTeams::bind({0, 1, 2});
    port(0).mtu_value = 9000;
    uint32_t total = 0;
    int32_t saved = 0, v2 = 0;
    EXPECT_EQ(update_MTU_for_all_team_members(0, 1, &total, &saved, &v2), 0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setMTUConfig", "setMTUConfig", "setMTUConfig"}));
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(v2, 3);
    EXPECT_EQ(FakeTeams::showCalls, 1);
    EXPECT_EQ(FakeTeams::reloads, 1);
    for (int i : {0, 1, 2}) EXPECT_EQ(port(i).mtu_valueAtRefresh, 9000u) << i;

    // A port outside every team is set alone.
    g.calls.clear();
    saved = v2 = 0;
    // Instance 3 is not among the bound members 0, 1 and 2.
    port(3).mtu_value = 1600;
    EXPECT_EQ(update_MTU_for_all_team_members(3, 1, &total, &saved, &v2), 0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setMTUConfig"}));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(v2, 1);

    // Statuses add up; 50 of one member is the call's answer when the last is 0.
    g.calls.clear();
    g.answers = {};
    int calls = 0;
    // The lambda cannot capture, so it reaches the local count through a static pointer. The
    // initializer runs only once, and the assignment after it points to the current local if the
    // test is repeated in one process.
    static int* counter = &calls;
    counter = &calls;
    cnainterface_calls().setMTUConfig = [](CNA_HANDLE, CNA_UINT32, CNA_BOOLEAN) -> CNA_STATUS {
        return ++*counter == 1 ? 50 : 0;
    };
    total = 0;
    // The first member answers 50 and the others 0. The 50 does not stop the walk, as all three
    // calls are made, and it is not added to total; it comes back as the result instead.
    EXPECT_EQ(update_MTU_for_all_team_members(1, 1, &total, &saved, &v2), 50);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(calls, 3);
}

// A host whose first adapter takes jumbo frames as switches.
class CommitOnTazmir : public Commit {
protected:
    void SetUp() override {
        // The host has to be replaced before the base SetUp builds the port table from it.
        // TearDown goes the other way: the ports are unloaded first, then the usual host returns.
        testsupport::reset_sim_host({"--adapters", "tazmir,r4v"});
        Commit::SetUp();
    }
    void TearDown() override {
        Commit::TearDown();
        testsupport::reset_sim_host();
    }
};

TEST_F(CommitOnTazmir, EachMemberTakesTheFrameSizeItsFamilyKnows) {
    int tazmir = -1, other = -1;
    // Sorts the ports by how they take jumbo frames and keeps the last of each kind. An index
    // still at -1 means that the host has no such port.
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i)
        (nicadapter_jumbo_frames_as_switches(i) ? tazmir : other) = i;
    ASSERT_GE(tazmir, 0);
    ASSERT_GE(other, 0);
    FakeTeams::bind({other, tazmir});
    port(other).mtu_value = 9000;
    // The tazmir member is sent switches instead of a size. They are set on the edited port, and
    // the checks at the end find them on the tazmir port, both as current and as refreshed values.
    port(other).port.JumboFrames.rxEnabled = port(other).port.JumboFrames.txEnabled = 1;
    uint32_t total = 0;
    int32_t saved = 0, v2 = 0;
    EXPECT_EQ(update_MTU_for_all_team_members(other, 1, &total, &saved, &v2), 0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setMTUConfig", "setJumboFramesConfig_V2"}));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(v2, 2);
    EXPECT_EQ(port(tazmir).port.JumboFrames.rxEnabled, 1);
    EXPECT_EQ(port(tazmir).portAtRefresh.JumboFrames.txEnabled, 1);
}

// The rows of the port settings that the commit sends.
class SettingRows : public Commit {};

// check and put have to agree on every value: 0 when it is taken, 100 when it is refused. Row 33
// shows the limit, with 4094 taken and 4095 refused, and row 41 shows that blanks around the
// digits are allowed.
TEST_F(SettingRows, NumbersAreDigitsOnly) {
    nicadapter_set_current_instance(0);
    struct Case {
        int row;
        const char* value;
        int check;
    };
    const Case cases[] = {
        {26, "abc", 100}, {26, "", 100}, {26, "1", 0},     {26, "2", 100},      {34, "x", 100},
        {34, "2", 0},     {46, "", 100}, {46, "16384", 0}, {46, "3000", 100},   {33, "4094", 0},
        {33, "4095", 100}, {33, "-1", 100}, {33, "vlan", 100}, {41, " 12 ", 0}, {44, "?", 100},
    };
    for (const Case& c : cases) {
        CFI_PARAM_ROW& row = PortParam[c.row];
        // set stores any text, even an empty one; judging it is left to check and put.
        ASSERT_EQ(row.set(c.value), 0);
        EXPECT_EQ(row.check(), c.check) << row.name << " '" << c.value << "'";
        char work[256] = {};
        Entry before = port();
        const int put = row.put(&port(), work);
        EXPECT_EQ(put, c.check) << row.name << " '" << c.value << "'";
        if (put != 0) {
            // A refused put must leave the whole entry as it was, not just the one field.
            EXPECT_EQ(std::memcmp(&before, &port(), sizeof before), 0) << row.name << " '" << c.value << "'";
        }
    }
}

TEST_F(SettingRows, AddressCheckOnlyValidates) {
    nicadapter_set_current_instance(0);
    CFI_PARAM_ROW& row = PortParam[25];
    for (const char* value : {"02:00:00:00:00:01", "03:00:00:00:00:01", "zz"}) {
        ASSERT_EQ(row.set(value), 0);
        // Only the address beginning with 02 passes. 03 has the group bit set in its first byte,
        // so it is no address for a single port, and zz is not an address at all.
        EXPECT_EQ(row.check(), value[1] == '2' ? 0 : 100) << value;
    }
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(SettingRows, AutoChecksumOffloadIsStoredAsTwo) {
    // Offers the values 1 to 5, so that the check of the row does not fail for lack of a
    // capability.
    cnainterface_calls().getChecksumOffloadCapabilities = [](CNA_HANDLE, CNA_TOE_CAPABILITIES* caps) -> CNA_STATUS {
        *caps = CNA_TOE_CAPABILITIES{};
        for (CNA_UINT32 v : {1u, 2u, 3u, 4u, 5u}) caps->IPv4OffloadValues[caps->IPv4OffloadValueCnt++] = v;
        return 0;
    };
    nicadapter_set_current_instance(0);
    CFI_PARAM_ROW& row = PortParam[11];
    ASSERT_EQ(row.set("Auto"), 0);
    EXPECT_EQ(row.check(), 0);
    char work[256] = {};
    EXPECT_EQ(row.put(&port(), work), 0);
    EXPECT_EQ(port().port.ToeConfig.IPv4Offload, 2u);
    char text[256] = {};
    EXPECT_EQ(row.get(&port(), text), 0);
    // The text does not survive the round trip: Auto is stored as 2, and 2 reads back as RxTx.
    EXPECT_STREQ(text, "RxTx");
}

}  // namespace
