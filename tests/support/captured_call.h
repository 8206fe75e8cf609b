// Runs a call with standard output and error captured (the console trace
// flushed first): what it printed and what it answered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/tracen.h"

namespace testsupport {

struct Captured {
    std::string out;
    int rc;
};

template <typename Call>
Captured captured(Call&& call) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = call();
    tracen_flush_console();
    std::string out = testing::internal::GetCapturedStdout();
    out += testing::internal::GetCapturedStderr();
    return {out, rc};
}

}  // namespace testsupport
