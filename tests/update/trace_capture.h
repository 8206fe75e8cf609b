// What a call printed through the trace facility, with the facility at its
// defaults, for the in-process tests of the update layer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "testsupport.h"

namespace updatetest {

template <typename Call>
std::string capture(Call&& call) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    call();
    tracen_flush_console();
    plat::console_flush();
    return testsupport::captured_stdout();
}

}  // namespace updatetest
