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

struct NICADAPTER_PORT_ENTRY;
// Prompts for one row with its current value for the record in the
// brackets; an empty answer keeps it (44), a refused one is cleared (100).
int CNA_readParam_gen(void* record, CFI_PARAM_ROW* rows, int row, const char* prompt);
// The DCBX on/off row as the port model's dialogue edits it.
int cl2_read_DCBX_Enable(NICADAPTER_PORT_ENTRY* port, const char* prompt);
int cl2_DCBX_Enable_value();
// The DCBX_Enable dialogue of the port model: the row set to the port's state
// (1 on), a new value read (the read's code) and given in `wanted`.
int cl2_ask_DCBX_Enable(NICADAPTER_PORT_ENTRY* port, int enabled, int* wanted);
// The row set to a state the port now has (1 on).
void cl2_keep_DCBX_Enable(int enabled);
