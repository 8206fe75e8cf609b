// The discovery-report reader over arbitrary bytes: both passes, as the
// fuzzer (report_fuzz_main.cpp) and the replay of its saved inputs run it.
#pragma once

#include <cstddef>
#include <cstdint>

int fuzz_discovery_report(const uint8_t* data, size_t size);
