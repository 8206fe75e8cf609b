// Firmware mini-dump of an adapter and a port's dump capture settings
// (capture state off/on and dump level 0..7, which the adapter keeps as a
// capture mask). Instances are 0-based, -1 the current one; every operation
// answers a CLI return code.
#pragma once

#include <cstdint>

// The dump of the instance's adapter into `dumpFile` (null: asked for when
// interactive); `dumpType` 0 retrieves the dump the adapter holds, 1 forces
// a new one. The adapter's ports are tried in port order until one answers.
int image_get_fw_minidump_impl_v2(const char* dumpFile, int instance, uint64_t dumpType);
// Shows the capture state ("cna_state=N" on standard output), then the dump
// of that one port.
int image_FWMiniDumpWithCaptureMask(const char* dumpFile, int instance, uint64_t dumpType);
// State and dump level of a port.
int image_FWMiniDumpWithCaptureMask_Info(int instance);
// The settings block under its heading, only when not interactive; 0.
int image_disp_MiniDump_Info(int instance);
// Sets state (0 or 1) and level (0..7; -1 keeps it); interactive runs ask
// for both.
int image_FWMiniDumpWithCaptureMask_Set(int instance, int state, int level);
int image_FWMiniDumpWithCaptureMask_Generate();

const char* image_display_minidump_state(int state);
// The level of a capture mask as text, "NA" for a mask that names no level;
// one static buffer, overwritten by the next call.
const char* image_display_minidump_mask_level(int mask);
