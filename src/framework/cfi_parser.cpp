// The command-line parser: finds the one command of a non-interactive run,
// collects its positional arguments, validates them through the command's
// argument function and runs its action.
#include "framework/cfi_bind.h"
#include "framework/cfi_parser.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <cstring>

// Scans argv once, from left to right, and runs at most one command. Dash arguments met before the
// command go to searchParamTable, whose answer of 1 means "not a parameter" and sends the same
// argument on to searchCmdTbl. Once a command row is held, the remaining arguments are gathered
// for it. Failures are remembered while the scan goes on, and only a scan without them reaches
// cfi_runArgs, the signal check and cfi_runAction, in that order.
int searchParamTable(CFI_PARAM_ROW* table, const char* token, int argc, char** argv, int* pos) {
    TRACEN_ENTER();
    // Null input gives the same answer as an unknown name, so the caller still tries the command
    // tables.
    if (table == nullptr || token == nullptr || pos == nullptr) return 1;
    for (CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        if (row->name == nullptr || std::strcmp(row->name, token) != 0) continue;

        if (row->valueType == CFI_VT_FLAG || row->valueType == CFI_VT_FLAG_KEEP) {
            if (row->set) row->set("on");
            return 0;
        }
        // Moves the caller's loop index onto the value, so the value is not parsed again as an
        // argument: with the name at 1 and its value at 2, the scan resumes at 3.
        ++*pos;
        if (argv == nullptr || *pos >= argc || argv[*pos] == nullptr) return CLI_ERR_CLI_INV;
        // A row without a set function cannot take a value.
        const int set_rc = row->set ? row->set(argv[*pos]) : CLI_ERR_CLI_INV;
        // The check runs even after a failed set, and either failure gives the one code.
        const int check_rc = row->check ? row->check() : 0;
        return (set_rc != 0 || check_rc != 0) ? CLI_ERR_CLI_INV : 0;
    }
    return 1;
}

// The outer list ends at a null pointer, each table at its end row. The first row with the name
// wins, and a failed search leaves *found null.
int searchCmdTbl(const char* token, CFI_PARAM_ROW** found) {
    TRACEN_ENTER();
    if (found != nullptr) *found = nullptr;
    if (token == nullptr || cfi_allCmdsTbl == nullptr) return CLI_ERR_CLI_INV;
    for (CFI_PARAM_ROW** table = cfi_allCmdsTbl; *table != nullptr; ++table) {
        for (CFI_PARAM_ROW* row = *table; !cfi_isEndRow(*row); ++row) {
            if (row->name != nullptr && std::strcmp(row->name, token) == 0) {
                if (found != nullptr) *found = row;
                return 0;
            }
        }
    }
    return CLI_ERR_CLI_INV;
}

int cfi_parseCmdLine(int argc, char** argv, CFI_PARAM_ROW* paramTable) {
    TRACEN_ENTER();
    // Holds pointers into argv, not copies.
    char* positional[CFI_MAX_POSITIONAL] = {};
    int count = 0;
    int result = 0;
    bool overflow_reported = false;
    CFI_PARAM_ROW* command = nullptr;

    for (int pos = 1; argv != nullptr && pos < argc; ++pos) {
        char* arg = argv[pos];
        if (arg == nullptr) continue;

        if (command == nullptr && arg[0] == '-') {
            const int rc = searchParamTable(paramTable, arg, argc, argv, &pos);
            if (rc == 1) {
                if (searchCmdTbl(arg, &command) != 0) {
                    command = nullptr;
                    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_ERROR,
                                      "error searching for cmd %s\n", arg);
                    result = CLI_ERR_CLI_INV;
                }
            } else if (rc == CLI_ERR_CLI_INV) {
                tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_ERROR,
                                  "error searching for param\n");
                result = CLI_ERR_CLI_INV;
            }
            // The scan goes on after a bad argument, so later ones are reported in the same run.
            continue;
        }

        // Everything after the command is positional, dashes included.
        if (count >= CFI_MAX_POSITIONAL) {
            if (!overflow_reported) {
                tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_ERROR,
                                  "Too many arguments: at most %d are accepted.\n",
                                  CFI_MAX_POSITIONAL);
                overflow_reported = true;
            }
            result = CLI_ERR_CLI_INV;
            continue;
        }
        positional[count++] = arg;
    }

    if (result != 0 || command == nullptr) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_ERROR, "Error on cfi_cmdline\n");
        return result;
    }

    const int args_rc = cfi_runArgs(command, count, positional);
    if (args_rc != 0) return args_rc;
    // A signal recorded during parsing is acted on here, before the action starts.
    cfi_signalCheck();
    // A switch without an action answers "not supported" (131).
    return cfi_runAction(command);
}
