// What the self-test runner and the loopback run share: the status poll.
#pragma once

#include "cna/cna_handles.h"

namespace dsp_diag {

// How a run reads its test's status (straight from the API, or through the
// gateway with the CLI mapping of the status).
using StatusRead = int (*)(CNA_HANDLE test, CNA_PORT_TEST_STATUS* status);

// Reads the status until a read fails or the test no longer runs, waiting a
// second after each read that finds it running, at most limit + 1 times; a
// termination signal ends the wait at once.
void poll_while_running(StatusRead read, CNA_HANDLE test, int limit);

}  // namespace dsp_diag
