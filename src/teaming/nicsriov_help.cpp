// The SR-IOV usage text.
#include "teaming/teaming.h"

#include "framework/tracen.h"

namespace {
// Holds the usage text as a table of lines and prints it at user level. nicsriov_display_help
// walks the table from the top and stops at the null pointer that closes it, so no separate line
// count has to be kept in step when lines are added or removed. That closing null must stay the
// last entry: without it the loop would read past the array, and a null placed earlier would cut
// the text short.
const char* const nicsriov_help[] = {
    "",
    "Usage for tessix -pr nic -sriov",
    "",
    "\t\t*** Basic operations for physical functions",
    "",
    "tessix -pr nic -sriov <cna_port_inst|mac|SerialNumber|all> <on|off|x|x1,x2|status|pfstatus|ranges>",
    "        - Enable/Disable/Status/Display VFs Ranges for SR-IOV",
    "        where:",
    "        on    - Enable SR-IOV (set Number of VFs to default value 8)",
    "        off   - Disable SR-IOV (set Number of VFs to 0)",
    "        x     - Set same number of VFs to x for both ports",
    "        x1,x2 - Set number of VFs to x1 on physical port 1 and to x2 on physical port 2",
    "        status|info - Display SR-IOV status",
    "\t\tpfstatus|pfinfo - Display Physical Function Information",
    "",
    "        ranges - display SR-IOV available numbers of Virtual Functions (VFs) (for x,x1,x2)",
    "        cna_port_inst - port instance as displayed by 'tessix -pr nic -i' option",
    "",
    "\t\t*** VF (Virtual Function) specific operations",
    "",
    "tessix -pr nic -sriov <cna_port_inst|mac> <vf_instance|all> <vflist|vfstatus> ",
    "        - Display Virtual Function List",
    "\t\twhere:",
    "\t\tvflist - Display Virtual Function List",
    "\t\tvfstatus|vfinfo - Display Virtual Function Details",
    "\t\tcna_port_inst - port instance as displayed by 'tessix -pr nic -i' option",
    "\t\tvf_instance - instance displayed by 'tessix -pr nic -sriov all all vflist' option",
    "",
    "tessix -pr nic -sriov <cna_port_inst|mac> <vmq_instance|all> <vmqstatus> ",
    "        - Display Virtual Machine Queue Information",
    "\t\twhere:",
    "\t\tvmqstatus|vmqinfo - Display Virtual Machine Queue Details",
    "\t\tcna_port_inst - port instance as displayed by 'tessix -pr nic -i' option",
    "\t\tvmq_instance - instance displayed by 'tessix -pr nic -sriov all all vmqinfo' option",
    " ",
    "\t\t*** VP (Virtual Port) specific operations",
    "",
    "tessix -pr nic -sriov <cna_port_inst|mac|all> <vp_instance|all> <vplist|vpstatus> ",
    "        - Display Virtual Function List",
    "\t\twhere:",
    "\t\tvplist - Display Virtual Function List",
    "\t\tvpstatus|vpinfo - Display Virtual Function Details",
    "\t\tcna_port_inst - port instance as displayed by 'tessix -pr nic -i' option",
    "\t\tvf_instance - instance displayed by 'tessix -pr nic -sriov all all vplist' option",
    "",
    "      NOTE: Some of the above option are not available for all OSs/adapters/ports",
    "",
    nullptr,
};
}  // namespace

// The newline comes from the format, so table entries carry none of their own and an empty string
// prints as a blank line. Each entry is passed as an argument to "%s" and not as the format
// itself, so a percent sign in the text would print as it stands. The result is 0 in every case.
int nicsriov_display_help() {
    for (int i = 0; nicsriov_help[i] != nullptr; ++i) TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", nicsriov_help[i]);
    return 0;
}
