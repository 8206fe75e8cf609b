// Displays, statistics and diagnostics: the menu header and the diagnostic
// tool mode.
#pragma once

// The menu header: the current port, or that no adapter was detected.
int dsp_DispCurrent();

// Diagnostic tool mode ("-vndiag").
int vndiag_action_help(void* ctx);
int vndiag_action_version(void* ctx);
int vndiag_is_active();
unsigned vndiag_set_active(unsigned active);
