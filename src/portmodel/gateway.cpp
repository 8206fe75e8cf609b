// The gateway's library state and the API calls that start-up makes.
#include "cna/cna_descfile.h"
#include "portmodel/portmodel.h"

#include "framework/cfgn.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <cna/cna_log.h>
#include <cna/cna_status.h>

namespace {
bool g_libLoaded = false;
bool g_forceReload = false;

int map_api_failure(const char* what, CNA_STATUS status) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s failed with API status %u (%s)\n", what, status,
               cnaGetStatusDescription(status));
    return static_cast<int>(cliret_WQMErr2CLIErr(status));
}
}  // namespace

void cnainterface_init() {
    g_libLoaded = false;
    g_forceReload = false;
}

int cnainterface_loadLibrary() {
    TRACEN_ENTER();
    if (g_libLoaded) return 0;
    g_libLoaded = true;
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    if (cfg && cfg->net_cli_api_adapters_description_key.active)
        cnaSetAdapterDescriptionKey(cfg->net_cli_api_adapters_description_key.value);
    const int rc = cfgn_lanvora_feature_set();
    return (rc == 29 || rc == 3) ? 0 : rc;
}

int cnainterface_freeLibrary() {
    TRACEN_ENTER();
    g_libLoaded = false;
    return 0;
}

int cnainterface_setEventLogFilter(unsigned level) {
    TRACEN_ENTER();
    const int load = g_libLoaded ? 0 : cnainterface_loadLibrary();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Set cnaSetEventLogFilter logLevel = %d\n", static_cast<int>(level));
    const CNA_STATUS status = cnaSetEventLogFilter(level);
    if (status != 0) return map_api_failure("cnaSetEventLogFilter", status);
    return load;
}

int cnainterface_setEventLogFile(const char* path) {
    TRACEN_ENTER();
    const int load = g_libLoaded ? 0 : cnainterface_loadLibrary();
    const CNA_STATUS status = cnaSetEventLogFile(path);
    if (status != 0) return map_api_failure("cnaSetEventLogFile", status);
    return load;
}

const char* cnainterface_getNETWQMAPIErrorDescription(int status) {
    return cnaGetStatusDescription(static_cast<CNA_STATUS>(status));
}

const char* cnainterface_getnetWQMAPIVersion() { return ""; }
