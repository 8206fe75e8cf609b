// Loopback tests: each port's settings (kept in its model entry), the
// loopback menu's four actions, the command-line run and one run of either
// kind through the API's port-test service.
#include "display/dsp_diag.h"

#include "diag_internal.h"
#include "dsp_report_internal.h"

#include "display/dsp_print.h"
#include "display/menu_items.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_row.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include <atomic>
#include <cstdlib>

namespace {

// The port parameter rows that hold the command line's number of tests and
// on-error words.
constexpr int kRowNumberOfTests = 8;
constexpr int kRowOnError = 9;
// Polls granted for each requested test. With one second of waiting after each read that finds the
// test running, 3 tests give a limit of 105, so up to 106 reads. The dialogue's largest count,
// 65535, gives 2293725, which still fits an int.
constexpr int kWaitPerTest = 35;

// Set to zero before a run registers its handler and raised by one for each port-test event the
// handler accepts. It is atomic so that the handler may count on a thread other than the one that
// runs the test.
std::atomic<int> gInternalLoopbackEventReceived{0};

// A zero answer means the kind is not suppressed. The switch is asked again on each call, so the
// defaults, the dialogue and the guards follow its present state and keep no copy of it.
bool internal_offered() { return CNA_is_internal_lopppack_suppressed(0) == 0; }
bool external_offered() { return CNA_is_external_lopppack_suppressed(0) == 0; }

// The three model entries of an instance (-1 the current one).
bool entries_of(int instance, DSP_INSTANCE& at) {
    // -1 is turned into an index before the lookup. The entries are then cleared, so a caller's
    // struct carries no pointers over from earlier use.
    if (instance == -1) instance = nicadapter_get_current_instance();
    at = {};
    return dsp_instance_entries(instance, &at);
}

// Joins the message and the return code, so that a caller can leave with one statement.
int no_port(const char* message) {
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s", message);
    return CLI_ERR_CLI_NO_PORT;
}

constexpr const char* kNoPort = "Unable to run external loopback. No port.\n";

// One answer of the configure dialogue: 0 and the value (unchanged for an
// empty line), or 100 after the message.
int read_value(bool (*allowed)(long long), int32_t& value) {
    char line[256] = {};
    // A failed read, such as ended input, is answered like a refused value, so the dialogue stops
    // instead of taking the defaults.
    if (cfi_ui_readUserInput(line, sizeof line) != 0) return CLI_ERR_CLI_INV;
    if (line[0] == '\0') return 0;
    // This check has to come before the conversion: strtoll stops at the first character that is
    // not a digit, so "12x" would otherwise pass as 12.
    if (!nutils_only_digits(line)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Entered value must be numeric.\n");
        return CLI_ERR_CLI_INV;
    }
    // A number too large for long long comes back as the largest long long, which each of the
    // three range checks refuses, so overflow needs no test of its own.
    const long long n = std::strtoll(line, nullptr, 10);
    if (!allowed(n)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Entered value is out of range.\n");
        return CLI_ERR_CLI_INV;
    }
    // The narrowing loses nothing, because the check has already limited the value to 65535, to 0
    // or 1, or to one of the two type constants.
    value = static_cast<int32_t>(n);
    return 0;
}

bool tests_allowed(long long n) { return n >= 1 && n <= 65535; }
bool on_error_allowed(long long n) { return n == 0 || n == 1; }
// A typed type counts only while its kind is offered. An empty answer never gets here: read_value
// keeps the stored type without calling this check.
bool type_allowed(long long n) {
    return (n == DIAG_LOOPBACK_INTERNAL && internal_offered()) || (n == DIAG_LOOPBACK_EXTERNAL && external_offered());
}

bool both_suppressed() { return !internal_offered() && !external_offered(); }

// The guard of the menu actions: 100 after the message and the pause when
// neither kind is offered (`model`: the message names the adapter's model).
int menu_guard(bool model) {
    // On 0 nothing has been printed and no pause made, so the action still owes its own pause. On
    // a refusal the pause is made here, which is why the actions return that code directly and not
    // through paused().
    if (!both_suppressed()) return 0;
    if (model) {
        // There may be no current adapter. The empty string then stands in for the model, since a
        // null pointer must not reach %s.
        const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_current_instance_adapter();
        TRACEN_LOG(TRACEN_LEVEL_USER, "Loopback test not supported for this adapter - %s\n",
                   adapter ? adapter->adapter.Model : "");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Loopback test not supported for this adapter.\n");
    }
    dsp_pause_by_rule();
    return CLI_ERR_CLI_INV;
}

// The argument is evaluated before the call, so paused(action()) runs the action, then pauses,
// then hands on the action's result.
int paused(int rc) {
    dsp_pause_by_rule();
    return rc;
}

// Null means either that there is no table or that the row holds no value; callers have to test
// for it before they convert the text.
const char* row_value(int row) {
    CFI_PARAM_ROW* table = dsp_report::port_params();
    return table ? static_cast<const char*>(table[row].value) : nullptr;
}

}  // namespace

// Writes straight into the port's model entry; a null port gives 1 and changes nothing. Besides
// the reset action, the command-line run calls it before it puts in its own values.
int set_loopback_active_defaults(NICADAPTER_PORT_ENTRY* pport) {
    if (pport == nullptr) return 1;
    LOOPBACK_PARAMS& p = pport->port_misc.loopback_active;
    p.DataPattern = 0;
    p.DataSize = 512;
    p.NumberOfTests = 1;
    p.TestIncrement = 1;
    p.OnError = 0;
    p.Continuous = 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Setting Loopback_Type for port: PhysPortNo=%d PortIndex=%d MAC%s=\n",
               static_cast<int>(pport->port.PhysPortNo), static_cast<int>(pport->port.PortIndex),
               get_CNA_MACADDR_string(&pport->port.PhysicalAddr));
    // Internal wins when both kinds are offered, and external is chosen only when it is the sole
    // one. With neither offered the type is still set to internal, so the field always holds one
    // of the two known values.
    if (internal_offered()) {
        p.Loopback_Type = DIAG_LOOPBACK_INTERNAL;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Setting (A) Loopback_Type TO %d\n", p.Loopback_Type);
    } else if (external_offered()) {
        p.Loopback_Type = DIAG_LOOPBACK_EXTERNAL;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Setting (B) Loopback_Type TO %d\n", p.Loopback_Type);
    } else {
        p.Loopback_Type = DIAG_LOOPBACK_INTERNAL;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Setting (C) Loopback_Type TO %d\n", p.Loopback_Type);
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "After setting pport->port_misc.loopback_active.Loopback_Type=%d\n",
               p.Loopback_Type);
    return 0;
}

const char* get_loopback_OnError_description(int32_t value) { return value != 0 ? "Abort" : "Ignore"; }

// Any value other than external reads as internal, so this is no check of the type;
// intloop_testInternalLoopBack refuses unknown types itself.
const char* get_loopback_type_description(int32_t value) {
    return value == DIAG_LOOPBACK_EXTERNAL ? "External loopBack" : "Internal loopBack";
}

// ---- menu actions ---------------------------------------------------------------------

int PORTDIAG_LoopBack_DisplayTestParameters_implementation(int instance) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return no_port(kNoPort);
    const LOOPBACK_PARAMS& p = at.port->port_misc.loopback_active;
    TRACEN_LOG(TRACEN_LEVEL_USER, "------------------\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Test Configuration\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "------------------\n");
    // Pattern, size and increment have defaults in the port's entry, but the run copies none of
    // them into the test configuration.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Data Pattern                : NA\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Data Size (Bytes)           : NA\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of test(s)(1-65535)  : %u\n", static_cast<unsigned>(p.NumberOfTests));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Test Increment(1-65535)     : NA\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "On Error                    : %s\n", get_loopback_OnError_description(p.OnError));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Test Continuous             : NA\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "LoopBack Type               : %s\n", get_loopback_type_description(p.Loopback_Type));
    return 0;
}

// Leaves the wording of the outcome to the menu action, so a direct caller gets only the return
// code once the port is found.
int PORTDIAG_LoopBack_ResetTestParameters_implementation(int instance) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return no_port(kNoPort);
    return set_loopback_active_defaults(at.port);
}

int PORTDIAG_LoopBack_ConfigureTestParameters_implementation(int instance) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return no_port("Unable to run Internal/External loopback. No port.\n");
    // The same condition as in menu_guard, repeated for callers that come here directly. Past this
    // point at least one type can be accepted.
    if (both_suppressed()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Loopback test not supported for this adapter - %s\n", at.adapter->adapter.Model);
        return paused(CLI_ERR_CLI_INV);
    }
    // Edited on a copy: a refused answer leaves the stored settings as they were.
    LOOPBACK_PARAMS p = at.port->port_misc.loopback_active;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of test(s)(1-65535) [%lld]: ", static_cast<long long>(p.NumberOfTests));
    if (int rc = read_value(&tests_allowed, p.NumberOfTests)) return rc;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Abort On Error (0=Ignore; 1=Abort) [%lld]: ", static_cast<long long>(p.OnError));
    if (int rc = read_value(&on_error_allowed, p.OnError)) return rc;
    const long long type = p.Loopback_Type;
    // The prompt names only the kinds that type_allowed accepts. The last branch can take external
    // for granted, because the case with neither kind has already returned.
    if (internal_offered() && external_offered())
        TRACEN_LOG(TRACEN_LEVEL_USER, "LoopBack Type  (%lld=External; %lld=Internal) [%lld]: ",
                   static_cast<long long>(DIAG_LOOPBACK_EXTERNAL), static_cast<long long>(DIAG_LOOPBACK_INTERNAL), type);
    else if (internal_offered())
        TRACEN_LOG(TRACEN_LEVEL_USER, "LoopBack Type  (%lld=Internal) [%lld]: ",
                   static_cast<long long>(DIAG_LOOPBACK_INTERNAL), type);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "LoopBack Type  (%lld=External) [%lld]: ",
                   static_cast<long long>(DIAG_LOOPBACK_EXTERNAL), type);
    if (int rc = read_value(&type_allowed, p.Loopback_Type)) return rc;
    // Reached only after three accepted answers. With 10 for the number of tests and 5 for
    // on-error, the second answer ends the dialogue and the stored count keeps its old value.
    at.port->port_misc.loopback_active = p;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Parameters set.\n");
    return 0;
}

int PORTDIAG_LoopBack_StartDiagnosticsTest_implementation(int instance) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return no_port(kNoPort);
    // The settings go by value, so the run works on its own copy. An instance of -1 is passed on
    // as it is and resolved again there.
    return intloop_testInternalLoopBack(instance, at.port->port_misc.loopback_active);
}

int PORTDIAG_LoopBack_DisplayTestParameters() {
    // Without a current adapter the action does nothing: it returns 0 with no message and no
    // pause.
    if (nicadapter_get_current_instance_adapter() == nullptr) return 0;
    if (int rc = menu_guard(true)) return rc;
    return paused(PORTDIAG_LoopBack_DisplayTestParameters_implementation(-1));
}

int PORTDIAG_LoopBack_ResetTestParameters() {
    if (nicadapter_get_current_instance_adapter() == nullptr) return 0;
    if (int rc = menu_guard(true)) return rc;
    const int rc = PORTDIAG_LoopBack_ResetTestParameters_implementation(-1);
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Parameters are set to default values.\n");
    else
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to set parameters to default values.\n");
    return paused(rc);
}

int PORTDIAG_LoopBack_ConfigureTestParameters() {
    // This form of the guard names no model and so needs no adapter. A missing port is reported by
    // the implementation, with its own message and code.
    if (int rc = menu_guard(false)) return rc;
    return paused(PORTDIAG_LoopBack_ConfigureTestParameters_implementation(-1));
}

int PORTDIAG_LoopBack_StartDiagnosticsTest() {
    if (int rc = menu_guard(false)) return rc;
    return paused(PORTDIAG_LoopBack_StartDiagnosticsTest_implementation(-1));
}

// ---- command line and one run -----------------------------------------------------------

int PORTDIAG_LoopBack_StartDiagnosticsTest_non_interactive(int instance, int type) {
    // The instance is checked before the adapters, so a bad instance gives CLI_ERR_CLI_PORTINV
    // even when no adapter was detected.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return CLI_ERR_CLI_NO_PORT;
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return CLI_ERR_CLI_PORTINV;
    // A reference, not a copy: what the command line asks for replaces the settings stored for the
    // port.
    LOOPBACK_PARAMS& p = at.port->port_misc.loopback_active;
    set_loopback_active_defaults(at.port);
    // Has to follow the defaults, which pick a type of their own and would overwrite this one.
    p.Loopback_Type = type;
    const char* tests = row_value(kRowNumberOfTests);
    const char* on_error = row_value(kRowOnError);
    if (tests == nullptr || on_error == nullptr) return CLI_ERR_CLI_INV;
    p.NumberOfTests = std::atoi(tests);
    p.OnError = std::atoi(on_error);
    return intloop_testInternalLoopBack(instance, p);
}

// The order matters: the handler is registered before the start and removed last. Each return
// after the registration has to unregister, and each return after a successful start has to
// destroy the test first. A result of 0 says that the run came to its end, not that the tests
// passed; the counts are only printed.
int intloop_testInternalLoopBack(int instance, LOOPBACK_PARAMS params) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return no_port("Unable to perform loopback test. No port.\n");
    const bool internal = params.Loopback_Type == DIAG_LOOPBACK_INTERNAL;
    // Refused before anything is registered or started, so there is nothing to undo.
    if (!internal && params.Loopback_Type != DIAG_LOOPBACK_EXTERNAL) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected test type paramter.\n");
        return 1;
    }
    CNA_PORT_TEST_CFG cfg{};
    // The loopback type is used as the API's test ID with no mapping between them, so the type
    // constants must keep the values the API expects.
    cfg.LoopBack.TestID = static_cast<CNA_UINT32>(params.Loopback_Type);
    cfg.LoopBack.LoopCount = static_cast<CNA_UINT32>(params.NumberOfTests);
    cfg.LoopBack.StopOnError = static_cast<CNA_BOOLEAN>(params.OnError);
    cfg.LoopBack.LoopContinuously = static_cast<CNA_BOOLEAN>(params.Continuous);

    cfi_signalCheck();  // no test starts once the run is told to end
    // Cleared before the registration, so an event that arrives right after it is not lost from
    // the count.
    gInternalLoopbackEventReceived = 0;
    // A failed registration is logged and the run goes on: the events only add progress lines,
    // while the result comes from the status reads.
    if (cnainterface_registerForEvent(CNA_EVENT_PORT_TEST, &intloop_InternalLoopbackEventHandler) != 0)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to register for internal loopback test.\n");
    // Nothing calls this automatically; a new early return below has to call it itself.
    const auto unregister = [] { cnainterface_unRegisterForEvent(CNA_EVENT_PORT_TEST, &intloop_InternalLoopbackEventHandler); };

    CNA_HANDLE test = 0;
    if (cnainterface_startPortTest(dsp_report::port_handle(at.port), cfg, &test) != 0) {
        unregister();
        TRACEN_LOG(TRACEN_LEVEL_ERROR, internal ? "Unable to start internal loopback test.\n"
                                                : "Unable to start external loopback test.\n");
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, internal ? "Internal Loopback Test ... Please wait ...\n"
                                           : "External Loopback Test ... Please wait ...\n");
    // Two tests give a limit of 70, so at most 71 reads. The poll hands back no status and no
    // error, which is why the status is read once more afterwards.
    dsp_diag::poll_while_running(&cnainterface_getPortTestStatus, test, params.NumberOfTests * kWaitPerTest);

    CNA_PORT_TEST_STATUS status{};
    if (cnainterface_getPortTestStatus(test, &status) != 0) {
        // The test and its worker go with the run whatever the read said.
        cnainterface_destroyPortTest(test);
        unregister();
        return 1;
    }
    // A test that has counted nothing yet prints no result block; if it is still running, the
    // return code alone tells of it.
    if (status.Passed != 0 || status.Failed != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, internal ? "Internal Loopback Test Results:\n" : "External Loopback Test Results:\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "  Status: %s\n", diag_test_status_word(status.Status));
        TRACEN_LOG(TRACEN_LEVEL_USER, "  Passed: %u,  Failed: %u\n", status.Passed, status.Failed);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    // A destroy that succeeded has joined the test's worker.
    if (cnainterface_destroyPortTest(test) != 0) {
        unregister();
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to destroy test.\n");
        return 1;
    }
    unregister();
    // Still running here means that the poll limit or a termination signal cut the wait short. A
    // failed destroy has already returned 1 and so takes precedence over the timeout.
    return status.Status == CNA_PORT_TEST_STATUS_RUNNING ? static_cast<int>(CLI_ERR_WQM_TIMEOUT) : 0;
}

CNA_STATUS intloop_InternalLoopbackEventHandler(CNA_EVENT* event) {
    // The event ID decides which payload member may be read, so other events are turned away
    // before the payload is touched.
    if (event == nullptr || event->EventID != CNA_EVENT_PORT_TEST) return 0;
    ++gInternalLoopbackEventReceived;
    const CNA_PORT_TEST_STATUS& s = event->Payload.testStatus;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nTest Status: %11s     Passed=%u, Failed=%u\n", diag_test_status_word(s.Status),
               s.Passed, s.Failed);
    return 0;
}
