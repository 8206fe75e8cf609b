// The parity commands' argument steps: the words of "-parity" become the
// process-wide parity record that the action step reads.
#include "display/reports.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Turns the words after the parity switch into one process-wide record, and that record into
// control bits. nparity_process_params resets the record, checks the port word, passes each
// further word to parse_item and finally requires data or instruct. A bad word ends the parse but
// leaves the fields stored before it, so the record should be used only after a return of 0.
NPARITY_GLOBALS nparity_globals{};

void nparity_init() { nparity_globals = NPARITY_GLOBALS{}; }

// Only traces the words and skips null entries. Both callers test argv for null beforehand, so
// they can ignore the result.
int nparity_view_args(int argc, char** argv) {
    if (argv == nullptr) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Args cnt: %d \n", argc);
    for (int i = 0; i < argc; ++i)
        if (argv[i] != nullptr) TRACEN_LOG(TRACEN_LEVEL_TRACE, "argv[%d]=\"%s\"\n", i, argv[i]);
    return 0;
}

namespace {

// The 0-based instance of a port word of digits; the parse does not ask
// whether the port exists, so an out-of-range number only has to stay an int.
int port_word_to_instance(const char* word) {
    // strtoll signals overflow through errno and does not clear it on success, so an old ERANGE
    // would otherwise spoil a good number.
    errno = 0;
    long long number = std::strtoll(word, nullptr, 10);
    // Clamping keeps the cast within int: 9999999999 becomes 2147483647 and then instance
    // 2147483646. The word "3" gives 2, and "0" gives -1.
    if (errno == ERANGE || number > INT_MAX) number = INT_MAX;
    return static_cast<int>(number) - 1;
}

// "enable"/"disable" (or "yes"/"y"/"no"/"n" for reset) as 1/0; -1 otherwise.
int item_value(const char* name, const char* value) {
    // The two sets of words do not mix: reset=enable and data=yes both end in -1.
    if (strcasecmp(name, "reset") == 0) {
        if (strcasecmp(value, "yes") == 0 || strcasecmp(value, "y") == 0) return 1;
        if (strcasecmp(value, "no") == 0 || strcasecmp(value, "n") == 0) return 0;
        return -1;
    }
    if (strcasecmp(value, "enable") == 0) return 1;
    if (strcasecmp(value, "disable") == 0) return 0;
    return -1;
}

// One name=value word into the record; 0 or 100 after its message.
int parse_item(const char* word) {
    // A null argument arrives here as empty text and is turned away by this test.
    if (std::strchr(word, '=') == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected arg: %s\n", word);
        return CLI_ERR_CLI_INV;
    }
    // The first two non-empty pieces between "=" signs are the name and the value.
    std::string copy(word, strnlen(word, 1023));
    std::string pieces[2];
    int found = 0;
    size_t start = 0;
    // Empty pieces do not count, so "data==enable" still yields "data" and "enable", and a third
    // piece is ignored. When no further "=" is found, start moves to one past the size, which ends
    // the loop.
    while (found < 2 && start <= copy.size()) {
        size_t end = copy.find('=', start);
        if (end == std::string::npos) end = copy.size();
        if (end > start) pieces[found++] = copy.substr(start, end - start);
        start = end + 1;
    }
    if (found < 2) return CLI_ERR_CLI_INV;
    const char* name = pieces[0].c_str();
    const char* value = pieces[1].c_str();

    // The value and the fact that it was given are kept apart, so data=disable, stored as 0, still
    // counts as a given argument.
    int32_t* target = nullptr;
    int32_t* given = nullptr;
    if (strcasecmp(name, "data") == 0) {
        target = &nparity_globals.data_value;
        given = &nparity_globals.data_given;
    } else if (strcasecmp(name, "instruct") == 0) {
        target = &nparity_globals.instruct_value;
        given = &nparity_globals.instruct_given;
    } else if (strcasecmp(name, "reset") == 0) {
        target = &nparity_globals.reset_value;
        given = &nparity_globals.reset_given;
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid switch following -parity\n");
        return CLI_ERR_CLI_INV;
    }
    // Nothing is stored until both name and value are accepted. If a name is repeated, the last
    // valid value wins.
    const int v = item_value(name, value);
    if (v < 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid value %s following %s switch\n", value, name);
        return CLI_ERR_CLI_INV;
    }
    *target = v;
    *given = 1;
    return 0;
}

}  // namespace

int nparity_process_params(int argc, char** argv) {
    if (argv == nullptr) return CLI_ERR_CLI_INV;
    // The record outlives a single command, so it is cleared before parsing to keep earlier values
    // out of this one.
    nparity_init();
    nparity_view_args(argc, argv);
    const char* port = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (!nutils_only_digits(port)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid port instance: %s; Expecting digits.\n", port);
        return CLI_ERR_CLI_PORTINV;
    }
    nparity_globals.port_instance = port_word_to_instance(port);
    for (int i = 1; i < argc; ++i) {
        const int rc = parse_item(argv[i] != nullptr ? argv[i] : "");
        if (rc != 0) return rc;
    }
    // The given flags are tested, not the values: "1 data=disable" is accepted, while "1
    // reset=yes" fails because it changes no parity check.
    if (nparity_globals.data_given || nparity_globals.instruct_given) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "One of the arguments: instruct or data must be used.\n");
    return CLI_ERR_CLI_INV;
}

// This command takes no port or items. Its words are only traced, and the record is left in its
// initial state.
int nparity_info_process_params(int argc, char** argv) {
    if (argv == nullptr) return CLI_ERR_CLI_INV;
    nparity_init();
    nparity_view_args(argc, argv);
    return 0;
}

int nparity_help() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Parity Usage: \n");
    TRACEN_LOG(TRACEN_LEVEL_USER,
               "  -parity     <cna_port_inst> <data=enable|disable>  <instruct=enable|disable>  [reset=yes|no] "
               "// Set parity \n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "               NOTE: default: reset=no, if not specified\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "  -parityinfo   // Display parity information\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return 0;
}

// The setting is used as an index, so the order of the names must follow the bits: 1 for
// instruction, 2 for data, 3 for both.
const char* get_parity_debugging_string(uint32_t setting) {
    static const char* const names[] = {"CNA_PARITY_NONE", "CNA_PARITY_INSTRUCTION", "CNA_PARITY_DATA",
                                        "CNA_PARITY_INSTRUCTION_DATA"};
    return setting < 4 ? names[setting] : "ERROR";
}

// Only a value of 1 sets a bit: instruct 1 with data 0 gives 1, and both at 1 give 3.
uint32_t nparity_control_setting(const NPARITY_GLOBALS& globals) {
    uint32_t setting = 0;
    if (globals.instruct_value == 1) setting |= 1u;
    if (globals.data_value == 1) setting |= 2u;
    return setting;
}
