// The command-line front end: the argument functions and actions of the
// command table's switches, the shared port-argument validators and the
// version display.
#pragma once

// ---- shared validators (positional words of the command line) ---------------
int cl2_validate_port_args(int argc, char** argv);
int cl2_validate_port_args_when_no_args_needed(int argc, char** argv);
int cl2_validate_port_args_for_val_switch(int argc, char** argv);
int cl2_validate_port_args_for_vlan_add(int count, char** list);
int cl2_validate_port_args_for_vlan_del(int count, char** list);
int cl2_validate_port_args_for_restoreportdefaults(unsigned argc, char** argv);
int cl2_validate_port_args_for_images(int argc, char** argv);
int cl2_validate_port_args_for_images_viewver(int argc, char** argv);
int cl2_validate_port_args_for_loopback(int argc, char** argv);
// -intloopback, -extloopback: port, number of tests, on-error.
int cl2_validate_port_intloopback_args(int argc, char** argv);
int cl2_validate_port_args_for_ping_IPv4(int argc, char** argv);
int cl2_validate_port_args_for_beacon(int argc, char** argv);
int cl2_validate_port_args_for_beacon_status(int argc, char** argv);
int cl2_validate_port_extloopback_args(int argc, char** argv);
// The test switches' runner: `test` on the selected port or on every port,
// each under its banner; the last non-zero code.
int cl2_gen_test(int (*test)(), const char* name);
// The instance made the port model's current one; 103 when it names no port.
int loc_set_inst(int instance);
// -zvt takes no word.
int cl2_validate_zvt_args(int argc, char** argv);
// -minidump: port, file, then "force" or "noforce". -minidump_mask: "info"
// or "set" with a port or "all", then "on"/"off" and a level 0..7.
int cl2_validate_mimnidump_args(int argc, char** argv);
int cl2_validate_mimnidump_mask_args(int argc, char** argv);
// 1 when the capture settings may be shown and set (feature-mask bit 27).
int core_useMiniDumpWithParams();
// What -minidump_mask was asked to do: 1 set, 0 info.
unsigned cl2_Get_minidump_mask_action();
unsigned cl2_Set_minidump_mask_action(unsigned value);
int cl_OptPort(int argc, char** argv);
int initSelectedPortParam();
int cl2_setSelectedPortParam(const char* name);
const char* cl2_getSelectedPortParam();
char* cfi_cl_getPopulatedBuffer(const char* text);

// ---- argument functions of the command table ------------------------------------
int cfi_cl_RmBootcode_params(int count, char** list);
int cfi_cl_UPDFW_ALL_params(int count, char** list);
int cfi_cl_discplay_boottime_params(int count, char** list);
int cfi_cl_driver_version_params(int count, char** list);
int cfi_cl_is_port_ready_params(int count, char** list);
int cfi_cl_model_params(int count, char** list);
int cfi_cl_modelip_params(int count, char** list);
int cfi_cl_mytest_params(int count, char** list);
int cfi_cl_restoreDefaults_params(int count, char** list);
int cfi_cl_saveHost_params(int count, char** list);
int cl2_CNAADAPTERINFO_params(int count, char** list);
int cl2_CNACFG_params(int count, char** list);
int cl2_CNAINFO_params(int count, char** list);
int cl2_CNAPORTCFG_params(int count, char** list);
int cl2_CNAPORTRESOTREDEFAULTS_params(int count, char** list);
int cl2_DCBX_CFG_SETTINGS_params(int count, char** list);
int cl2_DCBX_OFF_params(int count, char** list);
int cl2_DCBX_ON_params(int count, char** list);
int cl2_DCBX_RESET_params(int count, char** list);
int cl2_DCBX_SETTINGS_params(int count, char** list);
int cl2_DCBX_TLV_RAW_SETTINGS_params(int count, char** list);
int cl2_DCBX_TLV_SETTINGS_params(int count, char** list);
int cl2_DISPCNAPORTCFGVALUES_params(int count, char** list);
int cl2_DISP_CONFIGURED_PORT_SETTINGS_params(int count, char** list);
int cl2_IEEEDCBX_CFG_SETTINGS_params(int count, char** list);
int cl2_IEEEDCBX_SETTINGS_params(int count, char** list);
int cl2_PHYSICAL_LINK_STATUS_params(int count, char** list);
int cl2_SETCNACFG_params(int count, char** list);
int cl2_SETCNAPORTCFG_params(int count, char** list);
int cl2_allowCNAsIn802_3Teams_params(int count, char** list);
int cl2_beacon_params(int count, char** list);
int cl2_beacon_status_params(int count, char** list);
int cl2_cardreset_params(int count, char** list);
int cl2_config_restore_params(int count, char** list);
int cl2_config_save_params(int count, char** list);
// The file word of -config_restore and -config_save: none, or one file the
// action can read (restore) or write (save).
int cl2_validate_args_for_config_restore(int argc, char** argv);
int cl2_validate_args_for_config_save(int argc, char** argv);
int cl2_display_wol_config_params(int count, char** list);
int cl2_dmi_params(int count, char** list);
int cl2_extloopback_params(int count, char** list);
int cl2_flashtest_params(int count, char** list);
int cl2_hwtest_params(int count, char** list);
int cl2_imvt_dirtest_params(int count, char** list);
int cl2_interrupttest_params(int count, char** list);
int cl2_intloopback_params(int count, char** list);
int cl2_isvtinstalled_params(int count, char** list);
int cl2_ledtest_params(int count, char** list);
int cl2_linktest_params(int count, char** list);
int cl2_loopback_params(int count, char** list);
int cl2_minidump_mask_params(int count, char** list);
int cl2_minidump_params(int count, char** list);
int cl2_offline_enable_devices_params(int count, char** list);
int cl2_offline_flash_params(int count, char** list);
int cl2_offline_restore_params(int count, char** list);
int cl2_parity_params(int count, char** list);
int cl2_parityinfo_params(int count, char** list);
int cl2_pinfo_params(int count, char** list);
int cl2_ping_params(int count, char** list);
int cl2_rc_params(int count, char** list);
int cl2_registetrest_params(int count, char** list);
int cl2_reset_statistics_params(int count, char** list);
int cl2_stat_params(int count, char** list);
int cl2_teamdel_params(int count, char** list);
int cl2_teaminfo_params(int count, char** list);
int cl2_teamlist_params(int count, char** list);
int cl2_teamnew_params(int count, char** list);
int cl2_teamnew_portspreview_params(int count, char** list);
int cl2_teamprimarypreview_params(int count, char** list);
int cl2_teamsetname_params(int count, char** list);
int cl2_teamsetprimary_params(int count, char** list);
int cl2_teamunsetprimary_params(int count, char** list);
int cl2_temptest_params(int count, char** list);
int cl2_test0_params(int count, char** list);
int cl2_transceiverdmidatates_params(int count, char** list);
int cl2_undo_reset_statistics_params(int count, char** list);
int cl2_uninstall_driver_params(int count, char** list);
int cl2_uninstall_imdriver_params(int count, char** list);
int cl2_update_BIOS_params(int count, char** list);
int cl2_update_FCode_params(int count, char** list);
int cl2_update_Flash_params(int count, char** list);
int cl2_update_MPI_FW_params(int count, char** list);
int cl2_update_PXE_params(int count, char** list);
int cl2_update_images_params(int count, char** list);
int cl2_update_images_viewver_params(int count, char** list);
int cl2_update_imvtdriver_params(int count, char** list);
int cl2_update_vtdriver_params(int count, char** list);
int cl2_validateflash_params(int count, char** list);
int cl2_viewinterfaces_params(int count, char** list);
int cl2_viewranges_params(int count, char** list);
int cl2_vlanadd_params(int count, char** list);
int cl2_vlanadd_preview_params(int count, char** list);
int cl2_vlandel_params(int count, char** list);
int cl2_vlandel_preview_params(int count, char** list);
int cl2_vlaninfo_params(int count, char** list);
int cl2_validate_port_args_for_VLANs_INFO_inst(int count, char** list);
int cl2_validate_port_args_for_team_INFO_inst(int count, char** list);
int cl2_vlanlist_params(int count, char** list);
int cl2_vpdinfo_params(int count, char** list);
int cl2_vt_c_params(int count, char** list);
int cl2_vt_n_params(int count, char** list);
int cl2_vt_prim_clear_params(int count, char** list);
int cl2_vt_prim_set_params(int count, char** list);
int cl2_vtinstalled_params(int count, char** list);
int cl2_vtparconfig_params(int count, char** list);
int cl2_vtparview_params(int count, char** list);
int cl2_vtrestore_params(int count, char** list);
int cl2_vtsave_params(int count, char** list);
int cl2_wip_params(int count, char** list);
int cl2_zdisplay_params(int count, char** list);
int cl2_zvtdisplay_params(int count, char** list);
int cl_GETCNACFG_params(int count, char** list);
int cl_ReqPort(int count, char** list);
int cl_SETCNACFG_params(int count, char** list);
int cl_for_reuse_params(int count, char** list);
int cl_importPort_params(int count, char** list);

// ---- actions of the command table -------------------------------------------------
int cfi_MM_displayVersion();
int cfi_cl_DispLinkConfig();
int cfi_cl_LinkConfiguration();
int cfi_cl_RmBootcode();
int cfi_cl_UPDFW_ALL();
int cfi_cl_discplay_boottime();
int cfi_cl_driver_version();
int cfi_cl_is_port_ready();
int cfi_cl_lb();
int cfi_cl_model();
int cfi_cl_modelip();
int cfi_cl_mytest();
int cfi_cl_restoreDefaults();
int cfi_cl_saveHost();
int cl2_CNAADAPTERINFO();
int cl2_CNACFG();
int cl2_CNAINFO();
int cl2_CNAPORTCFG();
int cl2_CNAPORTRESOTREDEFAULTS();
int cl2_DCBX_CFG_SETTINGS();
int cl2_DCBX_OFF();
int cl2_DCBX_ON();
int cl2_DCBX_RESET();
int cl2_DCBX_SETTINGS();
int cl2_DCBX_TLV_RAW_SETTINGS();
int cl2_DCBX_TLV_SETTINGS();
int cl2_DISPCNAPORTCFGVALUES();
int cl2_DISP_CONFIGURED_PORT_SETTINGS();
int cl2_IEEEDCBX_CFG_SETTINGS();
int cl2_IEEEDCBX_SETTINGS();
int cl2_PHYSICAL_LINK_STATUS();
int cl2_SETCNACFG();
int cl2_SETCNAPORTCFG();
int cl2_allowCNAsIn802_3Teams();
int cl2_beacon();
int cl2_beacon_status();
int cl2_cardreset();
int cl2_config_restore();
int cl2_config_save();
int cl2_display_wol_config();
int cl2_dmi();
int cl2_extloopback();
int cl2_flashtest();
int cl2_hwtest();
int cl2_imvt_dirtest();
int cl2_interrupttest();
int cl2_intloopback();
int cl2_isvtinstalled();
int cl2_ledtest();
int cl2_linktest();
int cl2_loopback();
int cl2_minidump();
int cl2_minidump_mask();
int cl2_offline_enable_devices();
int cl2_offline_flash();
int cl2_offline_restore();
int cl2_parity();
int cl2_parityinfo();
int cl2_pinfo();
int cl2_ping();
int cl2_rc();
int cl2_registertest();
int cl2_reset_statistics();
int cl2_stat();
int cl2_teamdel();
int cl2_teaminfo();
int cl2_teamlist();
int cl2_teamnew();
int cl2_teamnew_portspreview();
int cl2_teamprimarypreview();
int cl2_teamsetname();
int cl2_teamsetprimary();
int cl2_teamunsetprimary();
int cl2_temptest();
int cl2_test0();
int cl2_transceiverdmidatates();
int cl2_undo_reset_statistics();
int cl2_uninstall_driver();
int cl2_uninstall_imdriver();
int cl2_update_BIOS();
int cl2_update_FCode();
int cl2_update_Flash();
int cl2_update_MPI_FW();
int cl2_update_PXE();
int cl2_update_images();
int cl2_update_images_viewver();
int cl2_update_imvtdriver();
int cl2_update_vtdriver();
int cl2_validateflash();
int cl2_viewinterfaces();
int cl2_viewranges();
int cl2_vlanadd();
int cl2_vlanadd_preview();
int cl2_vlandel();
int cl2_vlandel_preview();
int cl2_vlaninfo();
int cl2_vlanlist();
int cl2_vpdinfo();
int cl2_vt_c();
int cl2_vt_n();
int cl2_vt_prim_clear();
int cl2_vt_prim_set();
int cl2_vtinstalled();
int cl2_vtparconfig();
int cl2_vtparview();
int cl2_vtrestore();
int cl2_vtrestore_V2();
int cl2_vtsave();
int cl2_vtsave_V2();
int cl2_wip();
int cl2_zdisplay();
int cl2_zvtdisplay();
int cl_GETCNACFG();
int cl_SETCNACFG();
int cl_for_reuse();
int cl_importPort();

// "-flashsupport" and "-netutils": the argument function runs the mode.
int cl2_flashsupport_params(int argc, char** argv);
int cl2_netutilssupport_params(int argc, char** argv);
int cl2_flashsupport();
int cl2_validate_updtdiscover_args(int argc, char** argv);
int cl2_updtdiscover_params(int argc, char** argv);
int cl2_updtdiscover_d_params(int argc, char** argv);
int cl2_updtdiscover();
int cl2_updtdiscover_d();
int cl2_netutilssupport();

// "-zvqtool": the update-inventory tool's analyser (the version shown is
// answered as 0) and its run; start-up runs the analyser itself and gets
// the "version shown" answer unchanged.
int cl2_zvqtool_params(int argc, char** argv);
int cl2_zvqtool();
int cl2_zvqtool_params_startup(int argc, char** argv);

// "-vndiag": the diagnostic tool's switch analysis and its run.
int cl2_vndiag_params(int argc, char** argv);
int cl2_vndiag();
// Binds what the tool's tests run of this layer; false when refused.
bool cl2_vndiag_bind_upper();

// What start-up runs for the internal test switch: nothing, 0.
int cl2_test0_params_startup(int argc);

// VLAN/teaming driver switches and the state-file viewer; start-up runs
// -vtcfgview with the whole argument vector (2 or 3 words).
int cl2_vttest_params(int count, char** list);
int cl2_vttest();
int cl2_vtcfgview_params(int count, char** list);
int cl2_vtcfgview_params_startup(int argc, char** argv);
int cl2_vtcfgview();
int cl2_test1_params(int count, char** list);
int cl2_test1();

// Flash switches: the card reset of one port instance (103 without its
// entries), the words of "-validateflash", and the words the offline
// switches accept.
int cl2_cardreset_impl(int instance);
int cl2_validate_flash_args(int argc, char** argv);
int cl2_validate_offline_enable_devices_params(int argc, char** argv);
