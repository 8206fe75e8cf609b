// Parameter entry: storing a text into a row's value by value type,
// prompting for a value, finding a settable row by name and clearing values.
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Result for a value type without storage (or storage that cannot be had).
constexpr int kNoStorage = 201;

// Bytes of storage a value type needs; 0 when it has none.
size_t storage_size(unsigned type) {
    // A type and its _KEEP variant need the same storage; they are told apart when values are
    // cleared, not here.
    switch (type) {
        case CFI_VT_INT:
        case CFI_VT_ONOFF:
        case CFI_VT_INT_KEEP:
        case CFI_VT_ONOFF_KEEP:
        case CFI_VT_FLAG:
        case CFI_VT_FLAG_KEEP:
            return sizeof(int32_t);
        case CFI_VT_TEXT:
        case CFI_VT_TEXT_KEEP:
            return CFI_TEXT_VALUE_SIZE;
        case CFI_VT_WTEXT:
        case CFI_VT_WTEXT_KEEP:
            return CFI_WTEXT_CHARS * sizeof(wchar_t);
        case CFI_VT_BYTES16:
        case CFI_VT_BYTES16_FREE:
            return 16;
        default:
            return 0;  // 4, 5, read-only and unknown types
    }
}

// The pointer is nulled after the free, so clearing the same row twice ends in a harmless free of
// null.
void free_value(void** value) {
    std::free(*value);
    *value = nullptr;
}

// Decimal digits only, within the range of the 32-bit value.
bool parse_decimal(const char* text, int32_t& out) {
    // This refuses null, empty and signed text, so the loop below meets digits only.
    if (cfi_CORE_verifyNumStr(text) != 0) return false;
    // The sum is 64 bits wide and tested after each digit, so it cannot overflow itself. For
    // "2147483648" it goes from 214748364 to 2147483648, which is above INT32_MAX, and the text is
    // refused with out untouched.
    int64_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

// The limit stops the walk when no end row turns up within that many rows; the result is then the
// limit itself.
int row_count_to_end(const CFI_PARAM_ROW* table, int limit) {
    int n = 0;
    while (n < limit && !cfi_isEndRow(table[n])) ++n;
    return n;
}

}  // namespace

// Prints a menu line by sending it through the trace log with settings changed for that one
// message. The text is formatted first, cut at 1023 characters, and handed on through "%s", so a
// percent sign in it is not read as a format again.
void cfi_printMenuLine(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);

    // Held across the temporary settings: a shutdown tracing from the signal
    // thread must not log under them.
    struct TraceLock {
        TraceLock() { tracen_lock(); }
        ~TraceLock() { tracen_unlock(); }
    } hold;
    // The three settings are shared by the whole process, so they are saved here and put back
    // before hold goes out of scope and releases the lock.
    CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    const int32_t saved_menu = cfg->menu_item;
    const int32_t saved_level = cfg->net_cli_trace_level.value;
    const int32_t saved_console = cfg->net_cli_trace_output_console.value;
    cfg->menu_item = 1;
    cfg->net_cli_trace_level.value = 0;
    cfg->net_cli_trace_output_console.value = 1;
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "%s", line);
    cfg->menu_item = saved_menu;
    cfg->net_cli_trace_level.value = saved_level;
    cfg->net_cli_trace_output_console.value = saved_console;
}

// Accepts one or more decimal digits and nothing else: "12" passes, while "-5", " 5" and "" give
// CLI_ERR_CLI_INV.
int cfi_CORE_verifyNumStr(const char* text) {
    if (text == nullptr || *text == '\0') return CLI_ERR_CLI_INV;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return CLI_ERR_CLI_INV;
    return 0;
}

// Gives the row fresh zeroed storage and frees what it held, so pointers to the old value are dead
// after a successful call. For a type without storage *value is not touched.
int FW_GetMem(void** value, unsigned valueType) {
    if (value == nullptr) return kNoStorage;
    const size_t size = storage_size(valueType);
    // A type without storage may hold a value its table set up statically:
    // leave it alone rather than free what was never allocated.
    if (size == 0) return kNoStorage;
    free_value(value);
    *value = std::calloc(1, size);
    return *value ? 0 : kNoStorage;
}

int cfi_FW_SetParam(const char* text, int valueType, void** value) {
    TRACEN_ENTER();
    // The old value is gone before the new text is examined, so a refused text does not bring it
    // back: a bad number leaves null, a bad on/off word leaves storage holding 0.
    const int rc = FW_GetMem(value, static_cast<unsigned>(valueType));
    if (rc != 0) return rc;
    if (text == nullptr) text = "";

    switch (valueType) {
        case CFI_VT_INT:
        case CFI_VT_INT_KEEP: {
            int32_t n = 0;
            if (!parse_decimal(text, n)) {
                free_value(value);
                return CLI_ERR_CLI_INV;
            }
            *static_cast<int32_t*>(*value) = n;
            return 0;
        }
        case CFI_VT_TEXT:
        case CFI_VT_TEXT_KEEP:
            // Text that is too long is cut to fit and still terminated.
            std::snprintf(static_cast<char*>(*value), CFI_TEXT_VALUE_SIZE, "%s", text);
            return 0;
        case CFI_VT_WTEXT:
        case CFI_VT_WTEXT_KEEP: {
            auto* w = static_cast<wchar_t*>(*value);
            int i = 0;
            // The last element is reserved for the terminator. Going through unsigned char keeps
            // bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9. Bytes are widened one
            // by one, so a multi-byte character is not decoded.
            for (; i < CFI_WTEXT_CHARS - 1 && text[i] != '\0'; ++i)
                w[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            w[i] = L'\0';
            return 0;
        }
        case CFI_VT_ONOFF:
        case CFI_VT_ONOFF_KEEP: {
            // The stored number is 1 for "on" and 2 for "off", compared with case, which leaves 0
            // to mean neither.
            auto* v = static_cast<int32_t*>(*value);
            if (std::strcmp(text, "on") == 0) {
                *v = 1;
            } else if (std::strcmp(text, "off") == 0) {
                *v = 2;
            } else {
                *v = 0;
                return CLI_ERR_CLI_INV;
            }
            return 0;
        }
        // The text is ignored; naming the parameter is enough to set its flag.
        case CFI_VT_FLAG:
        case CFI_VT_FLAG_KEEP:
            *static_cast<int32_t*>(*value) = 1;
            return 0;
        case CFI_VT_BYTES16:
        case CFI_VT_BYTES16_FREE:
            // Raw bytes without a terminator: "abc" fills 3 bytes and the other 13 stay zero from
            // calloc, while a text of 16 or more fills all of them. Readers must not treat the
            // value as a C string.
            std::memcpy(*value, text, std::min<size_t>(std::strlen(text), 16));
            return 0;
        default:
            return kNoStorage;
    }
}

// Prompts with the row's text and stores the answer. The index is not compared with the end of the
// table, so the caller must pass one that names a real row.
unsigned cfi_FW_readParamValue(CFI_PARAM_ROW* table, int index) {
    TRACEN_ENTER();
    if (table == nullptr || index < 0) return CLI_ERR_CLI_INV;
    CFI_PARAM_ROW& row = table[index];
    cfi_printMenuLine("%s : ", row.text ? row.text : "");
    char line[128];
    int rc = cfi_ui_readUserInput(line, sizeof line);
    // Returning before cfi_FW_SetParam keeps the row's earlier value when the read fails.
    if (rc != 0) return static_cast<unsigned>(rc);
    rc = cfi_FW_SetParam(line, row.valueType, &row.value);
    if (rc != 0) return static_cast<unsigned>(rc);
    // The check takes no argument, so it runs after the value is stored; when it fails, the new
    // value stays in the row.
    return row.check ? static_cast<unsigned>(row.check()) : 0u;
}

// Looks a name up by keyword or by row name, with case. The first match ends the search, so a
// hidden row masks a later one of the same name and is answered like an unknown name. *index is -1
// on every failure, the read-only one included.
int cfi_FW_findParam(CFI_PARAM_ROW* table, const char* name, int* index) {
    TRACEN_ENTER();
    if (index != nullptr) *index = -1;
    int found = -1;
    if (table != nullptr && name != nullptr) {
        for (int i = 0; !cfi_isEndRow(table[i]); ++i) {
            const CFI_PARAM_ROW& row = table[i];
            if ((row.keyword && std::strcmp(row.keyword, name) == 0) ||
                (row.name && std::strcmp(row.name, name) == 0)) {
                found = i;
                break;
            }
        }
    }
    if (found < 0 || table[found].groupMask == CFI_GROUP_HIDDEN) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_LOW,
                          "DBG:%s is not a settable parameter for this table\n.\n",
                          name ? name : "");
        return CLI_ERR_CLI_INV;
    }
    if (table[found].valueType & CFI_VALUE_READ_ONLY) return CLI_ERR_CLI_RO_PARAM;
    if (index != nullptr) *index = found;
    return 0;
}

// Leaves out the row's check, so a caller gets only the result of the set function.
int cfi_FW_searchSetParamWithoutCheck(CFI_PARAM_ROW* table, const char* name, const char* text) {
    int index = -1;
    int rc = cfi_FW_findParam(table, name, &index);
    if (rc != 0) return rc;
    CFI_PARAM_ROW& row = table[index];
    return row.set ? row.set(text) : CLI_ERR_CLI_INV;
}

int cfi_FW_searchSetParam(CFI_PARAM_ROW* table, const char* name, const char* text) {
    int index = -1;
    int rc = cfi_FW_findParam(table, name, &index);
    if (rc != 0) return rc;
    CFI_PARAM_ROW& row = table[index];
    rc = row.set ? row.set(text) : CLI_ERR_CLI_INV;
    // The check is reached only after a successful set, and its failure does not undo that set.
    if (rc != 0) return rc;
    return row.check ? row.check() : 0;
}

void cfi_FW_clearParam(CFI_PARAM_ROW* table, int index) {
    if (table == nullptr || index < 0) return;
    CFI_PARAM_ROW& row = table[index];
    // Only the low four bits choose the case, so higher bits in the type do not change how its
    // value is cleared.
    switch (row.valueType & 0x0f) {
        case CFI_VT_INT:
        case CFI_VT_TEXT:
        case CFI_VT_ONOFF:
        case CFI_VT_FLAG:
        case CFI_VT_BYTES16:
        case CFI_VT_BYTES16_FREE:
            free_value(&row.value);
            break;
        case CFI_VT_STATIC:
            row.value = nullptr;  // set up by the table, not ours to free
            break;
        default:
            break;  // kept
    }
}

CFI_PARAM_ROW* cfi_FW_clearParamTbl(CFI_PARAM_ROW* table) {
    if (table == nullptr) return table;
    // At most CFI_MAX_CLEAR_ROWS rows are cleared, even when the end row lies further on.
    const int rows = row_count_to_end(table, CFI_MAX_CLEAR_ROWS);
    for (int i = 0; i < rows; ++i) cfi_FW_clearParam(table, i);
    return table;
}
