// A clean gateway for each test: real API calls in every row, nothing
// loaded, the built-in configuration and no upper services bound.
#pragma once

#include "framework/cfi_mode.h"
#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "test_program.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        tracen_init_glob_vars();
        cfi_runMode() = {};
        cfgn_init_trace_cfg_values();
        bind_test_program();
        cnainterface_reset_calls();
        cnainterface_init();
    }
    // Trace lines (level 400) reach the console as well.
    static void show_traces() { cfgn_get_trace_cfg_values()->net_cli_trace_level.value = 400; }
    static CNAINTERFACE_API_CALLS& calls() { return cnainterface_calls(); }
    static void give(CFGN_TEXT& key, const char* value) {
        snprintf(key.value, sizeof key.value, "%s", value);
        key.active = 1;
    }

    // What `run` writes to standard output.
    template <typename F>
    static std::string output_of(F&& run) {
        testsupport::capture_stdout();
        run();
        tracen_flush_console();
        return testsupport::captured_stdout();
    }
};
