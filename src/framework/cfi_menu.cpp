// The menu engine: numbers a menu's items, shows it, reads a selection by
// number or hot key and runs the item's action until an exit action clears
// the menu's active flag. Also the line input and the pauses that every
// interactive prompt uses.
#include "framework/cfi_menu.h"

#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/tracen.h"
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

CFI_PARAM_ROW* g_pTbl = nullptr;

// Standard input has ended; it stays ended for the rest of the run, also on
// a terminal where a later read would wait again.
bool g_input_ended = false;
// The last selection read met the end of input.
bool g_selection_ended = false;

constexpr int kPauseWaitMs = 3000;

bool read_byte(char& c) {
    for (;;) {
        const ssize_t n = plat::read(0, &c, 1);
        if (n == 1) return true;
        if (n == -EINTR) {
            // A signal woke the read: what came before it was told, and the
            // run ends here.
            cfi_signalNext();
            // Woken during the shutdown itself: no more input for it.
            if (cfi_signalPending() == 0) continue;
        }
        g_input_ended = true;
        return false;
    }
}

// Reads like fgets: at most size - 1 characters, up to and including a
// newline. False when the input ended before any character.
bool read_chunk(char* buffer, int size) {
    if (g_input_ended) return false;
    int n = 0;
    char c = 0;
    while (n < size - 1 && read_byte(c)) {
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
}

void strip_newline(char* text) {
    const size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
}

void pause_for_enter(const char* text) {
    // A pause follows what an item told: told to end, the run ends here
    // instead of asking for Enter.
    cfi_signalNext();
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "%s\n",
                      text ? text : "Press the Enter key to continue.");
    char chunk[32] = {};
    if (!read_chunk(chunk, sizeof chunk)) return;
    strip_newline(chunk);
    if (std::strlen(chunk) >= 31) fci_int_stdin_flush();
}

// The number of an all-digit text, or -1 when it does not fit.
int selection_number(const char* text) {
    long n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 1000000) return -1;
    }
    return static_cast<int>(n);
}

}  // namespace

int cfi_ui_readUserInput(char* buffer, int size) {
    if (buffer == nullptr || size < 1) return CLI_ERR_CLI_INV;
    tracen_flush_console();  // a held-back prompt must show before the read
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!read_chunk(buffer, size)) {
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_TRACE, "User entered: ENTER\n");
        return CLI_ERR_CLI_INV;
    }
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_TRACE, "\nUser entered: \"%s\"\n", buffer);
    strip_newline(buffer);
    if (static_cast<int>(std::strlen(buffer)) == size - 1) fci_int_stdin_flush();
    return 0;
}

void fci_int_stdin_flush() {
    char chunk[32];
    while (read_chunk(chunk, sizeof chunk)) {
        strip_newline(chunk);
        if (std::strlen(chunk) <= 30) break;
    }
    plat::sleep_ms(kPauseWaitMs);
}

void cfi_ui_pause(const char* text) { pause_for_enter(text); }

void cfi_CORE_pause(const char* text) { pause_for_enter(text); }

void cfi_ui_strToUpper(char* text) {
    if (text == nullptr) return;
    for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

int cfi_ui_inputEnded() { return g_input_ended ? 1 : 0; }

void cfi_ui_resetInput() {
    g_input_ended = false;
    g_selection_ended = false;
}

CFI_PARAM_ROW* lnvui_menuInit(CFI_PARAM_ROW* table) {
    g_pTbl = table;
    return table;
}

void lnvui_displayMenu(CFI_MENU* menu) {
    if (menu == nullptr) return;
    if (cfgn_get_trace_cfg_values()->net_cli_clear_screen.value) cfi_OSS_ClearScreen();
    tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_LOW, "%s\n", menu->title ? menu->title : "");
    cfi_printMenuLine("%s\n", menu->heading ? menu->heading : "");
    cfi_printMenuLine("\n");
    if (menu->header != nullptr) {
        menu->header();
        tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_USER, "\n");
    }
    for (CFI_PARAM_ROW* item = menu->items; item && !cfi_isEndRow(*item); ++item) {
        if (item->id != 0) cfi_printMenuLine("%2d. %s\n", item->id, item->text ? item->text : "");
    }
}

int lnvui_readMenuInput(CFI_MENU* menu, CFI_PARAM_ROW** item) {
    if (item != nullptr) *item = nullptr;
    cfi_printMenuLine("%s: ", menu->prompt ? menu->prompt : "");
    char line[128];
    g_selection_ended = cfi_ui_readUserInput(line, sizeof line) != 0;
    if (g_selection_ended || menu->items == nullptr) return 1;

    CFI_PARAM_ROW* found = nullptr;
    if (cfi_CORE_verifyNumStr(line) == 0) {
        const int number = selection_number(line);
        // 0 is a number like any other: it selects an item the menu left
        // unnumbered, and nothing in a menu whose items are all numbered.
        for (CFI_PARAM_ROW* row = menu->items; number >= 0 && !cfi_isEndRow(*row); ++row) {
            if (row->id == number) {
                found = row;
                break;
            }
        }
    } else {
        cfi_ui_strToUpper(line);
        for (CFI_PARAM_ROW* row = menu->items; !cfi_isEndRow(*row); ++row) {
            if (row->name != nullptr && std::strcmp(row->name, line) == 0) {
                found = row;
                break;
            }
        }
    }
    if (found == nullptr) return 1;
    if (item != nullptr) *item = found;
    return 0;
}

int FW_getParams(CFI_PARAM_ROW* item) {
    int rc = 0;
    if (item == nullptr) return rc;
    for (int i = 0; i < CFI_PARAM_LIST_SIZE && item->paramIndexes[i] != -1; ++i) {
        const int number = item->paramIndexes[i];
        if (g_pTbl == nullptr || number < 0 || number >= CFI_PARAM_TABLE_ROWS) break;
        CFI_PARAM_ROW& row = g_pTbl[number];
        if (cfi_isEndRow(row)) break;
        if (row.read != nullptr) rc = row.read();
    }
    return rc;
}

int lnvui_internalEnterMenu(CFI_MENU* menu) {
    TRACEN_ENTER();
    if (menu == nullptr) return 0;
    while (menu->active == 1) {
        cfi_signalNext();  // no further item, nor the menu again, once the run is told to end
        if (g_input_ended) {
            menu->active = 0;
            break;
        }
        lnvui_displayMenu(menu);
        CFI_PARAM_ROW* item = nullptr;
        if (lnvui_readMenuInput(menu, &item) != 0) {
            if (g_selection_ended) {
                // No more input: leave every menu and let the run end normally.
                tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_TRACE,
                                  "End of input: leaving menu %s\n", menu->title ? menu->title : "");
                menu->active = 0;
                break;
            }
            tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_ERROR, "Invalid input.\n");
            cfi_CORE_pause(nullptr);
            if (cfi___eoeiim__) {
                menu->active = 0;
                // Leaving from inside a menu skips the normal end: free the port model here.
                (void)cfi_program().unloadModel();
                CORE_onExit(1);
            }
            continue;
        }
        const int rc = FW_getParams(item);
        if (rc != 0) {
            cfi_CORE_printErr(rc);
            cfi_CORE_pause(nullptr);
        } else {
            // The menu goes on whatever the action answered; the trace keeps it.
            const int answered = cfi_runAction(item);
            tracen_LogMessage(__LINE__, __FILE__, TRACEN_LEVEL_TRACE, "Menu item %d (%s) answered %d\n", item->id,
                              item->text != nullptr ? item->text : "", answered);
        }
        cfi_FW_clearParamTbl(g_pTbl);
    }
    return 0;
}

int cfi_ui_enterMenu(CFI_MENU* menu) {
    TRACEN_ENTER();
    if (menu == nullptr) return 0;
    menu->active = 1;
    if (!menu->numbered) {
        int number = 1;
        for (CFI_PARAM_ROW* item = menu->items; item && !cfi_isEndRow(*item); ++item) {
            if (item->flags & CFI_FLAG_NUMBERED) item->id = number++;
        }
        menu->numbered = 1;
    }
    return lnvui_internalEnterMenu(menu);
}

int CNA_HDExitMenu() {
    TRACEN_ENTER();
    cnaHardawereDiagnosticsTbl.active = 0;
    return 0;
}
