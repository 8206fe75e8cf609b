// The diagnostic tool mode's flag, help and version.
#include "display/display.h"

#include "framework/cfi_mode.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include <cstdio>

namespace {

struct VNDIAG_HELP_LINE {
    int suppressionClass;  // 0 always, 1 internal loopback, 2 external loopback, 3 either
    const char* text;
};

// Class 1 to 3 lines describe the loopback tests; no adapter of this host
// suppresses them.
const VNDIAG_HELP_LINE vndiag_help_GEN[] = {
    {0, ""},
    {0, "Usage: vndiag [command-options-and-arguments]"},
    {0, ""},
    {0, "  where command is:"},
    {0, ""},
    {0, "    -i --interface inf  Set inf to work with; inf:[eth1, eth2, etc]"},
    {0, "    -a, --all       : Perform all test, regardless of default"},
    {0, "    -D, --default   : Perform Default tests only."},
    {0, "    -R, --CRegs     : Control Registers test (default)"},
    {0, "    -F, --FLASH     : FLASH Test (default)"},
    {0, "    -I, --IRQS      : Interrupt Test (default)"},
    {0, "    -S, --LinkSt    : Link Status Test (default)"},
    {1, "    -L, --IntLB     : Internal loop-back Test (default)"},
    {0, "    -H, --Hw        : Hardware test (default)"},
    {0, "    -l, --LED       : LED Test (default)"},
    {0, "   -nR, --noCRegs   : No Control Registers Test(Combine -D or -a)"},
    {0, "   -nF, --noFLASH   : No FLASH Test(Combine -D or -a)"},
    {0, "   -nI, --noIRQS    : No Interrupt Test(Combine -D or -a)"},
    {0, "   -nS, --noLinkSt  : No Link Status Test(Combine -D or -a)"},
    {1, "   -nL, --noIntLB   : No Internal Loop-back Test(Combine -D or -a)"},
    {0, "   -nH, --noHw      : No Hardware test(Combine -D or -a)"},
    {0, "   -nl, --noLED     : No LED Test(Combine -D or -a)"},
    {2, "   -E,  --ExtLB     : External Full Duplex loop-back Test"},
    {3, "    -c, --count     : Number of Loops for external/internal loop-back Test(with -E/-L option)"},
    {0, "    -h, --help      : prints this help message"},
    {0, "    -v, --version   : Displays version Info"},
    {0, "   Extended option:"},
    {0, "   -vi, --viewInterfaces  : Displays available Velnor Port Interfaces  (view interfaces)"},
    {0, "   -z, --adapterstests    : Run all tests for all adapters"},
    {0, ""},
    {0, nullptr},
};

}  // namespace

int vndiag_is_active() { return static_cast<int>(cfi_runMode().vndiagActive); }

unsigned vndiag_set_active(unsigned active) {
    cfi_runMode().vndiagActive = active;
    return active;
}

int vndiag_action_version(void* ctx) {
    (void)ctx;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Velnor Diagnostic Tool: VNDiag version: %s\n", cfi_getProgramVersion());
    tracen_flush_console();
    std::fflush(stdout);
    return 0;
}

int vndiag_action_help(void* ctx) {
    vndiag_action_version(ctx);
    for (const VNDIAG_HELP_LINE* line = vndiag_help_GEN; line->text != nullptr; ++line)
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", line->text);
    tracen_flush_console();
    std::fflush(stdout);
    return 0;
}
