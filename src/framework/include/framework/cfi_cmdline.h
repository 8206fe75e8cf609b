// The command table's companions: the list of searched command tables and
// the help and error-information texts with their printers.
#pragma once

#include "framework/cfi_row.h"

constexpr int CFI_HELP_LINES = 388;
constexpr int CFI_ERRORINFO_LINES = 299;

// Null-ended line arrays; empty strings are blank lines.
extern const char* const cfi_help[CFI_HELP_LINES + 1];
extern const char* const cfi_errorInfo[CFI_ERRORINFO_LINES + 1];

// Builds cfi_allCmdsTbl: the command table, then the menu item arrays of the
// main, data center bridging, utilities, host level and port level menus.
void cfi_initAllCmdTbl();
int cfi_printHelp();
int cfi_printHelpLine(const char* line);
int cfi_printHelpInteractive();
int cfi_printErrorInfo();
