// The record the reports take from the layers above, for tests of the
// displays: every member set, answering as a run with those layers' work not
// built. Bound before main, with the neutral model record of test_upper.h.
#pragma once

#include "display/dsp_reports.h"

DSP_UPPER_SERVICES test_report_services();
void bind_test_report_services();
// Binds `services` (a complete copy of test_report_services() with some
// members replaced) and keeps it alive until the next bind.
void bind_test_report_services(const DSP_UPPER_SERVICES& services);
