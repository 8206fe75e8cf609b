// The checks of the global parameter table that do more than test for a
// value, the port selection parser and the prompt of the "-P" row.
#include "framework/cfi_bind.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// 0 when every character of `text` is one of `allowed`, none twice.
bool letters_once(const char* text, const char* allowed) {
    // An empty text passes. Order is free but case counts: with "FNITCV" allowed, "NF" passes,
    // "FNF" stops at the second F and "fn" at its first letter.
    std::string seen;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr(allowed, *p) == nullptr) return false;
        if (seen.find(*p) != std::string::npos) return false;
        seen.push_back(*p);
    }
    return true;
}

// The number of a text as the leading decimal digits give it, kept within int.
int leading_number(const char* text) {
    // Text without leading digits gives 0, so a caller must look at the text to tell that from a
    // real 0. The limits come before the cast: 99999999999 becomes INT_MAX instead of wrapping to
    // some small number.
    const long n = std::strtol(text, nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

}  // namespace

int cfi_checkFWMiniDumpParam() {
    const char* text = cfi_paramText(CFI_PARAM_MINIDUMPPARAM);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    const bool force = strcasecmp(text, "force") == 0;
    if (!force && strcasecmp(text, "noforce") != 0) return CLI_ERR_CLI_INV;
    // The word is well formed at this point, but a feature code of 1 rules out forcing; "noforce"
    // passes without the question.
    if (force && cfi_program().featureCode(CFI_FEATURE_FORCE_MINIDUMP_SUPPRESSED) == 1) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER,
                          "The option \"force\" is not valid in this release.\n");
        return CLI_ERR_CLI_INV;
    }
    return 0;
}

int cfi_checkFWMiniDumpLevel() {
    const char* text = cfi_paramText(CFI_PARAM_MINIDUMPLEVEL);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    if (!nutils_only_digits(text)) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "Parameter %s is invalid.\n", text);
        return CLI_ERR_CLI_PORTINV;
    }
    // "007" counts as level 7, while "8" is refused with another code than text that is not all
    // digits.
    const int level = leading_number(text);
    if (level >= 0 && level <= 7) return 0;
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER,
                      "Parameter %s is invalid. Expecting values: 0,1,2,3,4,5,6,7\n", text);
    return CLI_ERR_CLI_INV;
}

int cfi_app_checkRestoreDefaults() {
    const char* text = cfi_paramText(CFI_PARAM_RESTORE_DEFAULTS);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    // The letter A must stand alone: "A" passes, "AF" and "AA" do not. Only capitals match, which
    // cfi_app_setRestoreDefaults sees to before it stores the text.
    if (std::strchr(text, 'A') != nullptr) return std::strcmp(text, "A") == 0 ? 0 : CLI_ERR_CLI_INV;
    return letters_once(text, "FNITCV") ? 0 : CLI_ERR_CLI_INV;
}

int app_checkImportPort() {
    const char* text = cfi_paramText(CFI_PARAM_IMPORT);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    if (std::strchr(text, 'A') != nullptr) return std::strcmp(text, "A") == 0 ? 0 : CLI_ERR_CLI_INV;
    // "TB" gets through this test and the next; "HB" passes here but then fails for want of a T.
    if (!letters_once(text, "HFNITCB")) return CLI_ERR_CLI_INV;
    // The boot settings go with the iSCSI target settings only.
    if (std::strchr(text, 'B') != nullptr && std::strchr(text, 'T') == nullptr) return CLI_ERR_CLI_INV;
    return 0;
}

int app_checkListOfDestinationPort() {
    const char* text = cfi_paramText(CFI_PARAM_DEST_PORTS);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    int numbers[32];
    for (int& n : numbers) n = -1;
    // The list is parsed only to judge it and the numbers are dropped. A 33rd number makes it
    // invalid.
    const int rc = cfi_app_ALL_or_numberS(text, numbers, 32);
    return (rc == 0 || rc == CFI_SEL_ALL) ? 0 : CLI_ERR_CLI_INV;
}

// "all" in any case answers CFI_SEL_ALL and leaves the array untouched; a good list answers 0. No
// count is returned: entries behind the last number keep what the caller put there, so a prefill
// such as -1 marks the end. After a failure the array may be partly filled. "1,,2;3" gives 1, 2,
// 3, and repeated numbers are kept.
int cfi_app_ALL_or_numberS(const char* text, int* numbers, int max) {
    if (text == nullptr || *text == '\0') return CFI_SEL_INVALID;
    if (std::strlen(text) == 3 && strcasecmp(text, "all") == 0) return CFI_SEL_ALL;

    const std::string copy(text, std::min<size_t>(std::strlen(text), 160));
    int parts = 0;
    size_t start = 0;
    while (start <= copy.size()) {
        size_t end = copy.find_first_of(",;", start);
        if (end == std::string::npos) end = copy.size();
        const std::string part = copy.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;  // runs of separators make no part
        const int n = leading_number(part.c_str());
        // A result of 0 counts only if the part contains the digit 0, which turns away words such
        // as "abc"; "7x" still counts as 7.
        if ((n == 0 && part.find('0') == std::string::npos) || n < 0) return CFI_SEL_INVALID;
        if (parts >= max || numbers == nullptr) return CFI_SEL_INVALID;
        numbers[parts++] = n;
    }
    return parts == 0 ? CFI_SEL_INVALID : 0;
}

int readPortParam() {
    TRACEN_ENTER();
    if (cfi_program().selectedPort() < 0) return 0;
    // This row's value is the table that cfi_setPortParamTable stored, not a text or a number.
    auto* table = static_cast<CFI_PARAM_ROW*>(cfi_paramTable[CFI_PARAM_PORTPARAM].value);
    for (;;) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "Enter the CNA parameter to modify: ");
        char name[256];
        // Without further input there is nothing more to ask.
        if (cfi_ui_readUserInput(name, sizeof name) != 0) return CLI_ERR_CLI_INV;
        // Enter alone is the normal way out; the end of input leaves with an error instead.
        if (name[0] == '\0') return 0;

        int index = -1;
        int rc = cfi_FW_findParam(table, name, &index);
        if (rc == 0) {
            tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "Enter the CNA parameter value: ");
            char value[256];
            if (cfi_ui_readUserInput(value, sizeof value) != 0) return CLI_ERR_CLI_INV;
            CFI_PARAM_ROW& row = table[index];
            rc = row.set ? row.set(value) : CLI_ERR_CLI_INV;
            if (rc == 0 && row.check != nullptr) {
                rc = row.check();
                if (rc != 0) {
                    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER,
                                      "CNA parameter value %s invalid for %s.\n", value, name);
                    // A refused value must not stay in the row, where a later reader would take it
                    // as set.
                    cfi_FW_clearParam(table, index);
                }
            }
        }
        // Errors from the lookup, the setter and the check all arrive here. The loop then asks for
        // the next name, so a typing error does not end the dialogue.
        if (rc != 0) cfi_CORE_printErr(rc);
    }
}

int cfi_printInternalCode() {
    struct Code {
        int value;
        const char* name;
    };
    static const Code codes[] = {
        {1, "CORE_WIN"},
        {2, "CORE_LINTEL"},
        {4, "CORE_LOX"},
        {8, "CORE_LIN_2_6"},
        {16, "CORE_LOX_x86"},
        {32, "CORE_LIN_2_6_PPC"},
    };
    // The codes are printed in hexadecimal, so the entry 16 shows as 10 and 32 as 20.
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "Current IC: %x\n", 2);
    for (const Code& c : codes)
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "IC: %x -> %s\n", c.value, c.name);
    return 0;
}
