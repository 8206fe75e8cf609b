// Load, unload and refresh of the port model.
#include "pm_internal.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include "framework/tracen.h"

int nicadapter_initPortTable() {
    TRACEN_ENTER();
    TRACEN_LOG(TRACEN_LEVEL_USER, "Loading CNA Data ...                                         \n");
    nicadapter_set_loadAdapters_InProcess(1);
    const int rc = nicadapter_loadAdapters(0);
    nicadapter_set_loadAdapters_InProcess(0);
    return rc;
}

int nicadapter_loadAdapters(int) {
    nicadapter_init();
    return 0;
}

int nicadapter_unloadAdapters() {
    TRACEN_ENTER();
    nicadapter_init();
    nicadapter_free_mac_map_list();
    return cnainterface_freeLibrary();
}

int nicadapter_reloadAdapters() {
    const int rc = nicadapter_unloadAdapters();
    if (rc != 0) return rc;
    nicadapter_init();
    nicadapter_set_loadAdapters_InProcess(1);
    const int load = nicadapter_loadAdapters(1);
    nicadapter_set_loadAdapters_InProcess(0);
    return load;
}

int nicadapter_refreshAdapters_implementation() { return nicadapter_reloadAdapters(); }

int nicadapter_refreshAdapters() {
    TRACEN_ENTER();
    return nicadapter_refreshAdapters_implementation();
}
