// The global parameter table: values that live for the whole run (selected
// port instance, pause and interactive markers, file names and options of
// commands), addressed by parameter number, and the interactive-mode tests.
#pragma once

#include "framework/cfi_row.h"

constexpr int CFI_PARAM_TABLE_ROWS = 100;
extern CFI_PARAM_ROW cfi_paramTable[CFI_PARAM_TABLE_ROWS];

// Parameter numbers.
enum : int {
    CFI_PARAM_PORTPARAM = 0,      // the port parameter table (static)
    CFI_PARAM_INSTANCE = 1,       // selected port instance (0-based), integer
    CFI_PARAM_PAUSE = 2,          // pause after each command, flag
    CFI_PARAM_INTCTRL1 = 3,
    CFI_PARAM_C = 4,
    CFI_PARAM_INTERACTIVE = 5,    // "on" in an interactive run (set by main)
    CFI_PARAM_ALIAS = 6,
    CFI_PARAM_FWFILE = 7,
    CFI_PARAM_FWFILE_2 = 8,
    CFI_PARAM_FWFILE_SN = 9,
    CFI_PARAM_FWFILE_3 = 10,
    CFI_PARAM_VTDRIVERFILE = 11,
    CFI_PARAM_VTDRIVERFORCE = 12,
    CFI_PARAM_VTCFGFILE = 13,
    CFI_PARAM_RESETOPT = 14,
    CFI_PARAM_MINIDUMPFNAME = 15,
    CFI_PARAM_MINIDUMPPARAM = 16,
    CFI_PARAM_MINIDUMPENABLE = 17,
    CFI_PARAM_MINIDUMPLEVEL = 18,
    CFI_PARAM_CFG_FILE = 19,
    CFI_PARAM_LB_COUNT = 25,
    CFI_PARAM_LB_TYPE = 31,
    CFI_PARAM_LB_STOP = 32,
    CFI_PARAM_FIELD_OUTPUT = 35,
    CFI_PARAM_RESTORE_DEFAULTS = 47,
    CFI_PARAM_IMPORT = 48,
    CFI_PARAM_SAVEHOST = 49,
    CFI_PARAM_SOURCE_PORT = 50,
    CFI_PARAM_DEST_PORTS = 71,
};

// Results of cfi_app_ALL_or_numberS.
constexpr int CFI_SEL_ALL = static_cast<int>(0xAAAAAAAAu);
constexpr int CFI_SEL_INVALID = static_cast<int>(0xEEEEEEEEu);

// Reading values back (for handlers): the integer of an integer or flag
// parameter, or `fallback` when unset; the text of a text parameter or
// nullptr when unset.
int cfi_paramInt(int number, int fallback);
const char* cfi_paramText(int number);

// The port parameter table lives above the framework; the entry point hands
// it over and it becomes the value of row 0 ("-P").
void cfi_setPortParamTable(CFI_PARAM_ROW* table);

// Row 0 "-P".
int setPortParam(const char* text);
int checkPortParam();
int readPortParam();
// Row 1 "-I": the port instance.
int cfi_setInstParam(const char* text);
int cfi_checkInstParam();
int cfi_readInstParam();
// Row 2 "-PA", row 3 "-INTCTRL1".
int cfi_setPause(const char* text);
int cfi_checkPause();
int setInteractiveController1(const char* text);
int checkInteractiveController1();
// Row 6 "-ALIAS".
int setPortAlias(const char* text);
int checkPortAlias();
int readPortAlias();
int getPortAlias();
// Firmware files and serial number (parameters 7 to 10).
int cfi_setFWFile(const char* text);
int cfi_checkFWFile();
int cfi_readFWFile();
int cfi_setFWFile_2(const char* text);
int cfi_checkFWFile_2();
int cfi_readFWFile_2();
int cfi_setFWFile_SN(const char* text);
int cfi_checkFWFile_SN();
int cfi_readFWFile_SN();
int cfi_setFWFile_3(const char* text);
int cfi_checkFWFile_3();
int cfi_readFWFile_3();
// VLAN/teaming driver package and force option (11, 12), state file (13).
int setVTDriverFile(const char* text);
int checkVTDriverFile();
int readVTDriverFile();
int setVTDriverForceOpt(const char* text);
int checkVTDriverForceOpt();
int readVTDriverForceOpt();
int set_VTCFGFile(const char* text);
int check_VTCFGFile();
int check_VTCFGFile_ForWriting();
int read_VTCFGFile();
// Configuration file (19), chip reset option (14).
int set_CFGFile(const char* text);
int check_CFGFile();
int read_CFGFile();
int setChipResetOpt(const char* text);
int checkChipResetOpt();
int readChipResetOpt();
// Firmware mini-dump (15 to 18).
int cfi_setFWMiniDumpFile(const char* text);
int cfi_checkFWMiniDumpFile();
int cfi_readFWMiniDumpFile();
int cfi_setFWMiniDumpParam(const char* text);
int cfi_checkFWMiniDumpParam();
int cfi_readFWMiniDumpParam();
int cfi_setFWMiniDumpEnable(const char* text);
int cfi_checkFWMiniDumpEnable();
int cfi_readFWMiniDumpEnable();
int cfi_setFWMiniDumpLevel(const char* text);
int cfi_checkFWMiniDumpLevel();
int cfi_readFWMiniDumpLevel();
// Loopback and display cells (25, 31, 32, 35).
int cfi_checkCount();
int cfi_checkLBType();
int cfi_checkStop();
int cfi_checkFieldOutput();
// Restore defaults, import and save-host (47 to 50, 71).
int cfi_app_setRestoreDefaults(char* text);
int cfi_app_checkRestoreDefaults();
int app_setImportPort(const char* text);
int app_checkImportPort();
int cfi_app_setSaveHost(const char* text);
int app_setSourcePort(const char* text);
int app_checkSourcePort();
int app_setListOfDestinationPort(const char* text);
int app_checkListOfDestinationPort();

// 0, CFI_SEL_ALL for "all", CFI_SEL_INVALID for anything unusable; the
// numbers of a list go to numbers[0..max-1].
int cfi_app_ALL_or_numberS(const char* text, int* numbers, int max);

// 1 in an interactive run unless a menu action runs a command-line
// implementation (interactive controller 2 is 1).
int cfi_in_interactive_mode();
int setInteractiveController_2(int value);
int checkInteractiveController_2();
// True when a handler should pause: pauses on and interactive.
int cfi_pauseWanted();

// "1.1.03.60", rewritten on every call.
const char* cfi_getProgramVersion();
int cfi_printInternalCode();
