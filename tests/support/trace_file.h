// What a step traced at the debug level, read back from a trace file of its
// own.
#pragma once

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport {

// Runs `step` with the trace going to a file at level 400 (no date prefix)
// and returns the file's text; the trace settings are back at their
// defaults afterwards.
inline std::string traced(const std::function<void()>& step) {
    TempDir dir;
    const std::string path = dir.file("trace.txt");
    CFGN_TRACE_CONFIG& cfg = *cfgn_get_trace_cfg_values();
    cfg.net_cli_trace_output_file.value = 1;
    cfg.net_cli_trace_output_file_datetimeprefix.value = 0;
    cfg.net_cli_trace_level.value = 400;
    std::snprintf(cfg.net_cli_trace_output_file_filename.value, sizeof cfg.net_cli_trace_output_file_filename.value,
                  "%s", path.c_str());
    EXPECT_EQ(tracen_open_file(path.c_str()), 0);
    step();
    tracen_close_file();
    cfgn_init_trace_cfg_values();
    return read_text(path);
}

}  // namespace testsupport
