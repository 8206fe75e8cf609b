// The argument functions and actions of the command table's switches.
//
// Every switch that works on adapters tests first that adapters were
// detected (103 otherwise). The operations behind the adapter switches live
// in the display, parameter, update and teaming layers; the switches whose
// work this system does not hold answer 190 ("Function not implemented.").
#include "commands/commands.h"
#include "commands/cl2_pattern.h"

#include "framework/cfi_main.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/portmodel.h"

namespace {

// One macro line per switch decides which checks its words get. A generated argument function
// takes a word count and list and returns 0 or an error code; where adapters are needed, it calls
// adapters_missing_args first and hands the words to a validator only if that gives 0. Generated
// actions take no arguments and return a fixed code. Switches that need more than these shapes
// have handwritten functions in other files, so a name must not be generated here as well.
int adapters_missing_args(const char* function) {
    if (nicadapter_CNAS_detected()) return 0;
    // Only a trace line is written here, so a normal run learns of the missing adapters through
    // the returned code and not through a message from this function.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: No NIC CNAs detected\n", function);
    return CLI_ERR_CLI_NO_PORT;
}

}  // namespace

// Argument functions.
#define CL_ARGS_ANY(name)                     \
    int name(int count, char** list) {        \
        (void)count;                          \
        (void)list;                           \
        return 0;                             \
    }
// Refuses the switch whatever words follow it. The casts to void mark both parameters as
// deliberately unused, since every argument function must keep the same signature.
#define CL_ARGS_NOT_IMPLEMENTED(name)         \
    int name(int count, char** list) {        \
        (void)count;                          \
        (void)list;                           \
        return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; \
    }
// Passes the words straight to the validator without asking for adapters.
// cl2_update_images_viewver_params is built this way, so its validator is reached even when no
// adapter was detected.
#define CL_ARGS_VALIDATE(name, validator) \
    int name(int count, char** list) { return validator(count, list); }
// The adapter test comes first, so with no adapters the validator never sees the words and cannot
// store anything from them. #name turns the macro argument into text, so cl2_pinfo_params traces
// "cl2_pinfo_params: No NIC CNAs detected".
#define CL_ARGS_ADAPTERS_THEN(name, validator)         \
    int name(int count, char** list) {                 \
        const int rc = adapters_missing_args(#name);   \
        return rc != 0 ? rc : validator(count, list);  \
    }

// Actions.
#define CL_ACTION_NOTHING(name) \
    int name() { return 0; }
// The matching argument function may still accept the words: cl2_imvt_dirtest_params returns 0 for
// any input and its action then gives the code, while for cl2_uninstall_imdriver both functions
// return it.
#define CL_ACTION_NOT_IMPLEMENTED(name) \
    int name() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

// The validator named on a line sets the word syntax of that switch. Most take the common port
// arguments; the image, -nh, value and zvt switches each need their own.
CL_ARGS_ANY(cl_for_reuse_params)
CL_ARGS_ADAPTERS_THEN(cl2_CNAINFO_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_pinfo_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_stat_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_zdisplay_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_reset_statistics_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_undo_reset_statistics_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_CNAADAPTERINFO_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_PHYSICAL_LINK_STATUS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DISP_CONFIGURED_PORT_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_RESET_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_ON_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_OFF_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_BIOS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_FCode_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_PXE_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_MPI_FW_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_Flash_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_update_images_params, cl2_validate_port_args_for_images)
CL_ARGS_ADAPTERS_THEN(cl2_display_wol_config_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_CNAPORTCFG_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_SETCNACFG_params, cl2_validate_port_args_for_nh_or_ch_switch)
CL_ARGS_ADAPTERS_THEN(cl2_CNACFG_params, cl2_validate_port_args)
CL_ARGS_ANY(cl2_wip_params)
CL_ARGS_ANY(cl2_rc_params)
CL_ARGS_ANY(cl2_test0_params)
CL_ARGS_ADAPTERS_THEN(cl2_dmi_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_zvtdisplay_params, cl2_validate_zvt_args)
CL_ARGS_ADAPTERS_THEN(cl2_hwtest_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_registetrest_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_flashtest_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_interrupttest_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_ledtest_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_linktest_params, cl2_validate_port_args)
CL_ARGS_NOT_IMPLEMENTED(cl2_uninstall_imdriver_params)
CL_ARGS_NOT_IMPLEMENTED(cl2_update_imvtdriver_params)
CL_ARGS_ANY(cl2_imvt_dirtest_params)
CL_ARGS_VALIDATE(cl2_update_images_viewver_params, cl2_validate_port_args_for_images_viewver)
CL_ARGS_ADAPTERS_THEN(cl2_viewranges_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DISPCNAPORTCFGVALUES_params, cl2_validate_port_args_for_val_switch)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_TLV_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_CFG_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_DCBX_TLV_RAW_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_IEEEDCBX_CFG_SETTINGS_params, cl2_validate_port_args)
CL_ARGS_ADAPTERS_THEN(cl2_IEEEDCBX_SETTINGS_params, cl2_validate_port_args)

CL_ACTION_NOTHING(cl_for_reuse)
CL_ACTION_NOTHING(cl2_test0)
CL_ACTION_NOT_IMPLEMENTED(cl2_uninstall_imdriver)
CL_ACTION_NOT_IMPLEMENTED(cl2_update_imvtdriver)
CL_ACTION_NOT_IMPLEMENTED(cl2_imvt_dirtest)
