// The allowed-values listing of the port parameters and the parameter-range
// listing of a port's capability records.
#include "params/conf_allowed.h"

#include "params/conf_caps.h"
#include "params/port_params.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Where an allowed-values text comes from: a fixed text, or the capability
// help of a port parameter row.
struct AllowedRow {
    const char* name;
    int mask;       // 1 or 2: which Set mask holds the bit
    uint32_t bit;
    int help_row;   // -1: the fixed text
    const char* text;
};

constexpr const char* kOnOff = "(on, off)";
constexpr const char* kWol = "(0 = Disabled, 1 = Wake on Magic Frame)";
constexpr const char* kVlan = "(1..4094) ";
constexpr const char* kChimney = "Modes :\n 1 = CPU,\n 2 = Throughput,\n";
constexpr const char* kOptimize = "Modes :\n 1 = Default,\n 2 = IP Forward,\n";

// In the order they are compared and listed.
constexpr AllowedRow kAllowed[] = {
    {"Checksum_Offload_Enable", 1, 0x1, -1, kOnOff},
    {"IPv4_Checksum_Offload_Enable", 1, 0x4, 11, nullptr},
    {"IPv4_TCP_Checksum_Offload_Enable", 1, 0x8, 12, nullptr},
    {"IPv6_TCP_Checksum_Offload_Enable", 1, 0x10, 13, nullptr},
    {"IPv4_UDP_Checksum_Offload_Enable", 1, 0x20, 14, nullptr},
    {"IPv6_UDP_Checksum_Offload_Enable", 1, 0x40, 15, nullptr},
    {"Large_Send_Offload_Enable", 1, 0x2, -1, kOnOff},
    {"IPv4_Large_Send_Offload_v1_Enable", 1, 0x80, -1, kOnOff},
    {"IPv4_Large_Send_Offload_v2_Enable", 1, 0x100, -1, kOnOff},
    {"IPv6_Large_Send_Offload_v2_Enable", 1, 0x200, -1, kOnOff},
    {"Receive_Side_Scaling_Enable", 1, 0x400, -1, kOnOff},
    {"Header_Data_Split_Enable", 1, 0x800, -1, kOnOff},
    {"Frame_Size", 1, 0x1000, 67, nullptr},
    {"Jumbo_Frames_MTU_Enable", 1, 0x1000, -1, kOnOff},
    {"Jumbo_Frames_MTU_Enable_Rx", 1, 0x2000, -1, kOnOff},
    {"Jumbo_Frames_MTU_Enable_Tx", 1, 0x4000, -1, kOnOff},
    {"Port_Wake_On_LAN_Option", 1, 0x8000, -1, kWol},
    {"VLAN_ID", 1, 0x20000, -1, kVlan},
    {"Chimney_Mode", 1, 0x40000, -1, kChimney},
    {"Large_Receive_Offload", 1, 0x80000, -1, kOnOff},
    {"Priority_Tagging", 1, 0x100000, 36, nullptr},
    {"Flow_Control", 2, 0x2, 49, nullptr},
    {"Vlan_Tagging", 1, 0x200000, -1, kOnOff},
    {"Receive_Side_Scaling_Ring", 1, 0x400000, 38, nullptr},
    {"Health_Monitoring", 1, 0x800000, -1, kOnOff},
    {"Max_Jumbo_Buffers", 1, 0x1000000, 40, nullptr},
    {"Max_Offload_Connections", 1, 0x2000000, -1, "{0 .. 1024}"},
    {"Receive_Buffer_Size", 1, 0x4000000, 42, nullptr},
    {"Transmit_Buffer_Size", 1, 0x8000000, 43, nullptr},
    {"Port_Optimize", 1, 0x10000000, -1, kOptimize},
    {"TCP_Connection_Offload_IPv4", 1, 0x20000000, -1, kOnOff},
    {"Completion_Queue_Size", 1, 0x40000000, -1, "(1024, 2048, 4096, 8192, 16384, 32768)"},
    {"Interrupt_Moderation", 1, 0x80000000, -1, kOnOff},
};

// The instance must name a loaded port of a detected adapter.
int port_ready(int instance) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        nicadapter_get_instance_port(instance) == nullptr)
        return CLI_ERR_CLI_PORTINV;
    return 0;
}

CNA_PARAM_SUPPORT set_masks(int instance) {
    CNA_PARAM_SUPPORT support{};
    cnainterface_getCNAParamSupportInfo(static_cast<CNA_HANDLE>(nicadapter_get_instance_port(instance)->info.port_handle),
                                        &support);
    return support;
}

bool allowed_here(const AllowedRow& row, const CNA_PARAM_SUPPORT& support) {
    const CNA_UINT32 mask = row.mask == 2 ? support.SetSupportedMask2 : support.SetSupportedMask;
    if ((mask & row.bit) == 0) return false;
    return std::strcmp(row.name, "Large_Receive_Offload") != 0 || conf_is_LARGE_RECEIVE_OFFLOAD_supported();
}

int show_allowed(int instance, const char* name, int verbose, const CNA_PARAM_SUPPORT& support) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "The value in cfgparam=%s\n", name);
    for (const AllowedRow& row : kAllowed) {
        if (std::strcmp(row.name, name) != 0) continue;
        if (!allowed_here(row, support)) {
            TRACEN_LOG(verbose ? TRACEN_LEVEL_USER : TRACEN_LEVEL_TRACE,
                       "Parameter %s not supported for the selected port\n", name);
            return 0;
        }
        // The help text is copied: the next help call reuses its buffer.
        const std::string text = row.help_row >= 0 ? conf_get_help_for_params(instance, row.help_row) : row.text;
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s : %s\n", name, text.c_str());
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Configuration Parameter %s is Invalid for port %d\n", name, instance + 1);
    return 0;
}

// One "%-40s : %s" line of the range listing, at the given level.
void range_line(int level, int row, const char* words) {
    TRACEN_LOG(level, "%-40s : %s\n", PortParam[row].name, words);
}

}  // namespace

int disp_allowedPortConfigurationValues(int instance, const char* name, int verbose) {
    if (name == nullptr) return CLI_ERR_CLI_INV;
    const int rc = port_ready(instance);
    if (rc != 0) return rc;
    return show_allowed(instance, name, verbose, set_masks(instance));
}

int disp_allowedConfigurationValuesForAllPorts(int instance) {
    const int rc = port_ready(instance);
    if (rc != 0) return rc;
    const CNA_PARAM_SUPPORT support = set_masks(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "=== Allowed value(s) of Configuration Parameter(s) for %lld. CNA Port Index ===\n",
               static_cast<long long>(instance) + 1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "---------------------------------------------------------------\n");
    for (const AllowedRow& row : kAllowed)
        if (std::strcmp(row.name, "Jumbo_Frames_MTU_Enable") != 0) show_allowed(instance, row.name, 0, support);
    return 0;
}

int conf_capabilities__display_supported_values_CNA_TOE_CAPABILITIES(int instance) {
    const CNA_TOE_CAPABILITIES* caps = conf_get_port_capabilities_CNA_TOE_CAPABILITIES(instance);
    if (caps == nullptr) return CLI_ERR_CLI_INV;
    const CNA_TOE_CAPABILITIES copy = *caps;  // the support tests below read records of their own
    struct List {
        int row;
        const CNA_UINT32* values;
        CNA_UINT32 count;
    };
    const List lists[] = {
        {11, copy.IPv4OffloadValues, copy.IPv4OffloadValueCnt},
        {12, copy.IPv4TCPOffloadValues, copy.IPv4TCPOffloadValueCnt},
        {13, copy.IPv6TCPOffloadValues, copy.IPv6TCPOffloadValueCnt},
        {14, copy.IPv4UDPOffloadValues, copy.IPv4UDPOffloadValueCnt},
    };
    for (const List& l : lists)
        if (conf_is_supported(instance, l.row))
            range_line(TRACEN_LEVEL_USER, l.row, conf_capabilities__get_help_toe(l.values, static_cast<int>(l.count)));
    return 0;
}

int conf_capabilities__display_supported_values_CNA_FLOWCONTROL_CAPABILITIES(int instance) {
    const CNA_FLOWCONTROL_CAPABILITIES* caps = conf_get_port_capabilities_CNA_FLOWCONTROL_CAPABILITIES(instance);
    if (caps == nullptr) return CLI_ERR_CLI_INV;
    const CNA_FLOWCONTROL_CAPABILITIES copy = *caps;
    if (conf_is_supported(instance, 36))
        range_line(TRACEN_LEVEL_USER, 36,
                   conf_capabilities__get_help_pause(copy.PriorityFlowControlValues,
                                                     static_cast<int>(copy.PriorityFlowControlValueCnt)));
    if (conf_is_supported(instance, 49))
        range_line(TRACEN_LEVEL_USER, 49,
                   conf_capabilities__get_help_pause(copy.GenericFlowControlValues,
                                                     static_cast<int>(copy.GenericFlowControlValueCnt)));
    return 0;
}

int conf_capabilities__display_supported_values_CNA_PROPERTY_CAPS(int instance) {
    struct Source {
        int row;
        CONF_CAPS_READER reader;
        int level;
    };
    const Source sources[] = {
        {40, &cnainterface_getMaxJumboBufferCaps, TRACEN_LEVEL_USER},
        {42, &cnainterface_getReceiveBufferCountCaps, TRACEN_LEVEL_USER},
        {43, &cnainterface_cnaGetTransmitBufferCountCaps, TRACEN_LEVEL_USER},
        {67, &cnainterface_getMTUCaps, TRACEN_LEVEL_TRACE},
    };
    int rc = 0;
    for (const Source& s : sources) {
        if (!conf_is_supported(instance, s.row)) continue;
        const CNA_PROPERTY_CAPS* caps = conf_get_port_capabilities_CNA_PROPERTY_CAPS(instance, s.reader);
        if (caps == nullptr) {
            rc = CLI_ERR_CLI_INV;
            continue;
        }
        range_line(s.level, s.row, conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(caps));
    }
    return rc;
}

int conf_capabilities__display_supported_values(int instance) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "======================================\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Parameter ranges for port index: %lld\n", static_cast<long long>(instance) + 1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "======================================\n");
    conf_capabilities__display_supported_values_CNA_TOE_CAPABILITIES(instance);
    conf_capabilities__display_supported_values_CNA_FLOWCONTROL_CAPABILITIES(instance);
    conf_capabilities__display_supported_values_CNA_PROPERTY_CAPS(instance);
    return 0;
}

// Neither writes nor reads the file: they must not claim they did.
int conf_config_save_implementation(const char*) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Attempting to save Configuration.\n");
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}

int conf_config_restore_implementation(const char*) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Attempting to restore Configuration.\n");
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}
