// Feature switches of the configuration (keys net.cli.trace.generic.params.20
// to .39): single features switched off, the OEM code, and whether loopback
// tests are available on the current port.
#pragma once

#include "cna/cna_types.h"

// Letter rule: 1 when the key was given and its text holds "l" or "L".
int getNICFuntionalitySuppressionCode(const char* text, int active);

int getSuppressionCode_NPAR();
int getSuppressionCode_VLAN_Teaming();
int getSuppressionCode_FCoELoopbackTest();
int getSuppressionCode_ForceMiniDump();
int getSuppressionCode_DCBx_Functionality();
int getSuppressionCode_Internal_Loopback_Functionality_For_Vintra();
int getSuppressionCode_External_Loopback_Functionality_For_Vintra();
int getSuppressionCode_Internal_Loopback_Functionality_For_R4V_Torm_Orbent();
int getSuppressionCode_External_Loopback_Functionality_For_R4V_Torm_Orbent();
int getSuppressionCode_Flash_Update_Functionality_For_Vintra();
int getSuppressionCode_IEEEDCBx_Functionality();
int getSuppressionCode_SRIOV_Functionality_For_VantirAdapters();
int getSuppressionCode_ChipReset_For_Tazmir();
int getSuppressionCode_NICKestraAdapter();
int getSuppressionCode_UseNewerNicWindowsDriver();
int getSuppressionCode_VLAN_Teaming_Win5x_Driver();
// 1 when the API's driver list says a Windows 5.x NIC driver is installed
// (never on this platform, whose API leaves that flag clear).
int isNICWindows5xDriverInstalled();

// "0x" and one to eight hex digits; 0 when absent or malformed.
unsigned CNA_get_Suppression_code_for_loopback_for_R4V();
unsigned CNA_get_Suppression_code_23();
unsigned CNA_get_Chip_Suppression_code();

unsigned CNA_get_OEM_code();
int CNA_is_OEM(unsigned bit);
int CNA_isZR();
int CNA_isTorm();

int CNA_disabled_vlans();
// The one answer to "may VLAN/teaming actions run here" (the VT driver gate),
// which the menus and the reports share.
int CNA_getSuppressionCode_VLAN_Teaming_for_index(int instance);
int CNA_is_chip_reset_suppressed();

// Loopback availability on the current port (report: write the refusal).
int CNA_is_internal_lopppack_suppressed(CNA_UINT8 report);
int CNA_is_external_lopppack_suppressed(CNA_UINT8 report);
// The same for the diagnostic tool mode, which treats all ports alike.
int CNA_is_internal_lopppack_suppressed_for_ALL(CNA_UINT8 report);
int CNA_is_external_lopppack_suppressed_for_ALL(CNA_UINT8 report);
// The part of that answer the configuration gives without any port (the
// diagnostic tool's help before the adapters are read): 1 suppressed.
int CNA_is_loopback_suppressed_by_configuration(int external);
