// The six port self-tests: one table-driven run. Which of the start, the
// status reads and the destroy go straight to the API (status returned as
// it is) and which through the gateway (CLI mapping) differs per test.
#include "display/dsp_diag.h"

#include "diag_internal.h"

#include "display/dsp_print.h"
#include "display/menu_items.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

namespace {

// Bits for the direct field of a row. A set bit sends that step straight to the API, a clear one
// through the gateway. The hardware test holds 0x2 | 0x4 = 0x6, so only its start takes the
// gateway; the other five hold 0x1 and take it for the status and the destroy.
constexpr int kStartDirect = 0x1;
constexpr int kStatusDirect = 0x2;
constexpr int kDestroyDirect = 0x4;

// All that differs between the tests, so run_test needs only one special case, for the flash test.
// A new test needs a row and its two entry functions.
struct DIAG_TEST_ROW {
    CNA_UINT32 testId;
    const char* startLine;
    const char* resultLine;
    // The same pointer is used to register and to unregister.
    CNA_EVENT_HANDLER* handler;
    // A limit of 60 allows up to 61 status reads, and the flash test's 140 up to 141, with about a
    // second between them.
    int pollLimit;
    int direct;  // kStartDirect, kStatusDirect, kDestroyDirect
};

constexpr DIAG_TEST_ROW kHardware = {CNA_PORT_TEST_HARDWARE, "Hardware Test Starts ...\n", "Hardware Test Results:\n",
                                     &MiscTestEventHandler, 60, kStatusDirect | kDestroyDirect};
constexpr DIAG_TEST_ROW kRegister = {CNA_PORT_TEST_REGISTER, "Register Test Starts ...\n", "Register Test Results:\n",
                                     &MiscTestEventHandler, 60, kStartDirect};
constexpr DIAG_TEST_ROW kFlash = {CNA_PORT_TEST_FLASH, "Flash Test Starts ...\n", "Flash Test Results:\n",
                                  &FlashTesEventHandler, 140, kStartDirect};
constexpr DIAG_TEST_ROW kInterrupt = {CNA_PORT_TEST_INTERRUPT, "Interrupt Test Starts ...\n",
                                      "Interrupt Test Results:\n", &MiscTestEventHandler, 60, kStartDirect};
constexpr DIAG_TEST_ROW kLed = {CNA_PORT_TEST_LED, "LED Test Starts ...\n", "LED Test Results:\n",
                                &MiscTestEventHandler, 60, kStartDirect};
constexpr DIAG_TEST_ROW kLink = {CNA_PORT_TEST_LINK, "Link Test Starts ...\n", "Link Test Results:\n",
                                 &MiscTestEventHandler, 60, kStartDirect};

// Gives the API call the signature of StatusRead; the status is only cast, so a caller sees the
// API's own number.
int api_status(CNA_HANDLE test, CNA_PORT_TEST_STATUS* status) {
    return static_cast<int>(cnaGetPortTestStatus(test, status));
}
int wrapper_status(CNA_HANDLE test, CNA_PORT_TEST_STATUS* status) { return cnainterface_getPortTestStatus(test, status); }

int destroy(const DIAG_TEST_ROW& row, CNA_HANDLE test) {
    return (row.direct & kDestroyDirect) ? static_cast<int>(cnaDestroyPortTest(test))
                                         : cnainterface_destroyPortTest(test);
}

// Returns the code of the step that failed, or 0 once the test has ended and is destroyed. As in
// the loopback run, 0 does not mean that the test passed: a failure shows only in the printed
// status and counts.
int run_test(const DIAG_TEST_ROW& row, CNA_HANDLE port) {
    CNA_PORT_TEST_CFG cfg{};
    CNA_PORT_TEST_CAPABILITIES caps{};
    CNA_PORT_TEST_STATUS status{};

    // No test starts once the run is told to end (the one before is gone).
    cfi_signalCheck();
    // Asked before the handler is registered, so a failure here leaves nothing to undo.
    if (CNA_STATUS st = cnaGetPortTestCapabilities(port, &caps)) return static_cast<int>(st);
    if (int rc = cnainterface_registerForEvent(CNA_EVENT_PORT_TEST, row.handler)) return rc;
    // Captures row by reference, which is enough because it is called only inside this function.
    // Each return below has to call it.
    const auto unregister = [&] { cnainterface_unRegisterForEvent(CNA_EVENT_PORT_TEST, row.handler); };

    // The test ID is used as a bit mask: with a map of 0101 in binary, an ID of 0010 finds no
    // common bit and the test is refused before it starts.
    if ((caps.SupportedTestIDMap & row.testId) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", cnainterface_getNETWQMAPIErrorDescription(CLI_ERR_WQM_NOT_SUPPORTED));
        unregister();
        return CLI_ERR_WQM_NOT_SUPPORTED;
    }

    cfg.TestID = row.testId;
    CNA_HANDLE test = 0;
    const int started = (row.direct & kStartDirect) ? static_cast<int>(cnaStartPortTest(port, cfg, &test))
                                                    : cnainterface_startPortTest(port, cfg, &test);
    // No test came into being, so only the handler is removed.
    if (started != 0) {
        unregister();
        return started;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", row.startLine);

    // Chosen once and used for both the poll and the final read, so an error from either is in the
    // same set of codes.
    const dsp_diag::StatusRead read = (row.direct & kStatusDirect) ? &api_status : &wrapper_status;
    dsp_diag::poll_while_running(read, test, row.pollLimit);
    if (row.testId == CNA_PORT_TEST_FLASH) {
        OSS_SleepMilliseconds(1);
        tracen_flush_console();
    }

    status = {};
    // The poll keeps its own status and errors to itself; this read supplies the result and
    // reports an error that persists.
    if (int rc = read(test, &status)) {
        // The test and its worker go with the run whatever the read said.
        destroy(row, test);
        unregister();
        return rc;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", row.resultLine);
    TRACEN_LOG(TRACEN_LEVEL_USER, "  Status=%s\n", diag_test_status_word(status.Status));
    TRACEN_LOG(TRACEN_LEVEL_USER, "  Passed=%u,  Failed=%u, ErrorCode=%u\n", status.Passed, status.Failed,
               status.ErrorCode);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");

    // The API joins a test's worker before it lets the handle go, so a
    // destroy that succeeded leaves no worker behind.
    int rc = destroy(row, test);
    unregister();
    // The timeout is reported only when the destroy succeeded; otherwise the destroy's own error
    // is the result.
    if (rc == 0 && status.Status == CNA_PORT_TEST_STATUS_RUNNING) rc = CLI_ERR_WQM_TIMEOUT;
    return rc;
}

// The menu form: the current port, 1 without a port to test.
int menu_test(int (*implementation)(int, CNA_HANDLE)) {
    // Both ways of having no port return before the pause, so the user is held only after a test
    // was attempted.
    if (!nicadapter_CNAS_detected()) return 1;
    const int instance = nicadapter_get_current_instance();
    DSP_INSTANCE at{};
    if (!dsp_instance_entries(instance, &at)) return 1;
    const int rc = implementation(instance, static_cast<CNA_HANDLE>(at.port->info.port_handle));
    dsp_pause_by_rule();
    return rc;
}

}  // namespace

namespace dsp_diag {

void poll_while_running(StatusRead read, CNA_HANDLE test, int limit) {
    // The count is tested after the sleep, so even a limit of zero or less makes one read. With a
    // limit of 2 the reads happen at left = 2, 1 and 0, and the third wait brings it to -1 and
    // ends the loop.
    for (int left = limit;;) {
        CNA_PORT_TEST_STATUS status{};
        // A failed read and a finished test end the wait alike, with no word of which it was; the
        // caller finds out with its own read.
        if (read(test, &status) != 0 || status.Status != CNA_PORT_TEST_STATUS_RUNNING) return;
        // A run told to end stops waiting; its caller destroys the test.
        if (plat::interrupted()) return;
        plat::sleep_for_background_ms(1000);
        if (--left < 0) return;
    }
}

}  // namespace dsp_diag

// Shared by the self-tests and the loopback run, for the final result and for the progress lines.
// Zero and values above 5 give "Unknown", so the result is never null and can go straight to %s.
const char* diag_test_status_word(CNA_UINT32 status) {
    switch (status) {
        case 1: return "Running";
        case 2: return "Passed";
        case 3: return "Failed";
        case 4: return "Aborted";
        case 5: return "Cancelled";
        default: return "Unknown";
    }
}

CNA_STATUS MiscTestEventHandler(CNA_EVENT* event) {
    // Other events are dropped before the payload is read as a test status; the answer is 0 in
    // either case.
    if (event == nullptr || event->EventID != CNA_EVENT_PORT_TEST) return 0;
    const CNA_PORT_TEST_STATUS& s = event->Payload.testStatus;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nTest Status: %30s  (Passed=%u, Failed=%u, ErrorCode=%u)\n",
               diag_test_status_word(s.Status), s.Passed, s.Failed, s.ErrorCode);
    return 0;
}

// The flash test shows no progress.
CNA_STATUS FlashTesEventHandler(CNA_EVENT*) { return 0; }

// The instance is not used: the handle alone selects the port. The parameter keeps the signature
// that menu_test expects, and a caller that already holds a handle can use these without the
// menu's pause.
int diag_HardwareDiagnostis_Implementation(int, CNA_HANDLE port) { return run_test(kHardware, port); }
int diag_RegisterTest_Implementation(int, CNA_HANDLE port) { return run_test(kRegister, port); }
int diag_FlashTest_Implementation(int, CNA_HANDLE port) { return run_test(kFlash, port); }
int diag_InterruptTest_Implementation(int, CNA_HANDLE port) { return run_test(kInterrupt, port); }
int diag_LEDTest_Implementation(int, CNA_HANDLE port) { return run_test(kLed, port); }
int diag_LinkTest_Implementation(int, CNA_HANDLE port) { return run_test(kLink, port); }

int diag_HardwareDiagnostis() { return menu_test(&diag_HardwareDiagnostis_Implementation); }
int diag_RegisterTest() { return menu_test(&diag_RegisterTest_Implementation); }
int diag_FlashTest() { return menu_test(&diag_FlashTest_Implementation); }
int diag_InterruptTest() { return menu_test(&diag_InterruptTest_Implementation); }
int diag_LEDTest() { return menu_test(&diag_LEDTest_Implementation); }
int diag_LinkTest() { return menu_test(&diag_LinkTest_Implementation); }
