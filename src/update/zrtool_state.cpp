// The state of the OEM flash-support mode and of the XML tool mode that
// start-up sets, and the mode switches that need no adapter.
#include "update/update.h"
#include "update/zrtool.h"

#include "framework/cfi_mode.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

// Holds the mode's settings in one static structure and shares some flags with the run mode that
// cfi_runMode returns: debug is kept in both, silence and the net-utilities flag in the run mode
// alone. zrtool_initialize clears the structure, so it has to run before the setters, whose values
// it would wipe. Text passes through zrtool_print, where two bits of output_flags decide between
// nothing, the console and a file.
int xmltools_is_silent() { return static_cast<int>(cfi_runMode().xmltoolsSilent); }

unsigned xmltools_set_silent(unsigned silent) {
    cfi_runMode().xmltoolsSilent = silent;
    return silent;
}

namespace {
zrtool_globals g_zrtool;
}  // namespace

// Other code reaches the state through this pointer while the functions here use g_zrtool
// directly, so pointing it elsewhere would split the state in two.
zrtool_globals* pzrtool_globals = &g_zrtool;

// The net-utilities flag is set by start-up before this runs and stays.
int zrtool_initialize() {
    // Also zeroes output_flags, which mutes zrtool_print until bit 0 is set again. The output_file
    // pointer is merely cleared; nothing is closed here.
    std::memset(&g_zrtool, 0, sizeof g_zrtool);
    cfi_runMode().zrtoolSilent = 0;
    cfi_runMode().zrtoolDebug = 0;
    return 0;
}

zrtool_globals* zrtool_get_globals() { return pzrtool_globals; }

// Writes both copies; zrtool_is_dbg reads the one in the run mode.
void zrtool_set_dbg(uint8_t debug) {
    g_zrtool.debug = debug;
    cfi_runMode().zrtoolDebug = debug;
}

uint8_t zrtool_is_dbg() { return cfi_runMode().zrtoolDebug; }

uint8_t zrtool_get_netutilssupport() { return cfi_runMode().netutils; }

void zrtool_set_inventory_run(uint8_t on) { g_zrtool.inventory_run = on; }
uint8_t zrtool_is_inventory_run() { return g_zrtool.inventory_run; }

void zrtool_set_r4_compatibility(uint32_t on) { g_zrtool.r4_compatibility = on; }
uint32_t zrtool_get_r4_compatibility() { return g_zrtool.r4_compatibility; }

// The argument is ignored, and only the value 1 counts, not just any non-zero setting.
bool zrtool_get_suppress_tag_active_now_etc(int32_t) { return g_zrtool.r4_compatibility == 1; }

void zrtool_set_no_update(uint8_t on) { g_zrtool.no_update = on; }
uint8_t zrtool_get_no_update() { return static_cast<uint8_t>(g_zrtool.no_update); }

void zrtool_set_mode(int32_t mode) {
    static constexpr int32_t kKnown[] = {
        ZRTOOL_MODE_DISCOVERY, ZRTOOL_MODE_UPDATE,   ZRTOOL_MODE_VERSION,    ZRTOOL_MODE_ACTIVATE,
        ZRTOOL_MODE_HELP,      ZRTOOL_MODE_INTERFACE, ZRTOOL_MODE_FLASH,     ZRTOOL_MODE_INFO,
        ZRTOOL_MODE_VIEW,      ZRTOOL_MODE_WOL_ON,   ZRTOOL_MODE_WOL_OFF,    ZRTOOL_MODE_PXE_ON,
        ZRTOOL_MODE_PXE_OFF,   ZRTOOL_MODE_SUPPORTED, ZRTOOL_MODE_BOARDCFG,  ZRTOOL_MODE_BOARDCFG_HELP,
        ZRTOOL_MODE_VALIDATE,
    };
    // Cleared first so that an unknown mode leaves 0 and not the mode set before.
    g_zrtool.mode = 0;
    for (int32_t known : kKnown)
        if (known == mode) g_zrtool.mode = mode;
}

int32_t zrtool_get_mode() { return g_zrtool.mode; }

// Callers share this one buffer, so a later user overwrites the text of an earlier one.
char* zrtool_getbuffer(int32_t clear) {
    if (clear != 0) std::memset(g_zrtool.line_buffer, 0, sizeof g_zrtool.line_buffer);
    return g_zrtool.line_buffer;
}

// One less than the array, leaving room for the terminator.
int zrtool_getbuffersize() { return static_cast<int>(sizeof g_zrtool.line_buffer) - 1; }

int zrtool_print(const char* text) {
    // Flag value 1 writes to the console, 3 to the file, and 2 alone nothing.
    if (text == nullptr || (g_zrtool.output_flags & 1u) == 0) return 0;
    if ((g_zrtool.output_flags & 2u) != 0) {
        // A failed write shows up in output_failed, not in the return value. With no file set the
        // text is dropped and does not fall back to the console.
        if (g_zrtool.output_file != nullptr && g_zrtool.output_file->write(text) != 0) g_zrtool.output_failed = 1;
        return 0;
    }
    plat::console_write(1, text, std::strlen(text));
    return 0;
}

// A null text still ends the line, because the newline is a separate print.
int zrtool_println(const char* text) {
    zrtool_print(text);
    zrtool_print("\n");
    plat::console_flush();
    return 0;
}

int zrtool_is_silent() { return cfi_zrtoolSilent() ? 1 : 0; }

void zrtool_set_silent(int silent) { cfi_runMode().zrtoolSilent = static_cast<unsigned char>(silent); }

// Returns the value as stored, in one byte: 0x100 becomes 0.
unsigned zrtool_set_netutilssupport(unsigned on) {
    cfi_runMode().netutils = static_cast<unsigned char>(on);
    return on & 0xffu;
}

int zrtool_is_netutilssupport() { return cfi_runMode().netutils; }

int zrtool_set_flashsupport_debug_if_applicable(int argc, char** argv) {
    cfi_setFlashsupportDebug(argc, argv);
    return 0;
}

int zrtool_dispaly_version() {
    plat::console_printf(1, "%s\n", cfi_getProgramVersion());
    return 0;
}

int zrtool_dispaly_ei() { return cfi_printErrorInfo(); }
