// The "-flashsupport" and "-netutils" switches: the mode's help, version and
// error information, then its own grammar over the remaining words.
#include "commands/commands.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "update/update.h"
#include "update/zrtool.h"

#include <cstdint>

namespace {

// Up to four spellings of a switch; unused places stay null.
using Spellings = const char* const[4];

bool first_is(const char* word, const Spellings& spellings) { return zrtool::spelled(word, spellings); }

}  // namespace

int cl2_flashsupport_params(int argc, char** argv) {
    // The mode's own texts, answered before any adapter is needed.
    struct TextRow {
        Spellings spellings;
        int32_t mode;
        int (*show)();
    };
    static const TextRow kTexts[] = {
        {{"-v", "/v", "--version", "/version"}, ZRTOOL_MODE_VERSION, &zrtool_dispaly_version},
        {{"-h", "/h", "--help", "/help"}, ZRTOOL_MODE_HELP, &zrtool_dispaly_help},
        {{"-ei", "/ei"}, ZRTOOL_MODE_ERROR_INFO, &zrtool_dispaly_ei},
        {{"-bh", "/bh", "--boardcfg-help", "/boardcfg-help"}, ZRTOOL_MODE_BOARDCFG_HELP, &zrtool_display_boardcfg_help},
    };
    const char* first = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    for (const TextRow& row : kTexts) {
        if (!first_is(first, row.spellings)) continue;
        zrtool_set_mode(row.mode);
        zrtool_set_silent(0);
        return row.show();
    }
    // The image-support query needs no adapter; everything else does.
    static const Spellings kSupported = {"-s", "/s", "--supported", "/supported"};
    if (!first_is(first, kSupported) && nicadapter_get_number_of_active_ports() <= 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", "NO CNA(s) detected.");
        return CLI_ERR_CLI_NO_PORT;
    }
    return zrtool_main_flashsupport(argc, argv);
}

int cl2_netutilssupport_params(int argc, char** argv) {
    zrtool_set_netutilssupport(1);
    return cl2_flashsupport_params(argc, argv);
}

// The arguments ran the operation; nothing is left to do.
int cl2_flashsupport() { return 0; }
int cl2_netutilssupport() { return 0; }
