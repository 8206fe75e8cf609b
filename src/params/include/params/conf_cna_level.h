// The adapter-level operations of the older port model around the adapter
// parameter table: a group display, a group editor and two put walks over
// the legacy 32-slot port table. Nothing fills that table, so each ends at
// its empty-slot result.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// Shows the rows of `table` whose group holds every bit of `mask` (hidden
// rows never) for one record: "name : value" lines, or "value|" fields when
// field output is on. 100 for a null record, else 0.
int CNA_displayPortGroupSetting(CFI_PARAM_ROW* table, void* record, uint64_t mask);
// 103 for a slot without a port; else its adapter-level rows, 0.
int CNA_display_portparams(int slot);
// The same followed by the pause.
int CNA_Display_portparms_portparams(int slot);
// Nothing and 0 for an empty slot; else a heading and the display.
int CNA_DisplayInstCNASet(int slot);
// Every slot in turn, each made the current legacy slot; 0.
int CNA_DisplayAllCNASet();
// The display for the current legacy slot; 103 when it is empty.
int CNA_DisplayParams();
// The put walk into a slot's entry, hidden rows left out; 103 for an empty
// slot, else the first failing put's code or 0.
int CNAParamsToPortParams(CFI_PARAM_ROW* table, int slot);
// The group editor for the current slot, its put walk, then every value
// cell of the table cleared; the walk's code.
int CNALevelParam_readGrp(uint64_t mask);
int CNA_ConfigureParams();
// The put walk over every row; 103 for an empty slot.
int ParamsToCnaParms(CFI_PARAM_ROW* table, int slot);

// Items of the "CNA Level Parameters Menu": the display and the editor of
// the current legacy slot, then select, refresh and exit.
extern CFI_PARAM_ROW cnaLevelParams[];
