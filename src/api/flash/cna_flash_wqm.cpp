// The storage library's entry points, as the flash library's older update
// path reaches them: the binding's wrappers, the API's chip classification
// and its log.
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_util.h"
#include "cna/wqm_binding.h"

namespace {

void log_line(WQ_INT32 type, const char* text) { VCLILogMessage(type, "%s", text); }

}  // namespace

WQM_FLASH_OPS cnaWqmFlashOps() {
    WQM_FLASH_OPS ops{};
    ops.GetOptionRomLayout = wqWQGetOptionRomLayout;
    ops.GetOptionRomEx = wqWQGetOptionRomEx;
    ops.UpdateOptionRomEx = wqWQUpdateOptionRomEx;
    ops.UpdateOptionRomEx2 = wqWQUpdateOptionRomEx2;
    ops.GetErrorString = wqWQGetErrorString;
    ops.GetVariableValue = wqWQGetVariableValue;
    ops.GetCHXType = CoreGetCHXType;
    ops.UpdateNodeProperty = UpdateHBADeviceNodeProperty;
    ops.Get4GbAnd8GbCHXType = Get4GbAnd8GbCHXType;
    ops.CleanStr = CleanStr;
    ops.getVersion = getVersion;
    ops.isFcodeVersion = isFcodeVersion;
    ops.LogMessage = log_line;
    return ops;
}
