// Linked into the test programs of the framework and the layers above it: the
// framework keeps a run's settings in globals (the parameter table, the
// configuration record, the trace state, the end of standard input), and a
// test that leaves one changed makes later tests pass or fail by their order
// alone. Each such change fails the test (or suite) that made it, by name,
// and is then undone so the tests after it still say something of their own.
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct State {
    std::array<void*, CFI_PARAM_TABLE_ROWS> params{};
    CFGN_TRACE_CONFIG config{};
    TRACEN_GLOB_VARS trace{};
    int input_ended = 0;
};

void take(State& s) {
    for (int i = 0; i < CFI_PARAM_TABLE_ROWS; ++i) s.params[i] = cfi_paramTable[i].value;
    s.config = trace_config_values;
    s.trace = trace_glob_vars;
    s.input_ended = cfi_ui_inputEnded();
}

// Fails `who` for each change since `was`, and undoes it.
void put_back(const std::string& who, const State& was) {
    for (int i = 0; i < CFI_PARAM_TABLE_ROWS; ++i) {
        CFI_PARAM_ROW& row = cfi_paramTable[i];
        if (row.value == was.params[i]) continue;
        // Not freed: the value may be a cell of the test's own.
        ADD_FAILURE() << who << " left parameter " << i << " (" << (row.name ? row.name : "?") << ") set";
        row.value = was.params[i];
    }
    if (std::memcmp(&trace_config_values, &was.config, sizeof was.config) != 0) {
        ADD_FAILURE() << who << " left the configuration record changed";
        trace_config_values = was.config;
    }
    if (std::memcmp(&trace_glob_vars, &was.trace, sizeof was.trace) != 0) {
        ADD_FAILURE() << who << " left the trace state changed (a trace file open?)";
        tracen_init_glob_vars();
    }
    if (cfi_ui_inputEnded() != was.input_ended) {
        ADD_FAILURE() << who << " left standard input ended";
        cfi_ui_resetInput();
    }
}

// Checked after each test, since the tests of a suite run in any order too,
// and after each suite, for what a suite's own set-up changed.
class FrameworkGuard : public ::testing::EmptyTestEventListener {
    // Every suite starts from the settings a run starts from.
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        cfgn_init_trace_cfg_values();
        tracen_init_glob_vars();
    }

    void OnTestSuiteStart(const ::testing::TestSuite&) override { take(*suite_); }
    void OnTestStart(const ::testing::TestInfo&) override { take(*test_); }

    // These run before the result printer ends the test or the suite, so a
    // failure added here is printed and counted with it.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        put_back(std::string(test.test_suite_name()) + "." + test.name(), *test_);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override { put_back(suite.name(), *suite_); }

    std::unique_ptr<State> suite_ = std::make_unique<State>();
    std::unique_ptr<State> test_ = std::make_unique<State>();
};

const bool kGuardAdded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<FrameworkGuard>().release());
    return true;
}();

}  // namespace
