// The values each settable port parameter takes: one row per parameter of
// the port settings and aliases, read by the rows' checks, the
// allowed-values listing and the help's "-n" list alike, so that what the
// help and the listing show is what the checks accept.
#pragma once

#include <cstdint>
#include <span>

namespace vf {

enum class Kind {
    Text,        // any text
    OnOff,       // "on" or "off"
    Mac,         // a MAC address
    Number,      // a whole number from lo to hi
    Code,        // a whole number from lo to hi; the codes shown name what each sets
    Size,        // one of the sizes listed, or 0
    PortMode,    // a mode word that the port's capability record lists
    PortNumber,  // a number that the port's capability record lists or spans
};

struct Code {
    long long value;
    const char* word;
};

struct Form {
    int row;  // position in PortParam
    Kind kind;
    long long lo;
    long long hi;
    std::span<const Code> codes;
    std::span<const long long> sizes;
    const char* what;  // PortNumber: what the number is
    const char* note;  // said of the parameter below its values; null: nothing
};

// Mode words in the order the help texts list them.
inline constexpr Code kModeWords[] = {{1, "off"}, {3, "Rx"}, {4, "Tx"}, {5, "RxTx"}, {2, "auto"}};
inline constexpr const char* kOn = "on";
inline constexpr const char* kOff = "off";

inline constexpr Code kWolCodes[] = {{0, "Disabled"}, {1, "Wake on Magic Frame"}};
inline constexpr Code kChimneyCodes[] = {{1, "CPU"}, {2, "Throughput"}};
inline constexpr Code kOptimizeCodes[] = {{1, "Default"}, {2, "IP Forward"}};
inline constexpr long long kQueueSizes[] = {1024, 2048, 4096, 8192, 16384, 32768};

constexpr Form text(int row, const char* note) { return {row, Kind::Text, 0, 0, {}, {}, nullptr, note}; }
constexpr Form on_off(int row, const char* note = nullptr) { return {row, Kind::OnOff, 0, 0, {}, {}, nullptr, note}; }
constexpr Form mac(int row, const char* note) { return {row, Kind::Mac, 0, 0, {}, {}, nullptr, note}; }
constexpr Form number(int row, long long lo, long long hi, const char* note = nullptr) {
    return {row, Kind::Number, lo, hi, {}, {}, nullptr, note};
}
// The note of a coded row names its codes.
constexpr Form code(int row, long long lo, long long hi, std::span<const Code> codes) {
    return {row, Kind::Code, lo, hi, codes, {}, nullptr, nullptr};
}
constexpr Form sizes(int row, std::span<const long long> list, const char* note) {
    return {row, Kind::Size, 0, 0, {}, list, nullptr, note};
}
constexpr Form port_mode(int row, const char* note = nullptr) {
    return {row, Kind::PortMode, 0, 0, {}, {}, nullptr, note};
}
constexpr Form port_number(int row, const char* what, const char* note = nullptr) {
    return {row, Kind::PortNumber, 0, 0, {}, {}, what, note};
}

// In table order: the help lists them so.
inline constexpr Form kForms[] = {
    text(0, "name shown for the port"),  // Port_Alias
    text(1, "name of the physical MAC address"),  // Port_Physical_MAC_Alias
    text(2, "name of the locally administered MAC address"),  // Port_LAA_MAC_Alias
    on_off(10, "all checksum offloads at once"),  // Checksum_Offload_Enable
    port_mode(11),  // IPv4_Checksum_Offload_Enable
    port_mode(12),  // IPv4_TCP_Checksum_Offload_Enable
    port_mode(13),  // IPv6_TCP_Checksum_Offload_Enable
    port_mode(14),  // IPv4_UDP_Checksum_Offload_Enable
    port_mode(15),  // IPv6_UDP_Checksum_Offload_Enable
    on_off(16),  // Large_Send_Offload_Enable
    on_off(17),  // IPv4_Large_Send_Offload_v1_Enable
    on_off(18),  // IPv4_Large_Send_Offload_v2_Enable
    on_off(19),  // IPv6_Large_Send_Offload_v2_Enable
    on_off(20),  // Receive_Side_Scaling_Enable
    on_off(21),  // Header_Data_Split_Enable
    mac(25, "12 hex digits; 000000000000 removes the address"),  // LOCAL_Administered_Address_MAC
    code(26, 0, 1, kWolCodes),  // Port_Wake_On_LAN_Option
    number(33, 0, 4094, "VLAN of the port without the VLAN/Teaming driver; 0 none"),  // VLAN_ID
    code(34, 0, 2, kChimneyCodes),  // Chimney_Mode
    on_off(35),  // Large_Receive_Offload
    port_mode(36, "802.1p priority tags"),  // Priority_Tagging
    on_off(37),  // Vlan_Tagging
    port_number(38, "number of rings", "receive rings used by RSS"),  // Receive_Side_Scaling_Ring
    on_off(39),  // Health_Monitoring
    port_number(40, "count"),  // Max_Jumbo_Buffers
    number(41, 0, 1024),  // Max_Offload_Connections
    port_number(42, "count"),  // Receive_Buffer_Size
    port_number(43, "count"),  // Transmit_Buffer_Size
    code(44, 0, 2, kOptimizeCodes),  // Port_Optimize
    on_off(45),  // TCP_Connection_Offload_IPv4
    sizes(46, kQueueSizes, "entries of the completion queue"),  // Completion_Queue_Size
    on_off(47),  // Interrupt_Moderation
    on_off(48, "PXE boot from this port"),  // Port_PXE_Enable
    port_mode(49, "pause frames sent and honoured"),  // Flow_Control
    port_number(67, "size in bytes", "MTU of the port in bytes"),  // Frame_Size
    on_off(68),  // Jumbo_Frames_MTU_Enable
    on_off(69),  // Jumbo_Frames_MTU_Enable_Rx
    on_off(70),  // Jumbo_Frames_MTU_Enable_Tx
};

// The form of a row; null for a row without one. In a constant expression
// a row without one fails the build.
constexpr const Form* find(int row) {
    for (const Form& f : kForms)
        if (f.row == row) return &f;
    return nullptr;
}
constexpr const Form& form(int row) { return *find(row); }

// The number is one that the row's form accepts (Number, Code and Size).
constexpr bool accepts(const Form& f, long long n) {
    if (f.kind == Kind::Size) {
        if (n == 0) return true;
        for (long long s : f.sizes)
            if (s == n) return true;
        return false;
    }
    return n >= f.lo && n <= f.hi;
}

}  // namespace vf
