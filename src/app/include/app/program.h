// What only the program can do, as the framework runs it.
#pragma once

#include "framework/cfi_bind.h"

extern const CFI_PROGRAM lanvora_program;

// Binds the front end, the records of the layers and the program record;
// the entry point calls it once before start-up.
void lanvora_bind();
