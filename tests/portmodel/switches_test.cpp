// Feature switches read from the configuration record: one table of key
// texts and the answers of the questions that read them.
#include "portmodel/feature_switches.h"

#include "cna/cna_drivers.h"
#include "framework/cfgn.h"
#include "portmodel/cnainterface_calls.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Key = CFGN_TEXT CFGN_TRACE_CONFIG::*;

// The configuration record and the interface call table are shared by the whole process, so each
// test begins with a freshly initialised record and puts both back when it ends. SetUp leaves the
// call table alone, so a test that replaces a call relies on the TearDown of the test before it,
// and its own TearDown must stay for the next one.
class Switches : public ::testing::Test {
protected:
    void SetUp() override { cfgn_init_trace_cfg_values(); }
    void TearDown() override {
        cfgn_init_trace_cfg_values();
        cnainterface_reset_calls();
    }
};

// null text: the key is absent.
void set_key(Key key, const char* text) {
    // The member pointer picks the field out of the one global record, so the next question asked
    // sees the new text without any reload.
    CFGN_TEXT& k = cfgn_get_trace_cfg_values()->*key;
    // The copy is cut to the field's size and always ends in a null byte. A null text is stored as
    // an empty one.
    std::snprintf(k.value, sizeof k.value, "%s", text ? text : "");
    // This flag is what tells an absent key from an empty one: "" gives an empty value with active
    // 1, null gives the same value with active 0.
    k.active = text != nullptr ? 1 : 0;
}

TEST_F(Switches, KeyTextToAnswer) {
    using C = CFGN_TRACE_CONFIG;
    struct Case {
        Key key;
        const char* text;
        // Unsigned, so that yes/no answers and full 32-bit codes fit one table; 0xffffffff would
        // not fit a signed int.
        std::function<unsigned()> ask;
        unsigned answer;
    };
    const auto vlan = [] { return static_cast<unsigned>(getSuppressionCode_VLAN_Teaming()); };
    const auto chip = [] { return static_cast<unsigned>(CNA_is_chip_reset_suppressed()); };
    const auto code21 = [] { return CNA_get_Suppression_code_for_loopback_for_R4V(); };
    const auto zr = [] { return static_cast<unsigned>(CNA_isZR()); };
    const auto torm = [] { return static_cast<unsigned>(CNA_isTorm()); };
    // Code 0 is also what an absent key 20 reads as, so this question answers 1 without the key
    // and 0 once the text is "4".
    const auto oem0 = [] { return static_cast<unsigned>(CNA_is_OEM(0)); };
    const auto win5x = [] { return static_cast<unsigned>(getSuppressionCode_VLAN_Teaming_Win5x_Driver()); };
    const Case cases[] = {
        // Letter form: on when the text holds "l" or "L" anywhere.
        {&C::net_cli_trace_generic_params_25, "false", vlan, 1},
        {&C::net_cli_trace_generic_params_25, "L", vlan, 1},
        {&C::net_cli_trace_generic_params_25, "1", vlan, 0},
        {&C::net_cli_trace_generic_params_25, "yes", vlan, 0},
        {&C::net_cli_trace_generic_params_25, "w", vlan, 0},
        {&C::net_cli_trace_generic_params_25, "", vlan, 0},
        {&C::net_cli_trace_generic_params_25, nullptr, vlan, 0},
        {&C::net_cli_trace_generic_params_22, "lsx", chip, 1},
        {&C::net_cli_trace_generic_params_22, "wsx", chip, 0},
        {&C::net_cli_trace_generic_params_22, nullptr, chip, 0},
        // Hexadecimal form: "0x" and one to eight digits, else 0.
        {&C::net_cli_trace_generic_params_21, "0x3", code21, 3},
        {&C::net_cli_trace_generic_params_21, "3", code21, 0},
        {&C::net_cli_trace_generic_params_21, "0x", code21, 0},
        {&C::net_cli_trace_generic_params_21, "0x123456789", code21, 0},
        {&C::net_cli_trace_generic_params_21, "0xG", code21, 0},
        {&C::net_cli_trace_generic_params_21, "0X1", code21, 1},
        {&C::net_cli_trace_generic_params_21, "0xffffffff", code21, 0xffffffffu},
        {&C::net_cli_trace_generic_params_21, nullptr, code21, 0},
        // The OEM code, decimal.
        {&C::net_cli_trace_generic_params_20, "4", zr, 1},
        {&C::net_cli_trace_generic_params_20, "4", torm, 0},
        {&C::net_cli_trace_generic_params_20, "6", zr, 1},
        {&C::net_cli_trace_generic_params_20, "6", torm, 1},
        {&C::net_cli_trace_generic_params_20, "0x4", zr, 0},
        {&C::net_cli_trace_generic_params_20, nullptr, zr, 0},
        {&C::net_cli_trace_generic_params_20, nullptr, torm, 0},
        {&C::net_cli_trace_generic_params_20, nullptr, oem0, 1},
        {&C::net_cli_trace_generic_params_20, "4", oem0, 0},
        // Key 29 is decimal: its letter l changes nothing, and 1 needs a
        // Windows 5.x driver, which this host never has.
        {&C::net_cli_trace_generic_params_29, "l", win5x, 0},
        {&C::net_cli_trace_generic_params_29, "1", win5x, 0},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the absent rows get a label of
        // their own.
        SCOPED_TRACE(c.text ? std::string("text '") + c.text + "'" : std::string("absent"));
        // Rows set different keys, and without this a key from an earlier row would still be in
        // force for the later ones.
        cfgn_init_trace_cfg_values();
        set_key(c.key, c.text);
        EXPECT_EQ(c.ask(), c.answer);
    }
}

TEST_F(Switches, EveryLetterSwitchReadsItsOwnKey) {
    using C = CFGN_TRACE_CONFIG;
    struct Row {
        Key key;
        int (*ask)();
    };
    const Row rows[] = {
        {&C::net_cli_trace_generic_params_24, &getSuppressionCode_NPAR},
        {&C::net_cli_trace_generic_params_25, &getSuppressionCode_VLAN_Teaming},
        {&C::net_cli_trace_generic_params_27, &getSuppressionCode_FCoELoopbackTest},
        {&C::net_cli_trace_generic_params_28, &getSuppressionCode_ForceMiniDump},
        {&C::net_cli_trace_generic_params_30, &getSuppressionCode_DCBx_Functionality},
        {&C::net_cli_trace_generic_params_31, &getSuppressionCode_Internal_Loopback_Functionality_For_Vintra},
        {&C::net_cli_trace_generic_params_32, &getSuppressionCode_External_Loopback_Functionality_For_Vintra},
        {&C::net_cli_trace_generic_params_33, &getSuppressionCode_Internal_Loopback_Functionality_For_R4V_Torm_Orbent},
        {&C::net_cli_trace_generic_params_34, &getSuppressionCode_External_Loopback_Functionality_For_R4V_Torm_Orbent},
        {&C::net_cli_trace_generic_params_35, &getSuppressionCode_Flash_Update_Functionality_For_Vintra},
        {&C::net_cli_trace_generic_params_36, &getSuppressionCode_IEEEDCBx_Functionality},
        {&C::net_cli_trace_generic_params_38, &getSuppressionCode_SRIOV_Functionality_For_VantirAdapters},
    };
    // Each of the 12 keys is switched on alone and all 12 questions are asked, 144 answers in all.
    // A question that read its neighbour's key would fail twice: once for answering 0 to its own
    // key and once for answering 1 to the other.
    for (const Row& on : rows) {
        cfgn_init_trace_cfg_values();
        // "Linux" counts as on because of its capital L.
        set_key(on.key, "Linux");
        for (const Row& r : rows) EXPECT_EQ(r.ask(), r.key == on.key ? 1 : 0);
    }
    // The record still holds the loop's last setting here, key 38 as "Linux", and these two answer
    // 0 all the same.
    EXPECT_EQ(getSuppressionCode_NICKestraAdapter(), 0);
    EXPECT_EQ(getSuppressionCode_UseNewerNicWindowsDriver(), 0);
    // Without a port the Tazmir-only switch never suppresses.
    set_key(&C::net_cli_trace_generic_params_39, "l");
    EXPECT_EQ(getSuppressionCode_ChipReset_For_Tazmir(), 0);
}

TEST_F(Switches, DisabledVlansAsksBothQuestions) {
    EXPECT_EQ(CNA_disabled_vlans(), 0);
    // The letter form looks for an l anywhere, so "all" switches key 25 on.
    set_key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_25, "all");
    EXPECT_EQ(CNA_disabled_vlans(), 1);
    EXPECT_EQ(CNA_getSuppressionCode_VLAN_Teaming_for_index(0), 1);
}

// Key 29 switches VLAN/teaming off only with the value 1 and a Windows 5.x
// NIC driver in the API's driver list.
CNA_UINT8 g_win5x_flag = 0;
// Counts calls to driver_list; the test sets it to 0 before each case.
int g_list_asked = 0;
// Takes the place of the API's driver list call. The caller's size decides how much is cleared,
// and the flag has to be written after the clearing or it would be lost.
CNA_STATUS driver_list(CNA_VELNOR_DRIVERS* list, CNA_SIZE* size) {
    ++g_list_asked;
    std::memset(list, 0, *size);
    list->is5XNicDriverInstalled = g_win5x_flag;
    return CNA_STATUS_SUCCESS;
}

TEST_F(Switches, Windows5xKeyAsksTheDriverList) {
    struct Case {
        const char* text;
        CNA_UINT8 flag;
        int answer;
        // Whether the driver list is expected to be fetched at all, whatever the answer.
        bool asked;
    };
    // The rows with "l" and "2" expect a fetch although the answer is 0, so the list is asked
    // whenever the key is present, even with a value that cannot switch anything off. Only the
    // absent key spares the call.
    const Case cases[] = {
        {"1", 1, 1, true}, {"1", 0, 0, true}, {"l", 1, 0, true}, {"2", 1, 0, true}, {nullptr, 1, 0, false},
    };
    cnainterface_calls().isNICWindows5xDriverInstalled = &driver_list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // The record is not initialised between cases, since every case overwrites this same key,
        // flag included.
        set_key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_29, c.text);
        g_win5x_flag = c.flag;
        g_list_asked = 0;
        EXPECT_EQ(getSuppressionCode_VLAN_Teaming_Win5x_Driver(), c.answer);
        // Key 25 stays unset in this test, so the combined answer can only come from key 29.
        EXPECT_EQ(CNA_disabled_vlans(), c.answer);
        // The count covers both questions above, so only zero or more than zero matters.
        EXPECT_EQ(g_list_asked > 0, c.asked);
    }
    // The simulated host's API leaves the flag clear, as on any Linux host.
    cnainterface_reset_calls();
    testsupport::sim_host();
    // The last case left the key absent. Setting it to "1" again makes the 0 below come from the
    // driver flag and not from a missing key.
    set_key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_29, "1");
    EXPECT_EQ(isNICWindows5xDriverInstalled(), 0);
    EXPECT_EQ(CNA_disabled_vlans(), 0);
}

}  // namespace
