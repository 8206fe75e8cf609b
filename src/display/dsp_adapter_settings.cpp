// The configured port settings: one line per setting the port reports as
// readable in its support masks, in the order of the port parameter table.
#include "display/dsp_words.h"
#include "display/reports.h"

#include "framework/tracen.h"

namespace {

using P = CNA_PORT_PROPERTIES;
using X = DSP_SETTINGS_EXTRAS;

// Prints the port settings by walking one table whose rows hold a format, a support bit, a
// condition and a function that fetches the value. For each row the printer first asks whether the
// port supports it, then calls the row's function on the port properties or the extras and logs
// the result. The order of the table is the order of the report, so moving a row moves its line.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }
const char* on_off(uint32_t v) { return dsp_get_boolean_on_off_description(v); }
// Each large send setting is one bit of LSOEnabled. With the value 5, bits 0 and 2 are set, so the
// rows for those two pass 1 on and the rows for bits 1 and 3 pass 0.
const char* lso_bit(const P& p, int bit) { return on_off((p.LSOEnabled >> bit) & 1u); }

// Chooses the support mask in which a row's bit is tested. The same bit value stands for different
// settings in the two masks: 0x1 is checksum offload under GET and PXE under GET2.
enum Mask { GET, GET2, ALWAYS };
// A second test for rows whose mask bit alone does not decide whether the line applies.
enum Cond { ANY, JUMBO_FLAGS, FRAME_SIZE, LRO };

// A line's value is a word (`word`) or a number (`number`).
struct SettingLine {
    // The conversion must fit the function the row sets: %s for a word, %lld for a number. The
    // format reaches the logger as a variable, so a mismatch in a new row is easy to miss at build
    // time.
    const char* format;
    Mask mask;
    // Not tested against a mask when the row's mask is ALWAYS. The type is unsigned because the
    // table uses the top bit, 0x80000000.
    uint32_t bit;
    Cond cond;
    // Each row sets either this or number and leaves the other null. The printer calls number
    // without a check when word is null, so a row with neither would crash.
    const char* (*word)(const P&, const X&);
    uint32_t (*number)(const P&, const X&);
};

// Two rows share bit 0x1000, the jumbo enable line and Frame_Size; their conditions keep them from
// both being shown. The lambdas must stay free of captures, since only such lambdas convert to the
// plain function pointers of the row.
const SettingLine kLines[] = {
    // A stored 1 means "off"; every other value, 0 included, shows "on".
    {"Checksum_Offload_Enable             : %s\n", GET, 0x1, ANY,
     [](const P& p, const X&) { return on_off(p.ToeConfig.CheckSumOffload != 1); }, nullptr},
    {"IPv4_Checksum_Offload_Enable        : %s\n", GET, 0x4, ANY,
     [](const P& p, const X&) { return dsp_get_txrx_offload_description(p.ToeConfig.IPv4Offload); }, nullptr},
    {"IPv4_TCP_Checksum_Offload_Enable    : %s\n", GET, 0x8, ANY,
     [](const P& p, const X&) { return dsp_get_txrx_offload_description(p.ToeConfig.IPv4TCPOffload); }, nullptr},
    {"IPv6_TCP_Checksum_Offload_Enable    : %s\n", GET, 0x10, ANY,
     [](const P& p, const X&) { return dsp_get_txrx_offload_description(p.ToeConfig.IPv6TCPOffload); }, nullptr},
    {"IPv4_UDP_Checksum_Offload_Enable    : %s\n", GET, 0x20, ANY,
     [](const P& p, const X&) { return dsp_get_txrx_offload_description(p.ToeConfig.IPv4UDPOffload); }, nullptr},
    {"IPv6_UDP_Checksum_Offload_Enable    : %s\n", GET, 0x40, ANY,
     [](const P& p, const X&) { return dsp_get_txrx_offload_description(p.ToeConfig.IPv6UDPOffload); }, nullptr},
    {"Large_Send_Offload_Enable           : %s\n", GET, 0x2, ANY,
     [](const P& p, const X&) { return lso_bit(p, 0); }, nullptr},
    {"IPv4_Large_Send_Offload_v1_Enable   : %s\n", GET, 0x80, ANY,
     [](const P& p, const X&) { return lso_bit(p, 1); }, nullptr},
    {"IPv4_Large_Send_Offload_v2_Enable   : %s\n", GET, 0x100, ANY,
     [](const P& p, const X&) { return lso_bit(p, 2); }, nullptr},
    {"IPv6_Large_Send_Offload_v2_Enable   : %s\n", GET, 0x200, ANY,
     [](const P& p, const X&) { return lso_bit(p, 3); }, nullptr},
    {"Receive_Side_Scaling_Enable         : %s\n", GET, 0x400, ANY,
     [](const P& p, const X&) { return on_off(p.RSSModeEnabled); }, nullptr},
    {"Header_Data_Split_Enable            : %s\n", GET, 0x800, ANY,
     [](const P& p, const X&) { return on_off(p.HeaderDataSplitEnabled); }, nullptr},
    {"Jumbo_Frames_MTU_Enable             : %s\n", GET, 0x1000, JUMBO_FLAGS,
     [](const P& p, const X&) { return on_off(p.JumboFrames.txEnabled); }, nullptr},
    {"Jumbo_Frames_MTU_Enable_Rx          : %s\n", GET, 0x2000, JUMBO_FLAGS,
     [](const P& p, const X&) { return on_off(p.JumboFrames.rxEnabled); }, nullptr},
    {"Jumbo_Frames_MTU_Enable_Tx          : %s\n", GET, 0x4000, JUMBO_FLAGS,
     [](const P& p, const X&) { return on_off(p.JumboFrames.txEnabled); }, nullptr},
    {"Frame_Size                          : %lld\n", GET, 0x1000, FRAME_SIZE, nullptr,
     [](const P&, const X& x) { return x.mtu_value; }},
    {"LOCAL_Administered_Address_MAC      : %s\n", GET, 0x10000, ANY,
     [](const P&, const X& x) { return x.local_admin_text; }, nullptr},
    {"Port_Alias                          : %s\n", ALWAYS, 0, ANY,
     [](const P& p, const X&) { return dsp_display_Alias(p.Alias); }, nullptr},
    {"Port_Wake_On_LAN_Option             : %s\n", GET, 0x8000, ANY,
     [](const P& p, const X&) { return dsp_display_port_wol_state(p.WolConfig.Enabled); }, nullptr},
    {"Port_PXE_Enable                     : %s\n", GET2, 0x1, ANY,
     [](const P& p, const X&) { return dsp_display_port_pxe_state(p.PXEEnabled); }, nullptr},
    {"Chimney_Mode                        : %s\n", GET, 0x40000, ANY,
     [](const P& p, const X&) { return dsp_display_chimnay_mode(p.ChimneyMode); }, nullptr},
    {"Large_Receive_Offload               : %s\n", GET, 0x80000, LRO,
     [](const P& p, const X&) { return on_off(p.LROEnabled); }, nullptr},
    {"Priority_Tagging                    : %s\n", GET, 0x100000, ANY,
     [](const P& p, const X&) { return dsp_get_priority_flow_control_description(p.PriorityFlowControl); },
     nullptr},
    {"Flow_Control                        : %s\n", GET2, 0x2, ANY,
     [](const P& p, const X&) { return dsp_get_flow_control_description(p.FlowControl); }, nullptr},
    {"Vlan_Tagging                        : %s\n", GET, 0x200000, ANY,
     [](const P& p, const X&) { return on_off(p.VLANTaggingEnabled); }, nullptr},
    {"Receive_Side_Scaling_Ring           : %lld\n", GET, 0x400000, ANY, nullptr,
     [](const P& p, const X&) { return p.RSSRingCount; }},
    {"Health_Monitoring                   : %s\n", GET, 0x800000, ANY,
     [](const P& p, const X&) { return on_off(p.HealthMonitoringEnabled); }, nullptr},
    {"Max_Jumbo_Buffers                   : %lld\n", GET, 0x1000000, ANY, nullptr,
     [](const P& p, const X&) { return p.MaxJumboBuffers; }},
    {"Max_Offload_Connections             : %lld\n", GET, 0x2000000, ANY, nullptr,
     [](const P& p, const X&) { return p.MaxOffloadConnections; }},
    {"Receive_Buffer_Size                 : %lld\n", GET, 0x4000000, ANY, nullptr,
     [](const P& p, const X&) { return p.ReceiveBufferCount; }},
    {"Transmit_Buffer_Size                : %lld\n", GET, 0x8000000, ANY, nullptr,
     [](const P& p, const X&) { return p.TransmitBufferCount; }},
    {"Port_Optimize                       : %s\n", GET, 0x10000000, ANY,
     [](const P& p, const X&) { return dsp_display_port_optimize_mode(p.PortOptimizationMode); }, nullptr},
    {"TCP_Connection_Offload_IPv4         : %s\n", GET, 0x20000000, ANY,
     [](const P& p, const X&) { return on_off(p.TCPConnectionOffloadIPv4Enabled); }, nullptr},
    {"Completion_Queue_Size               : %lld\n", GET, 0x40000000, ANY, nullptr,
     [](const P& p, const X&) { return p.RxCompletionQueueSize; }},
    {"Interrupt_Moderation                : %s\n", GET, 0x80000000, ANY,
     [](const P& p, const X&) { return on_off(p.InterruptModerationEnabled); }, nullptr},
    {"VLAN_ID                             : %s\n", GET, 0x20000, ANY,
     [](const P&, const X& x) { return dsp_get_unsignedCNA_UINT32(x.vlan_id); }, nullptr},
};

// A row must pass both its mask test and its condition. With GetSupportedMask 0x1000 and
// jumbo_flags 0, the jumbo enable row passes the mask but fails its condition, while Frame_Size
// passes both and is printed.
bool shown(const SettingLine& line, const CNA_PARAM_SUPPORT& support, const X& x) {
    if (line.mask == GET && (support.GetSupportedMask & line.bit) == 0) return false;
    if (line.mask == GET2 && (support.GetSupportedMask2 & line.bit) == 0) return false;
    switch (line.cond) {
        // The jumbo rows need exactly 1 and the frame size row exactly 0, so another value of
        // jumbo_flags hides both kinds.
        case JUMBO_FLAGS: return x.jumbo_flags == 1;
        case FRAME_SIZE: return x.jumbo_flags == 0;
        case LRO: return x.lro_supported != 0;
        case ANY: break;
    }
    return true;
}

}  // namespace

// The Port_Alias row needs neither a mask bit nor a condition, so even with both support masks at
// 0 that one line appears between the two blank lines.
void dsp_print_configured_settings(const CNA_PARAM_SUPPORT& support, const CNA_PORT_PROPERTIES& props,
                                   const DSP_SETTINGS_EXTRAS& extras) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    for (const auto& line : kLines) {
        if (!shown(line, support, extras)) continue;
        if (line.word != nullptr) {
            // The word functions may hand back a pointer taken straight from the extras, such as
            // local_admin_text. Null is turned into empty text because passing it to %s is
            // undefined.
            TRACEN_LOG(TRACEN_LEVEL_USER, line.format, text_or_empty(line.word(props, extras)));
        } else {
            // The number functions return 32 bits but the formats read a long long. Variable
            // arguments are not widened to fit the format, so the cast is needed.
            TRACEN_LOG(TRACEN_LEVEL_USER, line.format, static_cast<long long>(line.number(props, extras)));
        }
        // Matches the locally administered address row alone. The mask is compared too because a
        // GET2 row could carry the same bit value for another setting. The trace lines follow only
        // if that row was shown, since hidden rows have already been skipped.
        if (line.bit == 0x10000 && line.mask == GET) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "ConfigLocalAdminAddr: %s\n", text_or_empty(extras.config_local_admin_text));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "LocalAdminAddr: %s\n", text_or_empty(extras.local_admin_text));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "PhysicalAddr: %s\n", text_or_empty(extras.physical_text));
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}
