// Menu item actions of this layer. Each works on the current port and
// answers as the port model does while it holds no port.
#include "update/menu_items.h"

#include "portmodel/menu_items.h"

int image_update_images() { return pm_menu::port_item(__func__); }
