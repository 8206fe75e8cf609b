/*
 * Supplies fixed answers for the services the parameter layer calls upward, and binds them during
 * static initialisation. test_param_services() builds a new record by value on each call, so a
 * test can alter its copy without touching the neutral answers. Both bind overloads end in the one
 * that takes a record, which passes it with g_bound and params_bind_upper to bind_kept_copy.
 */
#include "test_params.h"

#include "kept_record.h"

#include <memory>

namespace {

std::unique_ptr<PARAMS_UPPER_SERVICES> g_bound;
// Each record from test_param_services() hands out this one object's address, so whatever a test
// writes into it survives a rebind.
configurable_params g_record{};

}  // namespace

PARAMS_UPPER_SERVICES test_param_services() {
    return PARAMS_UPPER_SERVICES{
        .teamsCount = [] { return 0; },
        .showTeams = [](FILE*) { return 0; },
        .teamTable = []() -> TEAM_TABLE* { return nullptr; },
        .findPortIdxForMember = [](const char*) { return -1; },
        .beforeDisplayTeamsList = [] { return 0; },
        .setInterfaceReloadNeeded = [](int) {},
        .setVlanRefreshNeeded = [](int) {},
        .saveVtBeforeAddressChange = [](int*) { return 0; },
        .restoreVtAfterAddressChange = [] { return 0; },
        .readParam = [](void*, CFI_PARAM_ROW*, int, const char*) { return 44; },  // keep every value
        // A record without interface properties: every value refused.
        .configurableParams = []() -> configurable_params* { return &g_record; },
        .ifpIsValueValid = [](const char*, CNA_UINT32) { return 0; },
        .ifpSetValue = [](const char*, CNA_UINT32) { return 100; },
        .ifpFormattedValue = [](CNA_UINT32, CNA_UINT32) { return ""; },
    };
}

void bind_test_param_services(const PARAMS_UPPER_SERVICES& services) {
    bind_kept_copy(g_bound, services, &params_bind_upper);
}

void bind_test_param_services() { bind_test_param_services(test_param_services()); }

namespace {

const bool g_boundAtStart = (bind_test_param_services(), true);

}  // namespace
