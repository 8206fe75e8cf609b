// The state of the OEM flash-support mode and of the XML tool mode that
// start-up sets, and the mode switches that need no adapter.
#include "update/update.h"

#include "framework/cfgn.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include <cstdio>
#include <string_view>
#include <strings.h>

#include "platform/platform.h"

namespace {

struct ZrtoolState {
    unsigned char silent = 0;
    unsigned char debug = 0;
    unsigned char netutils = 0;
};
ZrtoolState g_zrtool;

struct XmltoolState {
    unsigned silent = 0;
};
XmltoolState g_xmltool;

bool any_nocase(const char* word, const char* const* list, int n) {
    for (int i = 0; i < n; ++i)
        if (strcasecmp(word, list[i]) == 0) return true;
    return false;
}

}  // namespace

int xmltool_Initialize() {
    const unsigned silent = g_xmltool.silent;  // the mode flag outlives a re-initialisation
    g_xmltool = XmltoolState{};
    g_xmltool.silent = silent;
    return 0;
}

int xmltools_is_silent() { return static_cast<int>(g_xmltool.silent); }

unsigned xmltools_set_silent(unsigned silent) {
    g_xmltool.silent = silent;
    return silent;
}

int zrtool_initialize() {
    g_zrtool = ZrtoolState{};
    return 0;
}

int zrtool_is_silent() { return g_zrtool.debug ? 0 : g_zrtool.silent; }

void zrtool_set_silent(int silent) { g_zrtool.silent = static_cast<unsigned char>(silent); }

unsigned zrtool_set_netutilssupport(unsigned on) {
    g_zrtool.netutils = static_cast<unsigned char>(on);
    return on & 0xffu;
}

int zrtool_is_netutilssupport() { return g_zrtool.netutils; }

int zrtool_set_flashsupport_debug_if_applicable(int argc, char** argv) {
    if (argv == nullptr) return 0;
    bool flashsupport = false;
    for (int i = 0; i < argc; ++i)
        if (argv[i] != nullptr && std::string_view(argv[i]) == "-flashsupport") flashsupport = true;
    if (!flashsupport) return 0;
    static const char* const kDebug[] = {"-dbg", "/dbg", "--debug", "/debug"};
    static const char* const kDebug1000[] = {"-dbg1000", "/dbg1000", "--debug1000", "/debug1000"};
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (any_nocase(argv[i], kDebug, 4)) {
            g_zrtool.debug = 1;
            return 0;
        }
        if (any_nocase(argv[i], kDebug1000, 4)) {
            g_zrtool.debug = 1;
            CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
            cfg->net_cli_trace_level.value = 1000;
            cfg->net_cli_trace_output_console.value = 1;
            cfg->net_cli_trace_output_file.value = 1;
            return 0;
        }
    }
    return 0;
}

int zrtool_dispaly_version() {
    plat::console_printf(1, "%s\n", cfi_getProgramVersion());
    return 0;
}

int zrtool_dispaly_ei() { return cfi_printErrorInfo(); }
