// The state of the OEM flash-support mode and of the XML tool mode that
// start-up sets, and the mode switches that need no adapter.
#include "update/update.h"

#include "framework/cfi_mode.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include <cstdio>

#include "platform/platform.h"

int xmltool_Initialize() { return 0; }  // the mode flag outlives a re-initialisation

int xmltools_is_silent() { return static_cast<int>(cfi_runMode().xmltoolsSilent); }

unsigned xmltools_set_silent(unsigned silent) {
    cfi_runMode().xmltoolsSilent = silent;
    return silent;
}

int zrtool_initialize() {
    cfi_resetZrtoolMode();
    return 0;
}

int zrtool_is_silent() { return cfi_zrtoolSilent() ? 1 : 0; }

void zrtool_set_silent(int silent) { cfi_runMode().zrtoolSilent = static_cast<unsigned char>(silent); }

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
