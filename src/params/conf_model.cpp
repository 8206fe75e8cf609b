#include "params/conf_model.h"

void conf_set_port_test_defaults(NICADAPTER_PORT_ENTRY*) {}

void conf_offer_port_configuration_save() {}
