// libFuzzer entry of the discovery-report reader (built with LANVORA_FUZZ).
#include "report_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_discovery_report(data, size); }
