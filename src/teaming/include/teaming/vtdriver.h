// The VLAN/teaming driver: the gate every team and VLAN action passes, what
// the adapter-management API reports about the driver, the driver-package
// version reader and the driver family's entry points (none of which has
// any work to do on this platform).
#pragma once

#include "framework/nutils.h"

// 1 when team and VLAN actions may run; 0 means the caller answers 183.
int vtdriver_CAN_vt_actions_be_performed(int verbose);
// 1 when the API reports the Tazmir VT driver loaded (the first call of a
// process always asks afresh).
int vtdriver_isInstalled(int refresh);
// 1 when the API reports the R4+ VT driver loaded.
int vtdriver_isR4VDriverInstalled(int unused);
// Prints the cached and the fresh driver information (user output with
// show 1, else trace); 0.
int vtdriver_testGetVTDriverInfo(int show);

// Notices; 0.
int vtdriver_msg_when_not_installed_vtdriver();
int vtdriver_display_R4V_masg_1();
int vtdriver_display_R4V_masg_2();

int vtdriver_check_vtdriver_installation_set_active(int active);
int vtdriver_check_vtdriver_installation(int unused);

// 1 other, 2 zip package, 3 inf file.
int vtdriver_determine_file_type(const char* name);
// The version text of a driver information file (what follows the comma of
// its first "driverver" line) into out; 0, or 1 when it cannot be read.
int vtdriver_get_verstr_from_file(const char* path, char* out, int size);
// 0 and the version of a driver package (a folder holding "vnvtidmp.inf");
// 1 when none can be read, 190 for a zip package.
int vtdriver_get_driver_version_from_inf_file(const char* package, VT_VERSION* version);
int vtdriver_unzip_file(const char* package, const char* folder);
int vtdriver_clean_wip_dir();

// Save and restore of the VLAN/teaming configuration: 190.
int vtdriver_vtsave_implementation(const char* file);
int vtdriver_vtrestore_implementation(const char* file);
int vtdriver_vtsave_implementation_V2(const char* file);
int vtdriver_vtrestore_implementation_V2(const char* file);

// Around a change of a port's locally administered MAC address: nothing to
// save, remove or restore here; 0, the caller's flag left as it is.
int vtdriver_SAVE_and_REMOVE_VT_upon_LLA_change_by_user(int* saved);
int vtdriver_RESTORE_VT_upon_LLA_change_by_user();

// The state file viewer of -vtcfgview (null: the installation folder's
// "vtstate.cfg"): 182 when it cannot be read, else the read's code.
int vtdriver_show_cfg_content(const char* path);
