// The port beacon (identification LED), the raw transceiver data test and
// the byte-order routine of the port diagnostics.
#include "display/dsp_diag.h"

#include "dsp_report_internal.h"

#include "cna/cna_sff.h"
#include "display/dsp_print.h"
#include "display/menu_items.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include <utility>

namespace {

// These are the states as the status read reports them; the set call takes 1 and 0 instead.
constexpr CNA_UINT32 kBeaconOn = 1;
constexpr CNA_UINT32 kBeaconOff = 2;

// An instance of -1 stands for the port model's current one. The record is cleared before the
// lookup, and false means the port's entries were not found.
bool entries_of(int instance, DSP_INSTANCE& at) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    at = {};
    return dsp_instance_entries(instance, &at);
}

// The code is worked out before the call, so the operation's output is already shown when the
// pause comes, and the code passes through unchanged.
int paused(int rc) {
    dsp_pause_by_rule();
    return rc;
}

// The wrappers answer CLI codes: their texts come from the CLI table, where
// the codes passed through from the API keep the API's text. A read that
// succeeded with an odd state is shown with the API's "no error" text.
const char* wrapper_code_text(int rc) {
    if (rc == 0) {
        const char* text = cnainterface_getNETWQMAPIErrorDescription(0);
        return text ? text : "";
    }
    const char* text = cliret_getDescription(rc);
    // An empty text counts as missing, so the lookup moves on to the API's table; the result is
    // never null and can go straight to a %s.
    if (text != nullptr && *text != '\0') return text;
    text = cnainterface_getNETWQMAPIErrorDescription(rc);
    return text ? text : "";
}

}  // namespace

// Every value other than 1 reads as "Disabled", so a caller that has to notice an odd state must
// compare the value itself, as the status display does.
const char* portDiag_getBeaconStatus_description(CNA_UINT32 value) {
    return value == kBeaconOn ? "Enabled" : "Disabled";
}

int portDiag_displayPortBeaconStatus_implementation(int instance) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return CLI_ERR_CLI_PORTINV;
    // Zero is neither state. If the read succeeds but leaves it so, both tests below fail and the
    // run ends with CLI_ERR_CLI_WQMFAIL, not with a false "Disabled".
    CNA_UINT32 status = 0;
    const int rc = cnainterface_getBeaconStatus(dsp_report::port_handle(at.port), &status);
    if (rc == 0 && status == kBeaconOn) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Beacon status: Enabled\n");
        return 0;
    }
    if (rc == 0 && status == kBeaconOff) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Beacon status: Disabled\n");
        return 0;
    }
    const char* text = wrapper_code_text(rc);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to get Beacon status (%s)\n", text);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to display Beacon Status; rc=%lld (%s)\n", static_cast<long long>(rc),
               text);
    // A state the LED cannot be in is no status that was read.
    return rc != 0 ? rc : static_cast<int>(CLI_ERR_CLI_WQMFAIL);
}

int portDiag_DisableEnableBeacon_implementation(int instance, int on) {
    DSP_INSTANCE at;
    if (!entries_of(instance, at)) return CLI_ERR_CLI_PORTINV;
    const char* word = portDiag_getBeaconStatus_description(on ? kBeaconOn : kBeaconOff);
    // Any non-zero `on` is passed as 1. Switching off passes 0, although the word for the message
    // was looked up with the read state 2.
    const int rc = cnainterface_setBeaconStatus(dsp_report::port_handle(at.port), on ? 1 : 0);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set Beacon to: %s (%s)\n", word, wrapper_code_text(rc));
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully set Beacon to: %s\n", word);
    }
    return rc;
}

// The three menu forms work on the current port and pause after the result; the implementations do
// not pause, so they can also run for a given instance.
int portDiag_DisplayBeaconStatus() { return paused(portDiag_displayPortBeaconStatus_implementation(-1)); }
int portDiag_EnableBeacon() { return paused(portDiag_DisableEnableBeacon_implementation(-1, 1)); }
int portDiag_DisableBeacon() { return paused(portDiag_DisableEnableBeacon_implementation(-1, 0)); }

// The test does not switch the LED: it passes with 0 when the state can be read as on or off, and
// otherwise returns the display's code.
int portDiag_BeaconTest() {
    DSP_INSTANCE at;
    if (!entries_of(-1, at)) return paused(CLI_ERR_CLI_PORTINV);
    return paused(portDiag_displayPortBeaconStatus_implementation(-1));
}

int diag_GetTransceiverDMIDataTestInteractive() {
    // Without adapters or the port's entries the result is 1, with no message and no pause.
    if (!nicadapter_CNAS_detected()) return 1;
    DSP_INSTANCE at;
    if (!entries_of(-1, at)) return 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Transceiver DMI Data Test Starts ...\n");
    unsigned char pages[512] = {};
    // The size goes in as the buffer's capacity, 512, and is printed after success as the number
    // of bytes returned.
    CNA_SIZE size = sizeof pages;
    const CNA_STATUS st = cnaGetTransceiverDMIData(dsp_report::port_handle(at.port), &size, pages);
    if (st != 0) {
        // The API is called directly here, so its status is looked up in the API's table alone,
        // not through wrapper_code_text.
        const char* text = cnainterface_getNETWQMAPIErrorDescription(static_cast<int>(st));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Error: Failed with error %lld (%s)\n", static_cast<long long>(st),
                   text ? text : "");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully returned %u bytes\n", static_cast<unsigned>(size));
    }
    return paused(static_cast<int>(st));
}

// Reverses the buffer in place by swapping from both ends inwards and returns the number of swaps.
// Five bytes 1 2 3 4 5 become 5 4 3 2 1 with 2 swaps, the middle one staying put. A null buffer or
// fewer than two bytes gives 0.
int portDiag_chg_endian(unsigned char* buffer, int n) {
    if (buffer == nullptr || n < 2) return 0;
    for (int i = 0; i < n / 2; ++i) std::swap(buffer[i], buffer[n - 1 - i]);
    return n / 2;
}
