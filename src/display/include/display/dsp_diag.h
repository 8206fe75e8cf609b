// Port self-tests and loopback tests. A test runs on a worker thread of the
// API; the program registers a progress handler, starts it, reads its status
// once a second until it is no longer running, prints the result and
// destroys it. A run's result says whether the test could be run, never its
// outcome, which is only printed.
#pragma once

#include "cna/cna_events.h"
#include "cna/cna_types.h"

#include <cstdint>

struct LOOPBACK_PARAMS;
struct NICADAPTER_PORT_ENTRY;

// "Running", "Passed", "Failed", "Aborted", "Cancelled"; "Unknown" for any
// other status.
const char* diag_test_status_word(CNA_UINT32 status);

// ---- the six self-tests --------------------------------------------------------------

// One test of the family on a port handle. 0 once the test ran to its end
// (passed or failed), 29 when the port does not offer it, 44 when it was
// still running after its waiting time (then destroyed), else the code of
// the step that failed.
int diag_HardwareDiagnostis_Implementation(int instance, CNA_HANDLE port);
int diag_RegisterTest_Implementation(int instance, CNA_HANDLE port);
int diag_FlashTest_Implementation(int instance, CNA_HANDLE port);
int diag_InterruptTest_Implementation(int instance, CNA_HANDLE port);
int diag_LEDTest_Implementation(int instance, CNA_HANDLE port);
int diag_LinkTest_Implementation(int instance, CNA_HANDLE port);

// Progress handlers (event 1), called on the test's worker thread.
CNA_STATUS MiscTestEventHandler(CNA_EVENT* event);
CNA_STATUS FlashTesEventHandler(CNA_EVENT* event);

// ---- loopback tests --------------------------------------------------------------------

enum : int32_t { DIAG_LOOPBACK_EXTERNAL = 1, DIAG_LOOPBACK_INTERNAL = 4 };

// The defaults of a port's loopback settings, the kind chosen by what the
// current port offers; 1 for a null entry.
int set_loopback_active_defaults(NICADAPTER_PORT_ENTRY* pport);
// "Abort" / "Ignore"; "External loopBack" / "Internal loopBack".
const char* get_loopback_OnError_description(int32_t value);
const char* get_loopback_type_description(int32_t value);

// The menu forms take an instance, -1 for the current one.
int PORTDIAG_LoopBack_DisplayTestParameters_implementation(int instance);
int PORTDIAG_LoopBack_ResetTestParameters_implementation(int instance);
int PORTDIAG_LoopBack_ConfigureTestParameters_implementation(int instance);
int PORTDIAG_LoopBack_StartDiagnosticsTest_implementation(int instance);

// The command-line run: the defaults, `type` (4 or 1), and the number of
// tests and on-error values of the port parameter rows that hold the
// switch's words.
int PORTDIAG_LoopBack_StartDiagnosticsTest_non_interactive(int instance, int type);

// One run of either kind with `params`: 0 once it took place, 103 without a
// port, 44 when still running after 35 s per test (then destroyed), 1 when
// the API refused a step.
int intloop_testInternalLoopBack(int instance, LOOPBACK_PARAMS params);
CNA_STATUS intloop_InternalLoopbackEventHandler(CNA_EVENT* event);

// ---- ping --------------------------------------------------------------------------------

struct CNA_IPADDR;

// Count 5, packet size 526, time-out 1000 ms, TTL 30, test 0x200, both
// addresses zero; 1 for a null entry.
int ping_set_ping_defaults(NICADAPTER_PORT_ENTRY* pport);
// The target text as an IPv4 address (dotted text, or a name the platform
// resolves): 0 with the record filled, non-zero when the text names none.
int ping_get_ip_for_hostname(const char* text, CNA_IPADDR* address);
// One ping run from an instance (-1 the current one) with the dialogue, or
// with the port parameter rows in command-line use. 0 once it ran (the
// replies are only printed), 131 when the port offers no ping, 44 when still
// running after its waits, else 100 or 103.
int ping_pingIPv4_by_instance(int instance);
int ping_pingIPv4();
CNA_STATUS ping_IPv4PingEventHandler(CNA_EVENT* event);

// ---- beacon, transceiver data, byte order ----------------------------------------

// "Enabled" for 1, "Disabled" for any other value.
const char* portDiag_getBeaconStatus_description(CNA_UINT32 value);
// Instance -1 the current one; 113 without its entries.
int portDiag_displayPortBeaconStatus_implementation(int instance);
int portDiag_DisableEnableBeacon_implementation(int instance, int on);
// Reverses the n bytes in place; n / 2.
int portDiag_chg_endian(unsigned char* buffer, int n);
