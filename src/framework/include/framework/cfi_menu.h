// The menu engine of the interactive mode, its line input and pauses, and
// the menu tree (descriptors; each menu's items come from the layer that
// owns their functions, handed over at start-up).
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

using CFI_MENU_HEADER_FN = int (*)();

struct CFI_MENU {
    const char* title;            // traced at level 900 when shown
    const char* heading;          // printed above the items
    const char* prompt;           // "enter selection"
    int32_t active;               // 1 while the menu runs; exit actions clear it
    int32_t numbered;             // 1 once the items carry their numbers
    CFI_MENU_HEADER_FN header;    // shows the current port; may be null
    CFI_PARAM_ROW* items;         // ended by a row with id -1
    uint64_t reserved;
    const char* endText;          // "End Of Table"; not read
    char reserved2[80];
};

// The engine.
int cfi_ui_enterMenu(CFI_MENU* menu);
CFI_PARAM_ROW* lnvui_menuInit(CFI_PARAM_ROW* table);
int lnvui_internalEnterMenu(CFI_MENU* menu);
void lnvui_displayMenu(CFI_MENU* menu);
// 0 and the item, or 1 when the input selects nothing.
int lnvui_readMenuInput(CFI_MENU* menu, CFI_PARAM_ROW** item);
int FW_getParams(CFI_PARAM_ROW* item);
int CNA_HDExitMenu();

// Line input from standard input: one line of at most size - 1 characters,
// its newline removed. 0, or 100 for a null buffer or at the end of input.
int cfi_ui_readUserInput(char* buffer, int size);
// Prints `text` (or "Press the Enter key to continue.") and waits for a line.
void cfi_ui_pause(const char* text);
void cfi_CORE_pause(const char* text);
void fci_int_stdin_flush();
void cfi_ui_strToUpper(char* text);

// 1 once standard input has ended: every menu is left and every further
// read reports the end at once.
int cfi_ui_inputEnded();
// Forgets the end of input and buffered input (tests).
void cfi_ui_resetInput();

// The menu tree.
extern CFI_MENU cfi_mainMenu;
extern CFI_MENU cfi_hostLevelInfoAndOperationsTbl;
extern CFI_MENU CNA_ConfigureTeamsMenuTbl;
extern CFI_MENU CNA_ConfigureVLANsMenuTbl;
extern CFI_MENU cnaLevelInfoAndOperationsTbl;
extern CFI_MENU cnaOptionsTbl;
extern CFI_MENU cnaHardawereDiagnosticsTbl;
extern CFI_MENU cfi_portLevelInfoAndOperationsTbl;
extern CFI_MENU cfi_portLinkConfigTbl;
extern CFI_MENU portSettingsConfigTbl;
extern CFI_MENU portStatisticsConfigTbl;
extern CFI_MENU cfi_portDiagTbl;
extern CFI_MENU CNA_LoopBackTestMenuTbl;
extern CFI_MENU portDataCenterBridgingTbl;

// Every menu of the tree, null-ended.
constexpr int CFI_MENU_COUNT = 14;
extern CFI_MENU* const cfi_menuTree[CFI_MENU_COUNT + 1];
