// The command table, menu items and service record handed over by the front
// end, and running a row's functions.
#include "framework/cfi_bind.h"

#include "framework/cfi_menu.h"

namespace {

const CFI_UPPER_SERVICES* g_services = nullptr;
CFI_PARAM_ROW* g_commands = nullptr;

}  // namespace

int cfi_runAction(CFI_PARAM_ROW* row) {
    if (row == nullptr || row->action == nullptr) return CFI_RC_NOT_SUPPORTED;
    return row->action();
}

int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list) {
    if (row == nullptr) return CFI_RC_NOT_SUPPORTED;
    return row->args != nullptr ? row->args(count, list) : 0;
}

void cfi_bind_services(const CFI_UPPER_SERVICES* services) { g_services = services; }

const CFI_UPPER_SERVICES& cfi_upper() {
    static const CFI_UPPER_SERVICES none{};
    return g_services != nullptr ? *g_services : none;
}

void cfi_bind_resetServices() { g_services = nullptr; }

void cfi_bind_frontEnd(const CFI_FRONT_END* frontEnd) {
    if (frontEnd == nullptr) {
        g_commands = nullptr;
        g_services = nullptr;
        return;
    }
    g_commands = frontEnd->commands;
    for (const CFI_MENU_BINDING* m = frontEnd->menus; m != nullptr && m->menu != nullptr; ++m)
        m->menu->items = m->items;
    g_services = frontEnd->services;
}

CFI_PARAM_ROW* cfi_commandTable() { return g_commands; }
