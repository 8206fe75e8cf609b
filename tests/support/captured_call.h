// Runs a call with standard output and error captured (the console trace
// flushed first): what it printed and what it answered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/tracen.h"
#include "testsupport.h"

namespace testsupport {

struct Captured {
    std::string out;
    int rc;
};

template <typename Call>
Captured captured(Call&& call) {
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    const int rc = call();
    tracen_flush_console();
    std::string out = testsupport::captured_stdout();
    out += testsupport::captured_stderr();
    return {out, rc};
}

}  // namespace testsupport
