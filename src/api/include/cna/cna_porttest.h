// Port tests run in the background on worker threads, polled through a test
// handle and reported as events; the port beacon (identification LED).
#pragma once

#include "cna/cna_handles.h"
#include "cna/cna_types.h"

#include <cstddef>

// ---- test identifiers: one bit each, so they also form the capability map ----
enum : CNA_UINT32 {
    CNA_PORT_TEST_EXTERNAL_LOOPBACK = 1,
    CNA_PORT_TEST_INTERNAL_LOOPBACK = 4,
    CNA_PORT_TEST_HARDWARE = 8,
    CNA_PORT_TEST_REGISTER = 16,
    CNA_PORT_TEST_FLASH = 32,
    CNA_PORT_TEST_INTERRUPT = 64,
    CNA_PORT_TEST_LINK = 128,
    CNA_PORT_TEST_LED = 256,
    CNA_PORT_TEST_PING = 512,
};

// CNA_PORT_TEST_STATUS::Status
enum : CNA_UINT32 {
    CNA_PORT_TEST_STATUS_NOT_STARTED = 0,
    CNA_PORT_TEST_STATUS_RUNNING = 1,
    CNA_PORT_TEST_STATUS_PASSED = 2,
    CNA_PORT_TEST_STATUS_FAILED = 3,
    CNA_PORT_TEST_STATUS_NOT_RUN = 4,  // not run, or stopped on error
};

typedef struct CNA_PORT_TEST_CAPABILITIES {
    CNA_UINT32 SupportedTestIDMap;
    CNA_UINT32 FramesPerLoop;
    CNA_BOOLEAN LoopCountSupported;
    CNA_BOOLEAN TestDataSupported;
    CNA_UINT8 reserved[6];
} CNA_PORT_TEST_CAPABILITIES;

static_assert(sizeof(CNA_PORT_TEST_CAPABILITIES) == 16);

// ---- port tests ----
// Every call answers 11 first when the library is not loaded.
CNA_STATUS cnaStartPortTest(CNA_HANDLE portHandle, CNA_PORT_TEST_CFG testCfg, CNA_HANDLE* testHandle);
CNA_STATUS cnaStopPortTest(CNA_HANDLE testHandle);  // always 29: tests are destroyed, not stopped
// Stops and joins the worker, then deletes the handle. A handler that would
// destroy the test it is being told about gets 20: its own worker cannot be
// joined from inside.
CNA_STATUS cnaDestroyPortTest(CNA_HANDLE testHandle);
CNA_STATUS cnaGetPortTestStatus(CNA_HANDLE testHandle, CNA_PORT_TEST_STATUS* status);
CNA_STATUS cnaGetPortTestCapabilities(CNA_HANDLE portHandle, CNA_PORT_TEST_CAPABILITIES* caps);

// Stops and joins the worker of every test still running (library free).
void cnaStopAllPortTests();

// ---- beacon ----
enum : CNA_UINT32 { CNA_BEACON_ON = 1, CNA_BEACON_OFF = 2 };
CNA_STATUS cnaGetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32* beaconStatus);
CNA_STATUS cnaSetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32 beaconStatus);
CNA_STATUS cnaGetPortBeaconCapabilities(CNA_HANDLE portHandle, CNA_BOOLEAN* allowGet, CNA_BOOLEAN* allowSet);
