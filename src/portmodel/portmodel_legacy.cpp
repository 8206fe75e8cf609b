// The legacy port table and the operations around it. Nothing in this
// system fills the table, so every slot is empty and each slot operation
// gives its empty-slot answer; callers of several layers depend on those
// answers. Also the parameter-row text and group editor, the "Refresh"
// item, and the flash progress callback.
#include "portmodel/pm_legacy.h"
#include "portmodel/nicadapter.h"

#include "framework/cfi_mode.h"
#include "framework/cfi_main.h"
#include "framework/cfi_parser.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/core.h"
#include "framework/ipaddr.h"
#include "framework/tracen.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The one function that writes to this table, CNA_cleanPortTable, stores null pointers, so
// CNA_getPort returns nullptr for any index, in range or not.
portEntry_t* CNA_portTable[CNA_PORT_TABLE_SLOTS] = {};
// Slot index behind CNA_getCurrentPort and the -1 argument of PORT_isIPv6Supported. It is stored
// without a range check; CNA_getPort tests it at lookup, so a bad value acts like an empty slot.
int currentCNAInstance = 0;
int cfi_saveWithoutAsking = 0;
CNA_UINT8 g_debugValues[8] = {};

bool slot_in_range(int slot) { return slot >= 0 && slot < CNA_PORT_TABLE_SLOTS; }

// Silent modes of the update tools keep the progress lines out of the
// console.
int progress_level() { return cfi_toolsSilent() ? TRACEN_LEVEL_TRACE : TRACEN_LEVEL_USER; }

struct ProgressStage {
    CNA_UINT32 stage;
    const char* text;
};

// Stage numbers are matched by value, not by position, so the jump from 9 to 103 needs no filler
// rows. A stage that is not listed prints nothing.
constexpr ProgressStage kProgress[] = {
    {1, "Validating Flash Image File... Success"},
    {2, "Updating Adapter FCoE Boot Code... Success"},
    {3, "Updating Adapter iSCSI Boot Code... Success"},
    {4, "Updating Adapter NIC Boot Code... Success"},
    {5, "Updating Adapter CRBInit... Success"},
    {6, "Updating Adapter BootLoader... Success"},
    {7, "Updating Adapter PEGTune ... Success"},
    {8, "Updating Adapter FW... Success"},
    {9, "Updating Adapter VPD... Success"},
    {103, "Validating Flash Update... Success"},
};

}  // namespace

void CNA_init_debug_values() { std::memset(g_debugValues, 0, sizeof g_debugValues); }

void CNA_setCurrenPorttInstance(int slot) { currentCNAInstance = slot; }

portEntry_t* CNA_getCurrentPort() { return CNA_getPort(currentCNAInstance); }

// A negative or too large slot gives the same nullptr as an empty one, so callers need one test
// for both cases.
portEntry_t* CNA_getPort(int slot) { return slot_in_range(slot) ? CNA_portTable[slot] : nullptr; }

// An empty slot has no device: the neutral answer, never a read through the
// empty slot.
CNA_HANDLE PORT_GetDevice(int slot) {
    const portEntry_t* port = CNA_getPort(slot);
    return port ? port->device : CNA_NO_DEVICE;
}

void CNA_cleanup() {
    // The bound is tested before the slot is read, and the walk ends at the first empty slot: an
    // entry behind a gap would not be listed.
    for (int slot = 0; slot < CNA_PORT_TABLE_SLOTS && CNA_portTable[slot] != nullptr; ++slot)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "CNA_cleanup: slot %d inst %d\n", slot, CNA_portTable[slot]->tableInst);
}

// No operation creates an entry, so there is never anything to free here.
void CNA_cleanPortTable() {
    // The loop variable is a reference to the pointer, so the assignment clears the slot itself
    // and not a copy.
    for (portEntry_t*& slot : CNA_portTable) slot = nullptr;
}

int CNA_displayPortInst(int, int, int) { return 0; }

int CNA_displayFWSettings(int slot) { return CNA_getPort(slot) ? 0 : CLI_ERR_CLI_NO_PORT; }

int CNA_getPortIFW(int) { return 0; }

// An empty slot is only traced. The answer is 0 either way, so the return value does not tell a
// caller whether the port exists.
int CNA_displayPortNetSet(int slot, int) {
    if (CNA_getPort(slot) == nullptr) TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:No CNA w/instance %d in detected.\n", slot);
    return 0;
}

int CNA_FirmwareUpd(int slot, const char* text) {
    // A null text is logged as an empty string, because passing null for %s is undefined.
    TRACEN_LOG(TRACEN_LEVEL_USER, "inst %d Update of %s\n", slot, text ? text : "");
    return 0;
}

int cfi_ParamsToIFW(CFI_PARAM_ROW* rows, int slot) {
    // The rows are tested before the slot, so null rows give CLI_ERR_CLI_INV even when the slot is
    // empty too.
    if (rows == nullptr) return CLI_ERR_CLI_INV;
    return CNA_getPort(slot) ? 0 : CLI_ERR_CLI_NO_PORT;
}

int PORTFW_checkCNAIFWChanges(int slot) {
    const portEntry_t* port = CNA_getPort(slot);
    // The tests run from left to right, so neither pointer is read before it has been checked. An
    // empty slot or one without an ifw block counts as unchanged; otherwise either flag alone is
    // enough for 1.
    return port != nullptr && port->ifw != nullptr && (port->ifw->modified != 0 || port->ifw->changed != 0) ? 1 : 0;
}

int PORT_checkForChanges(int slot) {
    return PORTFW_checkCNAIFWChanges(slot) != 0 || portParams_checkChanges(slot) != 0 ? 1 : 0;
}

int portParams_checkChanges(int) { return 0; }

// Asks on the console and acts on three kinds of answer: yes or an empty line saves, R reloads the
// whole model, and other text leaves the changes unsaved without a message.
void PORT_askToSaveChanges(int slot) {
    const portEntry_t* port = CNA_getPort(slot);
    TRACEN_LOG(TRACEN_LEVEL_USER,
               "You have pending changes to this port with\nSerial number:%s\nPort Name: %s\nWould you like to save, "
               "not save, or refresh (YES, NO, R) [YES]:",
               "", port ? port->BoardType : "");
    char line[129];
    // A failed read is turned into an empty line, which the test below takes as the default
    // answer, YES.
    if (cfi_ui_readUserInput(line, sizeof line) != 0) line[0] = '\0';
    // Upper case first, so that a typed "r" also matches the "R" compared below.
    cfi_ui_strToUpper(line);
    if (line[0] == '\0' || Coren_utils_theAnswerIsYES(line)) {
        const int rc = CNA_SaveCNASettings(slot);
        // An empty slot ends up here with CLI_ERR_CLI_NO_PORT, so the error is printed and the
        // pause keeps it on screen.
        if (rc != 0) {
            cfi_CORE_printErr(rc);
            nicadapter_pause();
        }
    } else if (std::strcmp(line, "R") == 0) {
        PORT_Refresh();
    }
}

int CNA_SaveCNASettings(int slot) { return CNA_getPort(slot) ? 0 : CLI_ERR_CLI_NO_PORT; }

int PORT_RefreshByInst(int) { return 0; }

int CNA_Reset(int slot) {
    // This operation reports an empty slot as CLI_ERR_CLI_PORTINV, while the neighbouring slot
    // operations use CLI_ERR_CLI_NO_PORT. Callers that compare codes must keep the two apart.
    if (CNA_getPort(slot) == nullptr) return CLI_ERR_CLI_PORTINV;
    // A filled slot's adapter is never reset here: its boot code may be in
    // use, so only the notice is given.
    TRACEN_LOG(TRACEN_LEVEL_WARNING,
               "The action you have performed requires an CNA reset.\nHowever, the BIOS/UEFI is enabled and "
               "resetting the\nCNA may crash the system, so CNA reboot is not automatic.\nEither reboot the system "
               "now or disable BIOS/UEFI boot for\nthis CNA to update configuration.\n");
    nicadapter_pause();
    return 0;
}

int PORT_isIPv6Supported(int slot) {
    // -1 stands for the current instance; other values are taken as slot numbers.
    const portEntry_t* port = CNA_getPort(slot == -1 ? currentCNAInstance : slot);
    return port && port->IPv6Supported == 1 ? 1 : 0;
}

int CNA_update_all_fw() { return 0; }

int PORT_get_clone_operations(int, int, int) { return 0; }

// ---- operations that do real work ---------------------------------------------------

int PORT_Refresh() {
    TRACEN_ENTER();
    // Rebuilds the whole model, so pointers into the old one are stale afterwards. The code is
    // kept across the pause and returned.
    const int rc = nicadapter_refreshAdapters();
    nicadapter_pause();
    return rc;
}

int PORT_SaveWithoutAsking() { return cfi_saveWithoutAsking; }
void PORT_SetSaveWithoutAsking(int flag) { cfi_saveWithoutAsking = flag; }

// Writes a row's value as text, in a form chosen by its kind: copied text, a decimal number, or
// "on"/"off". The caller's buffer must hold 256 bytes, and it is left untouched when the kind is
// refused.
int CNA_getCharVal(CFI_PARAM_ROW* row, void* data, char* text) {
    if (row == nullptr || text == nullptr) return CLI_ERR_CLI_INV;
    // The low four bits choose the kind; bits above them do not affect the choice. For example
    // 0x13 is handled as kind 3 and gives "on" or "off".
    const int type = row->valueType & 0xF;
    if (type > 13) return CLI_ERR_CLI_INV;
    switch (type) {
    case 1:
    case 8:
    case 11:
    case 13: {
        char buffer[257] = {};
        // The buffer starts zeroed, so a row without a getter yields an empty text.
        if (row->get) row->get(data, buffer);
        // The caller's buffer holds 256 bytes; a longer text is cut there.
        const size_t n = strnlen(buffer, 255);
        std::memcpy(text, buffer, n);
        text[n] = '\0';
        return 0;
    }
    case 0:
    case 6:
        // A row without a getter shows 0 here, and "off" in the case below.
        std::snprintf(text, 256, "%d", row->get ? row->get(data, nullptr) : 0);
        return 0;
    case 3:
    case 7:
        std::snprintf(text, 256, "%s", row->get && row->get(data, nullptr) != 0 ? "on" : "off");
        return 0;
    default:
        return CLI_ERR_CLI_INV;
    }
}

// Prompts for the writable rows of a group and stores the answers through the rows' own setters.
// The result is 0 in every case, so refused input is reported on the console only.
int CNA_readGrp(uint64_t groupMask, CFI_PARAM_ROW* rows, void* data) {
    if (rows == nullptr) return 0;
    for (int i = 0; !cfi_isEndRow(rows[i]); ++i) {
        CFI_PARAM_ROW& row = rows[i];
        // A row must carry all bits of groupMask: with mask 0x3 a row marked 0x1 is skipped and
        // one marked 0x7 is asked. A mask of 0 selects every row that is not read-only.
        if ((row.groupMask & groupMask) != groupMask || (row.valueType & CFI_VALUE_READ_ONLY) != 0) continue;
        char current[257] = {};
        if (CNA_getCharVal(&row, data, current) != 0) continue;
        for (;;) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s [%s]: ", row.name ? row.name : "", current);
            char line[257];
            // An empty line or a failed read keeps the current value and moves on to the next row.
            if (cfi_ui_readUserInput(line, sizeof line) != 0 || line[0] == '\0') break;
            // The check takes no argument, so it can only judge what the setter has already
            // stored; the setter must run first. A row without a check accepts whatever its setter
            // accepts.
            const bool ok = row.set && row.set(line) == 0 && (row.check == nullptr || row.check() == 0);
            if (ok) break;
            TRACEN_LOG(TRACEN_LEVEL_USER, "CNA parameter value %s invalid for %s.\n", line, row.name ? row.name : "");
            // The setter may have taken a value that the check then refused, so the row is cleared
            // before the prompt is repeated.
            cfi_FW_clearParam(rows, i);
        }
    }
    return 0;
}

int CNA_equal_case_insensitive(const char* a, const char* b) {
    // Empty texts match nothing, not even each other.
    if (a == nullptr || b == nullptr || *a == '\0' || *b == '\0') return 0;
    // With equal lengths the loop below needs to watch only the end of a; b ends at the same
    // place.
    if (std::strlen(a) != std::strlen(b)) return 0;
    for (; *a; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return 1;
}

void CNA_IPAdd2Str(const CNA_UINT8* address, char* text) {
    if (address == nullptr || text == nullptr) return;
    std::snprintf(text, 16, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

int cfi_IPaddStrToUint(const char* text, CNA_UINT8* address, int protocol) {
    if (text == nullptr) return CLI_ERR_CLI_INV;
    // The called function needs somewhere to put the detected protocol; this wrapper drops it,
    // since its caller has already named the protocol.
    int type = -1;
    return cfi_IPaddStrToUintWithProtType(text, address, protocol, &type);
}

void nicLoadFlashImageStatusHandler(CNA_UINT32 stage) {
    for (const ProgressStage& p : kProgress)
        if (p.stage == stage) TRACEN_LOG(progress_level(), "%s\n", p.text);
}
