// What a user may set on a port: the allowed values of its configurable
// parameters and the ranges its capability records report.
#pragma once

// One parameter of one port (0-based instance); verbose 0 leaves an
// unsupported parameter to the trace. 100 null name, 113 no such port,
// 103 no adapters, else 0 whatever was printed.
int disp_allowedPortConfigurationValues(int instance, const char* name, int verbose);
// Every configurable parameter of one port under a banner.
int disp_allowedConfigurationValuesForAllPorts(int instance);

// The parameter ranges of one port and their three sections.
int conf_capabilities__display_supported_values(int instance);
int conf_capabilities__display_supported_values_CNA_TOE_CAPABILITIES(int instance);
int conf_capabilities__display_supported_values_CNA_FLOWCONTROL_CAPABILITIES(int instance);
int conf_capabilities__display_supported_values_CNA_PROPERTY_CAPS(int instance);

// This system holds no configuration save and restore: each command says
// what it attempts and answers 190 rather than report success.
int conf_config_save_implementation(const char* file);
int conf_config_restore_implementation(const char* file);
