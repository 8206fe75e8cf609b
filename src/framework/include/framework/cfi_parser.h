// The command-line parser and parameter entry: both work on the
// CFI_PARAM_ROW tables (command table, global parameter table, port and
// adapter parameter tables).
#pragma once

#include "framework/cfi_row.h"

// Room for positional arguments of one command line; more are refused (100).
constexpr int CFI_MAX_POSITIONAL = 64;
// Parameter tables are cleared up to this many rows before their end row.
constexpr int CFI_MAX_CLEAR_ROWS = 64;

// Value types of a parameter row (valueType; bit 0x10 marks read-only).
enum : int {
    CFI_VT_INT = 0,          // 4 bytes, decimal digits only; freed after a menu action
    CFI_VT_TEXT = 1,         // 128 bytes; freed
    CFI_VT_WTEXT = 2,        // 128 wide characters; kept
    CFI_VT_ONOFF = 3,        // "on" 1, "off" 2; freed
    CFI_VT_STATIC = 4,       // no storage; pointer dropped after a menu action
    CFI_VT_STATIC_KEEP = 5,  // no storage; kept
    CFI_VT_INT_KEEP = 6,
    CFI_VT_ONOFF_KEEP = 7,
    CFI_VT_TEXT_KEEP = 8,
    CFI_VT_WTEXT_KEEP = 9,
    CFI_VT_FLAG = 10,        // any text stores 1; freed
    CFI_VT_BYTES16 = 11,     // first 16 bytes of the text; freed
    CFI_VT_FLAG_KEEP = 12,
    CFI_VT_BYTES16_FREE = 13,
};
constexpr int CFI_TEXT_VALUE_SIZE = 128;
constexpr int CFI_WTEXT_CHARS = 128;

// Parses and runs one non-interactive command line; the result is the run's
// return code.
int cfi_parseCmdLine(int argc, char** argv, CFI_PARAM_ROW* paramTable);
// 1: `token` names no row; 0: a row was set and checked; 100: failure.
// Advances *pos past a consumed value.
int searchParamTable(CFI_PARAM_ROW* table, const char* token, int argc, char** argv, int* pos);
// 0 and the row when a searched command table has a row named `token`, else 100.
int searchCmdTbl(const char* token, CFI_PARAM_ROW** found);

// Parameter entry.
int cfi_FW_SetParam(const char* text, int valueType, void** value);
int FW_GetMem(void** value, unsigned valueType);
unsigned cfi_FW_readParamValue(CFI_PARAM_ROW* table, int index);
int cfi_FW_findParam(CFI_PARAM_ROW* table, const char* name, int* index);
int cfi_FW_searchSetParam(CFI_PARAM_ROW* table, const char* name, const char* text);
int cfi_FW_searchSetParamWithoutCheck(CFI_PARAM_ROW* table, const char* name, const char* text);
void cfi_FW_clearParam(CFI_PARAM_ROW* table, int index);
CFI_PARAM_ROW* cfi_FW_clearParamTbl(CFI_PARAM_ROW* table);
// 0 when the text is non-empty and all decimal digits, else 100.
int cfi_CORE_verifyNumStr(const char* text);

// Prints one menu line: level 0 on the console whatever the trace settings,
// which are restored afterwards.
void cfi_printMenuLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
