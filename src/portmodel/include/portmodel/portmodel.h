// The adapter access gateway and the port model of the command-line
// program: library load with feature masks, the model of adapters, ports and
// active port instances, and the configuration's feature switches.
#pragma once

// ---- gateway -----------------------------------------------------------------
void cnainterface_init();
int cnainterface_loadLibrary();
int cnainterface_freeLibrary();
int cnainterface_setEventLogFilter(unsigned level);
int cnainterface_setEventLogFile(const char* path);
const char* cnainterface_getNETWQMAPIErrorDescription(int status);
// The API's version text; empty when the API is not loaded.
const char* cnainterface_getnetWQMAPIVersion();

// ---- feature switches ----------------------------------------------------------
unsigned CNA_get_OEM_code();
int CNA_isZR();
int CNA_is_chip_reset_suppressed();
int getNICFuntionalitySuppressionCode(const char* text, int active);
int getSuppressionCode_ForceMiniDump();
int getSuppressionCode_VLAN_Teaming();

// ---- port model ------------------------------------------------------------------
int nicadapter_initPortTable();
int nicadapter_unloadAdapters();
int nicadapter_refreshAdapters();
// 1 when at least one port can be selected.
int nicadapter_CNAS_detected();
int nicadapter_get_number_of_active_ports();
// 1 when `instance` (0-based) names an active port.
int nicadapter_valid_instance(int instance);
int nicadapter_get_current_instance();
void nicadapter_set_current_instance(int instance);
int nicadapter_listPortInstances();
int nicadapter_selectPortInstance();
int PORT_Refresh();

// ---- legacy port table -----------------------------------------------------------
void CNA_cleanPortTable();
void CNA_cleanup();
void CNA_init_debug_values();
void CNA_setCurrenPorttInstance(int instance);

// "No CNAs Detected in system" at warning level, the interactive pause, 103.
int nicadapter_noCNAs();

#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"
