// The records the port model and the reports take from the layers above,
// for tests of those layers: every member set, each answering as a run with
// the upper layers' work not built. Bound before main; a test that needs
// other answers binds a copy with its own members and puts the neutral one
// back with the argument-less bind.
#pragma once

#include "portmodel/nicadapter.h"

NICADAPTER_UPPER_SERVICES test_model_services();
void bind_test_model_services();
// Binds `services` (a complete copy of test_model_services() with some
// members replaced) and keeps it alive until the next bind.
void bind_test_model_services(const NICADAPTER_UPPER_SERVICES& services);
