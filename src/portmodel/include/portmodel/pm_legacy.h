// The legacy port table (32 slots that nothing fills in this system, so
// every slot operation gives its empty-slot answer), the parameter-row text
// and group editor, the "Refresh" menu item, small text helpers, the flash
// progress callback, and the host configuration export with its import stub.
#pragma once

#include "cna/cna_types.h"
#include "framework/cfi_row.h"

#include <cstdint>
#include <cstdio>

struct PORT_IFW_RECORD {
    CNA_UINT32 modified;
    CNA_UINT32 acbSupported;
    CNA_UINT32 changed;
};

struct portEntry_t {
    int32_t index;
    int32_t tableInst;
    int32_t driverInst;
    CNA_HANDLE device;
    PORT_IFW_RECORD* ifw;
    void* parentCna;
    char BoardType[64];
    CNA_UINT32 portModel;
    CNA_UINT32 IPv6Supported;
};

constexpr int CNA_PORT_TABLE_SLOTS = 32;
// What PORT_GetDevice answers for an empty slot: no device.
constexpr CNA_HANDLE CNA_NO_DEVICE = 0;

void CNA_init_debug_values();
void CNA_setCurrenPorttInstance(int slot);
portEntry_t* CNA_getCurrentPort();
portEntry_t* CNA_getPort(int slot);
CNA_HANDLE PORT_GetDevice(int slot);
void CNA_cleanup();
void CNA_cleanPortTable();
int CNA_displayPortInst(int slot, int count, int flag);
int CNA_displayFWSettings(int slot);
int CNA_getPortIFW(int slot);
int CNA_displayPortNetSet(int slot, int flag);
int CNA_FirmwareUpd(int slot, const char* text);
int cfi_ParamsToIFW(CFI_PARAM_ROW* rows, int slot);
// 1 when the slot's entry holds unsaved firmware setting changes; else 0.
int PORTFW_checkCNAIFWChanges(int slot);
int PORT_checkForChanges(int slot);
int portParams_checkChanges(int slot);
void PORT_askToSaveChanges(int slot);
int CNA_SaveCNASettings(int slot);
int PORT_RefreshByInst(int slot);
int CNA_Reset(int slot);
int PORT_isIPv6Supported(int slot);
int CNA_update_all_fw();
int PORT_get_clone_operations(int familyA, int familyB, int selection);

int PORT_Refresh();
int PORT_SaveWithoutAsking();
void PORT_SetSaveWithoutAsking(int flag);
int CNA_getCharVal(CFI_PARAM_ROW* row, void* data, char* text);
int CNA_readGrp(uint64_t groupMask, CFI_PARAM_ROW* rows, void* data);
int CNA_equal_case_insensitive(const char* a, const char* b);
void CNA_IPAdd2Str(const CNA_UINT8* address, char* text);
int cfi_IPaddStrToUint(const char* text, CNA_UINT8* address, int protocol);
void nicLoadFlashImageStatusHandler(CNA_UINT32 stage);

// ---- host configuration export and the import stub ----------------------------

constexpr int PORT_IMPORT_LIST_SIZE = 32;

// An imported adapter record of the (never connected) import reader.
struct PORT_IMPORTED_CNA {
    void* data;
};

int portImport_SaveHostToFile();
int portImport_SaveXMLCna(int fd, const portEntry_t* port);
int portImport_SaveXMLPort(int fd, const portEntry_t* port);
// Writes the whole host element for the filled legacy slots to an open
// file; 0, or 125 when a host-element write failed.
int portImport_WriteHost(int fd);
// Writes the host element to the file `name` (replacing it whole); 0, 110
// ("That filename is invalid." written) when there is no name or the file
// cannot be made there, 125 when the file could not be written.
int portImport_WriteHostFile(const char* name);
int portImport_ImportPortFromFile(PORT_IMPORTED_CNA** list, int* count, const char* file);
int portImport_ImportAndUserInput();
int portImport_userInputImport(PORT_IMPORTED_CNA** list);
PORT_IMPORTED_CNA** portImport_freeCnas(PORT_IMPORTED_CNA** list);
int portImport_setNetworkSettings(portEntry_t* port, PORT_IMPORTED_CNA* record, int flag);
int portImport_setiSCSIName(portEntry_t* port, PORT_IMPORTED_CNA* record, int flag);
int portImport_setCnaLevelParams(portEntry_t* port, PORT_IMPORTED_CNA* record, int flag);
int portImport_setFirmwareSettings(portEntry_t* port);
int get_port_instances_for_ports(int* list);
int create_port_list_based_on_user_input(const int* numbers, int* list);
int portImport_Menu();
int portImport_ExitMenu();
int cfi_nums_mod_as_index(int* values, int count);
