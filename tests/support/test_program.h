// A program record for tests of the layers below the program: every member
// set, each giving the neutral answer of a run with nothing loaded. Bound
// before main; a test that needs other answers binds a copy with its own
// members and puts this one back with bind_test_program().
#pragma once

#include "framework/cfi_bind.h"

CFI_PROGRAM test_program();
void bind_test_program();
// Binds `program` (a complete copy of test_program() with some members
// replaced) and keeps it alive until the next bind.
void bind_test_program(const CFI_PROGRAM& program);

// Forgets a global parameter whose value type the parameter clears keep (it
// outlives menu actions), such as "-PA": a test that set one releases it
// here, or the value and its cell pass to the tests after it.
void forget_global_param(int number);
// The same for the selected port instance ("-I").
void forget_selected_instance();
