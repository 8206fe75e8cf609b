// The record of what this layer runs of the layers above it.
#include "params/conf_upper.h"

#include "framework/cfi_record.h"

namespace {

CFI_UPWARD_RECORD<PARAMS_UPPER_SERVICES> g_upper(&params_upperComplete, "parameter services record");

}  // namespace

bool params_bind_upper(const PARAMS_UPPER_SERVICES* services) { return g_upper.bind(services); }

const PARAMS_UPPER_SERVICES& params_upper() { return g_upper.get(); }
