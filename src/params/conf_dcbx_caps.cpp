// The DCBX capability record of a port.
#include "params/conf_dcbx_caps.h"

#include "portmodel/nicadapter.h"

const CNA_DCBX_CAPABILITIES* conf_get_port_capabilities_CNA_DCBx_CAPABILITIES(int instance) {
    return nicadapter_get_port_dcbx_capabilities(instance);
}
