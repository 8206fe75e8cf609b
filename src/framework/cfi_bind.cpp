// The command table, early switches, menu items and program record handed
// over at start-up, and running a row's functions.
#include "framework/cfi_bind.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_record.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Shared start-up state of the framework: the two pointers below stay null until cfi_bind_frontEnd
// fills them, so code walking either table has to test for null first.
CFI_UPWARD_RECORD<CFI_PROGRAM> g_program(&cfi_programComplete, "program record");
CFI_PARAM_ROW* g_commands = nullptr;
const CFI_EARLY_SWITCH* g_early = nullptr;

}  // namespace

// A missing row and a row without an action both give CFI_RC_NOT_SUPPORTED; otherwise the action's
// own result is passed on.
int cfi_runAction(CFI_PARAM_ROW* row) {
    if (row == nullptr || row->action == nullptr) return CFI_RC_NOT_SUPPORTED;
    return row->action();
}

int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list) {
    if (row == nullptr) return CFI_RC_NOT_SUPPORTED;
    // Unlike a missing action, a missing args function counts as success.
    return row->args != nullptr ? row->args(count, list) : 0;
}

void cfi_noRecordBound(const char* what) {
    std::fprintf(stderr, "lanvora: internal error: no %s is bound\n", what);
    std::abort();
}

bool cfi_bind_program(const CFI_PROGRAM* program) { return g_program.bind(program); }

const CFI_PROGRAM& cfi_program() { return g_program.get(); }

void cfi_unbind_program() { g_program.unbind(); }

void cfi_bind_frontEnd(const CFI_FRONT_END* frontEnd) {
    // Passing null drops both tables, but menus bound earlier keep their items and header.
    if (frontEnd == nullptr) {
        g_commands = nullptr;
        g_early = nullptr;
        return;
    }
    g_commands = frontEnd->commands;
    g_early = frontEnd->early;
    // The menu list ends at the first entry whose menu is null, and a null list binds none.
    for (const CFI_MENU_BINDING* m = frontEnd->menus; m != nullptr && m->menu != nullptr; ++m) {
        m->menu->items = m->items;
        m->menu->header = frontEnd->menuHeader;
    }
}

CFI_PARAM_ROW* cfi_commandTable() { return g_commands; }

const CFI_EARLY_SWITCH* cfi_earlySwitches() { return g_early; }
