// Menu item actions of this layer. Each works on the current port and
// answers as the port model does while it holds no port.
#include "update/menu_items.h"

#include "framework/cfi_bind.h"
#include "portmodel/menu_items.h"

int image_update_images() { return pm_menu::port_item(__func__); }

namespace {
const CFI_BIND_ENTRY kMenuItems[] = {
    CFI_BIND_ACTION(image_update_images),
    CFI_BIND_END,
};
}  // namespace

void update_menu_register() { cfi_bind_register(kMenuItems); }
