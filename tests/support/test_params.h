// The record the commit of port settings takes from the layers above, for
// tests of the parameter layer and above: every member set, answering as a
// run without teams whose address hooks do nothing. Bound before main; a
// test that needs other answers binds a copy with its own members and puts
// the neutral one back with the argument-less bind.
#pragma once

#include "params/conf_upper.h"

PARAMS_UPPER_SERVICES test_param_services();
void bind_test_param_services();
// Binds `services` (a complete copy of test_param_services() with some
// members replaced) and keeps it alive until the next bind.
void bind_test_param_services(const PARAMS_UPPER_SERVICES& services);
