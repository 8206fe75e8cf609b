// Flash update and the OEM update modes: the mode state that start-up sets
// and reads.
#pragma once

// Update-inventory XML tool mode ("-zvqtool").
int xmltool_Initialize();
int xmltools_is_silent();
unsigned xmltools_set_silent(unsigned silent);

// OEM flash-support and net-utilities mode.
int zrtool_initialize();
int zrtool_is_silent();
void zrtool_set_silent(int silent);
unsigned zrtool_set_netutilssupport(unsigned on);
int zrtool_is_netutilssupport();
int zrtool_set_flashsupport_debug_if_applicable(int argc, char** argv);
int zrtool_dispaly_version();
int zrtool_dispaly_ei();
int zrtool_dispaly_help();
int zrtool_display_boardcfg_help();
