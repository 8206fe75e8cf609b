// The one row type of every CLI table: the command table, the global
// parameter table, the port and adapter parameter tables and the menu item
// arrays. A table is read from its first row up to its end row (id -1).
#pragma once

#include <cstdint>

// Handler signatures of a row.
using CFI_READ_FN = int (*)();                     // prompts for the value
using CFI_SET_FN = int (*)(const char* text);      // stores a text as the value
using CFI_CHECK_FN = int (*)();                    // 0 good, else a return code
using CFI_PUT_FN = int (*)(void* record, void* work);  // value into the record it configures
using CFI_GET_FN = int (*)(void* record, char* text);  // value back as text (256 bytes)
using CFI_SPARE_FN = int (*)();
using CFI_ACTION_FN = int (*)();                   // command, menu item or apply action
using CFI_ARGS_FN = int (*)(int count, char** list);  // command argument function
// Apply action of the port and adapter parameter tables: gets the 0-based
// port instance.
using CFI_PARAM_ACTION_FN = int (*)(int* instance);

constexpr int CFI_PARAM_LIST_SIZE = 8;
constexpr int CFI_END_ROW_ID = -1;
constexpr uint64_t CFI_GROUP_HIDDEN = 0x80000000ull;  // not settable by name
constexpr int32_t CFI_VALUE_READ_ONLY = 0x10;         // bit of valueType
constexpr int32_t CFI_FLAG_NUMBERED = 0x2;            // menu numbers the item
constexpr int32_t CFI_CMD_FLAGS = 0x3f;

struct CFI_PARAM_ROW {
    int32_t id = 0;                   // -1 ends a table
    const char* name = nullptr;       // switch, parameter name or menu hot key
    const char* keyword = nullptr;    // command keyword, parameter keyword, item tag
    const char* text = nullptr;       // description, prompt or item text

    // Value part (parameter rows).
    void* value = nullptr;            // owned by the row; null when unset
    int32_t valueType = 0;            // 0..13, bit 0x10 read-only
    CFI_READ_FN read = nullptr;
    CFI_SET_FN set = nullptr;
    CFI_CHECK_FN check = nullptr;
    CFI_PUT_FN put = nullptr;
    CFI_GET_FN get = nullptr;
    CFI_SPARE_FN spare = nullptr;

    // Lists part (commands and menu items): global parameter numbers ended by -1.
    int32_t paramIndexes[CFI_PARAM_LIST_SIZE] = {-1, 0, 0, 0, 0, 0, 0, 0};
    int32_t paramIndexes2[CFI_PARAM_LIST_SIZE] = {-1, 0, 0, 0, 0, 0, 0, 0};

    CFI_ACTION_FN action = nullptr;
    CFI_ARGS_FN args = nullptr;       // commands
    uint64_t groupMask = 0;           // parameter rows
    int32_t flags = 0;
    int32_t flags2 = 0;

    // Apply action of a port or adapter parameter row.
    CFI_PARAM_ACTION_FN paramAction = nullptr;
};

inline bool cfi_isEndRow(const CFI_PARAM_ROW& row) { return row.id == CFI_END_ROW_ID; }

// Command rows: the row holds its argument and action functions themselves
// (null: none), so a row naming a function that does not exist fails the
// build.
constexpr CFI_PARAM_ROW cfi_cmdRow(int32_t id, const char* sw, const char* keyword, const char* text,
                                   CFI_ARGS_FN args, CFI_ACTION_FN action,
                                   int32_t flags = CFI_CMD_FLAGS) {
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = sw;
    r.keyword = keyword;
    r.text = text;
    r.flags = flags;
    r.args = args;
    r.action = action;
    return r;
}

// A menu item: numbered by the menu, found by its hot key. Items without a
// hot key carry their lower-case tag there, which never matches because
// input is upper-cased before it is compared.
constexpr CFI_PARAM_ROW cfi_menuItem(const char* hotKey, const char* tag, const char* text,
                                     CFI_ACTION_FN action) {
    return cfi_cmdRow(0, hotKey, tag, text, nullptr, action);
}
constexpr CFI_PARAM_ROW cfi_menuItem(const char* tag, const char* text, CFI_ACTION_FN action) {
    return cfi_menuItem(tag, tag, text, action);
}

// The end row of command tables and menu item arrays.
constexpr CFI_PARAM_ROW cfi_endRow() {
    CFI_PARAM_ROW r{};
    r.id = CFI_END_ROW_ID;
    r.name = "NULL CMD";
    r.keyword = "end of";
    r.text = "end of table";
    r.flags = 0;
    return r;
}

// The command table has 144 command rows and the end row; the front end
// owns it and hands it over at start-up (cfi_bind.h). The null-ended list of
// tables that the parser searches is built by cfi_initAllCmdTbl().
constexpr int CFI_CMDLINE_ROWS = 144;
extern CFI_PARAM_ROW** cfi_allCmdsTbl;
