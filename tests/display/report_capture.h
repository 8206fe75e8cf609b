// User output of a report call, as the console would have shown it.
#pragma once

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace report_test {

// Runs `call` with the trace facility at its defaults and returns what it
// printed; the console output is buffered, so it is flushed before reading.
template <typename Call>
std::string captured(Call&& call) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    std::forward<Call>(call)();
    tracen_flush_console();
    return testsupport::captured_stdout();
}

}  // namespace report_test
