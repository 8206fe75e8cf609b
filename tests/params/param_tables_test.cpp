// The port and adapter parameter tables: their layout, finding rows by name,
// the value rules of the checks, and what the puts and gets write and show.
#include "params/conf_caps.h"
#include "params/conf_help.h"
#include "params/conf_rename.h"
#include "params/port_params.h"

#include "framework/cfgn.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

namespace {

// Every cell of the port table (the framework clears only a table's first 64 rows).
void clear_port_cells() {
    // Without this, rows 64 to 92 would carry a value from one test into the next, among them
    // Frame_Size at 67 and the priority group at 83.
    for (int i = 0; i < PORTPARAM_END_ROW; ++i) cfi_FW_clearParam(PortParam, i);
}

// No host is simulated and no port is selected here, so a check that needs a port's capabilities
// cannot succeed. That makes 199 the best answer such a row can give in these tests.
class ParamTables : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        clear_port_cells();
        cfi_FW_clearParamTbl(nicAdapterTable);
        // Null takes away the hook that allows the 802.3ad team types. One test binds a hook that
        // says yes and TearDown leaves it bound, so each test has to start by unbinding it.
        params_bind_allow_cnas_in_802_3(nullptr);
    }
    void TearDown() override {
        clear_port_cells();
        cfi_FW_clearParamTbl(nicAdapterTable);
    }
};

TEST_F(ParamTables, PortTableLayout) {
    struct Row {
        int position, id;
        const char* name;
        const char* keyword;
        uint64_t group;
    };
    // Position and id are listed apart because they differ: position 57 carries id 58 and position
    // 58 carries id 57, so an id must not be used as an index. Names are not unique either: rows 5
    // and 21 share one and differ in keyword and group.
    const Row rows[] = {
        {0, 0, "Port_Alias", "ALIAS", 0x2},
        {5, 5, "Header_Data_Split_Enable", "Enable Header Data Split", 0x8},
        {21, 21, "Header_Data_Split_Enable", "Header_Data_Split_Enable", 0x40},
        {22, 22, "Jumbo_Frames_MTU_9000_Enable", "Jumbo_Frames_MTU_9000_Enable", 0x200},
        {32, 32, "beacon", "beacon", 0x80000000},
        {49, 49, "Flow_Control", "Flow_Control2", 0x40},
        {57, 58, "IFP_UDP_Checksum_Offload_IPv6", "IFP_UDP_Checksum_Offload_IPv6", 0x80},
        {58, 57, "IFP_TCP_Checksum_Offload_IPv6", "IFP_TCP_Checksum_Offload_IPv6", 0x80},
        {66, 66, "Failback_Delay", "Failback_Delay", 0x100},
        {67, 67, "Frame_Size", "Frame_Size", 0x40},
        {89, 89, "IEEE DCBx_Enabled", "IEEE_DCBx_Enabled", 0x80000000},
        {92, 92, "IEEE DCBX PFCCFGWilling", "PFC_Cfg_Willing", 0x80000000},
    };
    for (const Row& r : rows) {
        const CFI_PARAM_ROW& row = PortParam[r.position];
        EXPECT_EQ(row.id, r.id) << r.position;
        EXPECT_STREQ(row.name, r.name) << r.position;
        EXPECT_STREQ(row.keyword, r.keyword) << r.position;
        EXPECT_EQ(row.groupMask, r.group) << r.position;
        EXPECT_EQ(row.flags2, 1) << r.position;
    }
    EXPECT_STREQ(PortParam[71].text, "DCBC Enabled");
    EXPECT_EQ(PortParam[3].valueType, 3);
    EXPECT_EQ(PortParam[5].valueType, 3);
    int named = 0;
    // Counts up to the first end row, which ties PORTPARAM_END_ROW to the table itself: a row
    // added or removed without changing the constant fails below. On the way no named row may
    // carry the read-only bit.
    while (!cfi_isEndRow(PortParam[named])) {
        EXPECT_EQ(PortParam[named].valueType & CFI_VALUE_READ_ONLY, 0) << named;
        ++named;
    }
    EXPECT_EQ(named, PORTPARAM_END_ROW);
    // The end row has every group bit set, so a filter on any group matches it too; a walk has to
    // stop at it by cfi_isEndRow and not by its mask. Its check accepts.
    EXPECT_EQ(PortParam[93].groupMask, ~0ull);
    EXPECT_EQ(PortParam[93].valueType, 5);
    EXPECT_EQ(PortParam[93].check(), 0);
    for (int i = 94; i < PORTPARAM_TABLE_ROWS; ++i) EXPECT_EQ(PortParam[i].name, nullptr) << i;

    // The adapter table: the alias, hidden argument cells, two end rows.
    const char* names[] = {"CNA_Alias", "TEAM_INST", "TEAMVLAN_PORTS", "VLAN_NUM", "TEAM_TYPE", "TEAM_INST",
                           "TEAM_MEMBER_DESC", "-y", "-z"};
    // TEAM_INST stands at positions 1 and 5, so here too a name alone does not identify a row.
    for (int i = 0; i < NICADAPTER_TABLE_ROWS; ++i) EXPECT_STREQ(nicAdapterTable[i].name, names[i]) << i;
    EXPECT_EQ(nicAdapterTable[0].groupMask, 0x1u);
    EXPECT_EQ(nicAdapterTable[7].id, -1);
    EXPECT_EQ(nicAdapterTable[8].id, -1);
}

TEST_F(ParamTables, FindingRowsByName) {
    struct Case {
        CFI_PARAM_ROW* table;
        const char* name;
        int rc;
        int row;
    };
    // A row is found by its name or by its keyword: "ALIAS" is the keyword of row 0, and
    // "Flow_Control2" that of row 49, whose name is "Flow_Control". Hidden rows exist in the table
    // but answer 100, as an unknown name does.
    const Case cases[] = {
        {PortParam, "Header_Data_Split_Enable", 0, 5},  // first match from the top
        {PortParam, "Enable Header Data Split", 0, 5},
        {PortParam, "Flow_Control", 0, 49},
        {PortParam, "Flow_Control2", 0, 49},
        {PortParam, "ALIAS", 0, 0},
        {PortParam, "Frame_Size", 0, 67},
        {PortParam, "frame_size", 100, -1},  // exact case
        {PortParam, "ping_count", 100, -1},  // hidden rows are not settable
        {PortParam, "Loopback_test_options", 100, -1},
        {PortParam, "DCBx_Willing", 100, -1},
        {PortParam, "Jumbo_Frames_MTU_Value", 100, -1},  // renamed by the switch, not here
        {nicAdapterTable, "CNA_Alias", 0, 0},
        {nicAdapterTable, "TEAM_TYPE", 100, -1},
        {nicAdapterTable, "-y", 100, -1},
    };
    for (const Case& c : cases) {
        // Starts at -1, the value expected for a miss, so a failed lookup must not leave a row
        // number behind.
        int row = -1;
        EXPECT_EQ(cfi_FW_findParam(c.table, c.name, &row), c.rc) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
}

TEST_F(ParamTables, SecondHeaderDataSplitNameStoresIntoTheSettingsRow) {
    // Finding this name gives row 5, but storing by it goes to row 21. Code that finds the row and
    // then reads its cell would therefore see no value.
    EXPECT_EQ(cfi_FW_searchSetParamWithoutCheck(PortParam, "Header_Data_Split_Enable", "on"), 0);
    EXPECT_EQ(PortParam[5].value, nullptr);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(PortParam[21].value, nullptr);
    EXPECT_STREQ(static_cast<const char*>(PortParam[21].value), "on");
}

// Without a selected port every valid value of a capability-checked row
// ends in "not supported"; an invalid one is refused first.
TEST_F(ParamTables, ValueRulesOfTheChecks) {
    struct Case {
        CFI_PARAM_ROW* table;
        const char* name;
        const char* value;
        int rc;
    };
    // Rows that depend on no port answer 0 for a good value, the others 199. The limits are
    // inclusive: VLAN_ID takes 4094 and refuses 4095. Completion_Queue_Size takes listed sizes, so
    // 3000 is refused although it lies between two of them. Case matters row by row:
    // Checksum_Offload_Enable takes "ON", DCBX_Enable does not.
    const Case cases[] = {
        {PortParam, "Checksum_Offload_Enable", "ON", 199},
        {PortParam, "Checksum_Offload_Enable", "maybe", 100},
        {PortParam, "VLAN_ID", "4094", 199},
        {PortParam, "VLAN_ID", "4095", 100},
        {PortParam, "VLAN_ID", "-1", 100},
        {PortParam, "Port_Wake_On_LAN_Option", "x", 100},  // no digits: no number, not 0
        {PortParam, "Port_Wake_On_LAN_Option", "2", 100},
        {PortParam, "Completion_Queue_Size", "3000", 100},
        {PortParam, "Completion_Queue_Size", "16384", 199},
        {PortParam, "Large_Receive_Offload", "Off", 199},
        {PortParam, "Large_Receive_Offload", "yes", 100},
        {PortParam, "Priority_Tagging", "rxtx", 199},
        {PortParam, "Priority_Tagging", "on", 100},
        {PortParam, "Jumbo_Frames_MTU_9000_Enable", "on", 199},
        {PortParam, "Frame_Size", "9000", 100},  // no port: no MTU range to be within
        {PortParam, "Vlan_Tagging", "anything", 0},
        {PortParam, "Interrupt_Moderation", "", 0},
        {PortParam, "Port_Alias", "Lab port", 0},
        {PortParam, "DCBX_Enable", "on", 0},
        {PortParam, "DCBX_Enable", "ON", 100},  // the on/off words are lower case
        {PortParam, "User_Assigned_Name", "team one", 0},
        {PortParam, "User_Assigned_Name", "team.one", 100},
        {PortParam, "VT_MODE", "5", 0},
        {PortParam, "VT_MODE", "6", 100},
        {PortParam, "Failback_Mode", "0", 100},
        {PortParam, "VT_NACADDRESS", "00:11:22:33:44:55", 0},
        {PortParam, "IFP_RSS", "1", 100},  // no interface property list
        {nicAdapterTable, "CNA_Alias", "Lab1", 0},
    };
    for (const Case& c : cases) {
        // Set by name the way the setting switch does, then checked.
        EXPECT_EQ(cfi_FW_searchSetParam(c.table, c.name, c.value), c.rc) << c.name << "=" << c.value;
        // A value stays in its cell even when refused, so both tables are cleared before the next
        // case.
        clear_port_cells();
        cfi_FW_clearParamTbl(nicAdapterTable);
    }
}

// The help's "-n" list is the parameter table's: every alias and port
// setting in table order, each with the values its check takes, then the
// deprecated names the setting switch renames.
TEST_F(ParamTables, HelpListsEverySettableRowWithItsValues) {
    std::vector<std::string> settable;
    for (int i = 0; i < PORTPARAM_END_ROW; ++i)
        if ((PortParam[i].groupMask & (PORTPARAM_GROUP_ALIASES | PORTPARAM_GROUP_SETTINGS)) != 0)
            settable.emplace_back(PortParam[i].name);
    std::vector<std::string> listed;
    // The list is in two parts ended by a null name: settings with no sameAs, then deprecated
    // names with one. This pointer is shared by both loops, so the second goes on where the first
    // stopped.
    const CFI_HELP_PARAM* p = conf_help_port_params();
    for (; p->name != nullptr && p->sameAs == nullptr; ++p) {
        listed.emplace_back(p->name);
        ASSERT_NE(p->values, nullptr) << p->name;
        EXPECT_EQ(p->values[0], '<') << p->name;
    }
    // Comparing the vectors checks order and number as well as names: a new settable row without
    // its help entry fails here.
    EXPECT_EQ(listed, settable);
    // The name the help points to must be the one the rename gives, or the help would promise a
    // setting the switch does not reach.
    for (; p->name != nullptr; ++p) EXPECT_STREQ(conf_rename_deprecated(p->name), p->sameAs) << p->name;
    EXPECT_EQ(conf_deprecated_names().size(), 3u);

    // The values shown for the rows with fixed rules, and what the checks say
    // of them and of their neighbours (199: valid, but no port to have it).
    struct Shown {
        // A null note means the help has none; EXPECT_STREQ takes two null pointers as equal. An
        // empty checks list marks a row whose values depend on the port, so just its text is
        // compared.
        const char* name;
        const char* values;
        const char* note;
        std::vector<std::pair<const char*, int>> checks;
    };
    const Shown shown[] = {
        {"Port_Wake_On_LAN_Option", "<0|1>", "0 = Disabled, 1 = Wake on Magic Frame",
         {{"0", 199}, {"1", 199}, {"on", 100}, {"2", 100}}},
        {"Chimney_Mode", "<1|2>", "1 = CPU, 2 = Throughput", {{"1", 199}, {"2", 199}, {"on", 100}, {"3", 100}}},
        {"Port_Optimize", "<1|2>", "1 = Default, 2 = IP Forward", {{"2", 199}, {"3", 100}}},
        {"VLAN_ID", "<0-4094>", "VLAN of the port without the VLAN/Teaming driver; 0 none",
         {{"0", 199}, {"4094", 199}, {"4095", 100}}},
        {"Max_Offload_Connections", "<0-1024>", nullptr, {{"1024", 199}, {"1025", 100}}},
        {"Completion_Queue_Size", "<1024|2048|4096|8192|16384|32768>", "entries of the completion queue",
         {{"1024", 199}, {"32768", 199}, {"1000", 100}}},
        {"Health_Monitoring", "<on|off>", nullptr, {{"on", 199}, {"off", 199}}},
        {"IPv4_Checksum_Offload_Enable", "<port's modes of off|Rx|Tx|RxTx|auto, see -allowedvalues>", nullptr,
         {}},
        {"Frame_Size", "<size in bytes the port offers, see -allowedvalues>", "MTU of the port in bytes", {}},
    };
    for (const Shown& s : shown) {
        // Stops at the match or at the null name that ends the list; the assertion below tells the
        // two apart before the row is used.
        const CFI_HELP_PARAM* row = conf_help_port_params();
        while (row->name != nullptr && std::strcmp(row->name, s.name) != 0) ++row;
        ASSERT_NE(row->name, nullptr) << s.name;
        EXPECT_STREQ(row->values, s.values) << s.name;
        EXPECT_STREQ(row->note, s.note) << s.name;
        for (const auto& [value, rc] : s.checks) {
            EXPECT_EQ(cfi_FW_searchSetParam(PortParam, s.name, value), rc) << s.name << "=" << value;
            clear_port_cells();
        }
    }
}

// These rows are hidden from the lookup by name, so each cell is filled and checked through its
// own pair of functions.
TEST_F(ParamTables, ArgumentCellsOfTheTestAndTeamSwitches) {
    struct Case {
        int (*set)(const char*);
        int (*check)();
        const char* value;
        int rc;
    };
    // Numbers are held to the width they are sent in: ping_count ends at 4294967295, which is 2^32
    // - 1, and ping_ttl at 65535. A leading zero ("01") and a trailing blank ("5 ") pass, a
    // trailing letter ("1x") does not. TEAM_INST takes a comma list but no "1-3" range, and "ALL"
    // just in capitals.
    const Case cases[] = {
        {set_Loopback_number_of_tests, check_Loopback_number_of_tests, "65535", 0},
        {set_Loopback_number_of_tests, check_Loopback_number_of_tests, "65536", 100},
        {set_Loopback_onerror, check_Loopback_onerror, "01", 0},
        {set_Loopback_onerror, check_Loopback_onerror, "1x", 100},
        {set_Loopback_onerror, check_Loopback_onerror, "2", 100},
        {set_ping_count, check_ping_count, "5 ", 0},
        {set_ping_count, check_ping_count, "-5", 100},
        {set_ping_count, check_ping_count, "0", 100},
        {set_ping_count, check_ping_count, "4294967295", 0},
        {set_ping_count, check_ping_count, "4294967296", 100},  // not sent as 0
        {set_ping_timeout, check_ping_timeout, "99999999999999999999", 100},
        {set_ping_ttl, check_ping_ttl, "64", 0},
        {set_ping_ttl, check_ping_ttl, "65535", 0},
        {set_ping_ttl, check_ping_ttl, "70000", 100},  // not sent as 4464
        {set_ping_hostname, check_ping_hostname, "192.0.2.7", 0},
        {set_beacon, check_beacon, "Off", 0},
        {set_beacon, check_beacon, "blink", 100},
        {CNA_set_TEAM_INST, CNA_check_TEAM_INST, "ALL", 0},
        {CNA_set_TEAM_INST, CNA_check_TEAM_INST, "all", 100},
        {CNA_set_TEAM_INST, CNA_check_TEAM_INST, "1,2", 0},
        {CNA_set_TEAM_INST, CNA_check_TEAM_INST, "1-3", 100},
        {CNA_set_TEAMVLAN_PORTS, CNA_check_TEAMVLAN_PORTS, "ALL", 0},
        {CNA_set_VLAN_INST, CNA_check_VLAN_INST, "3", 0},
        {CNA_set_VLAN_NUM, CNA_check_VLAN_NUM, "ALL", 0},
        {CNA_set_VLAN_NUM, CNA_check_VLAN_NUM, "4094", 0},
        {CNA_set_VLAN_NUM, CNA_check_VLAN_NUM, "4095", 100},
        {CNA_set_VLAN_NUM, CNA_check_VLAN_NUM, "0", 100},
        {CNA_set_VLAN_NUM, CNA_check_VLAN_NUM, "12ab", 0},
        {CNA_set_TEAM_TYPE, CNA_check_TEAM_TYPE, "2", 0},
        {CNA_set_TEAM_TYPE, CNA_check_TEAM_TYPE, "4", 100},  // 802.3ad types need the allow flag
        {CNA_set_TEAM_TYPE, CNA_check_TEAM_TYPE, "6", 100},
        {CNA_set_TEAM_MEMBER_DESC, CNA_check_TEAM_MEMBER_DESC, "", 100},
        {CNA_set_TEAM_MEMBER_DESC, CNA_check_TEAM_MEMBER_DESC, "eth1", 0},
    };
    for (const Case& c : cases) {
        // The setters store bad values as well and answer 0; the case's code comes from the check
        // that follows.
        ASSERT_EQ(c.set(c.value), 0) << c.value;
        EXPECT_EQ(c.check(), c.rc) << "'" << c.value << "'";
    }
    // The ping cell belongs to the port table, so clearing the adapter table must leave the 7 in
    // place.
    set_ping_count("7");
    cfi_FW_clearParamTbl(nicAdapterTable);
    EXPECT_EQ(check_ping_count(), 0);  // each row keeps its own cell
    clear_port_cells();
    EXPECT_EQ(check_ping_count(), 100);  // never given

    // Type 4 was refused above with no hook bound; the same value passes once the hook answers 1.
    // The lambda captures nothing, so it converts to the plain function pointer the binding takes.
    params_bind_allow_cnas_in_802_3([]() -> unsigned char { return 1; });
    CNA_set_TEAM_TYPE("4");
    EXPECT_EQ(CNA_check_TEAM_TYPE(), 0);
}

// Formats a row's value for a port entry as the displays do.
std::string shown(int row, void* record) {
    // The text comes from the record and not from the row's cell, so a row that was never set can
    // be shown too.
    char text[257] = {};
    CNA_getCharVal(&PortParam[row], record, text);
    return text;
}
int put(int row, void* record) {
    // put takes its value from the row's cell, so the cell must be set before. The buffer is work
    // space for the put, and its content is not looked at here.
    char work[256] = {};
    return PortParam[row].put(record, work);
}

TEST_F(ParamTables, PutsWriteThePortEntryAndGetsShowIt) {
    NICADAPTER_PORT_ENTRY entry{};
    // All four low bits are set so that a put touching more than its own would show. Row 18 clears
    // 0x4, which turns 0xF into 0xB, and row 17 still reads "on".
    entry.port.LSOEnabled = 0xF;
    PortParam[18].set("off");  // IPv4 LSO v2
    EXPECT_EQ(put(18, &entry), 0);
    EXPECT_EQ(entry.port.LSOEnabled, 0xBu);
    EXPECT_EQ(shown(18, &entry), "off");
    EXPECT_EQ(shown(17, &entry), "on");

    // Group 2 is looked at as well, to catch a percentage stored one place off.
    PortParam[83].set("40");  // priority group 3
    EXPECT_EQ(put(83, &entry), 0);
    EXPECT_EQ(entry.dcbx.GroupPercentages[3], 40);
    EXPECT_EQ(entry.dcbx.GroupPercentages[2], 0);
    // 257 is 256 + 1, so 1 remains. The put answers 0 all the same: it does not report that the
    // stored number differs from the given one.
    PortParam[77].set("257");  // a byte keeps the low 8 bits
    EXPECT_EQ(put(77, &entry), 0);
    EXPECT_EQ(shown(77, &entry), "1");
    PortParam[74].set("cos");  // no digits: 0
    EXPECT_EQ(put(74, &entry), 0);
    EXPECT_EQ(shown(74, &entry), "0");

    entry.port.ToeConfig.CheckSumOffload = 2;
    EXPECT_EQ(shown(10, &entry), "on");
    // The words are numbered from 1, so 0 has no word and shows as "Unknown".
    entry.port.ToeConfig.IPv4Offload = 0;
    EXPECT_EQ(shown(11, &entry), "Unknown");
    PortParam[12].set("auto");  // stored as the check reads it
    EXPECT_EQ(put(12, &entry), 0);
    EXPECT_EQ(entry.port.ToeConfig.IPv4TCPOffload, 2u);
    // The put answers 1 and the field ends at 0, not at the 2 that "auto" stored. After a failed
    // put the earlier setting is gone.
    PortParam[12].set("both");  // a word the put does not store
    EXPECT_EQ(put(12, &entry), 1);
    EXPECT_EQ(entry.port.ToeConfig.IPv4TCPOffload, 0u);
    // Words are read in any case but shown in one spelling.
    PortParam[12].set("RXTX");
    EXPECT_EQ(put(12, &entry), 0);
    EXPECT_EQ(shown(12, &entry), "RxTx");

    // The alias is cut twice: the entry keeps 31 of the 40 characters and the display shows 30 of
    // those. The put still answers 0. An alias never set shows as "None".
    const std::string forty(40, 'a');
    PortParam[0].set(forty.c_str());
    EXPECT_EQ(put(0, &entry), 0);
    EXPECT_EQ(std::string(entry.port.Alias), forty.substr(0, 31));
    EXPECT_EQ(shown(0, &entry), forty.substr(0, 30));
    EXPECT_EQ(shown(1, &entry), "None");

    entry.port_misc.dcbx_enabled = 1;
    EXPECT_EQ(shown(3, &entry), "on");  // on/off rows: the get's answer is the setting
    EXPECT_EQ(shown(4, &entry), "on");

    // Set by number, shown by its word.
    PortParam[44].set("2");
    EXPECT_EQ(put(44, &entry), 0);
    EXPECT_EQ(shown(44, &entry), "IP Forward");
    PortParam[33].set("4094");
    EXPECT_EQ(put(33, &entry), 0);
    EXPECT_EQ(shown(33, &entry), "4094");
    // Rows 46 and 35 apply their value rule in the put too and answer 100, where row 12 answers 1
    // for a word it cannot store.
    PortParam[46].set("3000");
    EXPECT_EQ(put(46, &entry), 100);
    PortParam[35].set("maybe");
    EXPECT_EQ(put(35, &entry), 100);
    PortParam[37].set("ON");
    EXPECT_EQ(put(37, &entry), 0);
    EXPECT_EQ(shown(37, &entry), "on");
    // Neither row was set in this test, so these are the values shown when nothing was given.
    EXPECT_EQ(shown(6, &entry), "1");  // loopback defaults
    EXPECT_EQ(shown(7, &entry), "10");
    // A missing record is answered with 1 and not written through.
    EXPECT_EQ(put(26, nullptr), 1);  // no entry

    // The adapter alias follows the port alias: "None" while empty, the text once put. Its put is
    // given no work buffer, so it must do without one.
    NICADAPTER_ADAPTER_ENTRY adapter{};
    char text[257] = {};
    CNA_getCharVal(&nicAdapterTable[0], &adapter, text);
    EXPECT_STREQ(text, "None");
    CNA_set_CNA_Alias("Lab1");
    EXPECT_EQ(CNA_put_CNA_Alias(&adapter, nullptr), 0);
    CNA_getCharVal(&nicAdapterTable[0], &adapter, text);
    EXPECT_STREQ(text, "Lab1");
}

TEST_F(ParamTables, CapabilityWordsAndLists) {
    // Given out of order on purpose: the words come in the fixed order of the list, whatever the
    // order of the numbers.
    const CNA_UINT32 all[] = {5, 2, 4, 3, 1};
    EXPECT_STREQ(conf_capabilities__get_help_toe(all, 5), "off, Rx, Tx, RxTx, auto");
    const CNA_UINT32 some[] = {1, 3, 4, 5};
    EXPECT_STREQ(conf_capabilities__get_help_pause(some, 4), "off, Rx, Tx, RxTx");
    // No entries give an empty string, not a null pointer.
    EXPECT_STREQ(conf_capabilities__get_help_pause(some, 0), "");
    EXPECT_EQ(conf_capabilities__is_supported(some, 4, 0), 0);
    // The first argument picks the set of words. A word outside that set gives -1, which is no
    // number of any word.
    EXPECT_EQ(conf_get_define_value_of_str(0, "RXTX"), 5);
    EXPECT_EQ(conf_get_define_value_of_str(1, "on"), -1);
    EXPECT_EQ(conf_get_define_value_of_str(2, "off"), -1);

    CNA_PROPERTY_CAPS range{};
    range.type = CNA_PROPERTY_CAPS_RANGE;
    range.min = 1500;
    range.max = 9000;
    EXPECT_STREQ(conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(&range), "1500 .. 9000");
    // The upper end belongs to the range: 9000 is in, 9001 is out.
    EXPECT_EQ(conf_on_CAPS_list(&range, 9000), 1);
    EXPECT_EQ(conf_on_CAPS_list(&range, 9001), 0);
    CNA_PROPERTY_CAPS list{};
    list.type = CNA_PROPERTY_CAPS_OPTIONS;
    list.optionCount = 40;  // more than the record holds: only its 32 count
    for (CNA_UINT32 i = 0; i < 32; ++i) list.options[i] = 100000 + i;
    const std::string help = conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(&list);
    // Written out whole, 32 numbers of six digits with ", " between them take 32 * 8 - 2 = 254
    // characters. The text has to stay below 128, so at most 16 fit (16 * 8 - 2 = 126), and the
    // cut must not leave a separator at the end.
    EXPECT_LT(help.size(), 128u);
    EXPECT_EQ(help.compare(0, 8, "100000, "), 0);
    EXPECT_NE(help.substr(help.size() - 2), ", ");

    // The validators do not share a failure code: one refuses with 100, the other with 1.
    EXPECT_EQ(conf_priority_tagging_validate(6), 100);
    EXPECT_EQ(chimney_mode_validate(3), 1);
    EXPECT_EQ(isParamValidForMask(-1, 0x1000, 1), 199);  // no current port
}

}  // namespace
