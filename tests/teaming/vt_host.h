// A simulated host with virtual interfaces, the VLAN/teaming driver present,
// the real gateway calls and a loaded port table, as the team and VLAN tests
// start from.
#pragma once

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"

inline void start_vt_host() {
    testsupport::reset_sim_host({"--virtual-ifs"});
    cnainterface_reset_calls();
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00 = {1, 1};
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
    cfi_ui_resetInput();
    nicadapter_initPortTable();
}
