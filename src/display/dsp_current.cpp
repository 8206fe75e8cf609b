// The header shown above the interactive menus: the current port, or that
// no adapter was detected.
#include "display/display.h"

#include "framework/cfi_params.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/nicadapter.h"

#include <cstdio>
#include <string>

// Logs the framed header for the current port: its numbers, versions, model and addresses between
// two rules of 71 dashes. The lines depend on the current instance. When it is -1 or has no active
// entry, the first line says that no CNAs were detected, and the remaining lines still print, with
// empty text for the driver, firmware and model.
int dsp_DispCurrent() {
    const std::string rule(71, '-');
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule.c_str());
    const int current = nicadapter_get_current_instance();
    const NICADAPTER_ACTIVE_PORT* active = current != -1 ? nicadapter_get_instance_struct(current) : nullptr;
    // The adapter and the port are looked up only for an active instance, and either lookup may
    // still yield null. That is why the lines below test each pointer by itself instead of relying
    // on active.
    const NICADAPTER_ADAPTER_ENTRY* adapter = active ? nicadapter_get_instance_adapter(current) : nullptr;
    const NICADAPTER_PORT_ENTRY* port = active ? nicadapter_get_instance_port(current) : nullptr;
    if (active != nullptr) {
        char head[128];
        // The stored adapter index counts from 0 and is shown from 1, so index 0 prints as 1.
        std::snprintf(head, sizeof head, "%2lld. CNA: %2lld CNA Port index: %2lld",
                      static_cast<long long>(fromIndex(current)), static_cast<long long>(active->adapter_idx) + 1,
                      static_cast<long long>(adjustPortIndexDisplay(current)));
        const CNA_IF_IP_PROPERTIES* ip = port ? port->if_ip_properties : nullptr;
        // The width 37 is the 18 characters of a label such as "Program Version : " plus the 19 of
        // its padded value, so the right-hand column starts at the same place on each line.
        TRACEN_LOG(TRACEN_LEVEL_USER, "%-37s", head);
        TRACEN_LOG(TRACEN_LEVEL_USER, " I/F Scope ID  : %s", ip ? ip->InterfaceScopeID : "");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "***** %s *****", "No CNAs Detected in system");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    const char* fw = adapter ? nutils_get_trimmed_fw_version(adapter->adapter.MPIFirmwareVersion) : "";
    TRACEN_LOG(TRACEN_LEVEL_USER, "Program Version : %-19s", cfi_getProgramVersion());
    TRACEN_LOG(TRACEN_LEVEL_USER, " Driver Version: %s", adapter ? adapter->adapter.DriverVersion : "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // The firmware label differs by family; the field shown is the same.
    if (active != nullptr && nicadapter_isTazmir(current))
        TRACEN_LOG(TRACEN_LEVEL_USER, "MPI FW Version  : %-19s", fw);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Active FW Ver.  : %-19s", fw);
    TRACEN_LOG(TRACEN_LEVEL_USER, " Model         : %s", adapter ? adapter->adapter.Model : "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical MAC    : %-19s", get_CNA_MACADDR_string(port ? &port->port.PhysicalAddr : nullptr));
    TRACEN_LOG(TRACEN_LEVEL_USER, " Active/LAA MAC: %s", get_CNA_MACADDR_string(port ? &port->port.LocalAdminAddr : nullptr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule.c_str());
    return 0;
}
