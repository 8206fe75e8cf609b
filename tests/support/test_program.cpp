/*
 * Builds a record of fixed program callbacks, binds it during static initialisation, and lets
 * tests release single global parameters. The callbacks keep no state: selectPort drops its
 * argument, so selectedPort still answers -1 after selectPort(2).
 */
#include "test_program.h"

#include "kept_record.h"

#include "framework/cfi_params.h"

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<CFI_PROGRAM> g_bound;

}  // namespace

CFI_PROGRAM test_program() {
    return CFI_PROGRAM{
        .prepare = [] {},
        .initialize = [] { return 0; },
        .featureCode = [](CFI_FEATURE) { return 0; },
        .showModeText = [](CFI_MODE_TEXT) { return CFI_RC_NOT_SUPPORTED; },
        .loadModel = [] { return 0; },
        .enterMenu = [] { return 0; },
        .reportVersion = [] { return 0; },
        .unloadModel = [] { return 0; },
        .freeCaches = [] {},
        .freeLibrary = [] { return 0; },
        .setLibraryLogFilter = [](unsigned) { return 0; },
        .setLibraryLogFile = [](const char*) { return 0; },
        .describeLibraryStatus = [](int) -> const char* { return nullptr; },
        .selectPort = [](int) {},
        .selectedPort = [] { return -1; },
        .checkDriverPackage = [](const char*) { return 1; },
    };
}

void bind_test_program(const CFI_PROGRAM& program) { bind_kept_copy(g_bound, program, &cfi_bind_program); }

void bind_test_program() { bind_test_program(test_program()); }

namespace {

const bool g_boundAtStart = (bind_test_program(), true);

}  // namespace

void forget_global_param(int number) {
    // The value must be null or come from malloc, as free() takes nothing else; the static text
    // that teamfakes::interactive(true) stores does not qualify. Clearing the pointer afterwards
    // makes a second call harmless.
    std::free(cfi_paramTable[number].value);
    cfi_paramTable[number].value = nullptr;
}

void forget_selected_instance() { forget_global_param(CFI_PARAM_INSTANCE); }
