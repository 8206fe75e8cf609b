// Menu item actions of this layer. Each works on the current port and
// answers as the port model does while it holds no port.
#include "params/menu_items.h"

#include "portmodel/menu_items.h"

int conf_change_port_Alias() { return pm_menu::port_item(__func__); }
int conf_set_MAC_Aliases() { return pm_menu::port_item(__func__); }
