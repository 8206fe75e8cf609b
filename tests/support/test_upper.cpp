/*
 * Gives the port model its answers for the services it calls upward, bound during static
 * initialisation. They are fixed except for two: listPorts asks the model whether adapters and an
 * available port exist, and vtActionsPossible calls CNA_disabled_vlans() each time, so both can
 * change between calls under the same record.
 */
#include "test_upper.h"

#include "kept_record.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"

#include <memory>

namespace {

std::unique_ptr<NICADAPTER_UPPER_SERVICES> g_bound;

}  // namespace

NICADAPTER_UPPER_SERVICES test_model_services() {
    return NICADAPTER_UPPER_SERVICES{
        // Without the port list only whether there is a port to show.
        .listPorts =
            [](int) {
                // No adapters gives the warning and CLI_ERR_CLI_NO_PORT; adapters without an
                // available port give the same code, but no message.
                if (!nicadapter_CNAS_detected()) {
                    TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
                    return static_cast<int>(CLI_ERR_CLI_NO_PORT);
                }
                // Receives the port found, which is not used: the look-up's status alone decides,
                // 0 meaning success.
                CNA_UINT32 any = 0;
                return nicadapter_find_any_available_port(&any) == 0 ? 0 : static_cast<int>(CLI_ERR_CLI_NO_PORT);
            },
        .showFamilyTotals = [] {},
        .showAdapter = [](int) { return 0; },
        .statisticsAvailable = [](int, int) { return 1; },
        .setPortTestDefaults = [](NICADAPTER_PORT_ENTRY*) {},
        .changeAdapterAlias = [](int) { return static_cast<int>(CLI_ERR_CLI_NOT_SUPPORTED); },
        .offerSettingsSave = [] {},
        .askDcbxEnable = [](NICADAPTER_PORT_ENTRY*, int, int*) { return static_cast<int>(CLI_ERR_CLI_NOT_SUPPORTED); },
        .keepDcbxEnable = [](int) {},
        .followModel = [](NICADAPTER_MODEL_STEP) {},
        .reloadTeamInterfaces = [](int) { return 0; },
        .vtActionsPossible = [](int) { return CNA_disabled_vlans() ? 0 : 1; },
        .vtSupportedAdapter = [](int) { return 1; },
        .vtInterfaces =
            [](int* count) -> const CNA_INTERFACE_ATTR* {
                *count = 0;
                // Null goes with the count of 0 just written, so a loop bounded by the count never
                // reads it.
                return nullptr;
            },
        .vtDeveloperTest = [] { return static_cast<int>(CLI_ERR_CLI_NOT_SUPPORTED); },
    };
}

void bind_test_model_services(const NICADAPTER_UPPER_SERVICES& services) { bind_kept_copy(g_bound, services, &nicadapter_bind_upper); }

void bind_test_model_services() { bind_test_model_services(test_model_services()); }

namespace {

const bool g_boundAtStart = (bind_test_model_services(), true);

}  // namespace
