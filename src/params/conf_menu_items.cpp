// Menu item actions of this layer. Each works on the current port and
// answers as the port model does while it holds no port.
#include "params/menu_items.h"

#include "framework/cfi_bind.h"
#include "portmodel/menu_items.h"

int conf_change_port_Alias() { return pm_menu::port_item(__func__); }
int conf_set_MAC_Aliases() { return pm_menu::port_item(__func__); }
int conf_save_port_configuraton() { return pm_menu::port_item(__func__); }

namespace {
const CFI_BIND_ENTRY kMenuItems[] = {
    CFI_BIND_ACTION(conf_change_port_Alias),
    CFI_BIND_ACTION(conf_set_MAC_Aliases),
    CFI_BIND_ACTION(conf_save_port_configuraton),
    CFI_BIND_END,
};
}  // namespace

void params_menu_register() { cfi_bind_register(kMenuItems); }
