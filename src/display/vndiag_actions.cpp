// The diagnostic tool's actions: port selection, the port list, the tests on
// the selected port, the default and full test sets and the run over every port.
#include "display/vndiag.h"

#include "display/menu_items.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

#include <cna/cna_host.h>

#include <cstdio>
#include <cstring>

namespace {

// Selects a port and runs the adapter tests on it, singly, as a marked set, or as the full set
// over the ports in turn. The port and loop count come from the record behind vndiag_get_vndiag:
// the interface action fills selectedPort, and a test goes through a helper that makes that port
// the current instance before the handler starts. The sets call back into vndiag_doExecute, so a
// test reports the same way whether it was named alone or picked by its mark. Actions that walk
// the ports first check that the model and an adapter are present.
constexpr const char* kNoCNAs = "No CNAs Detected in system";

// Results of the model's lookups; use them only after entries_of has returned true, which is when
// all three are known to be non-null.
struct PortEntries {
    NICADAPTER_ACTIVE_PORT* active;
    NICADAPTER_ADAPTER_ENTRY* adapter;
    NICADAPTER_PORT_ENTRY* port;
};

// 0 when the ports can be walked; else the model's or the detection's code.
int model_ready() {
    // The first check covers an absent model, the second a system without adapters, where
    // nicadapter_noCNAs supplies the code. Callers return a nonzero result before they touch a
    // port.
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    return 0;
}

// The port's model entries; a port missing one prints the notice instead.
bool entries_of(int instance, PortEntries& e) {
    // Instances are 0-based. The record is overwritten even when the result is false, so it may
    // then mix null and valid pointers.
    e = {nicadapter_get_instance_struct(instance), nicadapter_get_instance_adapter(instance),
         nicadapter_get_instance_port(instance)};
    if (e.active != nullptr && e.adapter != nullptr && e.port != nullptr) return true;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
    return false;
}

// The port's entry in the host interface list; null when it has none.
const CNA_INTERFACE_ATTR* host_interface(const NICADAPTER_PORT_ENTRY* port) {
    const NICADAPTER_GLOB* glob = get_pglob();
    if (glob == nullptr || port == nullptr) return nullptr;
    // Matched by the interface name saved with the port, so the host list need not be in port
    // order.
    return findInterfaceForIfName(port->interace_attr.Name, glob->interfaces, glob->interface_count);
}

// Shown numbers count from 1 while the model counts from 0: instance 0 on adapter 0 prints as "1.
// CNA: 1". All three pointers must be non-null.
void port_line(int level, int instance, const PortEntries& e) {
    TRACEN_LOG(level, "%2lld. CNA: %lld CNA Port index: %lld (CNA Physical Port: %lld) CNA Model: %s\n",
               static_cast<long long>(instance) + 1, static_cast<long long>(e.active->adapter_idx) + 1,
               static_cast<long long>(adjustPortIndexDisplay(instance)),
               static_cast<long long>(e.port->port.PhysPortNo) + 1, e.adapter->adapter.Model);
}

// The entry must not be null; the callers test it first, since a port may have no host interface.
void interface_line(int level, const CNA_INTERFACE_ATTR* host) {
    TRACEN_LOG(level, "    Interface: MAC: %17s Description: \"%s\"\n", get_CNA_MACADDR_string(&host->MacAddr),
               host->Description);
}

// Selects the tool's port as the instance the test handlers run on, and as
// the current one for the questions asked before they run.
void select_instance() {
    const int instance = vndiag_get_vndiag()->selectedPort;
    char text[32];
    // The command parameter is built from the 1-based number as text, while the model call below
    // takes the 0-based one: selectedPort 2 gives "3" here and 2 there.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(instance) + 1);
    cfi_setInstParam(toIndexStr(text));
    if (nicadapter_valid_instance(instance)) nicadapter_set_current_instance(instance);
}

// The handler takes no port argument, so the selection has to come first; otherwise it would work
// on whichever instance was set before.
int run_test(int (*handler)()) {
    select_instance();
    return handler();
}

int run_direct(int (*test)()) {
    select_instance();
    return test();
}

int run_loopback(int (*suppressed)(CNA_UINT8), int (*handler)()) {
    select_instance();
    // Needed besides the table marks, because -L or -E given by itself reaches this point without
    // its marks being read.
    if (suppressed(1)) return CLI_ERR_CLI_INV;
    const VNDIAG_UPPER_SERVICES& upper = vndiag_upper();
    int32_t count = vndiag_get_vndiag()->loopCount;
    // Brings the count into 1 to 65535: 0 becomes 1, 5 stays 5 and 70000 becomes 65535.
    if (count < 1) count = 1;
    if (count > 65535) count = 65535;
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    // The check runs only if the text was accepted, and the on-error setting is written only after
    // both have returned 0.
    if (upper.setLoopbackNumberOfTests(text) == 0 && upper.checkLoopbackNumberOfTests() == 0) {
        upper.setLoopbackOnError("0");
        upper.checkLoopbackOnError();
    }
    return handler();
}

// -a and -D: every marked row not suppressed by the user; 100 when any failed.
int run_set(bool all) {
    int sum = 0;
    for (VNDIAG_SWITCH_PAIR* row = vndiag_switch_table(); row->shortName != nullptr; ++row) {
        // -E has the test mark but not the default mark, so -a runs it and -D does not. The rows
        // of -a, -D and -z must stay unmarked, or a set would start itself again.
        if (!(all ? row->isTest : row->isDefault)) continue;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, all ? "(all option)Trying to run a test %s\n" : "(default option)Trying to run a test %s\n",
                   row->shortName);
        // A test the user negated is passed over and does not count as a failure.
        if (vndiag_is_switch_suppressed(row->shortName)) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Skipping (user request): %s\n", row->help);
            continue;
        }
        VNDIAG_SWITCH_ARGS args{};
        // Only remembers that something failed, so the remaining tests still run.
        if (vndiag_doExecute(row, &args) != 0) sum = 1;
    }
    return sum != 0 ? CLI_ERR_CLI_INV : 0;
}

}  // namespace

int vndiag_action_interface(VNDIAG_SWITCH_ARGS* args) {
    VNDIAG_INFO* info = vndiag_get_vndiag();
    if (info == nullptr || args == nullptr) return CLI_ERR_CLI_INV;
    // No port counts as selected until one matches, so a failed search does not keep an earlier
    // choice.
    info->selectedPort = -1;
    if (const int rc = model_ready()) return rc;
    int remembered = 0;
    for (int instance = 0; instance < nicadapter_get_number_of_active_ports(); ++instance) {
        PortEntries e;
        if (!entries_of(instance, e)) {
            remembered = CLI_ERR_CLI_NO_PORT;
            continue;
        }
        port_line(TRACEN_LEVEL_TRACE, instance, e);
        const CNA_INTERFACE_ATTR* host = host_interface(e.port);
        // The name to compare comes from the host entry, so a port without one cannot be selected.
        if (host == nullptr) continue;
        interface_line(TRACEN_LEVEL_TRACE, host);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%2lld. Comparing A: \"%s\"\n", static_cast<long long>(instance) + 1, host->Alias);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%2lld. Comparing B: \"%s\"\n", static_cast<long long>(instance) + 1,
                   args->interfaceName);
        // Exact and case-sensitive; the first port with this alias wins.
        if (std::strcmp(host->Alias, args->interfaceName) == 0) {
            // A non-empty name here is what the second pass takes as the sign that a port was
            // chosen.
            std::snprintf(info->interfaceName, sizeof info->interfaceName, "%s", args->interfaceName);
            info->selectedPort = instance;
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "MACH !!! \n");
            return remembered;
        }
    }
    return CLI_ERR_CLI_INV;
}

// This handler and the three below come from the bound upper record, so that record must be in
// place before any of them is used.
int vndiag_action_registerstest(VNDIAG_SWITCH_ARGS*) { return run_test(vndiag_upper().registerTest); }
int vndiag_action_interrupttest(VNDIAG_SWITCH_ARGS*) { return run_test(vndiag_upper().interruptTest); }
int vndiag_action_HWtest(VNDIAG_SWITCH_ARGS*) { return run_test(vndiag_upper().hwTest); }
int vndiag_action_LED(VNDIAG_SWITCH_ARGS*) { return run_test(vndiag_upper().ledTest); }
// The flash and link tests are called directly, so they do not depend on the upper record.
int vndiag_action_FLASH(VNDIAG_SWITCH_ARGS*) { return run_direct(&diag_FlashTest); }
int vndiag_action_linkstatustest(VNDIAG_SWITCH_ARGS*) { return run_direct(&diag_LinkTest); }

int vndiag_action_internalloopbacktest(VNDIAG_SWITCH_ARGS*) {
    // The handler is fetched before run_loopback asks about suppression, so the upper record must
    // be bound even when the test is then refused.
    return run_loopback(&CNA_is_internal_lopppack_suppressed_for_ALL, vndiag_upper().intLoopback);
}
int vndiag_action_externalloopbacktest(VNDIAG_SWITCH_ARGS*) {
    return run_loopback(&CNA_is_external_lopppack_suppressed_for_ALL, vndiag_upper().extLoopback);
}

int vndiag_action_ALL(VNDIAG_SWITCH_ARGS*) { return run_set(true); }
int vndiag_action_DEFAULT(VNDIAG_SWITCH_ARGS*) { return run_set(false); }

int vndiag_action_viewinterfaces(VNDIAG_SWITCH_ARGS*) {
    if (const int rc = model_ready()) return rc;
    int result = 0;
    nicadapter_each_port([&](int instance) {
        PortEntries e;
        if (!entries_of(instance, e)) {
            result = CLI_ERR_CLI_NO_PORT;
            return;
        }
        port_line(TRACEN_LEVEL_USER, instance, e);
        if (const CNA_INTERFACE_ATTR* host = host_interface(e.port)) interface_line(TRACEN_LEVEL_USER, host);
        CNA_INTERFACE_ATTR attr;
        // Cleared so that no field is indeterminate going into the call; the alias is printed only
        // when the status is 0.
        std::memset(&attr, 0, sizeof attr);
        const CNA_STATUS status = cnaGetInterface(e.port->interace_attr.Name, &attr);
        if (status == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface ID: \"%s\"\n", attr.Alias);
        result = static_cast<int>(status);
    });
    return result;
}

// Runs the full set on the ports in turn, writing over the port and name that -i stored. The
// user's negations still apply: "-z -nF" leaves out the flash test on each port.
int vndiag_action_adapterstests(VNDIAG_SWITCH_ARGS*) {
    VNDIAG_INFO* info = vndiag_get_vndiag();
    if (const int rc = model_ready()) return rc;
    int result = 0;
    int sum = 0;
    constexpr const char* kFrame = "===========================================\n";
    nicadapter_each_port([&](int instance) {
        PortEntries e;
        if (!entries_of(instance, e)) {
            result = CLI_ERR_CLI_NO_PORT;
            return;
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", kFrame);
        port_line(TRACEN_LEVEL_USER, instance, e);
        const CNA_INTERFACE_ATTR* host = host_interface(e.port);
        if (host != nullptr) {
            interface_line(TRACEN_LEVEL_USER, host);
            // The precision of 127 leaves the last byte of the 128-byte name for the terminator.
            std::snprintf(info->interfaceName, sizeof info->interfaceName, "%.127s", host->Alias);
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", kFrame);
        // Must be set before the tests start, since each one reads its port from the record.
        info->selectedPort = instance;
        VNDIAG_SWITCH_ARGS args{};
        const int rc = vndiag_action_ALL(&args);
        // vndiag_action_ALL gives 0 or CLI_ERR_CLI_INV, so a nonzero sum means that at least one
        // port failed.
        sum += rc;
        const char* outcome = rc != 0 ? "FAILURE" : "Success";
        if (host != nullptr)
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s for %s\n", outcome, host->Description);
        else
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s for %lld\n", outcome, static_cast<long long>(instance) + 1);
    });
    TRACEN_LOG(TRACEN_LEVEL_USER, sum != 0 ? "FAILURE for ALL or some Ports\n" : "Success for ALL Ports\n");
    // A failed test outweighs a port with missing entries; CLI_ERR_CLI_NO_PORT is returned only
    // when the sum stayed 0.
    return sum != 0 ? CLI_ERR_CLI_INV : result;
}
