// The port self-test and loopback switches.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "display/dsp_diag.h"
#include "display/menu_items.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

#include <string>

namespace {

using Suppressed = int (*)(CNA_UINT8 report);

// The loopback switches' argument function. The port word is read first:
// whether the kind is offered is a question about the port that was named.
int loopback_params(int argc, char** argv, Suppressed suppressed) {
    // The checks run in a fixed order: adapters present, then the three words, then the support
    // question. A wrong word therefore reports its own error even when the loopback kind is not
    // offered.
    if (!nicadapter_CNAS_detected()) return CLI_ERR_CLI_NO_PORT;
    const int rc = cl2_validate_port_intloopback_args(argc, argv);
    if (rc == 0 && suppressed(1)) return CLI_ERR_WQM_NOT_SUPPORTED;
    return rc;
}

// Runs one kind of loopback on the selected port and passes the diagnostic's own result back.
// Without a selection it refuses, unlike cl2_gen_test, which then walks the ports.
int loopback(Suppressed suppressed, int kind) {
    const int instance = cl2_selected_instance();
    if (instance < 0) return CLI_ERR_CLI_INV;
    // The run and the refusals below are about the selected port.
    nicadapter_set_current_instance(instance);
    if (suppressed(1) || nicadapter_isTazmir(instance)) return CLI_ERR_WQM_NOT_SUPPORTED;
    return PORTDIAG_LoopBack_StartDiagnosticsTest_non_interactive(instance, kind);
}

}  // namespace

int loc_set_inst(int instance) {
    // The instance becomes current before it is checked, so it stays current even when the answer
    // is CLI_ERR_CLI_NO_PORT.
    nicadapter_set_current_instance(instance);
    return nicadapter_valid_instance(instance) ? 0 : static_cast<int>(CLI_ERR_CLI_NO_PORT);
}

// Runs the test on the selected port or, without a selection, on the ports that
// nicadapter_each_port visits. The lambda returns nothing, so a failure cannot end the walk. The
// last nonzero code wins: if ports 1 and 3 fail and port 4 passes, port 3's code is returned.
int cl2_gen_test(int (*test)(), const char* name) {
    int result = 0;
    const auto one = [&](int instance) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== %s for %lld. CNA Port Index ===\n", name, static_cast<long long>(instance) + 1);
        int rc = loc_set_inst(instance);
        // The test takes no argument and so depends on the instance made current just above; an
        // invalid instance skips it.
        if (rc == 0) rc = test();
        if (rc != 0) result = rc;
    };
    const int selected = cl2_selected_instance();
    if (selected < 0) {
        nicadapter_each_port(one);
        return result;
    }
    cfi_signalNext();  // no port's test starts once the run is told to end
    one(selected);
    return result;
}

int cl2_hwtest() { return cl2_gen_test(&diag_HardwareDiagnostis, "Hardware Test"); }
int cl2_registertest() { return cl2_gen_test(&diag_RegisterTest, "Register Test"); }
int cl2_flashtest() { return cl2_gen_test(&diag_FlashTest, "Flash Test"); }
int cl2_interrupttest() { return cl2_gen_test(&diag_InterruptTest, "Interrupt Test"); }
int cl2_ledtest() { return cl2_gen_test(&diag_LEDTest, "LED Test"); }
int cl2_linktest() { return cl2_gen_test(&diag_LinkTest, "Link Test"); }

// Expects exactly three words: port, number of tests, on-error choice. Each is stored as it is
// accepted, so a refusal at the third leaves the first two stored.
int cl2_validate_port_intloopback_args(int argc, char** argv) {
    if (argc != 3 || argv == nullptr) return CLI_ERR_CLI_INV;
    int instance = -1;
    if (int rc = cl2_port_word_instance(argv[0], instance)) return rc;
    // The store takes text and the 0-based number: port word "2" is stored as "1".
    if (int rc = cfi_setInstParam(std::to_string(instance).c_str())) return rc;
    if (set_Loopback_number_of_tests(argv[1]) != 0 || check_Loopback_number_of_tests() != 0) return CLI_ERR_CLI_INV;
    if (set_Loopback_onerror(argv[2]) != 0 || check_Loopback_onerror() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_validate_port_extloopback_args(int argc, char** argv) { return cl2_validate_port_intloopback_args(argc, argv); }

int cl2_intloopback_params(int count, char** list) {
    return loopback_params(count, list, &CNA_is_internal_lopppack_suppressed);
}
int cl2_extloopback_params(int count, char** list) {
    return loopback_params(count, list, &CNA_is_external_lopppack_suppressed);
}
int cl2_intloopback() { return loopback(&CNA_is_internal_lopppack_suppressed, DIAG_LOOPBACK_INTERNAL); }
int cl2_extloopback() { return loopback(&CNA_is_external_lopppack_suppressed, DIAG_LOOPBACK_EXTERNAL); }
