// Displays, statistics and diagnostics: the menu header and the diagnostic
// tool mode.
#pragma once

#include "display/vndiag.h"

// The menu header: the current port, or that no adapter was detected.
int dsp_DispCurrent();
