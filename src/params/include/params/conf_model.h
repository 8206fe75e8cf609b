// What the parameter layer does for the port model.
#pragma once

struct NICADAPTER_PORT_ENTRY;

// Gives a loaded port its loopback and ping test defaults.
void conf_set_port_test_defaults(NICADAPTER_PORT_ENTRY* port);
// Leaving the settings menu: offers to save the current port's changed
// settings. No change is kept across the menu yet, so nothing is offered.
void conf_offer_port_configuration_save();
