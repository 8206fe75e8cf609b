// Binding of the framework to the layers above it.
//
// The framework links only the platform, yet its start-up, menus and parser
// run functions of higher layers. The front end builds, at compile time, the
// command table, the early switches and the menu item arrays, each row
// holding its own function pointers, and hands them to the framework once
// at start-up (cfi_bind_frontEnd); the program binds the one record of what
// only it can do (cfi_bind_program). A function that does not exist fails
// the build.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

struct CFI_MENU;

constexpr int CFI_RC_NOT_SUPPORTED = 131;

// Running a row. The action: its result, or 131 when the row has none. The
// argument function: 0 when the row has none, else its result.
int cfi_runAction(CFI_PARAM_ROW* row);
int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list);

// ---- what only the program can do -------------------------------------------

// Configuration facts that the port model works out and start-up traces or
// checks.
enum CFI_FEATURE {
    CFI_FEATURE_OEM_CODE,
    CFI_FEATURE_IS_ZR,
    CFI_FEATURE_VLAN_TEAMING_SUPPRESSED,
    CFI_FEATURE_CHIP_RESET_SUPPRESSED,
    CFI_FEATURE_FORCE_MINIDUMP_SUPPRESSED,
};

// The texts the special modes show before any adapter is looked at.
enum CFI_MODE_TEXT {
    CFI_MODE_TEXT_ZRTOOL_HELP,
    CFI_MODE_TEXT_ZRTOOL_VERSION,
    CFI_MODE_TEXT_ZRTOOL_ERROR_INFO,
    CFI_MODE_TEXT_ZRTOOL_BOARD_HELP,
    CFI_MODE_TEXT_VNDIAG_HELP,
    CFI_MODE_TEXT_VNDIAG_VERSION,
};

// The framework links only the platform, yet a run loads the port model,
// enters the menus and unloads it again. The program (the one layer that
// links everything) fills this record once and binds it before start-up.
// Every member is required: cfi_bind_program refuses a record with a null
// member, and nothing answers in place of a missing one.
struct CFI_PROGRAM {
    void (*prepare)();                       // before the configuration is read
    int (*initialize)();                     // general initialisation; the storage library's status
    int (*featureCode)(CFI_FEATURE feature);
    int (*showModeText)(CFI_MODE_TEXT text);
    int (*loadModel)();                      // 0 when the port model is loaded
    int (*enterMenu)();                      // the main menu, until it is left
    int (*reportVersion)();
    int (*unloadModel)();                    // the adapters' unload status
    void (*freeCaches)();                    // what the API and the layers above still hold
    int (*freeLibrary)();
    int (*setLibraryLogFilter)(unsigned level);
    int (*setLibraryLogFile)(const char* path);
    const char* (*describeLibraryStatus)(int status);
    void (*selectPort)(int instance);        // the port the next command works on
    int (*selectedPort)();                   // -1 when none
    int (*checkDriverPackage)(const char* package);  // 0 when its driver version can be read
};

// Every member is set. Usable in a static_assert over a constexpr record.
constexpr bool cfi_programComplete(const CFI_PROGRAM& p) {
    return p.prepare && p.initialize && p.featureCode && p.showModeText && p.loadModel && p.enterMenu &&
           p.reportVersion && p.unloadModel && p.freeCaches && p.freeLibrary && p.setLibraryLogFilter &&
           p.setLibraryLogFile && p.describeLibraryStatus && p.selectPort && p.selectedPort &&
           p.checkDriverPackage;
}
// A member added to the record must be added to the check above.
static_assert(sizeof(CFI_PROGRAM) == 16 * sizeof(void (*)()));

// Binds the record (kept by pointer: it must outlive the run). False, and
// nothing bound, when a member is null.
[[nodiscard]] bool cfi_bind_program(const CFI_PROGRAM* program);
// The bound record. Running without one is a fault of the program: it ends
// the process with a message rather than guess an answer.
const CFI_PROGRAM& cfi_program();
// Forgets the record (tests).
void cfi_unbind_program();

// A switch answered at start-up, before any adapter is looked at.
struct CFI_EARLY_SWITCH {
    const char* word;                  // null ends the table
    int argc;                          // exact argument count including the program name; 0 any
    int (*run)(int argc, char** argv);
    bool endsRun;                      // false: only a failure ends the run
};

// ---- what the front end hands over at start-up -------------------------------

// One menu of the framework's menu tree and the item array the layer owning
// its items built for it.
struct CFI_MENU_BINDING {
    CFI_MENU* menu;
    CFI_PARAM_ROW* items;
};

struct CFI_FRONT_END {
    CFI_PARAM_ROW* commands;            // the command table, ended by its end row
    const CFI_MENU_BINDING* menus;      // ended by a null menu
    const CFI_EARLY_SWITCH* early;      // tested in order; ended by a null word
    int (*menuHeader)();                // shown above the items of every bound menu
};

// Binds the command table and the early switches and gives each menu its
// items and header. Kept by pointer; null forgets them (tests).
void cfi_bind_frontEnd(const CFI_FRONT_END* frontEnd);
// The bound command table, or null.
CFI_PARAM_ROW* cfi_commandTable();
// The bound early switches, or null.
const CFI_EARLY_SWITCH* cfi_earlySwitches();
