/*
 * Keeps the process-wide run mode in one object that cfi_runMode hands out by reference, so its
 * callers read and change the same flags. The silence queries work their answer out from those
 * flags at each call; debug overrides the zrtool silence but not the xmltools one. A scan of the
 * command-line arguments can switch debug on, and its stronger form also rewrites the trace
 * configuration.
 */
#include "framework/cfi_mode.h"

#include "framework/cfgn.h"

#include <string_view>
#include <strings.h>

namespace {

CFI_RUN_MODE g_mode;

template <size_t N>
bool any_nocase(const char* word, const char* const (&list)[N]) {
    for (const char* w : list)
        if (strcasecmp(word, w) == 0) return true;
    return false;
}

}  // namespace

CFI_RUN_MODE& cfi_runMode() { return g_mode; }

bool cfi_zrtoolSilent() { return g_mode.zrtoolDebug == 0 && g_mode.zrtoolSilent != 0; }

void cfi_resetZrtoolMode() {
    g_mode.zrtoolSilent = 0;
    g_mode.zrtoolDebug = 0;
    g_mode.netutils = 0;
}

bool cfi_toolsSilent() { return g_mode.xmltoolsSilent != 0 || cfi_zrtoolSilent(); }

void cfi_setFlashsupportDebug(int argc, char** argv) {
    if (argv == nullptr) return;
    bool flashsupport = false;
    // A pass of its own, because the switch may stand behind the debug word. It must match
    // exactly, while the debug words match in any case.
    for (int i = 0; i < argc; ++i)
        if (argv[i] != nullptr && std::string_view(argv[i]) == "-flashsupport") flashsupport = true;
    if (!flashsupport) return;
    static const char* const kDebug[] = {"-dbg", "/dbg", "--debug", "/debug"};
    static const char* const kDebug1000[] = {"-dbg1000", "/dbg1000", "--debug1000", "/debug1000"};
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        // The first debug word decides: "-dbg -dbg1000" returns here and leaves the trace
        // configuration alone.
        if (any_nocase(argv[i], kDebug)) {
            g_mode.zrtoolDebug = 1;
            return;
        }
        if (any_nocase(argv[i], kDebug1000)) {
            g_mode.zrtoolDebug = 1;
            CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
            cfg->net_cli_trace_level = {1000, 1};
            cfg->net_cli_trace_output_console = {1, 1};
            cfg->net_cli_result_output_console = {1, 1};
            cfg->net_cli_trace_output_buffered = {0, 1};
            return;
        }
    }
}
