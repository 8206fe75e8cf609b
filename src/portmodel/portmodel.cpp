// The port model. Adapters are reached through the adapter-management API;
// until its adapter enumeration is available the model holds no adapter, and
// every port operation answers as for a host without adapters.
#include "portmodel/portmodel.h"

#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

namespace {

struct PortModel {
    int activePorts = 0;     // entries of the active-ports table
    int currentInstance = -1;
    int legacyInstance = -1;
    int loadInProcess = 0;
};
PortModel g_model;

void pause_if_wanted() {
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
}

}  // namespace

int nicadapter_noCNAs() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
    pause_if_wanted();
    return CLI_ERR_CLI_NO_PORT;
}

int nicadapter_initPortTable() {
    TRACEN_ENTER();
    TRACEN_LOG(TRACEN_LEVEL_USER, "Loading CNA Data ...                                         \n");
    g_model.loadInProcess = 1;
    g_model.activePorts = 0;
    g_model.loadInProcess = 0;
    return 0;
}

int nicadapter_unloadAdapters() {
    TRACEN_ENTER();
    g_model = PortModel{};
    return cnainterface_freeLibrary();
}

int nicadapter_refreshAdapters() {
    TRACEN_ENTER();
    nicadapter_unloadAdapters();
    return nicadapter_initPortTable();
}

int nicadapter_CNAS_detected() {
    return g_model.activePorts > 0 && nicadapter_get_current_instance() >= 0 ? 1 : 0;
}

int nicadapter_get_number_of_active_ports() { return g_model.activePorts; }

int nicadapter_valid_instance(int instance) {
    return instance >= 0 && instance < g_model.activePorts ? 1 : 0;
}

int nicadapter_get_current_instance() {
    const int i = g_model.currentInstance;
    return (i >= 0 && i < g_model.activePorts) ? i : -1;
}

void nicadapter_set_current_instance(int instance) { g_model.currentInstance = instance; }

int nicadapter_listPortInstances() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    pause_if_wanted();
    return 0;
}

int nicadapter_selectPortInstance() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    return 0;
}

int PORT_Refresh() {
    TRACEN_ENTER();
    const int rc = nicadapter_refreshAdapters();
    pause_if_wanted();
    return rc;
}

// The legacy 32-slot port table holds no port in this system.
void CNA_cleanPortTable() {}
void CNA_cleanup() {}
void CNA_init_debug_values() {}
void CNA_setCurrenPorttInstance(int instance) { g_model.legacyInstance = instance; }
