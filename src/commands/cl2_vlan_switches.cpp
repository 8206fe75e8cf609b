// The VLAN list, preview, add and remove switches.
#include "commands/commands.h"

#include "framework/cfi_main.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/portmodel.h"
#include "teaming/menu_items.h"
#include "teaming/vlans.h"
#include "teaming/vtdriver.h"

namespace {

// Checks the words of the VLAN switches and runs their actions behind the teaming driver's gate.
// The _params functions first require an adapter and then look at the words. Add and remove store
// the port or team list and the VLAN ids through the CNA_set functions, because the actions take
// no arguments; the argument function must therefore have succeeded before its action runs. Every
// action goes through gated, which refuses when the driver cannot do the work.
int adapters_missing() {
    if (nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No NIC CNAs detected\n");
    return CLI_ERR_CLI_NO_PORT;
}

int no_words(int count, char** list) {
    const int rc = adapters_missing();
    return rc != 0 ? rc : cl2_validate_port_args_when_no_args_needed(count, list);
}

// Port and team list, then the VLAN ids.
int list_and_ids(int count, char** list) {
    if (const int rc = adapters_missing(); rc != 0) return rc;
    if (count != 2 || list == nullptr || list[0] == nullptr || list[1] == nullptr) return CLI_ERR_CLI_INV;
    // Each word is stored and then checked, the list before the ids, so a refused id leaves the
    // list stored. Whatever code a set or check gives, the caller sees CLI_ERR_CLI_INV.
    if (CNA_set_TEAMVLAN_PORTS(list[0]) != 0 || CNA_check_TEAMVLAN_PORTS() != 0) return CLI_ERR_CLI_INV;
    if (CNA_set_VLAN_NUM(list[1]) != 0 || CNA_check_VLAN_NUM() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

// The driver is asked anew at each action, and an answer of 0 means no. Otherwise the operation's
// own result is returned unchanged.
int gated(int (*operation)()) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return operation();
}

// The preview takes an argument, but gated accepts only functions without one, so this wrapper
// supplies the null.
int add_preview() { return VLANS_BeforeAddVLAN_Preview(nullptr); }
int delete_preview() { return VLANS_BeforeDeleteVLAN_Preview(nullptr); }

}  // namespace

int cl2_validate_port_args_for_vlan_add(int count, char** list) { return list_and_ids(count, list); }
int cl2_validate_port_args_for_vlan_del(int count, char** list) { return list_and_ids(count, list); }

// The VLAN id is checked as a team selection; the display refuses ids no
// VLAN interface carries.
int cl2_validate_port_args_for_VLANs_INFO_inst(int count, char** list) {
    return cl2_validate_port_args_for_team_INFO_inst(count, list);
}

int cl2_vlaninfo_params(int count, char** list) {
    const int rc = adapters_missing();
    return rc != 0 ? rc : cl2_validate_port_args_for_VLANs_INFO_inst(count, list);
}
int cl2_vlanlist_params(int count, char** list) { return no_words(count, list); }
int cl2_vlanadd_params(int count, char** list) { return cl2_validate_port_args_for_vlan_add(count, list); }
int cl2_vlandel_params(int count, char** list) { return cl2_validate_port_args_for_vlan_del(count, list); }
int cl2_vlanadd_preview_params(int count, char** list) { return no_words(count, list); }
int cl2_vlandel_preview_params(int count, char** list) { return no_words(count, list); }

int cl2_vlanlist() { return gated(&VLANS_DisplayVLANsList); }
int cl2_vlaninfo() { return gated(&VLANS_DisplayVLANsInformation); }
int cl2_vlanadd() { return gated(&VLANS_AddVLANtoPortorTeam); }
int cl2_vlandel() { return gated(&VLANS_RemoveVLANfromPortorTeam); }
int cl2_vlanadd_preview() { return gated(&add_preview); }
int cl2_vlandel_preview() { return gated(&delete_preview); }
