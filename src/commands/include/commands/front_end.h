// What the front end hands to the framework: the command table it owns and
// the whole binding (command table, early switches, menu items and header).
#pragma once

#include "framework/cfi_bind.h"

extern CFI_PARAM_ROW cfi_cmdline[CFI_CMDLINE_ROWS + 1];

extern const CFI_FRONT_END lanvora_frontEnd;

// Hands lanvora_frontEnd to the framework; the entry point calls it before
// start-up.
void commands_bind();
