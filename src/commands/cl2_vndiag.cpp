// The "-vndiag" switch: the diagnostic tool's own switches, and what its
// tests run of this layer.
#include "commands/commands.h"

#include "display/vndiag.h"
#include "framework/cfi_record.h"
#include "params/port_params.h"

// Passes the words of the switch to the diagnostic tool and lends it this layer's port tests and
// loopback setters through a table of function pointers.
int cl2_vndiag_params(int argc, char** argv) { return vndiag_analyze_user_switches(argc, argv); }

int cl2_vndiag() { return vndiag_main_processing(); }

namespace {

constexpr VNDIAG_UPPER_SERVICES kVndiagServices = {
    .registerTest = &cl2_registertest,
    .interruptTest = &cl2_interrupttest,
    .hwTest = &cl2_hwtest,
    .ledTest = &cl2_ledtest,
    .intLoopback = &cl2_intloopback,
    .extLoopback = &cl2_extloopback,
    .setLoopbackNumberOfTests = &set_Loopback_number_of_tests,
    .checkLoopbackNumberOfTests = &check_Loopback_number_of_tests,
    .setLoopbackOnError = &set_Loopback_onerror,
    .checkLoopbackOnError = &check_Loopback_onerror,
};
CFI_RECORD_COMPLETE(vndiag_upperComplete(kVndiagServices));

}  // namespace

// The tool is handed the record's address; the record has static storage, so the pointer stays
// valid for the whole run.
bool cl2_vndiag_bind_upper() { return vndiag_bind_upper(&kVndiagServices); }
