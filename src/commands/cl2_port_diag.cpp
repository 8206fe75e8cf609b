// The ping, beacon and beacon status switches and the transceiver data test
// switch.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "display/dsp_diag.h"
#include "display/menu_items.h"
#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Argument functions hand each word to a set function and then to its check function, and the
// actions read the values back later, so a switch's argument function must run before its action.
// A word of digits is taken as a port and stored as the selected instance. With no port selected,
// the beacon actions walk the active ports, remember any failure and report a single code at the
// end, while ping does nothing.
bool digits(const char* word) {
    if (word == nullptr || *word == '\0') return false;
    // The cast to unsigned char is needed because isdigit is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    for (const char* c = word; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

// A port word that names an existing port, stored as the selected instance.
bool store_port(const char* word) {
    int instance = -1;
    // The digit test comes first, so a word such as "on" never reaches the port lookup. Nothing is
    // stored unless the word names a port.
    if (!digits(word) || cl2_port_word_instance(word, instance) != 0) return false;
    return cfi_setInstParam(std::to_string(instance).c_str()) == 0;
}

// The order matters: check_beacon takes no argument and judges what set_beacon has just stored.
bool beacon_word(const char* word) { return set_beacon(word) == 0 && check_beacon() == 0; }

int adapters_missing() { return nicadapter_CNAS_detected() ? 0 : static_cast<int>(CLI_ERR_CLI_NO_PORT); }

// 1 on, 0 off, -1 when the beacon row holds neither word.
int beacon_wanted() {
    const char* value = static_cast<const char*>(PortParam[PORTPARAM_BEACON].value);
    if (value == nullptr) return -1;
    if (strcasecmp(value, "on") == 0) return 1;
    if (strcasecmp(value, "off") == 0) return 0;
    return -1;
}

}  // namespace

// Takes either two words, port and host, or all six with count, packet size, timeout and ttl after
// them. Three to five words are refused, so the optional values cannot be given in part.
int cl2_validate_port_args_for_ping_IPv4(int argc, char** argv) {
    if (argc < 2 || argv == nullptr) return CLI_ERR_CLI_INV;
    if (!store_port(argv[0])) return CLI_ERR_CLI_INV;
    // Port and host are stored before the word count is fully judged, so a call with three words
    // fails but leaves both in place.
    if (set_ping_hostname(argv[1]) != 0 || check_ping_hostname() != 0) return CLI_ERR_CLI_INV;
    if (argc == 2) return 0;
    if (argc != 6) return CLI_ERR_CLI_INV;
    if (set_ping_count(argv[2]) != 0 || check_ping_count() != 0) return CLI_ERR_CLI_INV;
    if (set_ping_packet_size(argv[3]) != 0 || check_ping_packet_size() != 0) return CLI_ERR_CLI_INV;
    if (set_ping_timeout(argv[4]) != 0 || check_ping_timeout() != 0) return CLI_ERR_CLI_INV;
    if (set_ping_ttl(argv[5]) != 0 || check_ping_ttl() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_validate_port_args_for_beacon(int argc, char** argv) {
    if ((argc != 1 && argc != 2) || argv == nullptr) return CLI_ERR_CLI_INV;
    // The first word may be a port or a state: "2 on" stores port 2 and the state, while "on"
    // alone stores only the state and leaves the port selection as it was.
    if (digits(argv[0])) {
        if (!store_port(argv[0])) return CLI_ERR_CLI_INV;
    } else if (!beacon_word(argv[0])) {
        return CLI_ERR_CLI_INV;
    }
    if (argc == 2 && !beacon_word(argv[1])) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_validate_port_args_for_beacon_status(int argc, char** argv) {
    // No words is valid and leaves the port selection untouched, which lets the action report on
    // all active ports.
    if (argc == 0) return 0;
    if (argc != 1 || argv == nullptr || !store_port(argv[0])) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_ping_params(int count, char** list) {
    // A non-zero code leaves at once, so without adapters none of the words are stored.
    if (int rc = adapters_missing()) return rc;
    return cl2_validate_port_args_for_ping_IPv4(count, list);
}
int cl2_beacon_params(int count, char** list) {
    if (int rc = adapters_missing()) return rc;
    return cl2_validate_port_args_for_beacon(count, list);
}
int cl2_beacon_status_params(int count, char** list) {
    if (int rc = adapters_missing()) return rc;
    return cl2_validate_port_args_for_beacon_status(count, list);
}
int cl2_transceiverdmidatates_params(int count, char** list) {
    if (int rc = adapters_missing()) return rc;
    return cl2_validate_port_args(count, list);
}

int cl2_ping() {
    const int instance = cl2_selected_instance();
    // Returns 0 without pinging when no port is selected. The ping validator insists on a port, so
    // this branch is not the normal path.
    return instance >= 0 ? ping_pingIPv4_by_instance(instance) : 0;
}

int cl2_beacon() {
    const int on = beacon_wanted();
    // The wanted state is settled before any port is touched, so a row holding neither word
    // changes nothing.
    if (on < 0) return CLI_ERR_CLI_INV;
    const int selected = cl2_selected_instance();
    // A single port returns its own code, whereas the all-ports run below replaces whatever codes
    // it meets with CLI_ERR_CLI_WQMFAIL.
    if (selected >= 0) return portDiag_DisableEnableBeacon_implementation(selected, on);
    bool failed = false;
    nicadapter_each_port([&](int instance) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== About to set Port Beacon to: %s for %lld. CNA Port Index ===\n",
                   on ? "Enabled" : "Disabled", static_cast<long long>(instance) + 1);
        // The failure is only noted, so the remaining ports still get the new state.
        if (portDiag_DisableEnableBeacon_implementation(instance, on) != 0) failed = true;
    });
    return failed ? static_cast<int>(CLI_ERR_CLI_WQMFAIL) : 0;
}

int cl2_beacon_status() {
    const int selected = cl2_selected_instance();
    if (selected >= 0) return portDiag_displayPortBeaconStatus_implementation(selected);
    bool failed = false;
    nicadapter_each_port([&](int instance) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== About to Check Status for Port Beacon of %lld. CNA Port Index ===\n",
                   static_cast<long long>(instance) + 1);
        // As in cl2_beacon, one port that cannot be read does not hide the status of the others.
        if (portDiag_displayPortBeaconStatus_implementation(instance) != 0) failed = true;
    });
    return failed ? static_cast<int>(CLI_ERR_CLI_WQMFAIL) : 0;
}

int cl2_transceiverdmidatates() {
    // The shared test runner receives the test as a function pointer together with its title, so
    // port selection is not handled here.
    return cl2_gen_test(&diag_GetTransceiverDMIDataTestInteractive, "Transceiver DMI Data Test");
}
