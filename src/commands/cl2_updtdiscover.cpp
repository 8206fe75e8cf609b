// The "-updtdiscover" and "-d" switches: a discovery report of every adapter
// against an image file, written by the flash-support mode's report writer.
#include "commands/commands.h"

#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "update/zrtool.h"

#include <strings.h>

int cl2_validate_updtdiscover_args(int argc, char** argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return CLI_ERR_CLI_INV;
    cfi_setFWFile(argv[0]);
    if (const int rc = cfi_checkFWFile(); rc != 0) return rc;
    if (argc < 2 || argv[1] == nullptr) return 0;
    if (strcasecmp(argv[1], "inventory") == 0) {
        zrtool_set_inventory_run(1);
        return 0;
    }
    cfi_setFWFile_2(argv[1]);
    return cfi_checkFWFile_2();
}

namespace {

int updtdiscover_params(const char* function, int argc, char** argv) {
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: No NIC CNAs detected\n", function);
        return CLI_ERR_CLI_NO_PORT;
    }
    return cl2_validate_updtdiscover_args(argc, argv);
}

const char* text_or_none(int number) {
    const char* text = cfi_paramText(number);
    return text != nullptr && text[0] != '\0' ? text : nullptr;
}

}  // namespace

int cl2_updtdiscover_params(int argc, char** argv) { return updtdiscover_params(__func__, argc, argv); }
int cl2_updtdiscover_d_params(int argc, char** argv) { return updtdiscover_params(__func__, argc, argv); }

// The report goes to the named file, or to standard output without one.
int cl2_updtdiscover() {
    const char* image = text_or_none(CFI_PARAM_FWFILE);
    if (image == nullptr) return -1;
    return zrtool_main_discovery(image, text_or_none(CFI_PARAM_FWFILE_2), nullptr, 0, nullptr, 0, 0);
}

int cl2_updtdiscover_d() { return cl2_updtdiscover(); }
