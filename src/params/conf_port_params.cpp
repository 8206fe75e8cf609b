// The port parameter table, one row per line in table order.
#include "params/port_params.h"

#include "port_rows.h"

namespace {

using pp::Entry;

// Fields of the port entry that the rows write.
#define PP_FIELD(fn, type, member) \
    type* fn(Entry* e) { return &e->member; }
// Each line makes a function that returns the address of one member of the entry: f_rss becomes
// CNA_UINT8* f_rss(Entry* e) { return &e->port.RSSModeEnabled; }. The rows pass these functions as
// template arguments, so one put or get template serves many members. The type has to be the
// member's own, because a pointer to CNA_UINT8 does not convert to a pointer to CNA_UINT32. The f_
// functions reach into the port part of the entry and the d_ functions into its dcbx part; d_pg0
// to d_pg7 each address one element of GroupPercentages.
PP_FIELD(f_rss, CNA_UINT8, port.RSSModeEnabled)
PP_FIELD(f_hds, CNA_UINT8, port.HeaderDataSplitEnabled)
PP_FIELD(f_chimney, CNA_UINT32, port.ChimneyMode)
PP_FIELD(f_lro, CNA_UINT8, port.LROEnabled)
PP_FIELD(f_pfc, CNA_UINT32, port.PriorityFlowControl)
PP_FIELD(f_vlan_tagging, CNA_UINT8, port.VLANTaggingEnabled)
PP_FIELD(f_rss_rings, CNA_UINT32, port.RSSRingCount)
PP_FIELD(f_health, CNA_UINT8, port.HealthMonitoringEnabled)
PP_FIELD(f_jumbo_buffers, CNA_UINT32, port.MaxJumboBuffers)
PP_FIELD(f_offload_conns, CNA_UINT32, port.MaxOffloadConnections)
PP_FIELD(f_rx_buffers, CNA_UINT32, port.ReceiveBufferCount)
PP_FIELD(f_tx_buffers, CNA_UINT32, port.TransmitBufferCount)
PP_FIELD(f_optimize, CNA_UINT32, port.PortOptimizationMode)
PP_FIELD(f_tcp_offload, CNA_UINT8, port.TCPConnectionOffloadIPv4Enabled)
PP_FIELD(f_cq_size, CNA_UINT32, port.RxCompletionQueueSize)
PP_FIELD(f_int_moderation, CNA_UINT8, port.InterruptModerationEnabled)
PP_FIELD(f_pxe, CNA_UINT8, port.PXEEnabled)
PP_FIELD(f_flow_control, CNA_UINT32, port.FlowControl)
PP_FIELD(d_enabled, CNA_UINT8, dcbx.IsDCBXEnabled)
PP_FIELD(d_willing, CNA_UINT8, dcbx.IsWilling)
PP_FIELD(d_pause, CNA_UINT32, dcbx.Port_Pause_Type)
PP_FIELD(d_san_cos, CNA_UINT32, dcbx.SAN_Priority_CoS)
PP_FIELD(d_fcoe_cos, CNA_UINT32, dcbx.FCoE_Priority_CoS)
PP_FIELD(d_txmode, CNA_UINT32, dcbx.PriorityTXMode)
PP_FIELD(d_lan_to_san, CNA_UINT8, dcbx.LAN_BW_to_SAN)
PP_FIELD(d_san_to_lan, CNA_UINT8, dcbx.SAN_BW_to_LAN)
PP_FIELD(d_san_bw, CNA_UINT32, dcbx.SAN_Bandwidth_Percentage)
PP_FIELD(d_pg0, CNA_UINT8, dcbx.GroupPercentages[0])
PP_FIELD(d_pg1, CNA_UINT8, dcbx.GroupPercentages[1])
PP_FIELD(d_pg2, CNA_UINT8, dcbx.GroupPercentages[2])
PP_FIELD(d_pg3, CNA_UINT8, dcbx.GroupPercentages[3])
PP_FIELD(d_pg4, CNA_UINT8, dcbx.GroupPercentages[4])
PP_FIELD(d_pg5, CNA_UINT8, dcbx.GroupPercentages[5])
PP_FIELD(d_pg6, CNA_UINT8, dcbx.GroupPercentages[6])
PP_FIELD(d_pg7, CNA_UINT8, dcbx.GroupPercentages[7])
PP_FIELD(d_lan_bw, CNA_UINT32, dcbx.LAN_Bandwidth_Percentage)
PP_FIELD(d_ieee, CNA_UINT8, dcbx.IsIEEEDCBXEnabled)
PP_FIELD(d_recommend, CNA_UINT8, dcbx.MakeRecommendation)
PP_FIELD(d_ets_willing, CNA_UINT8, dcbx.ETSConfigWilling)
PP_FIELD(d_pfc_willing, CNA_UINT8, dcbx.PFCConfigWilling)
#undef PP_FIELD

// The fixed-range validators over the number of a text.
int chimney_ok(long long n) { return n < 0 ? 1 : chimney_mode_validate(static_cast<uint64_t>(n)); }
// A negative number is refused before the cast, because -1 as uint64_t would be
// 18446744073709551615 and the validator could not tell that it had been negative. The result
// follows the validators: 0 is valid, so 1 means refused.
int optimize_ok(long long n) { return n < 0 ? 1 : conf_port_optimize_mode_validate(static_cast<uint64_t>(n)); }
// The range test has to come before the narrowing cast. Without it 4294967297 (2 to the 32nd plus
// 1) would become 1 as an int32_t and be judged as that number. Negative numbers that fit go on to
// the validator, which takes a signed value, unlike those of the two functions above.
int connections_ok(long long n) {
    return n < INT32_MIN || n > INT32_MAX ? 1 : conf_max_offload_connections_validate(static_cast<int32_t>(n));
}
// Guarded like connections_ok: 4294968320 would otherwise shrink to 1024 and be judged as that
// size. Row 46 hands this function to put_number; the four functions share one signature so that
// each can fill the same template argument.
int cq_ok(long long n) {
    return n < INT32_MIN || n > INT32_MAX ? 1 : conf_completion_queue_size_validate(static_cast<int32_t>(n));
}

using namespace pp;

// Callbacks of the end row. They do nothing and answer 0, the code for success, so a walk that
// calls through the end row meets a real function and no error. Their parameter lists differ
// because each has to match the type of the row member that end_row stores it in.
int cfi_noopRead() { return 0; }
// The text is dropped, so the end row's cell stays null whatever is set on it.
int cfi_noopSet(const char*) { return 0; }
int cfi_noopCheck() { return 0; }
// Answers success without touching either argument, so a walk that stops at the first failing put
// does not stop because of this row.
int cfi_nooptoIFW(void*, void*) { return 0; }
// The buffer is left as it came, so a 0 from here does not mean that a text was written.
int cfi_noopGet(void*, char*) { return 0; }

// Has to be constexpr because the table below is constinit: its whole initialiser must be a
// constant expression, and this call is part of it.
constexpr CFI_PARAM_ROW end_row() {
    // The empty braces zero the row first, so members not assigned below, such as the value cell
    // that params_cell reads, are null instead of indeterminate.
    CFI_PARAM_ROW r{};
    // The id is what marks the end. Zero could not do so: the first row, Port_Alias, has id 0, and
    // the spare rows behind the end are zero throughout.
    r.id = CFI_END_ROW_ID;
    r.valueType = 5;
    // All five callbacks are filled in here, whereas the argument rows made by ARG_ROW are given
    // null for read, put and get.
    r.read = &cfi_noopRead;
    r.set = &cfi_noopSet;
    r.check = &cfi_noopCheck;
    r.put = &cfi_nooptoIFW;
    r.get = &cfi_noopGet;
    // With every bit set the end row passes a test for any group, the hidden one included. A walk
    // therefore has to stop on the id; filtering by group alone would let this row through.
    r.groupMask = ~0ull;
    r.flags = -1;
    r.flags2 = 0;
    return r;
}

// Short names that keep a row on one line. Each row ahead of the end row carries exactly one of
// them. GH holds the loopback, ping and beacon arguments (rows 6 to 9 and 27 to 32) and the DCBX
// settings of rows 71 to 92. Hidden does not mean unused: rows 71 to 92 have read, put and get
// callbacks like any visible setting.
constexpr uint64_t G2 = PORTPARAM_GROUP_ALIASES, G4 = PORTPARAM_GROUP_DCBX_FLAGS, G8 = PORTPARAM_GROUP_HDS_NAME,
                   G40 = PORTPARAM_GROUP_SETTINGS, G80 = PORTPARAM_GROUP_TEAM_IFP, G100 = PORTPARAM_GROUP_TEAM,
                   G200 = PORTPARAM_GROUP_JUMBO_9000, GH = CFI_GROUP_HIDDEN;
// Passed as the third argument of params_row where a row gives no keyword of its own. Rows 89 to
// 92 do give one, because their names contain blanks and the keyword is the form with underscores.
constexpr const char* SAME = nullptr;

// Hidden rows that hold arguments only: set and check.
#define ARG_ROW(n, name, text, check) params_row(n, name, SAME, text, 1, GH, nullptr, &set_row<n>, check, nullptr, nullptr)
// Interface-property rows of a team (position, id).
#define IFP_ROW(n, id, name, text) \
    params_row(id, name, SAME, text, 1, G80, &read_row<n>, &set_row<n>, &check_IFP<n>, &put_IFP<n>, &get_IFP<n>)
// Here n serves as the id and also as the row position for read_row and set_row, so the two must
// agree. IFP_ROW takes them apart because its rows 57 and 58 need different numbers. Check, put
// and get are passed in, since each team setting brings its own three functions.
#define TEAM_ROW(n, name, text, check, put, get) \
    params_row(n, name, SAME, text, 1, G100, &read_row<n>, &set_row<n>, check, put, get)
// One accessor serves both directions: DCBX_FLAG(71, ...) with d_enabled yields put_flag<71,
// d_enabled> and get_dcbx_flag<d_enabled>. The put needs n to find the row's text, while the get
// works from the entry and takes the field alone. The check is check_on_off<n>, which takes no
// support bit, unlike the check of ONOFF_ROW. The keyword is a parameter because rows 71 and 72
// pass SAME and rows 89 to 92 do not.
#define DCBX_FLAG(n, name, keyword, text, field)                                                         \
    params_row(n, name, keyword, text, 1, GH, &read_row<n>, &set_row<n>, &check_on_off<n>, &put_flag<n, field>, \
        &get_dcbx_flag<field>)
// The type is passed separately because the check is given no field and can learn the width only
// from it. It has to be the type the accessor was made with: row 77 pairs CNA_UINT8 with
// d_lan_to_san, row 79 pairs CNA_UINT32 with d_san_bw. When a member's type changes, change its
// PP_FIELD line and its row together.
#define DCBX_NUMBER(n, name, text, type, field)                                                                \
    params_row(n, name, SAME, text, 1, GH, &read_row<n>, &set_row<n>, &check_dcbx_number<n, type>, &put_dcbx_number<n, type, field>, \
        &get_dcbx_number<type, field>)
// The bit goes to the check only; put and get know just the field. Settings that need a different
// check or put are written out in full in the table: row 37 uses check_present, row 35 has its own
// check and put_flag_strict, and row 48 adds a third template argument, 2. That argument matters,
// because rows 10 and 48 both use bit 0x1 and are told apart by it.
#define ONOFF_ROW(n, name, text, bit, field)                                                                      \
    params_row(n, name, SAME, text, 1, G40, &read_row<n>, &set_row<n>, &check_on_off_bit<n, bit>, &put_flag<n, field>, \
        &get_on_off<field>)
// Takes two bits from two different numberings. The first goes to the check, the second selects
// the setting in put and get: row 17 checks with 0x80 but puts and gets with 0x2. Swapping them
// still compiles, yet addresses another setting, since 0x2 is the check bit of row 16. No field
// accessor is passed; the second bit takes its place.
#define LSO_ROW(n, name, text, bit, lso)                                                                        \
    params_row(n, name, SAME, text, 1, G40, &read_row<n>, &set_row<n>, &check_on_off_bit<n, bit>, &put_lso<n, lso>, \
        &get_lso<lso>)
// The function names are pasted together: TOE_ROW(11, ...) refers to check_toe_11,
// put_IPv4_Checksum_Offload_Enable and get_IPv4_Checksum_Offload_Enable. The number has to be
// written as a plain literal, because pasting happens before macro arguments are expanded and a
// constant's name would be pasted as it stands. A renumbered row also needs a check function with
// the new number.
#define TOE_ROW(n, name, text, suffix) \
    params_row(n, name, SAME, text, 1, G40, &read_row<n>, &set_row<n>, &check_toe_##n, &put_##suffix, &get_##suffix)

}  // namespace

// Returns the row's own cell, not a copy, so the text is only good until the cell is changed. Null
// comes back both for a null table and for a cell that holds nothing; the caller cannot tell them
// apart. The row is used directly as an index, so the caller must keep it between 0 and the
// table's last row.
const char* params_cell(const CFI_PARAM_ROW* table, int row) {
    return table ? static_cast<const char*>(table[row].value) : nullptr;
}

// Being constinit, the table is ready before any constructor of a static object runs, yet it stays
// writable for the set callbacks. The number in read_row<n>, set_row<n> and the check and put
// templates is a row position, so a row that moves needs new numbers. Position and id can differ:
// position 57 holds id 58 and position 58 holds id 57, so an id must not serve as an index there.
// Rows 6 and 7 share the name Loopback_test_options; a search by name that takes the first match
// finds row 6.
constinit CFI_PARAM_ROW PortParam[PORTPARAM_TABLE_ROWS] = {
    params_row(0, "Port_Alias", "ALIAS", "Port Alias", 1, G2, &read_row<0>, &set_row<0>, &check_present<0>, &put_Port_Alias, &get_Port_Alias, &actSet_Port_Alias),
    params_row(1, "Port_Physical_MAC_Alias", "PHYMACALIAS", "Port Physical MAC Alias", 1, G2, &read_row<1>, &set_row<1>, &check_present<1>, &put_Port_Physical_MAC_Alias, &get_Port_Physical_MAC_Alias, &actSetPort_Physical_MAC_Alias),
    params_row(2, "Port_LAA_MAC_Alias", "LAAMACALIAS", "Port LAA MAC Alias", 1, G2, &read_row<2>, &set_row<2>, &check_present<2>, &put_Port_LAA_MAC_Alias, &get_Port_LAA_MAC_Alias, &actSet_LAA_MAC_Alias),
    params_row(3, "DCBX_Enable", SAME, "DCBX Enable", 3, G4, &read_row<3>, &set_row<3>, &check_present<3>, &put_DCBX_Enable, &get_DCBX_Enable),
    params_row(4, "DCBX_Operational", SAME, "DCBX Operational", 3, G4, &read_row<4>, &set_row<4>, &check_present<4>, &put_DCBX_Opera, &get_DCBX_Opera),
    // The second name of header-data split works on row 21's cell.
    params_row(5, "Header_Data_Split_Enable", "Enable Header Data Split", "Header Data Split Enable", 3, G8, &read_row<21>, &set_row<21>, &check_on_off_bit<21, 0x800>, &put_flag<21, f_hds>, &get_on_off<f_hds>),
    params_row(6, "Loopback_test_options", SAME, "Loopback Test Options", 1, GH, &read_row<6>, &set_row<6>, &check_Loopback_options, &put_Loopback_options, &get_Loopback_options),
    params_row(7, "Loopback_test_options", SAME, "Loopback Test Options - Number", 1, GH, &read_row<7>, &set_row<7>, &check_Loopback_iterations, &put_Loopback_iterations, &get_Loopback_iterations),
    ARG_ROW(8, "Loopback_test_options_number_of_tests", "Loopback Test Options - Number of Tests", &check_Loopback_number_of_tests),
    ARG_ROW(9, "Loopback_test_options_onError", "Loopback Test Options - OnError", &check_Loopback_onerror),
    params_row(10, "Checksum_Offload_Enable", SAME, "Checksum Offload - Enable", 1, G40, &read_row<10>, &set_row<10>, &check_on_off_bit<10, 0x1>, &put_Checksum_Offload_Enable, &get_Checksum_Offload_Enable),
    TOE_ROW(11, "IPv4_Checksum_Offload_Enable", "IPv4 Checksum Offload - Enable", IPv4_Checksum_Offload_Enable),
    TOE_ROW(12, "IPv4_TCP_Checksum_Offload_Enable", "IPv4 TCP Checksum Offload - Enable", IPv4_TCP_Checksum_Offload_Enable),
    TOE_ROW(13, "IPv6_TCP_Checksum_Offload_Enable", "IPv6 TCP Checksum Offload - Enable", IPv6_TCP_Checksum_Offload_Enable),
    TOE_ROW(14, "IPv4_UDP_Checksum_Offload_Enable", "IPv4 UDP Checksum Offload - Enable", IPv4_UDP_Checksum_Offload_Enable),
    TOE_ROW(15, "IPv6_UDP_Checksum_Offload_Enable", "IPv6 UDP Checksum Offload - Enable", IPv6_UDP_Checksum_Offload_Enable),
    LSO_ROW(16, "Large_Send_Offload_Enable", "Large Send Offload - Enable", 0x2, 0x1),
    LSO_ROW(17, "IPv4_Large_Send_Offload_v1_Enable", "IPv4 Large Send Offload v1 - Enable", 0x80, 0x2),
    LSO_ROW(18, "IPv4_Large_Send_Offload_v2_Enable", "IPv4 Large Send Offload v2 - Enable", 0x100, 0x4),
    LSO_ROW(19, "IPv6_Large_Send_Offload_v2_Enable", "IPv6 Large Send Offload v2 - Enable", 0x200, 0x8),
    ONOFF_ROW(20, "Receive_Side_Scaling_Enable", "Receive Side Scaling - Enable", 0x400, f_rss),
    ONOFF_ROW(21, "Header_Data_Split_Enable", "Header Data Split - Enable", 0x800, f_hds),
    params_row(22, "Jumbo_Frames_MTU_9000_Enable", SAME, "Jumbo Frames MTU 9000 - Enable", 1, G200, &read_row<22>, &set_row<22>, &check_jumbo_9000, &put_Jumbo_Frames_MTU_9000_Enable, &get_jumbo_rx_100),
    params_row(23, "Jumbo_Frames_MTU_9000_Enable_Rx", SAME, "Jumbo Frames MTU 9000 - Enable Rx", 1, G200, &read_row<23>, &set_row<23>, &check_jumbo_9000, &put_jumbo_rx_23, &get_jumbo_rx),
    params_row(24, "Jumbo_Frames_MTU_9000_Enable_Tx", SAME, "Jumbo Frames MTU 9000 - Enable Tx", 1, G200, &read_row<24>, &set_row<24>, &check_jumbo_9000, &put_jumbo_tx_24, &get_jumbo_tx),
    params_row(25, "LOCAL_Administered_Address_MAC", SAME, "LOCAL Administered Address MAC", 1, G40, &read_row<25>, &set_row<25>, &check_LOCAL_Administered_Address_MAC, &put_LOCAL_Administered_Address_MAC, &get_LOCAL_Administered_Address_MAC),
    params_row(26, "Port_Wake_On_LAN_Option", SAME, "Port Wake On LAN Option", 1, G40, &read_row<26>, &set_row<26>, &check_form_bit<26, 0x8000>, &put_Port_Wake_On_LAN_Option, &get_Port_Wake_On_LAN_Option),
    ARG_ROW(27, "ping_hostname", "Ping Hostname", &check_ping_hostname),
    ARG_ROW(28, "ping_count", "Ping Count", &check_ping_count),
    ARG_ROW(29, "ping_packet_size", "Ping Packet Size", &check_ping_packet_size),
    ARG_ROW(30, "ping_timeout", "Ping Timeout", &check_ping_timeout),
    ARG_ROW(31, "ping_ttl", "Ping TTL", &check_ping_ttl),
    ARG_ROW(32, "beacon", "Beacon", &check_beacon),
    params_row(33, "VLAN_ID", SAME, "Vlan Id", 1, G40, &read_row<33>, &set_row<33>, &check_form_bit<33, 0x20000>, &put_vlanid_without_vtdriver, &get_vlanid_without_vtdriver),
    params_row(34, "Chimney_Mode", SAME, "Chimney Mode", 1, G40, &read_row<34>, &set_row<34>, &check_form_bit<34, 0x40000>, &put_number<34, f_chimney, chimney_ok>, &get_words<f_chimney, dsp_display_chimnay_mode>),
    params_row(35, "Large_Receive_Offload", SAME, "Large Receive Offload", 1, G40, &read_row<35>, &set_row<35>, &check_Large_Receive_Offload, &put_flag_strict<35, f_lro, 100>, &get_on_off<f_lro>),
    params_row(36, "Priority_Tagging", SAME, "Priority Tagging", 1, G40, &read_row<36>, &set_row<36>, &check_Priority_Tagging, &put_Priority_Tagging, &get_words<f_pfc, dsp_get_priority_flow_control_description>),
    params_row(37, "Vlan_Tagging", SAME, "Vlan Tagging", 1, G40, &read_row<37>, &set_row<37>, &check_present<37>, &put_flag<37, f_vlan_tagging>, &get_on_off<f_vlan_tagging>),
    params_row(38, "Receive_Side_Scaling_Ring", SAME, "Receive Side Scaling Ring", 1, G40, &read_row<38>, &set_row<38>, &check_caps_bit<38, conf_rss_ring_validate_str, 0x400000>, &put_caps_number<38, f_rss_rings, conf_rss_ring_validate_str>, &get_decimal<f_rss_rings>),
    params_row(39, "Health_Monitoring", SAME, "Health Monitoring", 1, G40, &read_row<39>, &set_row<39>, &check_on_off_bit<39, 0x800000>, &put_flag<39, f_health>, &get_on_off<f_health>),
    params_row(40, "Max_Jumbo_Buffers", SAME, "Max Jumbo Buffers", 1, G40, &read_row<40>, &set_row<40>, &check_caps_bit<40, conf_max_jumbo_buffers_validate_str, 0x1000000>, &put_caps_number<40, f_jumbo_buffers, conf_max_jumbo_buffers_validate_str>, &get_decimal<f_jumbo_buffers>),
    params_row(41, "Max_Offload_Connections", SAME, "Max Offload Connections", 1, G40, &read_row<41>, &set_row<41>, &check_form_bit<41, 0x2000000>, &put_number<41, f_offload_conns, connections_ok>, &get_decimal<f_offload_conns>),
    params_row(42, "Receive_Buffer_Size", SAME, "Receive Buffer Size", 1, G40, &read_row<42>, &set_row<42>, &check_caps_bit<42, conf_receive_buffer_count_validate_str, 0x4000000>, &put_caps_number<42, f_rx_buffers, conf_receive_buffer_count_validate_str>, &get_decimal<f_rx_buffers>),
    params_row(43, "Transmit_Buffer_Size", SAME, "Transmit Buffer Size", 1, G40, &read_row<43>, &set_row<43>, &check_caps_bit<43, conf_transmit_buffer_count_validate, 0x8000000>, &put_caps_number<43, f_tx_buffers, conf_transmit_buffer_count_validate>, &get_decimal<f_tx_buffers>),
    params_row(44, "Port_Optimize", SAME, "Port Optimize", 1, G40, &read_row<44>, &set_row<44>, &check_form_bit<44, 0x10000000>, &put_number<44, f_optimize, optimize_ok>, &get_words<f_optimize, dsp_display_port_optimize_mode>),
    params_row(45, "TCP_Connection_Offload_IPv4", SAME, "TCP Connection Offload - IPv4", 1, G40, &read_row<45>, &set_row<45>, &check_present<45>, &put_flag<45, f_tcp_offload>, &get_on_off<f_tcp_offload>),
    params_row(46, "Completion_Queue_Size", SAME, "Completion Queue Size", 1, G40, &read_row<46>, &set_row<46>, &check_Completion_Queue_Size, &put_number<46, f_cq_size, cq_ok>, &get_decimal<f_cq_size>),
    params_row(47, "Interrupt_Moderation", SAME, "Interrupt Moderation", 1, G40, &read_row<47>, &set_row<47>, &check_present<47>, &put_flag<47, f_int_moderation>, &get_on_off<f_int_moderation>),
    params_row(48, "Port_PXE_Enable", SAME, "Port PXE - Enable", 1, G40, &read_row<48>, &set_row<48>, &check_on_off_bit<48, 0x1, 2>, &put_flag_strict<48, f_pxe, 1>, &get_Port_PXE_Option),
    params_row(49, "Flow_Control", "Flow_Control2", "Flow Control", 1, G40, &read_row<49>, &set_row<49>, &check_caps_bit<49, conf_vt_flow_control_validate_str, 0x2, 2>, &put_Flow_Control2, &get_words<f_flow_control, dsp_get_flow_control_description>),
    IFP_ROW(50, 50, "IFP_Jumbo_Packet_Size", "IFP Jumbo Packet Size"),
    IFP_ROW(51, 51, "IFP_LSO_IPv4_V1", "IFP LSO IPv4 V1"),
    IFP_ROW(52, 52, "IFP_LSO_IPv4_V2", "IFP LSO IPv4 V2"),
    IFP_ROW(53, 53, "IFP_LSO_IPv6_V2", "IFP LSO IPv6 V2"),
    IFP_ROW(54, 54, "IFP_Checksum_Offload_IPv4", "IFP Checksum Offload IPv4"),
    IFP_ROW(55, 55, "IFP_UDP_Checksum_Offload_IPv4", "IFP UDP Checksum Offload IPv4"),
    IFP_ROW(56, 56, "IFP_TCP_Checksum_Offload_IPv4", "IFP TCP Checksum Offload IPv4"),
    IFP_ROW(57, 58, "IFP_UDP_Checksum_Offload_IPv6", "IFP UDP Checksum Offload IPv6"),
    IFP_ROW(58, 57, "IFP_TCP_Checksum_Offload_IPv6", "IFP TCP Checksum Offload IPv6"),
    IFP_ROW(59, 59, "IFP_Large_RECV_Offload", "IFP Large RECV Offload"),
    IFP_ROW(60, 60, "IFP_RSS", "IFP RSS"),
    TEAM_ROW(61, "User_Assigned_Name", "User Assigned Name", &check_VT_NAME, &put_VT_NAME, &get_VT_NAME),
    TEAM_ROW(62, "NAC_AUTO_MAC_NON", "NAC AUTO MAC NON", &check_VT_NAC_AUTO_MAC_NON, &put_VT_NAC_AUTO_MAC_NON, &get_VT_NAC_AUTO_MAC_NON),
    TEAM_ROW(63, "VT_NACADDRESS", "VT NACA Address", &check_VT_NACADDRESS, &put_VT_NACADDRESS, &get_VT_NACADDRESS),
    TEAM_ROW(64, "VT_MODE", "VT Mode", &check_VT_MODE, &put_VT_MODE, &get_VT_MODE),
    TEAM_ROW(65, "Failback_Mode", "Failback Mode", &check_VT_FAILBACKMODE, &put_VT_FAILBACKMODE, &get_VT_FAILBACKMODE),
    TEAM_ROW(66, "Failback_Delay", "Failback Delay", &check_VT_FAILBACK_DELAY, &put_VT_FAILBACK_DELAY, &get_VT_FAILBACK_DELAY),
    params_row(67, "Frame_Size", SAME, "Frame Size", 1, G40, &read_Jumbo_Frames_MTU, &set_Jumbo_Frames_MTU, &check_Jumbo_Frames_MTU, &put_Jumbo_Frames_MTU, &get_Jumbo_Frames_MTU),
    params_row(68, "Jumbo_Frames_MTU_Enable", SAME, "Jumbo Frames MTU - Enable", 1, G40, &read_row<68>, &set_row<68>, &check_Jumbo_Frames_MTU_Enable, &put_Jumbo_Frames_MTU_Enable, &get_jumbo_rx_100),
    params_row(69, "Jumbo_Frames_MTU_Enable_Rx", SAME, "Jumbo Frames MTU - Enable Rx", 1, G40, &read_row<69>, &set_row<69>, &check_Jumbo_Frames_MTU_Enable_Rx, &put_jumbo_rx_69, &get_jumbo_rx),
    params_row(70, "Jumbo_Frames_MTU_Enable_Tx", SAME, "Jumbo Frames MTU - Enable Tx", 1, G40, &read_row<70>, &set_row<70>, &check_Jumbo_Frames_MTU_Enable_Tx, &put_jumbo_tx_70, &get_jumbo_tx),
    DCBX_FLAG(71, "DCBx_Enabled", SAME, "DCBC Enabled", d_enabled),
    DCBX_FLAG(72, "DCBx_Willing", SAME, "DCBX Willing", d_willing),
    DCBX_NUMBER(73, "Port_Pause_Type", "Port Pause Type", CNA_UINT32, d_pause),
    DCBX_NUMBER(74, "SAN_Priority_CoS", "SAN Priority CoS", CNA_UINT32, d_san_cos),
    DCBX_NUMBER(75, "FCOE_Priority_CoS", "FCOE Priority CoS", CNA_UINT32, d_fcoe_cos),
    DCBX_NUMBER(76, "PriorityTxMode", "Priority Tx Mode", CNA_UINT32, d_txmode),
    DCBX_NUMBER(77, "LAN_Unused_Bandwidth_To_SAN", "LAN Unused Bandwidth To SAN", CNA_UINT8, d_lan_to_san),
    DCBX_NUMBER(78, "SAN_Unused_Bandwidth_To_LAN", "SAN Unused Bandwidth To LAN", CNA_UINT8, d_san_to_lan),
    DCBX_NUMBER(79, "SAN_Bandwidth_Percentage", "SAN Bandwidth Percentage", CNA_UINT32, d_san_bw),
    DCBX_NUMBER(80, "Priority_Group_0_Percentage", "Priority Group 0 Percentage", CNA_UINT8, d_pg0),
    DCBX_NUMBER(81, "Priority_Group_1_Percentage", "Priority Group 1 Percentage", CNA_UINT8, d_pg1),
    DCBX_NUMBER(82, "Priority_Group_2_Percentage", "Priority Group 2 Percentage", CNA_UINT8, d_pg2),
    DCBX_NUMBER(83, "Priority_Group_3_Percentage", "Priority Group 3 Percentage", CNA_UINT8, d_pg3),
    DCBX_NUMBER(84, "Priority_Group_4_Percentage", "Priority Group 4 Percentage", CNA_UINT8, d_pg4),
    DCBX_NUMBER(85, "Priority_Group_5_Percentage", "Priority Group 5 Percentage", CNA_UINT8, d_pg5),
    DCBX_NUMBER(86, "Priority_Group_6_Percentage", "Priority Group 6 Percentage", CNA_UINT8, d_pg6),
    DCBX_NUMBER(87, "Priority_Group_7_Percentage", "Priority Group 7 Percentage", CNA_UINT8, d_pg7),
    DCBX_NUMBER(88, "LAN_Bandwidth_Percentage", "LAN Bandwidth Percentage", CNA_UINT32, d_lan_bw),
    DCBX_FLAG(89, "IEEE DCBx_Enabled", "IEEE_DCBx_Enabled", "IEEE_DCBx_Enabled", d_ieee),
    DCBX_FLAG(90, "IEEE DCBX MakeRecommendation", "Make_Recommendation", "Make_Recommendation", d_recommend),
    DCBX_FLAG(91, "IEEE DCBX ETSCFGWilling", "ETS_Cfg_Willing", "ETS_Cfg_Willing", d_ets_willing),
    DCBX_FLAG(92, "IEEE DCBX PFCCFGWilling", "PFC_Cfg_Willing", "PFC_Cfg_Willing", d_pfc_willing),
    end_row(),
    // Rows 94 to 123 stay zero: room behind the end row that no walk reaches.
};

// The last named row is 92, so the end row sits at index 93. The assertion compares the constant
// only and does not look at the table, so whoever inserts a row has to raise PORTPARAM_END_ROW and
// this number together and renumber the rows that moved. One new row ahead of end_row() puts the
// end at 94 and leaves 29 of the 30 spare rows.
static_assert(PORTPARAM_END_ROW == 93);
