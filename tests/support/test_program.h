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
