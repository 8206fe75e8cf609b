// The one way a switch's action picks one port or all ports, and the ways an
// all-ports run turns the per-port codes into the command's code.
#pragma once

// How a handler loop over all ports forms its code.
enum CL2_ALL_PORTS_FORM {
    CL2_FORM_LAST,              // the last port's code
    CL2_FORM_ANY_FAILURE_1,     // 0 when every port gave 0, else 1
    CL2_FORM_LAST_AS_0_OR_1,    // 1 when the last port's code is not 0
    CL2_FORM_SETTINGS,          // 0; 199 when the last port ended with 199; else 198
    CL2_FORM_ADAPTER_SETTINGS,  // 0 when every port gave 0, else 198
    CL2_FORM_FIRST_FAILURE,     // the first failing port's code; 0 when every port gave 0
};

// The code of an all-ports run over `count` per-port codes.
int cl2_all_ports_result(CL2_ALL_PORTS_FORM form, const int* codes, int count);

// The selected 0-based instance, or -1 when the command runs for all ports.
int cl2_selected_instance();

// The standard action: the one-port operation for the selected instance,
// else the all-ports operation, whose own code is returned. Ends with the
// debugging hook.
int cl2_run_standard(const char* action, int (*one_port)(int instance), int (*all_ports)());

// An empty line, "=== <words> for N. CNA Port Index ===" and an empty line.
void cl2_port_banner(const char* words, int instance);

// A handler loop over every active port, each headed by cl2_port_banner;
// null `words`: no heading.
int cl2_run_each_port(const char* words, int (*one_port)(int instance), CL2_ALL_PORTS_FORM form);

// A 1-based port word as its 0-based instance: 0; a word that is no number
// 113 (CLI_ERR_CLI_PORTINV); no such port, however large the number, 103.
int cl2_port_word_instance(const char* word, int& instance);

// The validators of the setting switches and their setters.
int cl2_validate_port_args_for_n_or_c_switch(int argc, char** argv);
int cl2_validate_port_args_for_nh_or_ch_switch(int argc, char** argv);
int cl2_setSPortParam(char* name, char* value, int check);
int cl2_setSAdapterParam(char* name, char* value);

// Whether converged ports may join 802.3ad teams (0 at start).
void cl2_setAllowCNAsIn802_3Teams(unsigned char allow);
unsigned char cl2_getAllowCNAsIn802_3Teams();
