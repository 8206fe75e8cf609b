// The allowed-values listing of the port parameters and the parameter-range
// listing of a port's capability records.
#include "params/conf_allowed.h"

#include "params/conf_caps.h"
#include "params/port_params.h"

#include "value_forms.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// How the allowed values of a parameter are written. The fixed ones are
// made from the value forms that the rows' checks read.
enum class Shown {
    OnOff,  // "(on, off)"
    Caps,   // the capability help of the row
    Codes,  // "(0 = Disabled, 1 = Wake on Magic Frame)"
    Modes,  // "Modes :\n 1 = CPU,\n 2 = Throughput,\n"
    UpTo,   // "(1..4094) "
    Span,   // "{0 .. 1024}"
    Sizes,  // "(1024, 2048, ...)"
};

// Links a row of PortParam to the bit that tells whether the port lets it be set. Bits need not be
// unique: rows 67 and 68 both use 0x1000 of the first mask, so Frame_Size and
// Jumbo_Frames_MTU_Enable are offered or withheld together.
struct AllowedRow {
    int row;        // in PortParam: its name, its value form or its capability help
    int mask;       // 1 or 2: which Set mask holds the bit
    uint32_t bit;
    Shown shown;
};

// In the order they are compared and listed.
constexpr AllowedRow kAllowed[] = {
    {10, 1, 0x1, Shown::OnOff},  // Checksum_Offload_Enable
    {11, 1, 0x4, Shown::Caps},  // IPv4_Checksum_Offload_Enable
    {12, 1, 0x8, Shown::Caps},  // IPv4_TCP_Checksum_Offload_Enable
    {13, 1, 0x10, Shown::Caps},  // IPv6_TCP_Checksum_Offload_Enable
    {14, 1, 0x20, Shown::Caps},  // IPv4_UDP_Checksum_Offload_Enable
    {15, 1, 0x40, Shown::Caps},  // IPv6_UDP_Checksum_Offload_Enable
    {16, 1, 0x2, Shown::OnOff},  // Large_Send_Offload_Enable
    {17, 1, 0x80, Shown::OnOff},  // IPv4_Large_Send_Offload_v1_Enable
    {18, 1, 0x100, Shown::OnOff},  // IPv4_Large_Send_Offload_v2_Enable
    {19, 1, 0x200, Shown::OnOff},  // IPv6_Large_Send_Offload_v2_Enable
    {20, 1, 0x400, Shown::OnOff},  // Receive_Side_Scaling_Enable
    {21, 1, 0x800, Shown::OnOff},  // Header_Data_Split_Enable
    {67, 1, 0x1000, Shown::Caps},  // Frame_Size
    {68, 1, 0x1000, Shown::OnOff},  // Jumbo_Frames_MTU_Enable
    {69, 1, 0x2000, Shown::OnOff},  // Jumbo_Frames_MTU_Enable_Rx
    {70, 1, 0x4000, Shown::OnOff},  // Jumbo_Frames_MTU_Enable_Tx
    {26, 1, 0x8000, Shown::Codes},  // Port_Wake_On_LAN_Option
    {33, 1, 0x20000, Shown::UpTo},  // VLAN_ID
    {34, 1, 0x40000, Shown::Modes},  // Chimney_Mode
    {35, 1, 0x80000, Shown::OnOff},  // Large_Receive_Offload
    {36, 1, 0x100000, Shown::Caps},  // Priority_Tagging
    {49, 2, 0x2, Shown::Caps},  // Flow_Control
    {37, 1, 0x200000, Shown::OnOff},  // Vlan_Tagging
    {38, 1, 0x400000, Shown::Caps},  // Receive_Side_Scaling_Ring
    {39, 1, 0x800000, Shown::OnOff},  // Health_Monitoring
    {40, 1, 0x1000000, Shown::Caps},  // Max_Jumbo_Buffers
    {41, 1, 0x2000000, Shown::Span},  // Max_Offload_Connections
    {42, 1, 0x4000000, Shown::Caps},  // Receive_Buffer_Size
    {43, 1, 0x8000000, Shown::Caps},  // Transmit_Buffer_Size
    {44, 1, 0x10000000, Shown::Modes},  // Port_Optimize
    {45, 1, 0x20000000, Shown::OnOff},  // TCP_Connection_Offload_IPv4
    {46, 1, 0x40000000, Shown::Sizes},  // Completion_Queue_Size
    {47, 1, 0x80000000, Shown::OnOff},  // Interrupt_Moderation
};

// Taken from PortParam, so the names matched and printed here follow that table and the names
// beside kAllowed are only notes.
const char* name_of(const AllowedRow& row) { return PortParam[row.row].name; }

// Builds the text after the colon in show_allowed. OnOff and Caps never touch the value form, but
// the other kinds read it without a null test. A kAllowed entry of such a kind must therefore name
// a row for which vf::find has a form.
std::string allowed_text(int instance, const AllowedRow& row) {
    const vf::Form* form = vf::find(row.row);
    std::string text;
    char part[160];
    switch (row.shown) {
        case Shown::OnOff:
            return std::string("(") + vf::kOn + ", " + vf::kOff + ")";
        case Shown::Caps:
            return conf_get_help_for_params(instance, row.row);
        case Shown::Codes:
            for (const vf::Code& c : form->codes) {
                // The separator goes in front of each code but the first, which is recognised by
                // the text still being empty.
                std::snprintf(part, sizeof part, "%s%lld = %s", text.empty() ? "" : ", ", c.value, c.word);
                text += part;
            }
            return "(" + text + ")";
        case Shown::Modes:
            text = "Modes :\n";
            for (const vf::Code& c : form->codes) {
                // The last mode also ends in a comma and a line break. As show_allowed adds a line
                // break of its own, a blank line follows the list.
                std::snprintf(part, sizeof part, " %lld = %s,\n", c.value, c.word);
                text += part;
            }
            return text;
        case Shown::UpTo:
            // The lower bound is the literal 1; only the upper one comes from the form. With hi at
            // 4094 the text is "(1..4094) ", trailing blank included.
            std::snprintf(part, sizeof part, "(1..%lld) ", form->hi);
            return part;
        case Shown::Span:
            // Unlike UpTo, both bounds come from the form, as 0 and 1024 do in "{0 .. 1024}".
            std::snprintf(part, sizeof part, "{%lld .. %lld}", form->lo, form->hi);
            return part;
        case Shown::Sizes:
            for (long long size : form->sizes) text += (text.empty() ? "" : ", ") + std::to_string(size);
            return "(" + text + ")";
    }
    // No current kind gets here, as each case returns. A kind added without a case would yield an
    // empty text.
    return text;
}

// The instance must name a loaded port of a detected adapter.
int port_ready(int instance) {
    // An instance out of range is reported as such before the test for adapters, so the caller
    // gets CLI_ERR_CLI_PORTINV even when no adapter was detected.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    // set_masks follows the port pointer without a test of its own, which makes this check its
    // precondition.
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        nicadapter_get_instance_port(instance) == nullptr)
        return CLI_ERR_CLI_PORTINV;
    return 0;
}

// Call only after port_ready returned 0, because the port pointer is followed at once.
CNA_PARAM_SUPPORT set_masks(int instance) {
    // Zeroed because the result of the call below is not examined. If the call fills nothing in,
    // both masks stay 0 and each parameter counts as not supported.
    CNA_PARAM_SUPPORT support{};
    cnainterface_getCNAParamSupportInfo(static_cast<CNA_HANDLE>(nicadapter_get_instance_port(instance)->info.port_handle),
                                        &support);
    return support;
}

bool allowed_here(const AllowedRow& row, const CNA_PARAM_SUPPORT& support) {
    // The same bit means different things in the two masks. 0x2 is Large_Send_Offload_Enable (row
    // 16) in the first and Flow_Control (row 49) in the second.
    const CNA_UINT32 mask = row.mask == 2 ? support.SetSupportedMask2 : support.SetSupportedMask;
    if ((mask & row.bit) == 0) return false;
    // Large_Receive_Offload needs a second condition besides its bit, and that one does not depend
    // on the port.
    return row.row != 35 || conf_is_LARGE_RECEIVE_OFFLOAD_supported();
}

// Looks the name up in kAllowed and prints one entry. It returns 0 for an unsupported or unknown
// name too, so callers learn of those only through the log.
int show_allowed(int instance, const char* name, int verbose, const CNA_PARAM_SUPPORT& support) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "The value in cfgparam=%s\n", name);
    for (const AllowedRow& row : kAllowed) {
        if (std::strcmp(name_of(row), name) != 0) continue;
        if (!allowed_here(row, support)) {
            // A caller that asks for one name can have the refusal shown to the user. The listing
            // of all parameters passes 0, which sends its refusals to the trace and keeps them out
            // of the list.
            TRACEN_LOG(verbose ? TRACEN_LEVEL_USER : TRACEN_LEVEL_TRACE,
                       "Parameter %s not supported for the selected port\n", name);
            return 0;
        }
        // The help text is copied: the next help call reuses its buffer.
        const std::string text = allowed_text(instance, row);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s : %s\n", name, text.c_str());
        return 0;
    }
    // Instances count from 0 and are shown to the user from 1, so instance 0 is reported as port
    // 1.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Configuration Parameter %s is Invalid for port %d\n", name, instance + 1);
    return 0;
}

// One "%-40s : %s" line of the range listing, at the given level.
void range_line(int level, int row, const char* words) {
    // The name is padded on the right to 40 columns, which lines up the colons: Flow_Control, 12
    // characters long, gets 28 blanks. A longer name is not cut and pushes its colon to the right.
    TRACEN_LOG(level, "%-40s : %s\n", PortParam[row].name, words);
}

}  // namespace

// Shows the allowed values of one named parameter. A null name or an unusable port gives an error
// code; past those checks the result is 0, even for a name that is not in kAllowed.
int disp_allowedPortConfigurationValues(int instance, const char* name, int verbose) {
    if (name == nullptr) return CLI_ERR_CLI_INV;
    const int rc = port_ready(instance);
    if (rc != 0) return rc;
    return show_allowed(instance, name, verbose, set_masks(instance));
}

// Runs the single-parameter display over kAllowed in table order, leaving out the parameters the
// port does not support.
int disp_allowedConfigurationValuesForAllPorts(int instance) {
    const int rc = port_ready(instance);
    if (rc != 0) return rc;
    // The masks are read once and shared by the whole listing, so its entries are judged by the
    // same answer.
    const CNA_PARAM_SUPPORT support = set_masks(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "=== Allowed value(s) of Configuration Parameter(s) for %lld. CNA Port Index ===\n",
               static_cast<long long>(instance) + 1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "---------------------------------------------------------------\n");
    for (const AllowedRow& row : kAllowed)
        // Jumbo_Frames_MTU_Enable is left out: its Rx and Tx rows are listed.
        if (row.row != 68) show_allowed(instance, name_of(row), 0, support);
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
    // Pairs each offload row with its own value list and count. A row the port does not support
    // prints no line.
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
    // Copied for the same reason as the offload record: conf_is_supported runs before each of the
    // two uses.
    const CNA_FLOWCONTROL_CAPABILITIES copy = *caps;
    // One record serves two parameters: row 36 is Priority_Tagging and row 49 is Flow_Control,
    // each with its own list and count.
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
    // Each of these rows has its own reader for the same kind of record, so one loop can serve
    // them.
    struct Source {
        int row;
        CONF_CAPS_READER reader;
        // Row 67, Frame_Size, is logged at trace level only, while the others go to the user.
        int level;
    };
    const Source sources[] = {
        {40, &cnainterface_getMaxJumboBufferCaps, TRACEN_LEVEL_USER},
        {42, &cnainterface_getReceiveBufferCountCaps, TRACEN_LEVEL_USER},
        {43, &cnainterface_cnaGetTransmitBufferCountCaps, TRACEN_LEVEL_USER},
        {67, &cnainterface_getMTUCaps, TRACEN_LEVEL_TRACE},
    };
    // Remembers a failure without ending the loop. If the record of row 42 cannot be read, rows 43
    // and 67 are still tried and the function returns CLI_ERR_CLI_INV.
    int rc = 0;
    for (const Source& s : sources) {
        // The support test comes before the record is fetched, so no copy is needed here. An
        // unsupported row is skipped without counting as a failure.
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

// Prints the heading and then the three groups in a fixed order. The results of the groups are
// dropped: a group whose record cannot be read prints no ranges, the next one still runs, and the
// function returns 0.
int conf_capabilities__display_supported_values(int instance) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "======================================\n");
    // Widened before 1 is added, and shown counting from 1 like the port numbers in the other
    // messages.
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

// The path is ignored here as in the save function, and the return code tells the caller that
// nothing was restored.
int conf_config_restore_implementation(const char*) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Attempting to restore Configuration.\n");
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}
