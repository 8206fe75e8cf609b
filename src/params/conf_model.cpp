/*
 * Sets a port entry's loopback and ping defaults; the save offer does nothing.
 */
#include "params/conf_model.h"

#include "display/dsp_diag.h"

void conf_set_port_test_defaults(NICADAPTER_PORT_ENTRY* port) {
    set_loopback_active_defaults(port);
    ping_set_ping_defaults(port);
}

void conf_offer_port_configuration_save() {}
