// Feature switches of the configuration: the generic keys 20 to 39 switch
// single features off or carry the OEM code. Every answer is computed from
// the configuration record when asked; nothing is cached.
#include "portmodel/feature_switches.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include "cna/cna_drivers.h"
#include "framework/cfgn.h"
#include "framework/core.h"
#include "framework/tracen.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Used only in the log lines. The decision is made in names_this_os with its own letters, so the
// two have to be changed together.
constexpr char kOsLetter = 'l';

using Key = CFGN_TEXT CFGN_TRACE_CONFIG::*;

const CFGN_TEXT& key(Key k) { return cfgn_get_trace_cfg_values()->*k; }

// The letter may stand anywhere and in either case: "wl" and "L" match, "w" does not. Longer words
// match too if they contain the letter, and the text must not be null.
bool names_this_os(const char* text) {
    return std::strchr(text, 'l') != nullptr || std::strchr(text, 'L') != nullptr;
}

// A letter switch: its key and the debug line that reports its answer.
struct LetterSwitch {
    Key key;
    // A printf format that must hold exactly one %d, since letter_switch passes it just the
    // answer.
    const char* line;
};

// Each of these constants ties a key to its log line. The key number also stands inside the text,
// so moving a switch to another key means changing both.
constexpr LetterSwitch kNpar{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_24,
                             "getSuppressionCode_NPAR: net_cli_trace_generic_params_24 config flag suppressNPAR=%d\n"};
constexpr LetterSwitch kVlanTeaming{
    &CFGN_TRACE_CONFIG::net_cli_trace_generic_params_25,
    "getSuppressionCode_VLAN_Teaming: net_cli_trace_generic_params_25 config flag - suppressVLANTeaming=%d\n"};
constexpr LetterSwitch kFcoeLoopback{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_27,
                                     "net_cli_trace_generic_params_27 config flag suppressFCoELoopback=%d\n"};
constexpr LetterSwitch kForceMiniDump{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_28,
                                      "net_cli_trace_generic_params_28 config flag suppress_ForceMinidump=%d\n"};
constexpr LetterSwitch kDcbx{
    &CFGN_TRACE_CONFIG::net_cli_trace_generic_params_30,
    "getSuppressionCode_DCBx_Functionality: net_cli_trace_generic_params_30 config flag - suppressDCBx=%d\n"};
constexpr LetterSwitch kIntLoopVintra{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_31,
                                      "getSuppressionCode_Internal_Loopback_Functionality_For_Vintra: "
                                      "net_cli_trace_generic_params_31 config flag - suppressIntLPVintra=%d\n"};
constexpr LetterSwitch kExtLoopVintra{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_32,
                                      "getSuppressionCode_External_Loopback_Functionality_For_Vintra: "
                                      "net_cli_trace_generic_params_32 config flag - suppressExtLPVintra=%d\n"};
constexpr LetterSwitch kIntLoopTorm{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_33,
                                    "getSuppressionCode_Internal_Loopback_Functionality_For_R4V_Torm_Orbent: "
                                    "net_cli_trace_generic_params_33 config flag - suppress_IntLBR4VTormOrbent=%d\n"};
constexpr LetterSwitch kExtLoopTorm{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_34,
                                    "getSuppressionCode_External_Loopback_Functionality_For__R4V_Torm_Orbent: "
                                    "net_cli_trace_generic_params_34 config flag - suppress_ExtLBR4VTormOrbent=%d\n"};
constexpr LetterSwitch kFlashVintra{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_35,
                                    "getSuppressionCode_Flash_Update_Functionality_For_Vintra: "
                                    "net_cli_trace_generic_params_35 config flag - suppress_VintraFlashUpdate=%d\n"};
constexpr LetterSwitch kIeeeDcbx{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_36,
                                 "getSuppressionCode_IEEEDCBx_Functionality: net_cli_trace_generic_params_36 config "
                                 "flag - suppressIEEEDCBx=%d\n"};
constexpr LetterSwitch kSriovVantir{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_38,
                                    "getSuppressionCode_SRIOV_Functionality_For_VantirAdapters: "
                                    "net_cli_trace_generic_params_38 config flag - suppress_SRIOV_VantirAdapters=%d\n"};
constexpr LetterSwitch kChipResetTazmir{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_39,
                                        "getSuppressionCode_ChipReset_For_Tazmir: net_cli_trace_generic_params_39 "
                                        "config flag - suppressChipResetTazmir=%d\n"};

// The answer is logged whether it is 0 or 1, so a trace shows which switches were consulted.
// Callers that test this behind a short circuit leave no line when it is skipped.
int letter_switch(const LetterSwitch& s) {
    const CFGN_TEXT& k = key(s.key);
    const int code = getNICFuntionalitySuppressionCode(k.value, k.active);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, s.line, code);
    return code;
}

// A hexadecimal code: its key and its three debug lines.
struct HexCode {
    Key key;
    // Printed with 0 when the key is not active.
    const char* absent;
    const char* set;
    // Takes the refused text as %s, unlike the other two formats, which take the number.
    const char* bad;
};

constexpr HexCode kLoopbackR4V{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_21,
                               "Using Devault SUPP_code = 0x%x\n", "Setting SUPP_code = 0x%x\n",
                               "Error while parsing the string %s\n"};
constexpr HexCode kCode23{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_23,
                          "Using Devault SUPP_code23 = 0x%x\n", "Setting SUPP_code23 = 0x%x\n",
                          "Error while parsing the string %s\n"};
constexpr HexCode kChipCode{&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_26,
                            "Using Devault Chip SUPP_code = 0x%x\n", "Setting Chip SUPP_code = 0x%x\n",
                            "Error while parsing the string for Chip Supp_code %s\n"};

// An inactive key and a text that is not accepted both give 0, meaning that no bit is set; only
// the log line tells the two cases apart.
unsigned hex_code(const HexCode& h) {
    const CFGN_TEXT& k = key(h.key);
    if (!k.active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, h.absent, 0u);
        return 0;
    }
    uint32_t value = 0;
    // A nonzero return means the text was refused, and value is then not used.
    if (COREN_verifyRestrictedHexStr(k.value, &value) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, h.bad, k.value);
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, h.set, value);
    return value;
}

// One kind of loopback test: the bit of code 21 and of the CLI feature
// mask, and the two letter switches that name it.
struct LoopbackKind {
    // A bit position, not a mask. With code 0x2, bit 0 is clear and bit 1 is set, so only the
    // external test is meant; 0x3 means both.
    unsigned bit;
    const LetterSwitch& vintra;
    const LetterSwitch& torm;
    // A format with one %s for the adapter model.
    const char* refusal;
};

// The positions 0 and 1 are shared by code 21 and the CLI feature mask, so renumbering a kind
// changes how both settings are read.
const LoopbackKind kInternal{0, kIntLoopVintra, kIntLoopTorm,
                             "Internal Loopback is not available for this adapter - %s\n"};
const LoopbackKind kExternal{1, kExtLoopVintra, kExtLoopTorm,
                             "External Loopback is not available for this adapter - %s\n"};

// What the configuration alone says of the test for every family.
bool suppressed_by_configuration(const LoopbackKind& kind, unsigned code) {
    const bool code_bit = (code >> kind.bit) & 1u;
    const bool mask_bit = cfgn_get_lanvora_bitmask1_bit_value_v2(static_cast<int>(kind.bit)) != 0;
    // The letter switch is asked last and only if both bits are clear, so its debug line is
    // missing when a bit has already decided.
    return code_bit || mask_bit || letter_switch(kind.vintra);
}

// Answers for the current adapter instance. With all_ports the configuration applies whatever the
// adapter family is; without it, each setting counts only for the family it belongs to. The report
// argument affects the log, not the result.
int loopback_suppressed(const LoopbackKind& kind, int report, bool all_ports) {
    const unsigned code = CNA_get_Suppression_code_for_loopback_for_R4V();
    const int instance = nicadapter_get_current_instance();
    // Without a valid current instance there is no adapter to judge, and the test counts as not
    // suppressed.
    if (!nicadapter_valid_instance(instance)) return 0;
    const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    if (all_ports && adapter == nullptr) return 0;
    const bool code_bit = (code >> kind.bit) & 1u;
    const bool mask_bit = cfgn_get_lanvora_bitmask1_bit_value_v2(static_cast<int>(kind.bit)) != 0;
    // In the per-family case the code bit counts only for R4V, the mask bit only for Kestra and
    // the first letter switch only for Vintra, while Tazmir is refused whatever the configuration
    // says. For example, code 0x1 turns the internal test off on an R4V adapter but does not by
    // itself do so on a Vintra one.
    bool off;
    if (all_ports)
        off = suppressed_by_configuration(kind, code);
    else
        off = (code_bit && nicadapter_isR4V(instance)) ||
              (mask_bit && adapter != nullptr && nicadapter_isKestraHBA(adapter)) || nicadapter_isTazmir(instance) ||
              (letter_switch(kind.vintra) && nicadapter_isVintraHBA(adapter));
    // Applies in both modes, but only on R4V adapters that nothing above has turned off; the
    // switch is read before the adapter is checked for the Torm or Orbent family.
    if (!off)
        off = nicadapter_isR4V(instance) && letter_switch(kind.torm) && nicadapter_isTormOrbentHBA(adapter);
    // Logged at error level because it explains a refusal to the user of the test; callers that
    // only want the answer pass 0.
    if (off && report)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, kind.refusal, adapter ? adapter->adapter.Model : "");
    // The model is left empty in the message above when the instance has no adapter entry.
    return off ? 1 : 0;
}

}  // namespace

// Returns 1 only for an active key whose text names this system: "wl" active gives 1, "w" active
// gives 0, and "wl" inactive gives 0.
int getNICFuntionalitySuppressionCode(const char* text, int active) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "OS = %c\n", kOsLetter);
    // Has to come before the log lines and the letter search, which both use the text as a string.
    if (text == nullptr) return 0;
    if (!active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   " Not Suppressing NIC Functionality denoted by Configuration Param %s for OSType=%c\n", text,
                   kOsLetter);
        return 0;
    }
    if (names_this_os(text)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "cSuppressing NIC Functionality denoted by Configuration Param %s for OSType=%c\n", text, kOsLetter);
        return 1;
    }
    return 0;
}

// The functions from here on that call letter_switch return 0 or 1 from the configuration alone,
// without looking at the current adapter; restricting a switch to a family is left to their
// callers.
int getSuppressionCode_NPAR() { return letter_switch(kNpar); }
int getSuppressionCode_VLAN_Teaming() { return letter_switch(kVlanTeaming); }
int getSuppressionCode_FCoELoopbackTest() { return letter_switch(kFcoeLoopback); }
int getSuppressionCode_ForceMiniDump() { return letter_switch(kForceMiniDump); }
int getSuppressionCode_DCBx_Functionality() { return letter_switch(kDcbx); }
int getSuppressionCode_Internal_Loopback_Functionality_For_Vintra() { return letter_switch(kIntLoopVintra); }
int getSuppressionCode_External_Loopback_Functionality_For_Vintra() { return letter_switch(kExtLoopVintra); }
int getSuppressionCode_Internal_Loopback_Functionality_For_R4V_Torm_Orbent() { return letter_switch(kIntLoopTorm); }
int getSuppressionCode_External_Loopback_Functionality_For_R4V_Torm_Orbent() { return letter_switch(kExtLoopTorm); }
int getSuppressionCode_Flash_Update_Functionality_For_Vintra() { return letter_switch(kFlashVintra); }
int getSuppressionCode_IEEEDCBx_Functionality() { return letter_switch(kIeeeDcbx); }
int getSuppressionCode_SRIOV_Functionality_For_VantirAdapters() { return letter_switch(kSriovVantir); }
// Fixed at 0 with no key behind it, so no configuration can switch this on; the same holds for the
// next function.
int getSuppressionCode_NICKestraAdapter() { return 0; }
int getSuppressionCode_UseNewerNicWindowsDriver() { return 0; }

// The switch is read first, so its debug line appears for any adapter; the adapter family is
// checked only when the switch is on.
int getSuppressionCode_ChipReset_For_Tazmir() {
    const int on = letter_switch(kChipResetTazmir);
    return on && nicadapter_isTazmir(nicadapter_get_current_instance()) ? 1 : 0;
}

// In the result, bit 0 stands for the internal and bit 1 for the external loopback test, as the
// LoopbackKind constants define them.
unsigned CNA_get_Suppression_code_for_loopback_for_R4V() { return hex_code(kLoopbackR4V); }
unsigned CNA_get_Suppression_code_23() { return hex_code(kCode23); }
unsigned CNA_get_Chip_Suppression_code() { return hex_code(kChipCode); }

unsigned CNA_get_OEM_code() {
    const CFGN_TEXT& k = key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_20);
    if (!k.active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Using Devault OEM_code = 0x%x\n", 0u);
        return 0;
    }
    // Read as decimal, unlike the hexadecimal codes above, though logged in hexadecimal: "10"
    // gives 10 and is logged as 0xa, while "0x4" gives 0 because atoi stops at the x.
    const unsigned code = static_cast<unsigned>(std::atoi(k.value));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Setting OEM_code = 0x%x\n", code);
    return code;
}

// The argument is a mask, not a bit position. With code 6, the masks 2 and 4 both give 1 and the
// mask 1 gives 0.
int CNA_is_OEM(unsigned bit) {
    const unsigned code = CNA_get_OEM_code();
    // A mask of 0 asks whether no OEM code is set; the AND below could not answer that, since it
    // gives 0 for any code.
    if (bit == 0 && code == 0) return 1;
    return (bit & code) != 0 ? 1 : 0;
}

// Tests one bit of the code, so this and CNA_isTorm can both be true, as with code 6.
int CNA_isZR() { return CNA_is_OEM(4); }
int CNA_isTorm() { return CNA_is_OEM(2); }

// Asks in two steps: first with a buffer for the list head alone, then, if that is too small, once
// more with the size the call reported. A failure in either step is answered with 0, not
// installed.
int isNICWindows5xDriverInstalled() {
    constexpr CNA_SIZE kHead = sizeof(CNA_VELNOR_DRIVERS);
    constexpr CNA_SIZE kMostAsked = 1 << 24;  // far beyond any driver list
    // Goes in as the room available and is read back as the room needed, so it must match the
    // buffer's length before each call.
    CNA_SIZE size = kHead;
    std::vector<CNA_UINT8> buffer(static_cast<size_t>(size));
    int rc = cnainterface_isNICWindows5xDriverInstalled(reinterpret_cast<CNA_VELNOR_DRIVERS*>(buffer.data()), &size);
    if (rc == CNA_STATUS_BUFFER_TOO_SMALL) {
        // A size that cannot hold the list head, or one no list needs, is
        // no answer to allocate for.
        if (size < kHead || size > kMostAsked) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Memory allocation fails for - drivers\n");
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "isNICWindows5xDriverInstalled: %d\n", 0);
            return 0;
        }
        // Resizes and clears the buffer, so nothing from the first attempt can be taken for an
        // answer.
        buffer.assign(static_cast<size_t>(size), 0);
        rc = cnainterface_isNICWindows5xDriverInstalled(reinterpret_cast<CNA_VELNOR_DRIVERS*>(buffer.data()), &size);
    }
    // The first byte counts only if the last call succeeded. A second report of a too small buffer
    // is not retried and ends up here as 0.
    const int installed = rc == 0 && buffer[0] == 1 ? 1 : 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "isNICWindows5xDriverInstalled: %d\n", installed);
    return installed;
}

// Needs both the key and the driver: the text must read as exactly 1, so "2" does not suppress,
// and the driver must be installed. With an inactive key the driver is not asked about at all.
int getSuppressionCode_VLAN_Teaming_Win5x_Driver() {
    const CFGN_TEXT& k = key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_29);
    int suppress = 0;
    if (k.active) {
        const int value = std::atoi(k.value);
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "getSuppressionCode_VLAN_Teaming_Win5x_Driver: atoi(cfg->net_cli_trace_generic_params_29)=%d\n",
                   value);
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "getSuppressionCode_VLAN_Teaming_Win5x_Driver:  cnainterface_isNICWindows5xDriverInstalled=%d\n",
                   isNICWindows5xDriverInstalled());
        suppress = value == 1 && isNICWindows5xDriverInstalled() == 1 ? 1 : 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "getSuppressionCode_VLAN_Teaming_Win5x_Driver: net_cli_trace_generic_params_29 config flag - "
               "suppressVLAN=%d\n",
               suppress);
    return suppress;
}

// Both sources are read into variables before they are combined, so the trace shows both answers
// even when the first one already decides.
int CNA_disabled_vlans() {
    const int teaming = getSuppressionCode_VLAN_Teaming();
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "CNA_disabled_vlans: VLAN Teaming Suppression cfg->net_cli_trace_generic_params_25 Code=%d\n", teaming);
    const int win5x = getSuppressionCode_VLAN_Teaming_Win5x_Driver();
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "CNA_disabled_vlans: VLAN Teaming Suppression for Windows 5.x driver "
               "cfg->net_cli_trace_generic_params_29 Code=%d\n",
               win5x);
    return teaming || win5x ? 1 : 0;
}

// The general switch wins for every instance. Only when it is off does the adapter's own support
// decide, with the sense reversed: 0 from vtSupportedAdapter means suppressed, so the result is 1.
int CNA_getSuppressionCode_VLAN_Teaming_for_index(int instance) {
    if (getSuppressionCode_VLAN_Teaming()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "getSuppressionCode_VLAN_Teaming returning with suppressVLAN = %d\n", 1);
        return 1;
    }
    return nicadapter_upper().vtSupportedAdapter(instance) == 0 ? 1 : 0;
}

// Two settings can suppress the reset. Key 39 is tried first and counts only when the current
// adapter is a Tazmir; key 22 then applies to any adapter, provided it is active and its text
// names this system.
int CNA_is_chip_reset_suppressed() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "OS = %c\n", kOsLetter);
    if (getSuppressionCode_ChipReset_For_Tazmir()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suppressing chip reset for Tazmir \n");
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "chip reset not suppressed for Tazmir \n");
    const CFGN_TEXT& k = key(&CFGN_TRACE_CONFIG::net_cli_trace_generic_params_22);
    if (!k.active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " Not suppressing chip reset for OS=%c\n", kOsLetter);
        return 0;
    }
    if (names_this_os(k.value)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suppressing chip reset for OS=%c\n", kOsLetter);
        return 1;
    }
    // The key is active but names only other systems, so the reset stays allowed.
    return 0;
}

// This pair follows the rules of the current adapter's family; the two variants ending in for_ALL
// let the configuration count for any family. In all four, a nonzero report also logs the refusal
// with the adapter model.
int CNA_is_internal_lopppack_suppressed(CNA_UINT8 report) { return loopback_suppressed(kInternal, report, false); }
int CNA_is_external_lopppack_suppressed(CNA_UINT8 report) { return loopback_suppressed(kExternal, report, false); }
int CNA_is_internal_lopppack_suppressed_for_ALL(CNA_UINT8 report) {
    return loopback_suppressed(kInternal, report, true);
}
int CNA_is_external_lopppack_suppressed_for_ALL(CNA_UINT8 report) {
    return loopback_suppressed(kExternal, report, true);
}
// Looks at no adapter, so it can be asked without a current instance. The Torm and Orbent switches
// and the fixed refusal for Tazmir are therefore not part of this answer, and it can differ from
// the four functions above.
int CNA_is_loopback_suppressed_by_configuration(int external) {
    const unsigned code = CNA_get_Suppression_code_for_loopback_for_R4V();
    // Any nonzero argument selects the external test, not just 1.
    return suppressed_by_configuration(external != 0 ? kExternal : kInternal, code) ? 1 : 0;
}
