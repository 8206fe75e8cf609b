// Process entry, start-up, shutdown and the one exit routine of lanvora.
#pragma once

// Exit on the first invalid menu input: set when "-eoeiim" is the only
// argument; read by the menu engine.
extern int cfi___eoeiim__;

// Start-up after the signal handling is installed, up to the exit routine:
// mode decision, configuration and trace, general initialisation, early
// dispatch, switch check, host information, port model, then the menus or
// one command. Never returns.
[[noreturn]] void cfi_main(int argc, char** argv);

unsigned cfi_GenInitialize(int argc, char** argv);
void cfi_set_config_info(int argc, char** argv, int verbose);
int cfi_set_trace_vars();
// 0 when the first argument is a switch of the command table, else 100.
int checkOnLineParam(int argc, char** argv);
// The shutdown sequence; returns `rc` unchanged.
int final_cleanup(int rc);
// What a termination signal runs, at the check after it, before the signal
// ends the process: the trace line, flushed output, the API library released
// and the shutdown.
void cfi_signalShutdown(int sig);

// Prints the description of a non-zero status and exits the process with it.
[[noreturn]] void CORE_onExit(int status);
void cfi_CORE_printErr(int rc);
void cfi_CORE_setExtErrStr(const char* text);
int file_exists(const char* path);
char* get_lanvora_path();
void CORE_dbg_pause(const char* text);
