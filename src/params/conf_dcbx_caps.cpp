// The DCBX capability record of a port.
#include "params/conf_dcbx_caps.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

const CNA_DCBX_CAPABILITIES* conf_get_port_capabilities_CNA_DCBx_CAPABILITIES(int instance) {
    static CNA_DCBX_CAPABILITIES caps;
    caps = {};
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr)
        return nullptr;
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (port == nullptr) return nullptr;
    return cnainterface_getDCBxCapabilities(static_cast<CNA_HANDLE>(port->info.port_handle), &caps) == 0 ? &caps
                                                                                                          : nullptr;
}
