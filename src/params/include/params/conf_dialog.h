// The configuration dialogues: the port settings, DCBX and IEEE DCBX
// settings of one port asked row by row into its port entry, and the two
// DCBX saves that write the DCBX part of the entry to the adapter.
#pragma once

#include "portmodel/nicadapter.h"

// One row of PortParam asked through its handlers: 0, or the status of the
// last of three attempts. An accepted answer sets *editFlag and is put into
// the entry; an empty answer keeps the value. Outside interactive mode
// ask_user only re-stores the current value; the _noninteractive form
// prompts in either mode.
int ask_user(NICADAPTER_PORT_ENTRY* entry, int row, const char* help, int32_t* editFlag);
int ask_user_noninteractive(NICADAPTER_PORT_ENTRY* entry, int row, const char* help, int32_t* editFlag);

int conf_configuredPortSettings_implementation(int instance);
int conf_configuredPortSettings(int instance);
int conf_DCBxConfiguredPortSettings_implementation(int instance);  // -1: the current instance
int conf_DCBxConfiguredPortSettings(int instance);
int conf_IEEEDCBxConfiguredPortSettings_implementation(int instance);  // -1: the current instance
int conf_IEEEDCBxConfiguredPortSettings(int instance);

// 0 when nothing was sent, else the status of the write.
int conf_DCBxConfiguredPortSave(int instance);      // -1: the current instance
int conf_IEEEDCBxConfiguredPortSave(int instance);  // -1: the current instance
