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

// Forgets the selected port instance ("-I"). Its value type is one the
// parameter clears keep (it outlives menu actions), so a test that selected
// a port releases it here, or the selection and its cell pass to the tests
// after it.
void forget_selected_instance();
