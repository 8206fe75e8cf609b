// Menu item actions of this layer: the alias changes of the current port,
// each followed by the pause of every menu action.
#include "params/menu_items.h"

#include "params/conf_alias.h"

#include "framework/tracen.h"
#include "portmodel/nicadapter.h"

int conf_change_port_Alias() {
    TRACEN_ENTER();
    const int rc = conf_change_port_Alias_by_instance(-1);
    if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved Port Alias\n");
    nicadapter_pause();
    return rc;
}

int conf_set_MAC_Aliases() {
    TRACEN_ENTER();
    const int rc = conf_set_MAC_Aliases_by_instance(nicadapter_get_current_instance());
    nicadapter_pause();
    return rc;
}
