// The diagnostic tool mode: its flag, switch table, help and the two passes
// over the user's switches.
#include "display/display.h"
#include "display/vndiag.h"

#include "framework/cfgn.h"
#include "framework/cfi_mode.h"
#include "framework/cfi_params.h"
#include "framework/cfi_record.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Runs the diagnostic command line from one table of switches and holds the state the tests share.
// vndiag_analyze_user_switches resets the record and stores the words; vndiag_main_processing then
// unmarks suppressed loopback tests and walks the words twice. The first walk selects the port,
// sets the loop count and collects the negations, the second runs the tests in the order given, so
// -i and the -n switches work wherever they stand on the line. The actions read the chosen port,
// loop count and suppressions through vndiag_get_vndiag.
struct VNDIAG_HELP_LINE {
    int suppressionClass;  // 0 always, 1 internal loopback, 2 external loopback, 3 either
    const char* text;
};

// An empty text prints a blank line; only the null text at the end stops the help loop. These
// lines are separate from the switch table, so a new switch needs an entry in both.
const VNDIAG_HELP_LINE vndiag_help_GEN[] = {
    {0, ""},
    {0, "Usage: vndiag [command-options-and-arguments]"},
    {0, ""},
    {0, "  where command is:"},
    {0, ""},
    {0, "    -i --interface inf  Set inf to work with; inf:[eth1, eth2, etc]"},
    {0, "    -a, --all       : Perform all test, regardless of default"},
    {0, "    -D, --default   : Perform Default tests only."},
    {0, "    -R, --CRegs     : Control Registers test (default)"},
    {0, "    -F, --FLASH     : FLASH Test (default)"},
    {0, "    -I, --IRQS      : Interrupt Test (default)"},
    {0, "    -S, --LinkSt    : Link Status Test (default)"},
    {1, "    -L, --IntLB     : Internal loop-back Test (default)"},
    {0, "    -H, --Hw        : Hardware test (default)"},
    {0, "    -l, --LED       : LED Test (default)"},
    {0, "   -nR, --noCRegs   : No Control Registers Test(Combine -D or -a)"},
    {0, "   -nF, --noFLASH   : No FLASH Test(Combine -D or -a)"},
    {0, "   -nI, --noIRQS    : No Interrupt Test(Combine -D or -a)"},
    {0, "   -nS, --noLinkSt  : No Link Status Test(Combine -D or -a)"},
    {1, "   -nL, --noIntLB   : No Internal Loop-back Test(Combine -D or -a)"},
    {0, "   -nH, --noHw      : No Hardware test(Combine -D or -a)"},
    {0, "   -nl, --noLED     : No LED Test(Combine -D or -a)"},
    {2, "   -E,  --ExtLB     : External Full Duplex loop-back Test"},
    {3, "    -c, --count     : Number of Loops for external/internal loop-back Test(with -E/-L option)"},
    {0, "    -h, --help      : prints this help message"},
    {0, "    -v, --version   : Displays version Info"},
    {0, "   Extended option:"},
    {0, "   -vi, --viewInterfaces  : Displays available Velnor Port Interfaces  (view interfaces)"},
    {0, "   -z, --adapterstests    : Run all tests for all adapters"},
    {0, ""},
    {0, nullptr},
};

// Not const: the loopback eliminations clear marks for the rest of the process.
VNDIAG_SWITCH_PAIR SWITCH_PAIRS[] = {
    {"-i", "--interface", 0, 0, 0, "inf  Set inf to work with; inf:[eth1, eth2, etc]", &vndiag_action_interface},
    {"-a", "--all", 0, 0, 0, "Perform all test, regardless of default", &vndiag_action_ALL},
    {"-D", "--default", 0, 0, 0, "Perform Default tests only", &vndiag_action_DEFAULT},
    {"-R", "--CRegs", 1, 1, 0, "Control Registers test (default)", &vndiag_action_registerstest},
    {"-F", "--FLASH", 1, 1, 0, "FLASH Test (default)", &vndiag_action_FLASH},
    {"-I", "--IRQS", 1, 1, 0, "Interrupt Test (default)", &vndiag_action_interrupttest},
    {"-S", "--LinkSt", 1, 1, 0, "Link Status Test (default)", &vndiag_action_linkstatustest},
    {"-L", "--IntLB", 1, 1, 0, "Internal loop-back Test (default)", &vndiag_action_internalloopbacktest},
    {"-H", "--Hw", 1, 1, 0, "Hardware test (default)", &vndiag_action_HWtest},
    {"-l", "--LED", 1, 1, 0, "LED Test (default)", &vndiag_action_LED},
    {"-nR", "--noCRegs", 0, 0, 1, "", nullptr},
    {"-nF", "--noFLASH", 0, 0, 1, "", nullptr},
    {"-nI", "--noIRQS", 0, 0, 1, "", nullptr},
    {"-nS", "--noLinkSt", 0, 0, 1, "", nullptr},
    {"-nL", "--noIntLB", 0, 0, 1, "", nullptr},
    {"-nH", "--noHw", 0, 0, 1, "", nullptr},
    {"-nl", "--noLED", 0, 0, 1, "", nullptr},
    {"-E", "--ExtLB", 0, 1, 0, "External Full Duplex loop-back Test", &vndiag_action_externalloopbacktest},
    {"-c", "--count", 0, 0, 0, "Number of Loops for external/internal loop-back Test(with -E/-L option)",
     &vndiag_action_count},
    {"-h", "--help", 0, 0, 0, "prints this help message", &vndiag_action_help},
    {"-v", "--version", 0, 0, 0, "Displays version Info", &vndiag_action_version},
    {"-vi", "--viewInterfaces", 0, 0, 0, "View available ports interfaces", &vndiag_action_viewinterfaces},
    {"-z", "--adapterstests", 0, 0, 0, "", &vndiag_action_adapterstests},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};

// Equals the first dimension of VNDIAG_INFO::suppression and has to change with it, since the
// writer and the reader both bound their index by this number.
constexpr int kSuppressionEntries = 32;

VNDIAG_INFO vndiag_info;
// Set here and not reassigned, so a write through the pointer and one to vndiag_info reach the
// same record.
VNDIAG_INFO* pdiaginfo = &vndiag_info;

// Holds the caller's pointer, so the bound record must outlive the test runs. The predicate turns
// down a record with a null member, which lets the actions call members without checking them.
CFI_UPWARD_RECORD<VNDIAG_UPPER_SERVICES> g_upper(&vndiag_upperComplete, "diagnostic tool services record");

// Null on either side compares unequal, even null with null, so a missing word matches no name.
bool is(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
// The match is exact and case-sensitive, and the table depends on that: -L is the internal
// loopback test, -l the LED test.
bool named(const VNDIAG_SWITCH_PAIR& row, const char* name) { return is(row.shortName, name) || is(row.longName, name); }

// A switch value: present and not itself a switch.
const char* value_after(int index) {
    // With argc 2 and index 1 there is no word left, so a closing -i or -c yields null instead of
    // a read past argc.
    if (index + 1 >= pdiaginfo->argc) return nullptr;
    const char* value = pdiaginfo->argv[index + 1];
    // A leading dash marks a switch, so "-i -R" leaves -i without a value instead of taking -R as
    // the port name. A negative count is turned down here as well.
    if (value == nullptr || value[0] == '-') return nullptr;
    return value;
}

// Digits only, within the signed 32-bit range.
bool read_count(const char* text, int32_t& count) {
    // Empty text is refused on its own, because the loop below would not run at all and would
    // accept it as 0.
    if (text == nullptr || *text == '\0') return false;
    long long value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // 2147483647 passes, 2147483648 fails on its last digit.
        if (value > std::numeric_limits<int32_t>::max()) return false;
    }
    // Written only on success. Zero is accepted here and raised to 1 when a loopback test runs.
    count = static_cast<int32_t>(value);
    return true;
}

// Clears the marks but leaves the row in place: -a and -D then pass it over, while the name is
// still found, so a switch given by itself reaches its action, which makes its own suppression
// check.
void eliminate(const char* shortName) {
    for (VNDIAG_SWITCH_PAIR* row = SWITCH_PAIRS; row->shortName != nullptr; ++row)
        if (is(row->shortName, shortName)) row->isDefault = row->isTest = 0;
}

void vndiag_intloopback_elimination() { eliminate("-L"); }
void vndiag_extloopback_elimination() { eliminate("-E"); }

void add_suppression(const VNDIAG_SWITCH_PAIR& row) {
    // A full list ignores further entries. Repeated negations are not merged, so each one takes a
    // place.
    if (pdiaginfo->suppressionCount >= kSuppressionEntries) return;
    char* entry = pdiaginfo->suppression[pdiaginfo->suppressionCount];
    // The letter after "-n" names the test: "-nR" is stored as "-R" and "-nl" as "-l". A negation
    // row therefore needs a short name whose third character is the letter of the test it cancels.
    std::snprintf(entry, sizeof pdiaginfo->suppression[0], "-%c", row.shortName[2]);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Added %s to suppression table\n", entry);
    ++pdiaginfo->suppressionCount;
}

// The result points into the static table and stays valid for the whole process; it is null for an
// unknown or null name.
const VNDIAG_SWITCH_PAIR* row_named(const char* name) {
    const int idx = vndiag_find_tbl_idx(name);
    return idx < 0 ? nullptr : &SWITCH_PAIRS[idx];
}

// Both passes use this to step over the same words. A new switch that takes a value must be added
// here, or its value would be looked up as a switch and refused.
bool value_switch(const VNDIAG_SWITCH_PAIR& row) { return is(row.shortName, "-i") || is(row.shortName, "-c"); }

// Interface, count and negations; every other switch waits for the second pass.
int first_pass() {
    // Starts at word 0, so the stored array must begin with the first switch and not with a
    // program name.
    for (int i = 0; i < pdiaginfo->argc; ++i) {
        const char* arg = pdiaginfo->argv[i];
        const VNDIAG_SWITCH_PAIR* row = row_named(arg);
        // An unknown word ends the run before any test has started, because tests run only in the
        // second pass.
        if (row == nullptr) {
            vndiag_action_help(nullptr);
            return CLI_ERR_CLI_INV;
        }
        if (value_switch(*row)) {
            const char* value = value_after(i);
            if (value == nullptr) return CLI_ERR_CLI_INV;
            // Steps over the value so that the loop does not look it up as a switch.
            ++i;
            VNDIAG_SWITCH_ARGS args{};
            int rc;
            if (is(row->shortName, "-i")) {
                // Cut to 127 characters and then trimmed, because the action compares the name
                // exactly and a stray blank would prevent a match.
                std::snprintf(args.interfaceName, sizeof args.interfaceName, "%s", value);
                cfgn_trim_left(args.interfaceName);
                cfgn_trim_right(args.interfaceName);
                rc = vndiag_action_interface(&args);
            } else {
                if (!read_count(value, args.count)) return CLI_ERR_CLI_INV;
                rc = vndiag_action_count(&args);
            }
            // A failed port search stops everything here, so no test runs, and a -h on the same
            // line is not reached either.
            if (rc != 0) return rc;
        } else if (row->isNegation) {
            add_suppression(*row);
        }
    }
    return 0;
}

// The switches in order; the mode's result is the first failure among them.
int second_pass() {
    int result = 0;
    for (int i = 0; i < pdiaginfo->argc; ++i) {
        const VNDIAG_SWITCH_PAIR* row = row_named(pdiaginfo->argv[i]);
        if (row == nullptr) return CLI_ERR_CLI_INV;
        if (value_switch(*row)) {
            // The first pass has already refused a missing value, so this skips the word that was
            // read there.
            if (value_after(i) != nullptr) ++i;
            continue;
        }
        if (row->isNegation) continue;
        VNDIAG_SWITCH_ARGS args{};
        // Help and version end the run and later switches are not executed, but an earlier failure
        // still decides the result: with "-i eth1 -R -h" and a failing -R, the help is printed and
        // the code of -R is returned.
        if (is(row->shortName, "-h") || is(row->shortName, "-v")) {
            const int rc = row->action(&args);
            return result != 0 ? result : rc;
        }
        // -vi and -z walk the ports by themselves; the other switches need the port that -i
        // stored. The name is tested rather than selectedPort, because a reset record holds 0
        // there, which is also the first port.
        if (!is(row->shortName, "-vi") && !is(row->shortName, "-z") && pdiaginfo->interfaceName[0] == '\0') {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Interface must be specified with -i option. See help (-h) for details.\n");
            return CLI_ERR_CLI_INV;
        }
        const int rc = vndiag_doExecute(row, &args);
        // A failing test does not stop the ones after it; only the first nonzero code is kept.
        if (result == 0) result = rc;
    }
    return result;
}

}  // namespace

const VNDIAG_UPPER_SERVICES& vndiag_upper() { return g_upper.get(); }
bool vndiag_bind_upper(const VNDIAG_UPPER_SERVICES* services) { return g_upper.bind(services); }

int vndiag_is_active() { return static_cast<int>(cfi_runMode().vndiagActive); }

unsigned vndiag_set_active(unsigned active) {
    cfi_runMode().vndiagActive = active;
    return active;
}

void vndiag_init() {
    // Drops the words, port, name and suppressions of an earlier run. Marks cleared in
    // SWITCH_PAIRS are not restored. One loop is the default when -c is absent.
    vndiag_info = VNDIAG_INFO{};
    vndiag_info.loopCount = 1;
}

VNDIAG_INFO* vndiag_get_vndiag() { return pdiaginfo; }
VNDIAG_SWITCH_PAIR* vndiag_switch_table() { return SWITCH_PAIRS; }

// A linear search up to the row with a null short name, so that row must stay last. The result is
// -1 for an unknown or null name.
int vndiag_find_tbl_idx(const char* name) {
    for (int idx = 0; SWITCH_PAIRS[idx].shortName != nullptr; ++idx)
        if (named(SWITCH_PAIRS[idx], name)) return idx;
    return -1;
}

// Expects the short name as the table spells it: the stored entries are a dash and one letter, so
// "--FLASH" would not match the "-F" left by "-nF".
bool vndiag_is_switch_suppressed(const char* shortName) {
    const int count = pdiaginfo->suppressionCount < kSuppressionEntries ? pdiaginfo->suppressionCount : kSuppressionEntries;
    for (int i = 0; i < count; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Comparing %s with %s", shortName ? shortName : "", pdiaginfo->suppression[i]);
        if (is(shortName, pdiaginfo->suppression[i])) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, " SAME \n");
            return true;
        }
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " Not SAME \n");
    }
    return false;
}

int vndiag_analyze_user_switches(int argc, char** argv) {
    // The reset comes first so that a refused call leaves argv null and argc 0, which
    // vndiag_main_processing answers with an error instead of running an earlier command line
    // again.
    vndiag_init();
    if (argv == nullptr) return CLI_ERR_CLI_INV;
    for (int i = 0; i < argc; ++i)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "argv[%lld]=%s\n", static_cast<long long>(i), argv[i] ? argv[i] : "");
    if (argc <= 0) {
        vndiag_action_help(nullptr);
        return CLI_ERR_CLI_INV;
    }
    vndiag_info.argc = argc;
    // The array and its words must stay alive until vndiag_main_processing has returned, since
    // both passes read them.
    vndiag_info.argv = argv;
    return 0;
}

int vndiag_main_processing() {
    if (pdiaginfo == nullptr || pdiaginfo->argv == nullptr || pdiaginfo->argc <= 0) return CLI_ERR_CLI_INV;
    // The marks have to be cleared before the second pass, because -a and -D choose their tests by
    // them.
    if (CNA_is_internal_lopppack_suppressed_for_ALL(0)) vndiag_intloopback_elimination();
    if (CNA_is_external_lopppack_suppressed_for_ALL(0)) vndiag_extloopback_elimination();
    // Restarts the list, so a second call on the same words does not append the negations again.
    pdiaginfo->suppressionCount = 0;
    if (const int rc = first_pass()) return rc;
    return second_pass();
}

int vndiag_doExecute(const VNDIAG_SWITCH_PAIR* row, VNDIAG_SWITCH_ARGS* args) {
    if (row == nullptr) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "============== TEST: %s ==============\n", row->help);
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to run test: %s\n", row->help);
    // Goes by name, so the action that runs is the one in the table, even if the caller passed a
    // copy of the row.
    const int rc = vndiag_doExecute_IMPLEMENTATION(row->shortName, args);
    if (rc != 0)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to execute test: %s\n", row->help);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully executed test: %s\n", row->help);
    return rc;
}

int vndiag_doExecute_IMPLEMENTATION(const char* name, VNDIAG_SWITCH_ARGS* args) {
    const VNDIAG_SWITCH_PAIR* row = row_named(name);
    if (row == nullptr) return CLI_ERR_CLI_INV;
    // A row without an action, as the negations are, counts as done. second_pass skips those rows
    // before it gets here.
    if (row->action == nullptr) return 0;
    return row->action(args);
}

int vndiag_action_count(VNDIAG_SWITCH_ARGS* args) {
    if (pdiaginfo == nullptr || args == nullptr) return CLI_ERR_CLI_INV;
    // Stored as given; the loopback run applies the permitted range.
    pdiaginfo->loopCount = args->count;
    return 0;
}

// The argument is unused, so the help can hand on the null it receives from the early error paths.
int vndiag_action_version(VNDIAG_SWITCH_ARGS* args) {
    (void)args;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Velnor Diagnostic Tool: VNDiag version: %s\n", cfi_getProgramVersion());
    tracen_flush_console();
    std::fflush(stdout);
    return 0;
}

int vndiag_action_help(VNDIAG_SWITCH_ARGS* args) {
    vndiag_action_version(args);
    // Before the adapters are read (the early help) only the configuration
    // can say; its word holds for every port.
    const bool internal =
        CNA_is_internal_lopppack_suppressed_for_ALL(0) != 0 || CNA_is_loopback_suppressed_by_configuration(0) != 0;
    // For the configuration question, 0 goes with the internal loopback and 1 with the external
    // one.
    const bool external =
        CNA_is_external_lopppack_suppressed_for_ALL(0) != 0 || CNA_is_loopback_suppressed_by_configuration(1) != 0;
    for (const VNDIAG_HELP_LINE* line = vndiag_help_GEN; line->text != nullptr; ++line) {
        // Class 3 is the count line, which serves either loopback, so it disappears only when both
        // are hidden. With just the internal one suppressed, the -L and -nL lines go while -E and
        // -c stay.
        const bool shown = line->suppressionClass == 0 || (line->suppressionClass == 1 && !internal) ||
                           (line->suppressionClass == 2 && !external) ||
                           (line->suppressionClass == 3 && !(internal && external));
        if (shown) TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", line->text);
    }
    tracen_flush_console();
    std::fflush(stdout);
    return 0;
}
