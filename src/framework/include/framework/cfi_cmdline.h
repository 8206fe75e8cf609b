// The command table's companions: the list of searched command tables and
// the help and error-information texts with their printers.
#pragma once

#include "framework/cfi_row.h"

#include <string>
#include <vector>

constexpr int CFI_HELP_LINES = 388;  // as printed, the port parameters among them
constexpr int CFI_ERRORINFO_LINES = 299;

// Null-ended line arrays; empty strings are blank lines. cfi_help holds
// CFI_HELP_PORT_PARAMS where the bound port parameters are listed.
extern const char* const cfi_help[];
extern const char* const cfi_errorInfo[CFI_ERRORINFO_LINES + 1];
extern const char CFI_HELP_PORT_PARAMS[];

// One port parameter of the help's "-n" list: its name, the values it takes
// and a line said of it; a deprecated name names instead the parameter it
// stands for.
struct CFI_HELP_PARAM {
    const char* name;    // null ends the list
    const char* values;  // null for a deprecated name
    const char* note;    // null: none
    const char* sameAs;  // a deprecated name: the current one; else null
};

// The values a port parameter takes live in the parameter tables above the
// framework, so the front end hands their list down. Kept by pointer; null
// forgets it.
void cfi_bind_helpParams(const CFI_HELP_PARAM* params);
// The help as printed: cfi_help with the bound port parameters in place.
std::vector<std::string> cfi_helpLines();

// Builds cfi_allCmdsTbl: the command table, then the menu item arrays of the
// main, data center bridging, utilities, host level and port level menus.
void cfi_initAllCmdTbl();
int cfi_printHelp();
int cfi_printHelpLine(const char* line);
int cfi_printHelpInteractive();
int cfi_printErrorInfo();
