// Team and VLAN interface properties over fake API answers: the value
// functions, the team rows, the load, the save, the dialogue as this
// platform's API answers it, and the VLAN interface table and information.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "captured_call.h"
#include "cna/cna_library.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "property_dialogue.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "teaming/conf_vt.h"
#include "teaming/menu_items.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "teaming/vt_model.h"
#include "test_params.h"
#include "testsupport.h"
#include "vt_host.h"

namespace {

using testsupport::Captured;
using testsupport::captured;

// Builds a numeric property (ValueType 2) whose number and text agree, since the value functions
// keep both. Both bounds belong to the range: with range(2, 0, 10, 5) the cases below accept "10",
// and with a maximum of 9014 they refuse "9015".
CNA_IF_PROPERTY range(CNA_UINT32 id, CNA_UINT32 lo, CNA_UINT32 hi, CNA_UINT32 value) {
    CNA_IF_PROPERTY p{};
    p.ID = id;
    p.ValueType = 2;
    p.NumericMin = lo;
    p.NumericMax = hi;
    p.Value = value;
    std::snprintf(p.ValueStr, sizeof p.ValueStr, "%u", value);
    return p;
}
// Builds a property that takes one of a set of numbers (ValueType 3). At most 16 options are
// copied, while OptionsCount takes the vector's own size, so callers pass no more than 16 and set
// a larger count by hand when they want one.
CNA_IF_PROPERTY enumeration(CNA_UINT32 id, std::vector<CNA_UINT8> options, CNA_UINT32 value) {
    CNA_IF_PROPERTY p{};
    p.ID = id;
    p.ValueType = 3;
    for (size_t i = 0; i < options.size() && i < 16; ++i) p.Options[i] = options[i];
    p.OptionsCount = static_cast<CNA_UINT8>(options.size());
    p.Value = value;
    std::snprintf(p.ValueStr, sizeof p.ValueStr, "%u", value);
    return p;
}
// Builds a free-text property (ValueType 1). Value and the numeric bounds stay 0, and snprintf
// cuts a text longer than ValueStr while keeping its terminator.
CNA_IF_PROPERTY text_property(CNA_UINT32 id, const char* value) {
    CNA_IF_PROPERTY p{};
    p.ID = id;
    p.ValueType = 1;
    std::snprintf(p.ValueStr, sizeof p.ValueStr, "%s", value);
    return p;
}

// What the fake API calls answer, and how often they were asked to write. These are globals
// because the calls are plain function pointers without a context argument, so SetUp has to put
// them back before each test.
CNA_IF_PROPERTY_LIST g_list;
// Non-zero makes fake_list fail with this code; g_cfgRc does the same for fake_cfg.
int g_listRc = 0;
int g_listWrites = 0;
CNA_TEAM_CFG g_cfg;
int g_cfgRc = 0;
// The code fake_set_cfg answers, kept apart from g_cfgRc so that a test can load a team and then
// have its write refused.
int g_cfgWriteRc = 0;
int g_cfgWrites = 0;

// A failing read returns before touching the caller's list, so a test also sees what the code does
// with a record that was not filled.
CNA_STATUS fake_list(char*, CNA_IF_PROPERTY_LIST* list) {
    if (g_listRc != 0) return g_listRc;
    *list = g_list;
    return 0;
}
// Counts the write but does not store the list: a read after a save still gives g_list as the test
// set it.
CNA_STATUS fake_set_list(char*, CNA_IF_PROPERTY_LIST*) {
    ++g_listWrites;
    return 0;
}
CNA_STATUS fake_cfg(char*, CNA_TEAM_CFG* cfg) {
    if (g_cfgRc != 0) return g_cfgRc;
    *cfg = g_cfg;
    return 0;
}
// A refused write is counted too, so a count of 1 beside an error code shows that the write was
// tried once and not repeated.
CNA_STATUS fake_set_cfg(char*, CNA_TEAM_CFG*) {
    ++g_cfgWrites;
    return g_cfgWriteRc;
}

// The interface each property and team read and write went to.
std::vector<std::string> g_named;
// The four named_ calls log what was done and to which interface before they answer, so g_named
// holds the calls in the order they were made. Property reads then answer through
// one_jumbo_property, and team reads through fake_cfg.
CNA_STATUS named_property_read(char* name, CNA_IF_PROPERTY_LIST* list) {
    g_named.push_back("read " + std::string(name));
    return one_jumbo_property(name, list);
}
CNA_STATUS named_property_save(char* name, CNA_IF_PROPERTY_LIST*) {
    g_named.push_back("save " + std::string(name));
    return 0;
}
CNA_STATUS named_team_read(char* name, CNA_TEAM_CFG* cfg) {
    g_named.push_back("team read " + std::string(name));
    return fake_cfg(name, cfg);
}
CNA_STATUS named_team_save(char* name, CNA_TEAM_CFG*) {
    g_named.push_back("team save " + std::string(name));
    return 0;
}

// Runs the conf_vt functions with their API calls replaced by the fakes above. The parameter
// tables, bound services, API calls and interface caches they use belong to the process, not to
// the fixture object, so SetUp starts them from a known state and TearDown puts them back for the
// suites that follow.
class ConfVt : public ::testing::Test {
protected:
    void SetUp() override {
        start_vt_host();
        // Takes the services record of the tests and replaces four members with conf_vt's own
        // functions, so code that asks the bound services for the record or for a property's value
        // reaches the functions tested here.
        PARAMS_UPPER_SERVICES s = test_param_services();
        s.configurableParams = &conf_get_configurable_params;
        s.ifpIsValueValid = &conf_vt_is_value_valid;
        s.ifpSetValue = &conf_vt_set_value;
        s.ifpFormattedValue = &conf_vt_get_formatted_value;
        bind_test_param_services(s);
        g_list = CNA_IF_PROPERTY_LIST{};
        g_listRc = 0;
        g_listWrites = 0;
        g_cfg = CNA_TEAM_CFG{};
        g_cfgRc = 0;
        g_cfgWriteRc = 0;
        g_cfgWrites = 0;
        g_named.clear();
        // The rows go before the record is initialised: a value left in a row outlives a load
        // (LoadSeedsTheTeamRows shows it for the name), so one from an earlier test would show up
        // in this one.
        clear_rows();
        conf_vt_init_configurable_params();
    }
    void TearDown() override {
        clear_rows();
        conf_vt_init_configurable_params();
        bind_test_param_services();
        // Some tests point this cell at a text of their own to turn the dialogues on; left set, it
        // would make later tests wait for answers.
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
        cfi_ui_resetInput();
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfgn_init_trace_cfg_values();
        cfi_FW_clearParam(nicAdapterTable, 1);
        // The interface cache of this host (its bond of eth1 and eth2) must
        // not reach the next suite.
        VLANS_free_interfaces();
        TEAM_free_teams();
        // The tables have just been freed, so both caches are marked stale: the next code that
        // needs interfaces reads them again instead of working on empty tables.
        TEAMS_set_interface_reload_needed(1);
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        // The library is freed only when it is loaded; a test may have ended without loading it.
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
    static void clear_rows() {
        // Rows 50 to 60 are the interface properties 1 to 11 (row = 49 + id), rows 61 to 66 the
        // team's own settings.
        for (int row = 50; row <= 66; ++row) cfi_FW_clearParam(PortParam, row);
    }
    // Loads the record of an interface from the fakes.
    static int load(CNA_UINT32 ifType, const char* name = "bond0") {
        // Binds the four fakes on each call, so a test that wants another function in one of these
        // places must bind it after load(), or the load replaces it.
        cnainterface_calls().getIfPropertyList = &fake_list;
        cnainterface_calls().setIfPropertyList = &fake_set_list;
        cnainterface_calls().getTeamConfig = &fake_cfg;
        cnainterface_calls().setTeamConfig = &fake_set_cfg;
        // Gives back the code of the update alone; what it prints is captured and dropped.
        return captured([&] { return conf_vt_update_struct_implementation(name, ifType, nullptr, 0); }).rc;
    }
    static const char* cell(int row) { return params_cell(PortParam, row); }
    // The row's text, or "rc=" and the code when the row has none to give, so one comparison
    // covers both outcomes: a VLAN's failback delay reads as "rc=100".
    static std::string get(int row, configurable_params* record) {
        char text[256] = {};
        const int rc = PortParam[row].get(record, text);
        return rc == 0 ? std::string(text) : "rc=" + std::to_string(rc);
    }
};

// Takes each value through the value functions and through its row's set, check and put, and
// compares the property before and after. Both ways must agree on what is valid, and a refused
// value must change nothing.
TEST_F(ConfVt, ValueFunctionsOverAPropertyList) {
    CNA_IF_PROPERTY wide = enumeration(5, {0, 1}, 0);
    wide.OptionsCount = 40;   // more than the record holds
    // A search that ran to the count of 40 instead of stopping at the 16 options would find this 7
    // and accept it; the case {5, "7", 0} shows that it is refused.
    wide.reserved2[0] = 7;  // where a 17th option would be read
    g_list.Properties[0] = range(1, 1514, 9014, 1514);
    g_list.Properties[1] = range(2, 0, 10, 5);
    g_list.Properties[2] = enumeration(3, {0, 1}, 0);
    g_list.Properties[3] = text_property(4, "x");
    g_list.Properties[4] = wide;
    g_list.PropertyCount = 5;
    load(CONF_VT_IF_VLAN);
    struct Case {
        CNA_UINT32 id;
        const char* text;
        int valid;
        CNA_UINT32 value;  // after the set, when valid
        const char* valueStr;
    };
    // "abc" is tried on property 2 as well, whose range 0 to 10 contains 0: a conversion that
    // turned text into 0 would let it through there. "4294967296" is one more than 32 bits hold.
    // Property 9 is not in the list.
    const Case cases[] = {
        {1, "9000", 1, 9000, "9000"}, {1, "9015", 0, 0, ""},   {1, "abc", 0, 0, ""},  {1, "-1", 0, 0, ""},
        {1, "4294967296", 0, 0, ""},  {2, "abc", 0, 0, ""},    {2, "10", 1, 10, "10"}, {3, "1", 1, 1, "1"},
        {3, "2", 0, 0, ""},           {5, "7", 0, 0, ""},      {9, "1", 0, 0, ""},
    };
    configurable_params* p = conf_get_configurable_params();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        // Negative when the list has no such property, as for id 9; the index must be tested
        // before it is used.
        const int i = conf_vt_find_if_property_idx(&p->current, c.id);
        // A copy, not a reference: the put and the set below work on the same record, and the
        // comparison needs the earlier content.
        const CNA_IF_PROPERTY before = i >= 0 ? p->current.Properties[i] : CNA_IF_PROPERTY{};
        EXPECT_EQ(conf_vt_is_value_valid(c.text, c.id), c.valid);
        // The put of the property's row: a refused value leaves the property.
        const int row = 49 + static_cast<int>(c.id);
        // Only ids 1 to 11 have a property row. Id 12 would come out as row 61, the team's name,
        // and test something else.
        if (c.id <= 11) {
            // The row's set accepts any text and merely stores it; check is what refuses it. The
            // codes differ: check answers 100 for a bad value, put answers 1.
            ASSERT_EQ(PortParam[row].set(c.text), 0);
            EXPECT_EQ(PortParam[row].check(), c.valid ? 0 : 100);
            EXPECT_EQ(PortParam[row].put(p, PortParam), c.valid ? 0 : 1);
        }
        // For a property the list lacks, the set fails with 100 and the formatted value is an
        // empty text rather than null.
        if (i < 0) {
            EXPECT_EQ(conf_vt_set_value(c.text, c.id), 100);
            EXPECT_STREQ(conf_vt_get_formatted_value(c.id, 3), "");
            continue;
        }
        const CNA_IF_PROPERTY& after = p->current.Properties[i];
        if (c.valid) {
            EXPECT_EQ(after.Value, c.value);
            EXPECT_STREQ(after.ValueStr, c.valueStr);
        } else {
            // Compares the whole property, so a refused value that changed only the text, or only
            // the number, is noticed as well.
            EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
        }
    }
    const std::string long_text(40, 'n');
    // A text of 40 characters counts as valid and is cut when stored: 31 of them come back.
    EXPECT_EQ(conf_vt_is_value_valid(long_text.c_str(), 4), 1);
    ASSERT_EQ(conf_vt_set_value(long_text.c_str(), 4), 0);
    EXPECT_EQ(std::string(conf_vt_get_formatted_value(4, 3)), std::string(31, 'n'));
    EXPECT_EQ(conf_vt_is_value_valid(nullptr, 4), 0);
}

// SetUp left g_list with a count of 0, so the load finds no property for rows 50 to 60. Setting a
// row still works, while its check answers 100 even for a plain "1".
TEST_F(ConfVt, EmptyListRefusesEveryInterfaceProperty) {
    load(CONF_VT_IF_TEAM);
    for (int row = 50; row <= 60; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(PortParam[row].set("1"), 0);
        EXPECT_EQ(PortParam[row].check(), 100);
    }
    // The IPv6 checksum rows keep their own prompts and properties 8 and 9.
    EXPECT_STREQ(PortParam[57].text, "IFP UDP Checksum Offload IPv6");
    EXPECT_STREQ(PortParam[58].text, "IFP TCP Checksum Offload IPv6");
    EXPECT_STREQ(PortParam[57].name, "IFP_UDP_Checksum_Offload_IPv6");
    EXPECT_STREQ(PortParam[58].name, "IFP_TCP_Checksum_Offload_IPv6");
}

// Works on the record directly, without a load: the team rows judge a text by the interface type
// and the distribution flag found there, so the test sets those two by hand.
TEST_F(ConfVt, TeamRows) {
    configurable_params* p = conf_get_configurable_params();
    p->ifType = CONF_VT_IF_TEAM;
    struct Case {
        int row;
        const char* text;
        int check;
    };
    // 299 seconds is the longest failback delay accepted and 300 the first refused. A name may
    // hold a space but neither a dot nor a slash. Row 62 refuses "2" here because the record's
    // distributionFlag is still 0; the same text passes below once the flag is set.
    const Case checks[] = {
        {66, "299", 0}, {66, "300", 100}, {66, "abc", 100}, {66, "-1", 100}, {61, "my team", 0},
        {61, "a.b", 100}, {61, "a/b", 100}, {64, "4", 0},    {64, "6", 100},  {64, "x", 100},
        {65, "3", 0},     {65, "0", 100},   {62, "2", 100},
    };
    for (const Case& c : checks) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        ASSERT_EQ(PortParam[c.row].set(c.text), 0);
        EXPECT_EQ(PortParam[c.row].check(), c.check);
    }
    ASSERT_EQ(PortParam[66].set("299"), 0);
    ASSERT_EQ(PortParam[66].put(p, PortParam), 0);
    // The row speaks in seconds and the record in milliseconds: "299" is stored as 299000, and the
    // row's get turns it back into "299".
    EXPECT_EQ(p->failbackDelayMillisecs, 299000);
    EXPECT_EQ(get(66, p), "299");
    ASSERT_EQ(PortParam[64].set("4"), 0);
    ASSERT_EQ(PortParam[64].put(p, PortParam), 0);
    // The row is set by number but read back as words, type 4 as the name expected here.
    EXPECT_EQ(get(64, p), "Dynamic Team-Active LACP");
    // The distribution type needs a team mode that has one.
    p->distributionFlag = 1;
    ASSERT_EQ(PortParam[62].set("2"), 0);
    EXPECT_EQ(PortParam[62].check(), 0);
    ASSERT_EQ(PortParam[62].put(p, PortParam), 0);
    EXPECT_EQ(get(62, p), "Auto");
    // A VLAN interface has no failback delay.
    p->ifType = CONF_VT_IF_VLAN;
    ASSERT_EQ(PortParam[66].set("10"), 0);
    EXPECT_EQ(PortParam[66].check(), 100);
    // Check, put and get all answer 100 for a VLAN, and the last line shows that the 299000 put
    // while the interface was a team is still in the record.
    EXPECT_EQ(PortParam[66].put(p, PortParam), 100);
    EXPECT_EQ(get(66, p), "rc=100");
    EXPECT_EQ(p->failbackDelayMillisecs, 299000);
}

// Command-line mode: rows whose check fails are skipped, the others put.
TEST_F(ConfVt, CommandLineAppliesCheckedRows) {
    configurable_params* p = conf_get_configurable_params();
    p->ifType = CONF_VT_IF_TEAM;
    ASSERT_EQ(PortParam[66].set("300"), 0);
    ASSERT_EQ(PortParam[64].set("2"), 0);
    // The 300 in row 66 is skipped without failing the call: it returns 0, leaves the delay at 0
    // and still puts the team type from row 64. A caller cannot learn from the return code that a
    // row was left out.
    EXPECT_EQ(conf_vt_configure_vt_params(p, PortParam, PORTPARAM_GROUP_TEAM), 0);
    EXPECT_EQ(p->failbackDelayMillisecs, 0);
    EXPECT_EQ(p->localTeamType, 2);
    ASSERT_EQ(PortParam[66].set("299"), 0);
    EXPECT_EQ(conf_vt_configure_vt_params(p, PortParam, PORTPARAM_GROUP_TEAM), 0);
    EXPECT_EQ(p->failbackDelayMillisecs, 299000);
    // An interface that is a plain port is refused as a whole with 100, unlike a single bad row.
    p->ifType = CONF_VT_IF_PORT;
    EXPECT_EQ(conf_vt_configure_vt_params(p, PortParam, PORTPARAM_GROUP_TEAM), 100);
}

TEST_F(ConfVt, LoadSeedsTheTeamRows) {
    g_cfg.activeBackup.Mode = 1;
    // 2500 ms is seeded as "2": the row holds whole seconds and the rest is dropped, so the
    // interval cannot be recovered from the row.
    g_cfg.activeBackup.MIIMonInterval = 2500;
    g_cfg.activeBackup.FailbackMode = 2;
    std::snprintf(g_cfg.activeBackup.UName, 128, "%s", "Team A");
    EXPECT_EQ(load(CONF_VT_IF_TEAM), 0);
    EXPECT_STREQ(cell(66), "2");
    EXPECT_STREQ(cell(65), "2");
    EXPECT_STREQ(cell(64), "1");
    EXPECT_STREQ(cell(61), "Team A");
    EXPECT_EQ(conf_get_configurable_params()->distributionFlag, 0);

    g_cfg = CNA_TEAM_CFG{};
    // Mode 7 has a distribution type, which raises distributionFlag, and shows as team type 3: the
    // mode in the configuration and the type in row 64 are different numberings.
    g_cfg.aggregator.Mode = 7;
    g_cfg.aggregator.DistributionType = 2;
    g_cfg.aggregator.MACAddress = CNA_MACADDR{{0, 0x11, 0x22, 0x33, 0x44, 0x55}, {0, 0}};
    EXPECT_EQ(load(CONF_VT_IF_TEAM), 0);
    EXPECT_EQ(conf_get_configurable_params()->distributionFlag, 1);
    EXPECT_STREQ(cell(62), "2");
    EXPECT_STREQ(cell(63), "00:11:22:33:44:55");
    EXPECT_STREQ(cell(64), "3");
    // The load before this one left "2" in row 66. This kind of team has no failback delay, so the
    // load must clear the row rather than leave the old value standing.
    EXPECT_EQ(cell(66), nullptr);

    // A cleared configuration has no team type; a name from the command
    // line outlives the load.
    g_cfgRc = 29;
    ASSERT_EQ(PortParam[61].set("from cli"), 0);
    // fake_cfg now fails with 29 and fills nothing in; the load reports 1, not the code it was
    // given.
    EXPECT_EQ(load(CONF_VT_IF_TEAM), 1);
    EXPECT_STREQ(cell(61), "from cli");
}

// CNA_TEAM_CFG keeps its settings in a part chosen by Mode, so these accessors look at Mode first.
// Where the mode has no such field they fail, some with 1 and some with 100, and callers must not
// expect one common code.
TEST_F(ConfVt, FieldAccessByMode) {
    CNA_TEAM_CFG cfg{};
    cfg.Mode = 3;
    EXPECT_EQ(conf_vt_SetTeamName("x", &cfg), 1);
    EXPECT_STREQ(conf_vt_GetTeamName(&cfg), "");
    EXPECT_EQ(conf_vt_SetFailoverDelayMillis(5, &cfg), 100);
    EXPECT_EQ(conf_vt_SetType(1, &cfg), 1);
    cfg = CNA_TEAM_CFG{};
    cfg.Mode = 1;
    // Starts at 9 so that the 0 found afterwards must come from the call: a failing read still
    // clears its output.
    CNA_UINT32 v = 9;
    EXPECT_EQ(conf_vt_GetDistributionType(&v, &cfg), 100);
    EXPECT_EQ(v, 0u);
    // 4 is refused and 3 accepted. The refusal is tried first, so the 3 found in the field belongs
    // to the second call.
    EXPECT_EQ(conf_vt_SetFailbackMode(4, &cfg), 100);
    EXPECT_EQ(conf_vt_SetFailbackMode(3, &cfg), 0);
    EXPECT_EQ(cfg.activeBackup.FailbackMode, 3u);
    EXPECT_EQ(conf_vt_SetType(4, &cfg), 0);
    EXPECT_EQ(cfg.Mode, 4u);
    // Set to 7 first, so the 4 found after SetType(5) cannot be left from the call before. Type 5
    // is stored as mode 4 with ActiveLACPDU at 0, so the mode alone does not give the type.
    cfg.Mode = 7;
    EXPECT_EQ(conf_vt_SetType(5, &cfg), 0);
    EXPECT_EQ(cfg.Mode, 4u);
    EXPECT_EQ(cfg.aggregator.ActiveLACPDU, 0);
    EXPECT_EQ(conf_vt_SetFailbackMode(1, &cfg), 100);  // active-backup only
    // 200 characters are cut to 127, which with the terminator fill the 128 bytes of the name
    // field, and the call still reports success.
    const std::string long_name(200, 'a');
    EXPECT_EQ(conf_vt_SetTeamName(long_name.c_str(), &cfg), 0);
    EXPECT_EQ(std::string(conf_vt_GetTeamName(&cfg)), std::string(127, 'a'));
}

// A save compares the record with what was last loaded or saved and writes the list only when they
// differ. Three saves are made: one unchanged, one after a change, and one more that must find
// nothing left to write.
TEST_F(ConfVt, SaveWritesAChangedListOnce) {
    g_list.Properties[0] = range(1, 1514, 9014, 1514);
    g_list.PropertyCount = 1;
    load(CONF_VT_IF_VLAN);
    // Both flags are lowered after the load so that a 1 seen later can only come from the save. An
    // unchanged save must leave them at 0, since raising them costs a reload of the interfaces.
    TEAMS_set_interface_reload_needed(0);
    set_refresh_needed_for_VLANS_Global_interfaces(0);
    const Captured same = captured([] { return conf_vt_temp_SAVE(3, 0); });
    EXPECT_EQ(same.rc, 0);
    EXPECT_EQ(g_listWrites, 0);
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 0);
    ASSERT_EQ(conf_vt_set_value("9000", 1), 0);
    const Captured changed = captured([] { return conf_vt_temp_SAVE(3, 0); });
    EXPECT_EQ(changed.rc, 0);
    EXPECT_NE(changed.out.find("Successfully saved parameters.\n"), std::string::npos) << changed.out;
    EXPECT_EQ(g_listWrites, 1);
    // A written list may change what the interface caches hold, so the save marks both stale.
    EXPECT_EQ(TEAMS_is_interface_reload_needed(), 1);
    EXPECT_EQ(is_refresh_needed_for_VLANS_Global_interfaces(), 1);
    EXPECT_EQ(captured([] { return conf_vt_temp_SAVE(3, 0); }).rc, 0);
    // Still 1: the successful save made the written values the new ones to compare with.
    EXPECT_EQ(g_listWrites, 1);
}

TEST_F(ConfVt, TeamWriteRefusedWithPrimaryCode) {
    g_cfg.activeBackup.Mode = 1;
    std::snprintf(g_cfg.activeBackup.UName, 128, "%s", "Team A");
    load(CONF_VT_IF_TEAM);
    // Set after the load, so the team is read normally and its write is what fails. Code 76
    // selects the message about the primary; the save itself answers 100, and 76 is found only in
    // the text.
    g_cfgWriteRc = 76;
    const Captured c = captured([] { return conf_vt_temp_SAVE(2, 0); });
    EXPECT_EQ(c.rc, 100);
    EXPECT_EQ(g_cfgWrites, 1);
    testsupport::expect_in_order(c.out, {"About to save team config. Please wait ...\n", "Unable to set Primary. rc=76 (",
                                         "Unable to save extended parameters.\n",
                                         "Failed to save one or more parameters.\n"});
}

// No fake is bound here, so the calls reach the real functions.
TEST_F(ConfVt, ThisPlatformsDialoguesAndDisplay) {
    // The real gateway: property lists not supported, team reads cleared.
    struct Case {
        int ifType;
        int skipType;
        int teamIndex;
        bool message;
    };
    // Each case ends with 100. They differ in the message, which is expected when the type is
    // skipped (skipType 1) and not when the dialogue starts with the team's type.
    const Case cases[] = {{3, 1, -1, true}, {2, 1, -1, true}, {2, 0, 0, false}};
    for (const Case& c : cases) {
        // The trace shows the case as one number: interface type 2 with skipType 1 reads 21.
        SCOPED_TRACE(c.ifType * 10 + c.skipType);
        const Captured r = captured(
            [&] { return conf_vt_configure_team_implementation_CONFIGURE("bond0", c.ifType, 0, nullptr, c.skipType, c.teamIndex); });
        EXPECT_EQ(r.rc, 100);
        EXPECT_EQ(r.out.find("Configuration of properties is not supported by hardware/driver for this interface.\n") !=
                      std::string::npos,
                  c.message)
            << r.out;
    }
    // The display passes on the code 29 and prints neither its heading nor a single row, as a
    // heading above nothing would read like an empty list.
    const Captured shown = captured([] { return conf_vt_temp_implementation_DISPLAY("bond0", 2); });
    EXPECT_EQ(shown.rc, 29);
    EXPECT_EQ(shown.out.find("Configurable Properties"), std::string::npos);
    EXPECT_EQ(shown.out.find(" : "), std::string::npos);
}

// The team dialogue that changes the team's type, whose write of the new
// type signals in a process of its own playing the program: the change is
// told, and the rest of the dialogue does not begin.
CNA_STATUS signalling_team_save(char* name, CNA_TEAM_CFG*) {
    // The line carries the interface's name, so the test can tell from the log which team was
    // written. A false answer is passed on as a failed write.
    const bool let = testsupport::signalled_change("team " + std::string(name) + "\n");
    return let ? CNA_STATUS_SUCCESS : CNA_STATUS_SYSTEM_ERROR;
}

// An Active-Backup team whose interactive dialogue changes its type: the
// host's bond0, taken for one of the maker's teams, so that the team table
// the dialogue builds lists it.
void prepare_team_type_change() {
    g_cfg.activeBackup.Mode = 1;
    std::snprintf(g_cfg.activeBackup.UName, 128, "%s", "Team A");
    // A lambda without captures, because the table holds plain function pointers. It asks the real
    // API and then changes a single entry, so the rest of the host's listing stays as it is.
    cnainterface_calls().getInterfaces = [](CNA_INTERFACE_ATTR** list, CNA_UINT32* count,
                                            CNA_BOOLEAN force) -> CNA_STATUS {
        const CNA_STATUS rc = cnaGetInterfacesV2(list, count, force);
        // The list is looked at only after a successful call that gave one; on an error the caller
        // gets the code and the output untouched.
        for (CNA_UINT32 i = 0; rc == 0 && *list != nullptr && i < *count; ++i)
            if (std::strcmp((*list)[i].Name, "bond0") == 0) (*list)[i].IsVelnor = 1;
        return rc;
    };
    // Interfaces cached before this point lack the mark on bond0. Marking the cache stale makes
    // the next look call the function bound above.
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    cnainterface_calls().getTeamProperties = [](char*, CNA_TEAM_PROPERTIES* props) -> CNA_STATUS {
        *props = CNA_TEAM_PROPERTIES{};
        // Mode 1 here agrees with the mode in g_cfg, so the team table and the loaded
        // configuration describe the same kind of team.
        props->Mode = 1;
        return 0;
    };
    cnainterface_calls().changeTeamConfigMode = [](CNA_TEAM_CFG* cfg, CNA_UINT32 mode) -> CNA_STATUS {
        cfg->Mode = mode;
        return 0;
    };
    bind_property_dialogue_services();
    // Static because the parameter table keeps the pointer after this function returns; TearDown
    // sets the cell back to null.
    static char on[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
}

TEST_F(ConfVt, ToldToEndDuringATeamTypeChangeTheDialogueGoesNoFurther) {
    prepare_team_type_change();
    load(CONF_VT_IF_TEAM);
    // Bound after load(), which puts fake_list in this place. With that empty list there would be
    // no jumbo property, and the property part of the dialogue would have nothing to show.
    cnainterface_calls().getIfPropertyList = &one_jumbo_property;
    const auto dialogue = [] {
        // Drops what the input reader may have kept, so that this run reads the answers given next
        // and not an earlier end of input.
        cfi_ui_resetInput();
        testsupport::StdinLines input("y\n", true);  // the save
        return conf_vt_configure_team_implementation_CONFIGURE("bond0", 2, 1, nullptr, 0, 0);
    };
    // The run without a signal comes first and shows that the dialogue does go on to the
    // properties after the team is saved. Without it, their absence in the signalled run would
    // prove nothing.
    const Captured undisturbed = captured(dialogue);
    EXPECT_EQ(undisturbed.rc, 0) << undisturbed.out;
    testsupport::expect_in_order(undisturbed.out, {"VT_MODE", "Successfully saved team config.\n",
                                                   "IFP_Jumbo_Packet_Size", "Successfully saved parameters.\n"});

    cnainterface_calls().setTeamConfig = &signalling_team_save;
    const auto r = testsupport::run_as_program([&] { dialogue(); });
    EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
    EXPECT_EQ(r.log, "team bond0\n");
    const std::string told = "Successfully saved team config.\n";
    // Guards the substr below: with a shorter output the subtraction would wrap round and substr
    // would throw instead of showing the output.
    ASSERT_GE(r.out.size(), told.size()) << r.out;
    // The message must be the last thing printed, not merely present, which shows that the
    // property dialogue did not start.
    EXPECT_EQ(r.out.substr(r.out.size() - told.size()), told) << r.out;
}

// A new team type is written, then the record is loaded again: that reload
// and the save closing the dialogue name the team. (The dialogue's rebuild
// of the team table reads the team's configuration first, as it lists the
// team and completes its record.)
TEST_F(ConfVt, TeamTypeChangeReloadsAndSavesTheTeamByName) {
    prepare_team_type_change();
    // The prepared setup leaves these four calls open, so they are bound here and no load()
    // follows that would replace them.
    cnainterface_calls().getIfPropertyList = &named_property_read;
    cnainterface_calls().setIfPropertyList = &named_property_save;
    cnainterface_calls().getTeamConfig = &named_team_read;
    cnainterface_calls().setTeamConfig = &named_team_save;
    testsupport::StdinLines input("y\n", true);  // the save
    const Captured c =
        captured([] { return conf_vt_configure_team_implementation_CONFIGURE("bond0", 2, 1, nullptr, 0, 0); });
    EXPECT_EQ(c.rc, 0) << c.out;
    // The first two team reads belong to the rebuilt team table. The load then reads the
    // properties and the team, the new type is saved, and the properties are read again before
    // they are saved, so the closing save works on the list as it is after the change.
    EXPECT_EQ(g_named, (std::vector<std::string>{"team read bond0", "team read bond0", "read bond0", "team read bond0",
                                                 "team save bond0", "read bond0", "save bond0"}))
        << c.out;
    EXPECT_NE(c.out.find("Successfully saved parameters.\n"), std::string::npos) << c.out;
}

// The distribution type's help names each type by its own word.
TEST_F(ConfVt, DistributionTypeHelpNamesEveryType) {
    g_cfg.aggregator.Mode = 7;
    g_cfg.aggregator.DistributionType = 2;
    ASSERT_EQ(load(CONF_VT_IF_TEAM), 0);
    // A precondition: the distribution type is valid only for a team with this flag, so without it
    // the dialogue would have no reason to show the help looked for below.
    ASSERT_EQ(conf_get_configurable_params()->distributionFlag, 1);
    bind_property_dialogue_services();
    static char on[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    cfi_ui_resetInput();
    // Eight empty answers, then the end of the input, so the dialogue cannot wait for more however
    // many questions it asks.
    testsupport::StdinLines input("\n\n\n\n\n\n\n\n", true);
    const Captured c = captured([] { return conf_vt_configure_etc_params_impl(CONF_VT_IF_TEAM); });
    EXPECT_NE(c.out.find("1=MAC based 2=Auto 3=Unknown"), std::string::npos) << c.out;
}

TEST_F(ConfVt, DisplayShowsPropertiesAndTeamRows) {
    g_list.Properties[0] = range(1, 1514, 9014, 9000);
    g_list.Properties[1] = text_property(4, "on");
    g_list.PropertyCount = 2;
    g_cfg.activeBackup.Mode = 1;
    g_cfg.activeBackup.MIIMonInterval = 3000;
    g_cfg.activeBackup.FailbackMode = 1;
    std::snprintf(g_cfg.activeBackup.UName, 128, "%s", "Team A");
    // Bound directly and not through load(), because the display reads the interface itself.
    cnainterface_calls().getIfPropertyList = &fake_list;
    cnainterface_calls().getTeamConfig = &fake_cfg;
    const Captured c = captured([] { return conf_vt_temp_implementation_DISPLAY("bond0", 2); });
    // Property lines are padded to 36 and then take ": ", team lines to 35 and then take " : ".
    // For names of up to 35 characters both give the same line, with the colon in column 37; the
    // two helpers keep the formats apart.
    auto ifp = [](const char* name, const char* value) {
        char line[128];
        std::snprintf(line, sizeof line, "%-36s: %s\n", name, value);
        return std::string(line);
    };
    auto row = [](const char* name, const char* value) {
        char line[128];
        std::snprintf(line, sizeof line, "%-35s : %s\n", name, value);
        return std::string(line);
    };
    EXPECT_EQ(c.rc, 0);
    // The team's numbers appear as words or in other units: mode 1 as "Fail Over", failback mode 1
    // as "No failover", and 3000 ms as "3".
    testsupport::expect_in_order(c.out, {"Configurable Properties:\n", ifp("IFP_Jumbo_Packet_Size", "9000"),
                                         ifp("IFP_LSO_IPv6_V2", "on"), row("User_Assigned_Name", "Team A"),
                                         row("VT_MODE", "Fail Over"), row("Failback_Mode", "No failover"),
                                         row("Failback_Delay", "3")});
    EXPECT_EQ(c.out.find("NAC_AUTO_MAC_NON"), std::string::npos);
}

// ---- VLAN interface table -------------------------------------------------------------------

std::map<std::string, std::vector<std::string>> g_onPort;  // port -> VLAN interfaces
// The id a VLAN interface reports about itself. The port's list in g_onPort carries names alone,
// so the id has to be asked for by the interface's own name.
std::map<std::string, CNA_UINT16> g_ids;                   // VLAN interface -> id
// The VLAN interfaces as entries of the interface list. serve() lends this vector's memory to the
// VLAN globals, so add interfaces before serve(): growing the vector may move it and leave the
// globals with a dead pointer.
std::vector<CNA_INTERFACE_ATTR> g_cache;
std::string g_badDriver;

// Answers by the kind of name. A port gives one row per VLAN interface with the name alone
// (VLAN_ID stays 0), a VLAN interface gives one tagged row with its id, and any other name gives
// 29 with the outputs untouched.
CNA_STATUS fake_vlans(char* name, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR*, CNA_UINT32) {
    std::vector<CNA_VLAN_SETTINGS> rows;
    if (auto it = g_onPort.find(name); it != g_onPort.end()) {
        for (const std::string& v : it->second) {
            CNA_VLAN_SETTINGS s{};
            std::snprintf(s.Name, sizeof s.Name, "%s", v.c_str());
            rows.push_back(s);
        }
    } else if (auto id = g_ids.find(name); id != g_ids.end()) {
        CNA_VLAN_SETTINGS s{};
        std::snprintf(s.Name, sizeof s.Name, "%s", name);
        s.VLAN_ID = id->second;
        s.Tagged = 1;
        rows.push_back(s);
    } else {
        return 29;
    }
    // The rows are copied out of the local vector into memory that outlives the call and passes to
    // the caller. The extra zeroed entry keeps the request above zero bytes when there are no
    // rows.
    auto* out = static_cast<CNA_VLAN_SETTINGS*>(std::calloc(rows.size() + 1, sizeof(CNA_VLAN_SETTINGS)));
    std::memcpy(out, rows.data(), rows.size() * sizeof(CNA_VLAN_SETTINGS));
    *list = out;
    *count = static_cast<CNA_UINT32>(rows.size());
    return 0;
}

// Fails with 5 for the one interface named in g_badDriver, leaving the caller's record as it was.
CNA_STATUS fake_driver(const char* name, CNA_IF_DRIVER* d) {
    if (g_badDriver == name) return 5;
    *d = CNA_IF_DRIVER{};
    std::snprintf(d->Name, sizeof d->Name, "%s", "vdrv");
    return 0;
}

// The host's interfaces as the API lists them, with the VLAN interfaces of
// this fixture added, so a refresh of the cache finds them.
CNA_STATUS interfaces_with_vlans(CNA_INTERFACE_ATTR** list, CNA_UINT32* count, CNA_BOOLEAN force) {
    const CNA_STATUS rc = cnaGetInterfacesV2(list, count, force);
    if (rc != 0) return rc;
    // One new block takes the host's interfaces first and this fixture's behind them: with 4 from
    // the host and 2 here, the fixture's start at index 4. It passes to the caller in place of the
    // API's own list.
    auto* all = static_cast<CNA_INTERFACE_ATTR*>(std::calloc(*count + g_cache.size(), sizeof(CNA_INTERFACE_ATTR)));
    // Skipped for an empty listing, where the list may be null and memcpy must not be given it.
    if (*count > 0) std::memcpy(all, *list, *count * sizeof(CNA_INTERFACE_ATTR));
    std::memcpy(all + *count, g_cache.data(), g_cache.size() * sizeof(CNA_INTERFACE_ATTR));
    // The API's list is released only after its entries are copied; from here on the caller knows
    // the new block alone.
    cnaFreeMem(*list);
    *list = all;
    *count += static_cast<CNA_UINT32>(g_cache.size());
    return 0;
}

// Adds VLAN interfaces to the host of ConfVt. A test calls add_vlan() for each, then serve() to
// place the list straight into the cache, or serve_from_api() when the code under test will read
// the interfaces again by itself.
class VlanTable : public ConfVt {
protected:
    void SetUp() override {
        // Goes first because it starts the host, without which port 0 and its name cannot be asked
        // for.
        ConfVt::SetUp();
        g_onPort.clear();
        g_ids.clear();
        g_cache.clear();
        g_badDriver.clear();
        const NICADAPTER_PORT_ENTRY* p0 = nicadapter_get_instance_port(0);
        ASSERT_NE(p0, nullptr);
        port_ = p0->interace_attr.Name;
    }
    void TearDown() override {
        // After serve() the globals point into g_cache, whose memory belongs to the vector. They
        // are detached before ConfVt::TearDown calls VLANS_free_interfaces. If a refresh has put
        // another list there, the pointers differ and that list is left for the normal clean-up.
        if (VLANS_get_globs()->interfaces == g_cache.data()) {
            VLANS_get_globs()->interfaces = nullptr;
            VLANS_get_globs()->interface_count = 0;
        }
        ConfVt::TearDown();
    }
    // Enters the interface in all three tables: under its port, by its id, and in the interface
    // list. The description is what the report prints in its headings, "VLAN eth0.10" for eth0.10.
    void add_vlan(const std::string& name, CNA_UINT16 id) {
        g_onPort[port_].push_back(name);
        g_ids[name] = id;
        CNA_INTERFACE_ATTR a{};
        std::snprintf(a.Name, sizeof a.Name, "%s", name.c_str());
        std::snprintf(a.Description, sizeof a.Description, "VLAN %s", name.c_str());
        a.IsVLAN = 1;
        a.MTU = 1500;
        a.Status = 1;
        g_cache.push_back(a);
    }
    void serve() {
        cnainterface_calls().getVLANIDListExistingIFs = &fake_vlans;
        cnainterface_calls().getIfDriver = &fake_driver;
        // Frees what the globals held before they are pointed at g_cache; the other way round,
        // that list would be lost and the vector's memory would be given to the free function.
        VLANS_free_interfaces();
        VLANS_get_globs()->interfaces = g_cache.data();
        VLANS_get_globs()->interface_count = static_cast<uint32_t>(g_cache.size());
        // With both flags down the list just placed counts as current. A refresh would replace it
        // with the host's own interfaces, which do not include these VLANs.
        set_refresh_needed_for_VLANS_Global_interfaces(0);
        TEAMS_set_interface_reload_needed(0);
    }
    // The interfaces served by the API (the host's and this fixture's VLAN
    // interfaces), read afresh at the next look at the cache.
    static void serve_from_api(CNA_STATUS (*vlans)(char*, CNA_VLAN_SETTINGS**, CNA_UINT32*, CNA_INTERFACE_ATTR*,
                                                   CNA_UINT32)) {
        // This way the list comes through interfaces_with_vlans, which builds a new block for each
        // call, so the cache may be dropped and read again as often as the code wants.
        cnainterface_calls().getInterfaces = &interfaces_with_vlans;
        cnainterface_calls().getVLANIDListExistingIFs = vlans;
        cnainterface_calls().getIfDriver = &fake_driver;
        VLANS_free_interfaces();
        VLANS_init_interfaces();
        set_refresh_needed_for_VLANS_Global_interfaces(1);
    }
    static Captured show(const char* choice) {
        // A null choice leaves the selection alone, which lets a test show what happens when none
        // was made.
        if (choice != nullptr) {
            EXPECT_EQ(CNA_set_TEAM_INST(choice), 0);
        }
        return captured([] { return VLANS_DisplayVLANsInformation(); });
    }
    std::string port_;
};

std::string g_badList;  // a VLAN interface whose own VLAN list cannot be read

CNA_STATUS vlans_one_unreadable(char* name, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR* ifs,
                                CNA_UINT32 n) {
    // Code 5 for the one named interface; the rest are answered by fake_vlans, so the port still
    // lists the interface that cannot be read.
    return g_badList == name ? 5 : fake_vlans(name, list, count, ifs, n);
}

// A reload of the adapters or of the interfaces builds the VLAN table again
// from the interfaces found then, and a VLAN interface that cannot be read
// fails the reload.
TEST_F(VlanTable, ReloadsRebuildTheVlanTable) {
    struct Case {
        const char* reload;
        int (*run)();
    };
    // Both reloads are held to the same results, first with readable interfaces and then with one
    // that fails.
    const Case cases[] = {{"adapters", &TEAMS_re_init_adapters}, {"interfaces", &TEAMS_re_init_interfaces}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reload);
        // SetUp runs once for the test, not for each case: without this the second case would find
        // four VLAN interfaces, and eth0.20 already unreadable.
        g_onPort.clear();
        g_ids.clear();
        g_cache.clear();
        g_badList.clear();
        add_vlan("eth0.10", 10);
        add_vlan("eth0.20", 20);
        serve_from_api(&vlans_one_unreadable);
        // The table is empty before the reload, so the two rows found afterwards were built by it.
        ASSERT_EQ(VLANS_get_globs()->vlan_interface_count, 0);
        EXPECT_EQ(captured(c.run).rc, 0);
        EXPECT_EQ(VLANS_get_globs()->vlan_interface_count, 2);
        EXPECT_EQ(VLANS_get_globs()->vlan_interfaces[1].VLAN_ID, 20);

        g_badList = "eth0.20";
        const Captured failed = captured(c.run);
        EXPECT_EQ(failed.rc, 1);
        EXPECT_EQ(VLANS_get_globs()->vlan_interface_count, 2);
        // The interface that cannot be read keeps its row, but with id 0 and not the 20 of the
        // reload before: the table was built anew and not left as it was.
        EXPECT_EQ(VLANS_get_globs()->vlan_interfaces[1].VLAN_ID, 0);
    }
}

TEST_F(VlanTable, DistinctIdsAndChoices) {
    add_vlan("eth0.10", 10);
    // A second interface with id 10: the list of ids must name 10 once, while the information
    // shows a block for each of the three interfaces.
    add_vlan("vlan10b", 10);
    add_vlan("eth0.20", 20);
    serve();
    const Captured all = show("ALL");
    EXPECT_EQ(all.rc, 29);  // the interface properties are not supported here
    EXPECT_NE(all.out.find("Available VLAN ID(s): \n10, 20\n"), std::string::npos) << all.out;
    EXPECT_EQ(testsupport::count_of(all.out, "***** VLAN: "), 3);
    testsupport::expect_in_order(all.out, {"***** VLAN: 10 (VLAN eth0.10) ******\n", "Driver Name     : vdrv\n",
                                           "VLAN Enabled    : Enabled\n", "VLAN ID         : 10\n",
                                           "MTU             : 1500\n", "***** VLAN: 20 (VLAN eth0.20) ******\n"});
    const Captured one = show("20");
    EXPECT_EQ(testsupport::count_of(one.out, "***** VLAN: "), 1);
    // "30" is a proper number that no interface carries, "1,2" would be a list, and "99999999999"
    // does not fit in 32 bits. Each gets the message and shows no interface.
    for (const char* bad : {"abc", "1,2", "30", "-1", "99999999999"}) {
        SCOPED_TRACE(bad);
        const Captured r = show(bad);
        EXPECT_EQ(r.rc, 100);
        EXPECT_NE(r.out.find("Invaild VLANID selection.\n"), std::string::npos);
        EXPECT_EQ(r.out.find("***** VLAN: "), std::string::npos);
    }
    // Without a selection from the command line: 1, silently.
    cfi_FW_clearParam(nicAdapterTable, 1);
    const Captured none = show(nullptr);
    EXPECT_EQ(none.rc, 1);
    EXPECT_EQ(none.out.find("Invaild"), std::string::npos);
    // "ALL" configures nothing.
    ASSERT_EQ(CNA_set_TEAM_INST("ALL"), 0);
    const Captured cfg = captured([] { return VLANS_ConfigureVLANParameters(); });
    EXPECT_EQ(cfg.rc, 100);
    EXPECT_EQ(cfg.out.find("Configuration of properties"), std::string::npos);
    ASSERT_EQ(CNA_set_TEAM_INST("10"), 0);
    const Captured ten = captured([] { return VLANS_ConfigureVLANParameters(); });
    EXPECT_EQ(ten.rc, 100);
    // Two, because two interfaces carry id 10: the first one's refusal does not keep the second
    // from being tried.
    EXPECT_EQ(testsupport::count_of(ten.out, "Configuration of properties is not supported"), 2);
}

// The VLAN parameter dialogue over the two interfaces of one VLAN id, each
// property answered with a new value and saved; in a process of its own
// playing the program, the first save signals: it is told, and the second
// interface's dialogue does not begin.
CNA_STATUS signalling_property_save(char* name, CNA_IF_PROPERTY_LIST*) {
    // Logs the interface before answering, so the log tells which interfaces a save was begun for.
    const bool let = testsupport::signalled_change("save " + std::string(name) + "\n");
    return let ? CNA_STATUS_SUCCESS : CNA_STATUS_SYSTEM_ERROR;
}

TEST_F(VlanTable, ToldToEndDuringAnInterfacesSaveTheNextIsNotConfigured) {
    add_vlan("eth0.10", 10);
    add_vlan("vlan10b", 10);
    add_vlan("eth0.20", 20);
    cnainterface_calls().getIfPropertyList = &one_jumbo_property;
    cnainterface_calls().setIfPropertyList = &fake_set_list;
    bind_property_dialogue_services();
    static char on[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    const char* const kAnswers = "10\ny\ny\n";  // the id, then each interface's save
    // Both runs start with the interfaces served afresh, since the saves of the first leave the
    // caches stale. serve_from_api does not touch the property calls, so the save bound between
    // the runs stays in place.
    auto run = [&] {
        serve_from_api(&fake_vlans);
        cfi_ui_resetInput();
        testsupport::StdinLines input(kAnswers, true);
        return VLANS_ConfigureVLANParameters();
    };
    const Captured undisturbed = captured(run);
    EXPECT_EQ(undisturbed.rc, 0) << undisturbed.out;
    // One write for each interface of id 10; eth0.20 is not part of the selection.
    EXPECT_EQ(g_listWrites, 2);
    EXPECT_EQ(testsupport::count_of(undisturbed.out, "IFP_Jumbo_Packet_Size"), 2) << undisturbed.out;

    cnainterface_calls().setIfPropertyList = &signalling_property_save;
    const auto r = testsupport::run_as_program([&] { run(); });
    EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
    EXPECT_EQ(r.log, "save eth0.10\n");
    EXPECT_EQ(testsupport::count_of(r.out, "Updating parameters ... Please wait ...\n"), 1) << r.out;
    // The property is shown once in place of twice: the second interface's dialogue did not reach
    // its first question.
    EXPECT_EQ(testsupport::count_of(r.out, "IFP_Jumbo_Packet_Size"), 1) << r.out;
    const std::string told = "Successfully saved parameters.\n";
    ASSERT_GE(r.out.size(), told.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - told.size()), told) << r.out;
}

// Three interfaces carry the chosen id; each one's save marks the interface
// cache stale, so the next one's dialogue builds the VLAN table again.
TEST_F(VlanTable, DialogueConfiguresEveryInterfaceOfTheIdByItsName) {
    add_vlan("eth0.10", 10);
    add_vlan("vlan10b", 10);
    add_vlan("eth0.20", 20);
    // Added behind eth0.20, so the interfaces of id 10 stand at places 0, 1 and 3 of the table.
    // The dialogue must go on past a row with another id, and still find its place when the table
    // is rebuilt in between.
    add_vlan("vlan10c", 10);
    serve_from_api(&fake_vlans);
    cnainterface_calls().getIfPropertyList = &named_property_read;
    cnainterface_calls().setIfPropertyList = &named_property_save;
    bind_property_dialogue_services();
    static char on[] = "on";
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    testsupport::StdinLines input("10\ny\ny\ny\n", true);  // the id, then each interface's save
    const Captured c = captured([] { return VLANS_ConfigureVLANParameters(); });
    EXPECT_EQ(c.rc, 0) << c.out;
    // Each read is followed by the save of the same interface, in table order, and eth0.20 does
    // not occur.
    EXPECT_EQ(g_named, (std::vector<std::string>{"read eth0.10", "save eth0.10", "read vlan10b", "save vlan10b",
                                                 "read vlan10c", "save vlan10c"}))
        << c.out;
}

// A refresh of the model begins while one interface is shown: the next
// display's reload builds the VLAN table again.
CNA_STATUS property_read_during_a_refresh(char* name, CNA_IF_PROPERTY_LIST* list) {
    // Tells the teaming code of the refresh before answering, so the interfaces count as stale
    // while the caller is still in the middle of its rows.
    TEAMS_follow_model(NICADAPTER_STEP_REFRESHING);
    return named_property_read(name, list);
}

TEST_F(VlanTable, InformationShowsEveryRowWhenADisplayRebuildsTheTable) {
    add_vlan("eth0.10", 10);
    add_vlan("vlan10b", 10);
    add_vlan("eth0.20", 20);
    // Served from the API because the table is rebuilt during the report; the list that serve()
    // lends would not survive the reload.
    serve_from_api(&fake_vlans);
    cnainterface_calls().getIfPropertyList = &property_read_during_a_refresh;
    const Captured all = show("ALL");
    testsupport::expect_in_order(all.out, {"***** VLAN: 10 (VLAN eth0.10) ******\n",
                                           "***** VLAN: 10 (VLAN vlan10b) ******\n",
                                           "***** VLAN: 20 (VLAN eth0.20) ******\n"});
    // Three reads, one for each interface: the rebuild makes the loop neither skip a row nor start
    // again.
    EXPECT_EQ(g_named, (std::vector<std::string>{"read eth0.10", "read vlan10b", "read eth0.20"})) << all.out;
}

// The VLAN information of every interface, told to end while the first
// one's properties are read (a process of its own playing the program): no
// further interface is read.
CNA_STATUS signalling_property_read(char* name, CNA_IF_PROPERTY_LIST*) {
    // The read is logged first and then fails with 29, the code the property display passes on
    // elsewhere in these tests.
    testsupport::signalled_read("read " + std::string(name) + "\n");
    return 29;
}

TEST_F(VlanTable, ToldToEndDuringAnInterfacesDisplayTheNextIsNotRead) {
    add_vlan("eth0.10", 10);
    add_vlan("eth0.20", 20);
    serve();
    ASSERT_EQ(CNA_set_TEAM_INST("ALL"), 0);
    cnainterface_calls().getIfPropertyList = &signalling_property_read;
    const auto r = testsupport::run_as_program([] { VLANS_DisplayVLANsInformation(); });
    EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
    // The log shows that the first interface was read and eth0.20 was not; the output is checked
    // as well, since a heading could be printed before a read.
    EXPECT_EQ(r.log, "read eth0.10\n");
    EXPECT_EQ(r.out.find("***** VLAN: 20"), std::string::npos) << r.out;
}

// The listing of every interface's properties, told to end while the first
// one is read: no further interface is read.
TEST_F(ConfVt, ToldToEndTheInterfacePropertyListingReadsNoFurtherInterface) {
    cnainterface_calls().getIfPropertyList = &signalling_property_read;
    const auto r = testsupport::run_as_program([] { conf_vt_testIfPropertyList(); });
    EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
    // Counts the reads instead of naming the interface, so the test does not depend on which of
    // the host's interfaces is listed first.
    EXPECT_EQ(testsupport::count_of(r.log, "read "), 1) << r.log;
}

// The VLAN list over the ports, told to end while the first port's VLANs
// are read (a process of its own playing the program): no further port is
// read.
CNA_STATUS signalling_vlan_read(char* name, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR* ifs,
                                CNA_UINT32 n) {
    // Logs the name and then gives the normal answer, so a caller that went on would find usable
    // rows and its next read would show in the log.
    testsupport::signalled_read("vlans " + std::string(name) + "\n");
    return fake_vlans(name, list, count, ifs, n);
}

TEST_F(VlanTable, ToldToEndDuringAPortsVlansTheListReadsNoFurtherPort) {
    add_vlan("eth0.10", 10);
    serve_from_api(&fake_vlans);
    ASSERT_EQ(TEAMS_reload_interfaces_when_needed(0), 0);  // the interfaces as the list finds them
    // Bound after the reload above, which builds the VLAN table through this same call; bound
    // earlier, the signal would strike there and not in the list under test.
    cnainterface_calls().getVLANIDListExistingIFs = &signalling_vlan_read;
    const auto r = testsupport::run_as_program([] {
        int count = 0;
        VLANS_DisplayVLANsList_IMPLEMENTATION(0, 4, &count, 1, nullptr, 0, nullptr);
    });
    EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
    // Only the first port's reads, however many it makes.
    const std::string first = "vlans " + port_ + "\n";
    // Needed beside the next check, which an empty log would pass as 0 == 0.
    EXPECT_FALSE(r.log.empty());
    // The count of the first port's line times its length equals the size of the log, so the log
    // holds nothing but that line.
    EXPECT_EQ(static_cast<size_t>(testsupport::count_of(r.log, first)) * first.size(), r.log.size()) << r.log;
}

TEST_F(VlanTable, HoldsAtMost128Interfaces) {
    // Ids run from 1 to 130, one more than the index: place 127, the last, must hold id 128, and
    // 129 is the first id left out.
    for (int i = 0; i < 130; ++i) add_vlan("v" + std::to_string(i), static_cast<CNA_UINT16>(i + 1));
    serve();
    // The two interfaces too many are dropped without an error: the update still answers 0.
    ASSERT_EQ(VLANS_update_vlans_info(), 0);
    EXPECT_EQ(VLANS_get_globs()->vlan_interface_count, 128);
    EXPECT_EQ(VLANS_get_globs()->vlan_interfaces[127].VLAN_ID, 128);
    EXPECT_EQ(amongVLANIDs(129), 0);
}

TEST_F(VlanTable, UnreadableDriverOfTheLastInterfaceStillLists) {
    add_vlan("eth0.10", 10);
    add_vlan("eth0.20", 20);
    // The last interface is the one that fails, so a failure kept as the result of the whole loop
    // would show here. Both blocks must still be printed.
    g_badDriver = "eth0.20";
    serve();
    const Captured all = show("ALL");
    EXPECT_EQ(testsupport::count_of(all.out, "***** VLAN: "), 2) << all.out;
    // The driver's name stays empty for that interface and does not repeat the "vdrv" read for the
    // one before.
    EXPECT_NE(all.out.find("Driver Name     : \n"), std::string::npos);
}

TEST_F(VlanTable, VlanTeamReportShowsTheListsAndAnswersWithTheLastDisplay) {
    add_vlan("eth0.10", 10);
    add_vlan("eth0.20", 20);
    serve();
    ASSERT_EQ(CNA_set_TEAM_INST("20"), 0);  // an earlier selection: the report still shows every VLAN
    const Captured r = captured([] { return TEAMS_display_vlan_team_report(); });
    EXPECT_EQ(r.rc, 29) << r.out;  // the VLAN information's own code
    // The order matters: teams first, then the list of VLANs, then the information for each, with
    // both ids shown although 20 alone was selected.
    testsupport::expect_in_order(r.out, {"*** Displaying VLAN & Teaming Information ***\n", "***  Display Of Teams List ***\n",
                                         "*** No Teams available ***\n", "***  Display Of VLANs List ***\n",
                                         "VLAN List:\n", "***  Display Of VLAN Information ***\n",
                                         "Available VLAN ID(s): \n10, 20\n", "***** VLAN: 10 (VLAN eth0.10) ******\n",
                                         "***** VLAN: 20 (VLAN eth0.20) ******\n"});
}

}  // namespace
