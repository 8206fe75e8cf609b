// The configuration dialogues. Each row is asked through its PortParam
// handlers: get gives the current value, set and check take the answer, put
// stores it into the port entry. Nothing here writes to the adapter.
#include "params/conf_dialog.h"

#include "params/conf_caps.h"
#include "params/conf_dcbx_caps.h"
#include "params/conf_upper.h"

#include "conf_settings_port.h"
#include "params/port_params.h"

#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <strings.h>

namespace {

using Entry = NICADAPTER_PORT_ENTRY;

// The status that leaves a row as it is. ask_once reports it as success, without calling put or
// raising the edit flag.
constexpr int kKeepValue = 44;
// Attempts per row in total, the first one included.
constexpr int kAttempts = 3;

// One pass over a row: get and set load the port's current value, readParam takes the answer if
// `prompt` is set, and put stores the result in the entry. The PortParam row carries the value
// between these steps and is shared by all ports, so two ports must not be asked at the same time.
int ask_once(Entry* entry, int row, const char* help, int32_t* editFlag, bool prompt) {
    if (entry == nullptr) return 1;
    CFI_PARAM_ROW& r = PortParam[row];
    int status = 0;
    if (r.get != nullptr) {
        char current[256] = {};
        status = r.get(entry, current);
        // Runs only after a successful get; otherwise an empty text would be taken as the current
        // value.
        if (status == 0 && r.set != nullptr) status = r.set(current);
    }
    if (status == 0 && prompt) {
        char format[1024] = {};
        // The doubled percent sign leaves one %s in the result for readParam: a row named N with
        // help "(on,off)" gives "N (on,off)[%s]: ". The name and help become part of a format, so
        // they must not contain percent signs. Text beyond 1023 characters is cut, which could
        // take the %s with it.
        std::snprintf(format, sizeof format, "%s %s[%%s]: ", r.name != nullptr ? r.name : "",
                      help != nullptr ? help : "");
        status = params_upper().readParam(entry, PortParam, row, format);
    }
    // Tested before the general failure check, because 44 is not 0 and would otherwise count as an
    // error and be asked again.
    if (status == kKeepValue) return 0;
    if (status != 0) return status;
    // Raised and never cleared here, so a flag set by an earlier row of the same group survives a
    // later row that is kept. It goes up before put runs and stays up if put fails.
    if (editFlag != nullptr) *editFlag = 1;
    return r.put != nullptr ? r.put(entry, PortParam) : 0;
}

int ask(Entry* entry, int row, const char* help, int32_t* editFlag, bool prompt) {
    int status = 0;
    // Any non-zero status leads to another attempt, whether it came from get, the answer or put.
    // Two refused answers followed by a good one give 0; three failures give the code of the last.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        status = ask_once(entry, row, help, editFlag, prompt);
        if (status == 0) break;
    }
    return status;
}

// ---- port settings ----------------------------------------------------------

enum class Port { Any, Tazmir, Other, Lro };
// Tells help_of where the text comes from: the table row itself, a lookup by instance and row, or
// the VLAN range. Only Fixed reads SettingRow::text, so the other two leave it null.
enum class Help { Fixed, Caps, Vlan };

struct SettingRow {
    int mask;  // 1: first Set mask, 2: second
    // Unsigned, because the last row's 0x80000000 does not fit a signed 32-bit value.
    uint32_t bit;
    Port when;
    int row;
    Help help;
    const char* text;  // the fixed help
    // Rows may share a flag: rows 10 to 15 all raise changed[0], so editing one marks the whole
    // group. The highest index in the table is 23, which the entry's array must cover.
    int group;         // index of the entry's edit flag
    const char* list;  // printed before the row; null: none
};

constexpr const char* kOnOff = "(on, off)";

// The "chimney" list, for example, becomes "Modes :" followed by the lines " 1 = CPU," and " 2 =
// Throughput,". Text beyond 255 characters is cut.
std::string option_list(const char* title, long long a, const char* aText, long long b, const char* bText) {
    char text[256] = {};
    std::snprintf(text, sizeof text, "%s:\n %lld = %s,\n %lld = %s,\n", title, a, aText, b, bText);
    return text;
}

// A key other than "wol" and "chimney" gets the last list, which is how "optimize" is served; a
// new key needs its own branch. `which` must not be null, so the caller tests SettingRow::list
// first.
void print_list(const char* which) {
    std::string text;
    if (std::string(which) == "wol") text = option_list("WOL available options", 0, "Disabled", 1, "Wake on Magic Frame");
    else if (std::string(which) == "chimney") text = option_list("Modes ", 1, "CPU", 2, "Throughput");
    else text = option_list("Modes ", 1, "Default", 2, "IP Forward");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", text.c_str());
}

// Asked in this order; the edit flag of each row's setting group.
const SettingRow kSettingRows[] = {
    {1, 0x1, Port::Any, 10, Help::Fixed, kOnOff, 0, nullptr},
    {1, 0x4, Port::Any, 11, Help::Caps, nullptr, 0, nullptr},
    {1, 0x8, Port::Any, 12, Help::Caps, nullptr, 0, nullptr},
    {1, 0x10, Port::Any, 13, Help::Caps, nullptr, 0, nullptr},
    {1, 0x20, Port::Any, 14, Help::Caps, nullptr, 0, nullptr},
    {1, 0x40, Port::Any, 15, Help::Caps, nullptr, 0, nullptr},
    {1, 0x2, Port::Any, 16, Help::Fixed, kOnOff, 1, nullptr},
    {1, 0x80, Port::Any, 17, Help::Fixed, kOnOff, 1, nullptr},
    {1, 0x100, Port::Any, 18, Help::Fixed, kOnOff, 1, nullptr},
    {1, 0x200, Port::Any, 19, Help::Fixed, kOnOff, 1, nullptr},
    {1, 0x400, Port::Any, 20, Help::Fixed, kOnOff, 6, nullptr},
    {1, 0x800, Port::Any, 21, Help::Fixed, kOnOff, 2, nullptr},
    {1, 0x1000, Port::Tazmir, 68, Help::Fixed, kOnOff, 3, nullptr},
    {1, 0x2000, Port::Tazmir, 69, Help::Fixed, kOnOff, 3, nullptr},
    {1, 0x4000, Port::Tazmir, 70, Help::Fixed, kOnOff, 3, nullptr},
    {1, 0x1000, Port::Other, 67, Help::Caps, nullptr, 3, nullptr},
    {1, 0x10000, Port::Any, 25, Help::Fixed, "", 4, nullptr},
    {1, 0x8000, Port::Any, 26, Help::Fixed, "", 5, "wol"},
    {2, 0x1, Port::Any, 48, Help::Fixed, kOnOff, 23, nullptr},
    {1, 0x20000, Port::Any, 33, Help::Vlan, nullptr, 7, nullptr},
    {1, 0x40000, Port::Any, 34, Help::Fixed, "", 8, "chimney"},
    {1, 0x80000, Port::Lro, 35, Help::Fixed, kOnOff, 9, nullptr},
    {1, 0x100000, Port::Any, 36, Help::Caps, nullptr, 10, nullptr},
    {2, 0x2, Port::Any, 49, Help::Caps, nullptr, 11, nullptr},
    {1, 0x200000, Port::Any, 37, Help::Fixed, kOnOff, 12, nullptr},
    {1, 0x400000, Port::Any, 38, Help::Caps, nullptr, 13, nullptr},
    {1, 0x800000, Port::Any, 39, Help::Fixed, kOnOff, 14, nullptr},
    {1, 0x1000000, Port::Any, 40, Help::Caps, nullptr, 15, nullptr},
    {1, 0x2000000, Port::Any, 41, Help::Fixed, "{0 .. 1024}", 16, nullptr},
    {1, 0x4000000, Port::Any, 42, Help::Caps, nullptr, 17, nullptr},
    {1, 0x8000000, Port::Any, 43, Help::Caps, nullptr, 18, nullptr},
    {1, 0x10000000, Port::Any, 44, Help::Fixed, "", 19, "optimize"},
    {1, 0x20000000, Port::Any, 45, Help::Fixed, kOnOff, 20, nullptr},
    {1, 0x40000000, Port::Any, 46, Help::Fixed, "(1024, 2048, 4096, 8192, 16384, 32768)", 21, nullptr},
    {1, 0x80000000u, Port::Any, 47, Help::Fixed, kOnOff, 22, nullptr},
};
// Stops the build when a row is lost or added by accident; a deliberate change must update the
// number too.
static_assert(std::size(kSettingRows) == 35);

// Must equal the row number in the table entry with bit 0x10000, since the dialogue finds that
// entry by it to write its extra trace lines.
constexpr int kLaaRow = 25;

// A row needs its support bit first and then the right kind of port. Bit 0x1000 appears twice in
// the table: when it is set, a Tazmir port is asked row 68 and any other port row 67, never both.
bool row_offered(const SettingRow& s, const CNA_PARAM_SUPPORT& support, bool tazmir) {
    const CNA_UINT32 mask = s.mask == 1 ? support.SetSupportedMask : support.SetSupportedMask2;
    if ((mask & s.bit) == 0) return false;
    switch (s.when) {
    case Port::Tazmir: return tazmir;
    case Port::Other: return !tazmir;
    case Port::Lro: return conf_is_LARGE_RECEIVE_OFFLOAD_supported() != 0;
    case Port::Any: break;
    }
    return true;
}

// Returns a string and not a pointer, because the VLAN text is built in a local buffer. The caller
// has to keep the string while ask_user works with its c_str().
std::string help_of(const SettingRow& s, int instance) {
    switch (s.help) {
    case Help::Caps: {
        const char* help = conf_get_help_for_params(instance, s.row);
        // A std::string cannot be built from null, so a row without help gets an empty text.
        return help != nullptr ? help : "";
    }
    case Help::Vlan: {
        char text[32] = {};
        // Gives "(1..4094) "; with its trailing space the prompt ends in "(1..4094) [%s]: ".
        std::snprintf(text, sizeof text, "(1..%d) ", 4094);
        return text;
    }
    case Help::Fixed: break;
    }
    return s.text;
}

// ---- DCBX -------------------------------------------------------------------

struct DcbxRow {
    int row;
    // Used only to name the row in the trace; `row` is what selects the parameter.
    const char* enumerator;
    const char* help;
};

constexpr const char* kDcbxOnOff = "(on,off)";

const DcbxRow kDcbxHead[] = {
    {71, "PORTPARAM_DCBX_ENABLED", kDcbxOnOff},
    {72, "PORTPARAM_DCBX_WILLING", kDcbxOnOff},
};
const DcbxRow kDcbxPause[] = {
    {73, "PORTPARAM_DCBX_PORT_PAUSE_TYPE", ""},
    {74, "PORTPARAM_DCBX_SAN_PRIORITY_COS", ""},
    {75, "PORTPARAM_DCBX_FCOE_PRIORITY_COS", ""},
};
const DcbxRow kDcbxTx[] = {
    {76, "PORTPARAM_DCBX_PRIORITY_TXMODE", ""},
    {77, "PORTPARAM_DCBX_LAN_UNUSED_BW_TO_SAN", ""},
    {78, "PORTPARAM_DCBX_SAN_UNUSED_BW_TO_LAN", ""},
};
// Asked in place of the eight group rows when nicadapter_isR4V says so. Row 88 lies behind the
// groups' 80 to 87, so the two sets cannot be told apart by a simple split of the numbers.
const DcbxRow kDcbxR4V[] = {
    {79, "PORTPARAM_DCBX_SAN_BW_PERCENTAGE", ""},
    {88, "PORTPARAM_DCBX_LAN_BW_PERCENTAGE", ""},
};
const DcbxRow kDcbxGroups[] = {
    {80, "PORTPARAM_DCBX_PRIORITY_GROUP0", ""}, {81, "PORTPARAM_DCBX_PRIORITY_GROUP1", ""},
    {82, "PORTPARAM_DCBX_PRIORITY_GROUP2", ""}, {83, "PORTPARAM_DCBX_PRIORITY_GROUP3", ""},
    {84, "PORTPARAM_DCBX_PRIORITY_GROUP4", ""}, {85, "PORTPARAM_DCBX_PRIORITY_GROUP5", ""},
    {86, "PORTPARAM_DCBX_PRIORITY_GROUP6", ""}, {87, "PORTPARAM_DCBX_PRIORITY_GROUP7", ""},
};
const DcbxRow kIeeeRows[] = {
    {89, "PORTPARAM_IEEE_DCBX_ENABLED", kDcbxOnOff},
    {90, "PORTPARAM_IEEE_DCBX_MAKE_RECOMMENDATION", kDcbxOnOff},
    {91, "PORTPARAM_IEEE_DCBX_ETS_CFG_WILLING", kDcbxOnOff},
    {92, "PORTPARAM_IEEE_DCBX_PFC_CFG_WILLING", kDcbxOnOff},
};

// The rows of one DCBX dialogue: every row is asked whatever the earlier
// ones answered, and the first failing row's code is the dialogue's result
// so that a caller never saves answers that were refused or missing.
class DcbxAsker {
public:
    // The entry must not be null, since one() takes the address of its dcbx_changed. The dialogues
    // return before this point when dcbx_entry finds no port.
    explicit DcbxAsker(Entry* entry) : entry_(entry) {}

    // Taking the array by reference lets the compiler deduce its length, so a table can grow
    // without a count to maintain.
    template <size_t N>
    void rows(const DcbxRow (&table)[N]) {
        for (const DcbxRow& r : table) one(r);
    }
    int result() const { return first_; }

private:
    // Both branches reach the prompt step: ask_user does so only in interactive mode, so the other
    // mode needs the variant that always calls readParam. All rows raise the one flag
    // dcbx_changed.
    void one(const DcbxRow& r) {
        const bool interactive = cfi_in_interactive_mode() != 0;
        const int rc = interactive ? ask_user(entry_, r.row, r.help, &entry_->dcbx_changed)
                                   : ask_user_noninteractive(entry_, r.row, r.help, &entry_->dcbx_changed);
        if (rc != 0) {
            // If three rows return 0, 5 and 7, the result is 5, and the third row has still been
            // asked.
            if (first_ == 0) first_ = rc;
            return;
        }
        // Read back from the row after success, so a kept value is traced as well.
        const char* value = params_cell(PortParam, r.row);
        if (value == nullptr) return;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "PortParam[%s].value = %d\n", r.enumerator, traced_number(r.row, value));
    }
    // A flag row's cell holds "on" or "off": traced as 1 or 0.
    static int traced_number(int row, const char* value) {
        // Counts the rows from PORTPARAM_IEEE_DCBX_ENABLED onwards as flags, so a numeric row
        // added behind them would need a change here. "ON" in a flag row is traced as 1, and "40"
        // in a bandwidth row as 40.
        if (row == PORTPARAM_DCBX_ENABLED || row == PORTPARAM_DCBX_WILLING || row >= PORTPARAM_IEEE_DCBX_ENABLED)
            return strcasecmp(value, "on") == 0 ? 1 : 0;
        return std::atoi(value);
    }

    Entry* entry_;
    int first_ = 0;
};

// The port entry of a DCBX dialogue (-1: the current instance); null, with
// `missing` traced, when an entry is missing.
Entry* dcbx_entry(int& instance, const char* missing) {
    // Resolved through the reference, so that the dialogue's later nicadapter_isR4V call gets the
    // real index and not -1.
    if (instance == -1) instance = nicadapter_get_current_instance();
    Entry* port = nicadapter_get_instance_port(instance);
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        port == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", missing);
        return nullptr;
    }
    return port;
}

void print_dcbx_list(const char* text) { TRACEN_LOG(TRACEN_LEVEL_USER, "%s", text); }

// The wrappers run a dialogue only when the port's DCBX capabilities offer
// the configuration; `offered` picks the capability.
int run_dcbx_dialogue(int instance, CNA_BOOLEAN CNA_DCBX_CAPABILITIES::*offered, int (*dialogue)(int)) {
    const CNA_DCBX_CAPABILITIES* caps = conf_get_port_capabilities_CNA_DCBx_CAPABILITIES(instance);
    // A missing record ends quietly with 0, whereas a record without the capability also gives 0
    // but tells the user.
    if (caps == nullptr) return 0;
    if (caps->*offered != 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "DCBx Configuration function is not available in this release.\n");
        return 0;
    }
    const int rc = dialogue(instance);
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Encountered errors while configuring port parameters.\n");
    return rc;
}

}  // namespace

// Outside interactive mode nothing is asked: the current value passes through set and back through
// put, and the edit flag goes up unless a step before it fails or keeps the value.
int ask_user(NICADAPTER_PORT_ENTRY* entry, int row, const char* help, int32_t* editFlag) {
    return ask(entry, row, help, editFlag, cfi_in_interactive_mode() != 0);
}

// Calls readParam whatever the mode, which is how DcbxAsker gets its answers outside interactive
// mode.
int ask_user_noninteractive(NICADAPTER_PORT_ENTRY* entry, int row, const char* help, int32_t* editFlag) {
    return ask(entry, row, help, editFlag, true);
}

// Finds the port, reads which settings it supports and asks the offered rows in table order.
// Unlike the DCBX dialogues it stops at the first row that fails; the rows answered before it stay
// in the entry with their flags raised.
int conf_configuredPortSettings_implementation(int instance) {
    Entry* port = nullptr;
    if (const int rc = conf_settings_port(instance, &port); rc != 0) return rc;
    // Zeroed first, so that if the call fills nothing in, no row is offered and the user reads
    // that no configuration is available.
    CNA_PARAM_SUPPORT support{};
    cnainterface_getCNAParamSupportInfo(static_cast<CNA_HANDLE>(port->info.port_handle), &support);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    const bool tazmir = display_Jumbo_Frames_Config(instance) == 1;
    int asked = 0;
    for (const SettingRow& s : kSettingRows) {
        // Only traces; the skipping itself is done by row_offered below. It stands before that
        // test so that the attempt is traced for a skipped row too.
        if (s.row == kLaaRow) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Attempting to set CNA_PARAM_SUPPORTED_LOCAL_ADMIN_ADDRESS\n");
            if ((support.SetSupportedMask & s.bit) == 0)
                TRACEN_LOG(TRACEN_LEVEL_TRACE, "Skipping CNA_PARAM_SUPPORTED_LOCAL_ADMIN_ADDRESS\n");
        }
        if (!row_offered(s, support, tazmir)) continue;
        if (s.list != nullptr) print_list(s.list);
        // Counts the rows offered, not those changed, so keeping all values does not bring up the
        // "No configuration" line.
        ++asked;
        const std::string help = help_of(s, instance);
        // The row's own code is replaced by one general code once its attempts are used up.
        if (ask_user(port, s.row, help.c_str(), &port->changed[s.group]) != 0) return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    if (asked == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "No configuration is available for this Adapter/Port.\n");
    return 0;
}

int conf_configuredPortSettings(int instance) {
    const int rc = conf_configuredPortSettings_implementation(instance);
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Encountered errors while configuring port parameters.\n");
    return rc;
}

// Each option list is printed just before the table whose first row it explains, so the tables and
// prints must keep this order. The answers end up in the port entry, where
// conf_DCBxConfiguredPortSave picks them up.
int conf_DCBxConfiguredPortSettings_implementation(int instance) {
    Entry* port = dcbx_entry(instance, "Unable to set DCBx parameters.\n");
    if (port == nullptr) return CLI_ERR_CLI_NO_PORT;
    DcbxAsker asker(port);
    asker.rows(kDcbxHead);
    print_dcbx_list("Port Pause Type options:\n 0 = Disabled,\n 1 = Standard,\n 2 = Per Priority Pause,\n");
    asker.rows(kDcbxPause);
    print_dcbx_list("Priority Tx Mode options:\n 0 = Bandwidth,\n 1 = Strict,\n");
    asker.rows(kDcbxTx);
    // A port is asked either for the SAN and LAN shares or for the eight group shares; the set not
    // asked keeps the values the entry already had.
    if (nicadapter_isR4V(instance)) asker.rows(kDcbxR4V);
    else asker.rows(kDcbxGroups);
    return asker.result();
}

int conf_IEEEDCBxConfiguredPortSettings_implementation(int instance) {
    Entry* port = dcbx_entry(instance, "Unable to set IEEE DCBx parameters.\n");
    if (port == nullptr) return CLI_ERR_CLI_NO_PORT;
    DcbxAsker asker(port);
    asker.rows(kIeeeRows);
    return asker.result();
}

// Tests the same capability as conf_DCBxConfiguredPortSave, so the questions are not put where the
// save would decline for lack of it.
int conf_DCBxConfiguredPortSettings(int instance) {
    return run_dcbx_dialogue(instance, &CNA_DCBX_CAPABILITIES::SetDCBXConfig,
                             &conf_DCBxConfiguredPortSettings_implementation);
}

// Tests the capability that the IEEE save tests. That save also requires a Vintra adapter, a
// condition not checked here.
int conf_IEEEDCBxConfiguredPortSettings(int instance) {
    return run_dcbx_dialogue(instance, &CNA_DCBX_CAPABILITIES::DCBXConfigIeeeExt,
                             &conf_IEEEDCBxConfiguredPortSettings_implementation);
}
