// Walks over a parameter table for one port, as the setting switches run
// them. A row takes part when its group shares a bit with the mask.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// 100 when a given value is not supported by the port (each reported), else 0.
int actionValidateNamesForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask);
// The apply action of every row whose value passes its check; the first
// failure ends the walk.
int actionSetForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask);
// The put of every row whose value passes its check, into the port's entry.
int actionPutForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask);
// Lists the rows that hold a value.
void dump_CNAPortParams(const CFI_PARAM_ROW* rows);
