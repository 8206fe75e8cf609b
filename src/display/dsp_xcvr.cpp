// Transceiver sensor lines and Wake-on-LAN filter words.
#include "display/dsp_print.h"
#include "display/dsp_words.h"
#include "display/reports.h"

#include "framework/tracen.h"

#include <cstdio>
#include <cstring>

// Formats records that the caller has already read into user-level report lines; nothing here
// reads a port or reports a failure. The environment record is regrouped into a local table of
// sensors, and one shared printer writes each as five value lines, a status line and a blank line.
// The filter path walks a flat buffer slot by slot, then in rows of 16 bytes and groups of 4.
// Status codes above 5 come out as OTHER, so the word lookup never leaves its table.
const char* dsp_dmi_status_description(uint32_t status) {
    static const char* const words[] = {"UNKNOWN", "HIGHALARM", "HIGHWARNING", "NORMAL", "LOWWARNING", "LOWALARM"};
    return status < sizeof(words) / sizeof(words[0]) ? words[status] : "OTHER";
}

namespace {

struct Sensor {
    const char* name;
    const char* status_name;
    uint8_t status;
    // value, HighAlarm, HighWarn, LowWarn, LowAlarm
    float values[5];
    bool four_places;  // the optical powers are small: four decimals
};

// The suffix at index i labels values[i], so this table, the array order and the initialisers of
// the sensors must change together. The empty first suffix leaves the bare name for the reading
// itself: Temp, then TempHighAlarm.
void print_sensor(const Sensor& s) {
    static const char* const suffixes[] = {"", "HighAlarm", "HighWarn", "LowWarn", "LowAlarm"};
    for (int i = 0; i < 5; ++i) {
        // The longest label, such as VoltageHighAlarm, has 16 characters, exactly the padded
        // width, so the colons line up.
        char label[40];
        std::snprintf(label, sizeof label, "%s%s", s.name, suffixes[i]);
        TRACEN_LOG(TRACEN_LEVEL_USER, s.four_places ? "%-16s : %.04f\n" : "%-16s : %.02f\n", label,
                   static_cast<double>(s.values[i]));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%-16s : %u (%s)\n", s.status_name, static_cast<unsigned>(s.status),
               dsp_dmi_status_description(s.status));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

}  // namespace

void dsp_print_DMI_environment(const CNA_DMI_ENVIRONMENT& e) {
    // Every sensor prints: the valid flags are not trusted by the report.
    const Sensor sensors[] = {
        {"Temp", "TempStatus", e.TempStatus,
         {e.Temp, e.TempHighAlarm, e.TempHighWarn, e.TempLowWarn, e.TempLowAlarm}, false},
        {"Voltage", "VoltageStatus", e.VoltageStatus,
         {e.Voltage, e.VoltageHighAlarm, e.VoltageHighWarn, e.VoltageLowWarn, e.VoltageLowAlarm}, false},
        {"TxBias", "TxBiasStatus", e.TxBiasStatus,
         {e.TxBias, e.TxBiasHighAlarm, e.TxBiasHighWarn, e.TxBiasLowWarn, e.TxBiasLowAlarm}, false},
        {"TxPower", "TxPowerStatus", e.TxPowerStatus,
         {e.TxPower, e.TxPowerHighAlarm, e.TxPowerHighWarn, e.TxPowerLowWarn, e.TxPowerLowAlarm}, true},
        {"RxPower", "RxPowerStatus", e.RxPowerStatus,
         {e.RxPower, e.RxPowerHighAlarm, e.RxPowerHighWarn, e.RxPowerLowWarn, e.RxPowerLowAlarm}, true},
    };
    for (const auto& s : sensors) print_sensor(s);
}

// Reads exactly four bytes and returns a static buffer that the next call overwrites, so use or
// copy the text first. Bytes 01 ff 00 10 give 01ff0010.
const char* get_filter_str(const uint8_t* bytes) {
    static char text[24];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", static_cast<unsigned>(bytes[0]),
                  static_cast<unsigned>(bytes[1]), static_cast<unsigned>(bytes[2]), static_cast<unsigned>(bytes[3]));
    return text;
}

// The buffer must hold DSP_WOL_FILTER_COUNT slots of DSP_WOL_FILTER_SLOT_SIZE bytes; the first 128
// bytes of each slot are printed.
void dsp_print_WOL_filters(const uint8_t* buffer) {
    for (int f = 0; f < DSP_WOL_FILTER_COUNT; ++f) {
        const uint8_t* slot = buffer + static_cast<size_t>(f) * DSP_WOL_FILTER_SLOT_SIZE;
        const long long number = f + 1;
        TRACEN_LOG(TRACEN_LEVEL_USER, "Enable WOL Filter %2lld         : %s\n", number, dsp_display_NA());
        for (int r = 0; r < 8; ++r) {
            // The range counts four-byte groups in hex, not bytes: row 3 is headed 0c-0f and
            // starts at byte 48 of the slot.
            TRACEN_LOG(TRACEN_LEVEL_USER, "WOL Filter %2lld Pattern   %02x-%02x:", number, 4 * r, 4 * r + 3);
            for (int c = 0; c < 4; ++c) TRACEN_LOG(TRACEN_LEVEL_USER, " %s", get_filter_str(slot + 16 * r + 4 * c));
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
        // Pauses between filters only, so the last one leaves any pause to the caller.
        if (f + 1 < DSP_WOL_FILTER_COUNT) dsp_pause_by_rule();
    }
}
