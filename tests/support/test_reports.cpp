/*
 * Answers the calls the reports make upward with fixed results, bound during static initialisation
 * and again whenever a test asks. The team report logs a line before returning its error code, the
 * firmware dump returns its code silently, and showSystemInfo succeeds without printing.
 */
#include "test_reports.h"

#include "kept_record.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include <memory>

namespace {

std::unique_ptr<DSP_UPPER_SERVICES> g_bound;

}  // namespace

DSP_UPPER_SERVICES test_report_services() {
    return DSP_UPPER_SERVICES{
        .showSystemInfo = [] { return 0; },
        .showVlanTeamReport =
            [] {
                TRACEN_LOG(TRACEN_LEVEL_USER, "No Vlan Information available since the VT driver is not installed\n");
                return static_cast<int>(CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED);
            },
        .showFwMiniDump = [](const char*, int, uint64_t) { return static_cast<int>(CLI_ERR_CLI_FN_NOT_IMPLEMENTED); },
    };
}

void bind_test_report_services(const DSP_UPPER_SERVICES& services) { bind_kept_copy(g_bound, services, &dsp_bind_upper); }

void bind_test_report_services() { bind_test_report_services(test_report_services()); }

namespace {

const bool g_boundAtStart = (bind_test_report_services(), true);

}  // namespace
