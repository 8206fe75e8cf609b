// The port entry that the settings dialogue and the commit work on.
#pragma once

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"

// 0 with *port set; 113 for an invalid instance or a missing entry, 103
// (with its message) when no adapter was found.
inline int conf_settings_port(int instance, NICADAPTER_PORT_ENTRY** port) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    *port = nicadapter_get_instance_port(instance);
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        *port == nullptr)
        return CLI_ERR_CLI_PORTINV;
    return 0;
}
