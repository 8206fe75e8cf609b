// Ping from a port through the API's port-test service: the port's ping
// settings, the dialogue (or the port parameter rows that hold the switch's
// words), the response lines and the summary.
#include "display/dsp_diag.h"

#include "diag_internal.h"
#include "dsp_report_internal.h"

#include "display/dsp_print.h"
#include "display/menu_items.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_row.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr CNA_UINT32 kPingTestId = 0x200;
// Fixed, whatever count and timeout are asked for: at most 61 reads with a second's wait after
// each that finds the test running. A ping run that needs longer ends as a timeout.
constexpr int kPollLimit = 60;
// These are indexes into the port parameter table, so they have to move with its rows.
constexpr int kRowHostname = 27;
constexpr int kRowCount = 28;
constexpr int kRowPacketSize = 29;
constexpr int kRowTimeout = 30;
constexpr int kRowTtl = 31;
constexpr size_t kLineSize = 256;

const char* row_value(int row) {
    CFI_PARAM_ROW* table = dsp_report::port_params();
    return table ? static_cast<const char*>(table[row].value) : nullptr;
}

// One answer: the typed line, or the row's value in command-line use.
// `missing` is set when the row holds nothing; false when no line could be
// read (input ended), which ends the run rather than sending the defaults.
bool answer(const char* prompt, long long current, int row, std::string& text, bool& missing) {
    // Both outputs are reset first, so nothing from an earlier question can be taken for this
    // answer.
    missing = false;
    text.clear();
    if (cfi_in_interactive_mode()) {
        // The prompt itself is the format string, so each prompt must hold exactly one %lld to
        // match the long long passed here.
        TRACEN_LOG(TRACEN_LEVEL_USER, prompt, current);
        char line[kLineSize] = {};
        if (cfi_ui_readUserInput(line, sizeof line) != 0) return false;
        text = line;
        return true;
    }
    const char* value = row_value(row);
    if (value == nullptr)
        missing = true;
    else
        text = value;
    return true;
}

// Describes one numeric question. The member pointer reaches only 32-bit fields; the TTL has 16
// bits, so its entry leaves field null and the caller passes a pointer to the TTL instead.
struct PingValue {
    const char* prompt;
    int row;
    CNA_UINT32 PING_PARAMS::*field;
    unsigned long long max;
};

// One value of the run: 0 (stored, or kept for an empty line) or 100.
int read_ping_value(NICADAPTER_PORT_ENTRY* port, const PingValue& v, CNA_UINT16* ttl) {
    PING_PARAMS& p = port->port_misc.ping;
    // A non-null ttl decides where the value lives. The member pointer is null in that case and
    // must not be followed, here or in the store below.
    const long long current = ttl ? *ttl : p.*(v.field);
    bool missing = false;
    std::string text;
    if (!answer(v.prompt, current, v.row, text, missing)) return CLI_ERR_CLI_INV;
    if (missing) {
        // This resets the port's whole ping entry, target included. run_ping therefore keeps the
        // target in a local variable and stores it again before the start.
        if (ping_set_ping_defaults(port) != 0) return CLI_ERR_CLI_INV;
        text = std::to_string(ttl ? *ttl : p.*(v.field));
    }
    if (text.empty()) return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    // Zero is refused along with numbers that are too large. A TTL of 70000 exceeds 65535 and is
    // turned away; the cast to 16 bits would have made it 4464.
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    // A value the field cannot hold would be sent as some other number.
    if (!nutils_only_digits(text.c_str()) || n <= 0 || errno == ERANGE || static_cast<unsigned long long>(n) > v.max) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        return CLI_ERR_CLI_INV;
    }
    if (ttl)
        *ttl = static_cast<CNA_UINT16>(n);
    else
        p.*(v.field) = static_cast<CNA_UINT32>(n);
    return 0;
}

int run_ping(int instance) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    DSP_INSTANCE at{};
    if (!dsp_instance_entries(instance, &at)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to ping. No port.\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    NICADAPTER_PORT_ENTRY* port = at.port;
    PING_PARAMS& p = port->port_misc.ping;
    TRACEN_LOG(TRACEN_LEVEL_USER, "------------------\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "ping IPv4\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "------------------\n");

    char text[kLineSize] = {};
    // The stored target is turned into text and parsed back. If that works, the text is shown as
    // the default and target already holds the address for an empty answer. If not, the stored
    // target is cleared and the brackets stay empty.
    nicadapter_IPaddToStr(&p.PingTarget, text, 4);
    CNA_IPADDR target{};
    if (nicadapter_StrToIPv4(text, &target) != 0) {
        p.PingTarget = {};
        text[0] = '\0';
    }

    std::string typed;
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Hostname or IPv4 [%s]: ", text);
        char line[kLineSize] = {};
        if (cfi_ui_readUserInput(line, sizeof line) != 0) return CLI_ERR_CLI_INV;
        typed = line;
    } else {
        const char* value = row_value(kRowHostname);
        if (value == nullptr) return CLI_ERR_CLI_INV;
        // Takes at most 255 characters of the row, the same bound the 256-byte input line sets for
        // a typed name.
        typed.assign(value, strnlen(value, 255));
    }
    // An empty answer skips the lookup and keeps the address parsed above. A name that cannot be
    // resolved ends the run before the stored target changes.
    if (!typed.empty()) {
        target = {};
        if (ping_get_ip_for_hostname(typed.c_str(), &target) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to use this address.\n");
            return CLI_ERR_CLI_INV;
        }
        p.PingTarget = target;
    }

    // Asked in this order, and each accepted value goes into the port's entry at once, not into a
    // copy as in the loopback dialogue. It is then the value offered at the next ping.
    static constexpr PingValue kValues[] = {
        {"Ping Count [%lld]: ", kRowCount, &PING_PARAMS::PingCount, 0xFFFFFFFFull},
        {"Packet Size [%lld]: ", kRowPacketSize, &PING_PARAMS::PacketSize, 0xFFFFFFFFull},
        {"Timeout (ms) [%lld]: ", kRowTimeout, &PING_PARAMS::Timeout, 0xFFFFFFFFull},
    };
    for (const PingValue& v : kValues)
        if (int rc = read_ping_value(port, v, nullptr)) return rc;
    constexpr PingValue kTtl = {"TTL [%lld]: ", kRowTtl, nullptr, 0xFFFFull};
    if (int rc = read_ping_value(port, kTtl, &p.TTL)) return rc;

    cfi_signalCheck();  // no ping starts once the run is told to end
    // Here a failed registration ends the run, unlike in the loopback test: the line for each
    // reply is printed by the event handler alone.
    if (cnainterface_registerForEvent(CNA_EVENT_PING_RESPONSE, &ping_IPv4PingEventHandler) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to register event.\n");
        return CLI_ERR_CLI_INV;
    }
    const auto unregister = [] { cnainterface_unRegisterForEvent(CNA_EVENT_PING_RESPONSE, &ping_IPv4PingEventHandler); };

    // Stored again because a missing parameter row resets the entry, target included, after the
    // address was set.
    p.PingTarget = target;
    CNA_PORT_TEST_CFG cfg{};
    cfg.Ping.TestID = kPingTestId;
    cfg.Ping.PingCount = p.PingCount;
    cfg.Ping.PacketSize = p.PacketSize;
    cfg.Ping.Timeout = p.Timeout;
    cfg.Ping.TargetAddress = p.PingTarget;
    cfg.Ping.TTL = p.TTL;
    CNA_HANDLE test = 0;
    // A refused start leaves no test to destroy, only the handler to remove. An unsupported port
    // gets its own message and code; other failures share one.
    if (int rc = cnainterface_startPortTest(dsp_report::port_handle(port), cfg, &test)) {
        unregister();
        if (rc == CLI_ERR_WQM_NOT_SUPPORTED) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Ping test is not supported on the selected port.\n");
            return CLI_ERR_CLI_NOT_SUPPORTED;
        }
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to start port test.\n");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Pinging %s ...\n", nicadapter_IPToStr(&p.PingTarget));

    dsp_diag::poll_while_running(&cnainterface_getPortTestStatus, test, kPollLimit);
    CNA_PORT_TEST_STATUS status{};
    // A failed read does not skip the rest: the summary then shows zero counts, and the test and
    // the handler are still cleaned up below.
    if (cnainterface_getPortTestStatus(test, &status) != 0) status = {};
    TRACEN_LOG(TRACEN_LEVEL_USER, "Summary: ping failed %u, ping success %u ping timeout %u\n", status.Failed,
               status.Passed, status.Timeouts);
    // Destroyed before the handler goes, so replies that arrive during the teardown are still
    // printed.
    cnainterface_destroyPortTest(test);
    unregister();
    // A test still running after its waits was cut short: no result.
    return status.Status == CNA_PORT_TEST_STATUS_RUNNING ? static_cast<int>(CLI_ERR_WQM_TIMEOUT) : 0;
}

}  // namespace

// The entry is cleared as a whole before the values are set, so a stored target is lost as well.
int ping_set_ping_defaults(NICADAPTER_PORT_ENTRY* pport) {
    if (pport == nullptr) return 1;
    PING_PARAMS& p = pport->port_misc.ping;
    p = {};
    p.TestID = kPingTestId;
    p.PingCount = 5;
    p.PacketSize = 526;
    p.Timeout = 1000;
    p.TTL = 30;
    return 0;
}

// Text that parses as an IPv4 address is used without a lookup; only other text goes to the
// resolver. Returns 1 for a null argument and 2 for a name that was not found, and leaves the
// address untouched in both cases.
int ping_get_ip_for_hostname(const char* text, CNA_IPADDR* address) {
    if (text == nullptr || address == nullptr) return 1;
    CNA_IPADDR parsed{};
    if (nicadapter_StrToIPv4(text, &parsed) == 0) {
        *address = parsed;
        address->Type = CNA_IPADDR_TYPE_IPV4;
        return 0;
    }
    uint8_t bytes[4] = {};
    if (!plat::lookup_ipv4(text, bytes)) return 2;
    *address = {};
    // The address was cleared first, so only these four bytes of its data are filled and the rest
    // stay zero.
    std::memcpy(address->Data, bytes, sizeof bytes);
    address->Type = CNA_IPADDR_TYPE_IPV4;
    return 0;
}

// Prints one line for each response and keeps no totals; the counts in the summary come from the
// test's status. A timeout has no round trip to show, so its line carries no numbers.
CNA_STATUS ping_IPv4PingEventHandler(CNA_EVENT* event) {
    if (event == nullptr || event->EventID != CNA_EVENT_PING_RESPONSE) return 0;
    const CNA_PING_RESPONSE& r = event->Payload.pingResponse;
    switch (r.ResponseCode) {
        case 1: TRACEN_LOG(TRACEN_LEVEL_USER, "Ping Response Received, roundtrip=%u ms, hops=%u\n", r.TimeMS, r.Hops); break;
        case 2: TRACEN_LOG(TRACEN_LEVEL_USER, "Ping Response Timeout\n"); break;
        case 3:
            TRACEN_LOG(TRACEN_LEVEL_USER, "Ping Response Error TTL Expired, roundtrip=%u ms, hops=%u\n", r.TimeMS, r.Hops);
            break;
        case 4:
            TRACEN_LOG(TRACEN_LEVEL_USER, "Ping Response Error Dest Unreachable, roundtrip=%u ms, hops=%u\n", r.TimeMS,
                       r.Hops);
            break;
        default:
            TRACEN_LOG(TRACEN_LEVEL_USER, "Ping Response Error (Other), roundtrip=%u ms, hops=%u\n", r.TimeMS, r.Hops);
            break;
    }
    return 0;
}

int ping_pingIPv4_by_instance(int instance) { return run_ping(instance); }
int ping_pingIPv4() { return run_ping(-1); }

int PORTDIAG_Ping() {
    const int rc = ping_pingIPv4();
    dsp_pause_by_rule();
    return rc;
}
