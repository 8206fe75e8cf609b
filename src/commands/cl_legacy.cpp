// The switches of the older handler module that work on the legacy 32-slot
// port table. Nothing fills that table, so each ends in its outcome for a
// slot without a port; the word grammars still hold.
#include "commands/commands.h"
#include "commands/cl2_pattern.h"

#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/conf_cna_level.h"
#include "params/port_params.h"
#include "portmodel/menu_items.h"
#include "portmodel/pm_legacy.h"

#include <string>
#include <strings.h>

namespace {

// The slot the legacy validators stored (as typed, 0..31), or -1.
int selected_slot() { return cfi_paramInt(CFI_PARAM_INSTANCE, -1); }

// Operations that no adapter carries out here answer "Function not
// implemented." after their trace, never a success.
int not_done(const char* what) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: nothing carried out\n", what);
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}

// The per-slot operations of -btime, -isready and -mytest.
int boot_time_of(int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int ready_state_of(int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int test_hook(int) { return 0; }

// With a slot: its operation, or 113 when it holds no port. Without: every
// slot holding a port while the combined code stays 0; 172 with the notice
// when no slot held one.
int each_slot(int (*operation)(int slot)) {
    const int slot = selected_slot();
    if (slot >= 0) return CNA_getPort(slot) != nullptr ? operation(slot) : CLI_ERR_CLI_PORTINV;
    int rc = 0;
    bool any = false;
    for (int s = 0; s < CNA_PORT_TABLE_SLOTS && rc == 0; ++s) {
        if (CNA_getPort(s) == nullptr) continue;
        any = true;
        rc |= operation(s);
    }
    if (any) return rc;
    TRACEN_LOG(TRACEN_LEVEL_USER, "No CNAs Detected in system\n\n");
    return CLI_ERR_CLI_NO_PORTS;
}

int print_model_ip(int slot) {
    const portEntry_t* port = CNA_getPort(slot);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Instance %d: %s (Port %d)\n", slot, port->BoardType, port->index);
    return 0;
}

int print_model(int slot) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", CNA_getPort(slot)->BoardType);
    return 0;
}

bool starts_with_nocase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

// ---- argument functions --------------------------------------------------------

int cfi_cl_restoreDefaults_params(int count, char** list) {
    if (count != 2) return CLI_ERR_CLI_INV;
    const int rc = cl_ReqPort(1, list);
    if (rc != 0) return rc;
    std::string letters = list[1];
    cfi_app_setRestoreDefaults(letters.data());
    return cfi_app_checkRestoreDefaults();
}

int cl_importPort_params(int count, char** list) {
    if (count != 4) return CLI_ERR_CLI_INV;
    if (app_setListOfDestinationPort(list[0]) != 0 || app_checkListOfDestinationPort() != 0) return CLI_ERR_CLI_INV;
    app_setSourcePort(list[1]);
    if (app_setImportPort(list[2]) != 0 || app_checkImportPort() != 0) return CLI_ERR_CLI_INV;
    return cfi_app_setSaveHost(list[3]);
}

int cfi_cl_UPDFW_ALL_params(int count, char** list) {
    if (count == 0) return CLI_ERR_CLI_NO_PORT;
    if (count > 1) return CLI_ERR_CLI_MISSING_PARAM;
    const int rc = cfi_setFWFile(list[0]);
    return rc != 0 ? rc : cfi_checkFWFile();
}

int cfi_cl_RmBootcode_params(int count, char** list) {
    if (count == 0) return CLI_ERR_CLI_NO_PORT;
    const int rc = cfi_setInstParam(list[0]);
    return rc != 0 ? rc : cfi_checkInstParam();
}

int cl_SETCNACFG_params(int count, char** list) {
    if (count < 2 || count % 2 == 0) return CLI_ERR_CLI_NO_PAIR;
    cfi_setInstParam(list[0]);
    int rc = cfi_checkInstParam();
    if (rc != 0) return rc;
    for (int i = 1; i + 1 < count; i += 2) {
        const std::string name = list[i];
        const char* refusal = nullptr;
        if (name.size() <= 3) refusal = "Suspected parameter name (too short): %s\n";
        else if (starts_with_nocase(name, "tgt")) refusal = "Suspected parameter name (unexpected TGT prefix): %s\n";
        else if (!starts_with_nocase(name, "hba")) refusal = "Suspected parameter name (expecting CNA prefix): %s\n";
        if (refusal != nullptr) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, refusal, name.c_str());
            return CLI_ERR_CLI_INV;
        }
        rc = cl2_setSAdapterParam(list[i], list[i + 1]);
        if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_WARNING, "Parameter %s is invalid.\n", list[i]);
    }
    return rc;
}

int cl_GETCNACFG_params(int count, char** list) { return cl_OptPort(count, list); }

int cfi_cl_driver_version_params(int, char**) {
    cfi_setInstParam(cfi_cl_getPopulatedBuffer("0"));
    return 0;
}

int cfi_cl_modelip_params(int count, char** list) { return cl_OptPort(count, list); }
int cfi_cl_model_params(int count, char** list) { return cl_OptPort(count, list); }
int cfi_cl_discplay_boottime_params(int count, char** list) { return cl_OptPort(count, list); }
int cfi_cl_is_port_ready_params(int count, char** list) { return cl_OptPort(count, list); }
int cfi_cl_mytest_params(int count, char** list) { return cl_OptPort(count, list); }

// ---- actions ---------------------------------------------------------------------

int cfi_cl_lb() { return not_done("cfi_cl_lb"); }

int cfi_cl_restoreDefaults() {
    return CNA_getPort(selected_slot()) != nullptr ? not_done("cfi_cl_restoreDefaults") : CLI_ERR_CLI_PORTINV;
}

int cl_importPort() {
    const char* list = cfi_paramText(CFI_PARAM_DEST_PORTS);
    if (list == nullptr) return CLI_ERR_CLI_INV;
    int numbers[PORT_IMPORT_LIST_SIZE];
    for (int& n : numbers) n = -1;
    const int selection = cfi_app_ALL_or_numberS(list, numbers, PORT_IMPORT_LIST_SIZE);
    int found = 0;
    if (selection == CFI_SEL_ALL) {
        for (int slot = 0; slot < CNA_PORT_TABLE_SLOTS; ++slot) found += CNA_getPort(slot) != nullptr;
        if (found == 0) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "No ports were detected by lanvora\n");
            return CLI_ERR_CLI_NO_PORT;
        }
    } else {
        for (int n : numbers) found += n >= 0 && CNA_getPort(n) != nullptr;
        if (found == 0) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "The ports specified by user were not detected by lanvora\n");
            return CLI_ERR_CLI_INV;
        }
    }
    // No import reader is connected to a filled slot.
    return not_done("cl_importPort");
}

int cfi_cl_UPDFW_ALL() {
    const char* file = cfi_paramText(CFI_PARAM_FWFILE);
    TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:downloading %s to all cards that are appropriate.\n", file ? file : "");
    return not_done("cfi_cl_UPDFW_ALL");
}

int cfi_cl_RmBootcode() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cfi_cl_RmBootcode: erase of the boot code of slot %d requested\n",
               selected_slot());
    return not_done("cfi_cl_RmBootcode");
}

// The pairs can never all pass (no adapter row is named for this switch),
// so this runs only if that changes; the put walk then reports the slot.
int cl_SETCNACFG() { return ParamsToCnaParms(nicAdapterTable, selected_slot()) != 0 ? CLI_ERR_CLI_POSTTOIFW : 0; }

int cl_GETCNACFG() {
    const int slot = selected_slot();
    if (slot < 0) return CNA_DisplayAllCNASet();
    CNA_setCurrenPorttInstance(slot);
    return CNA_DisplayInstCNASet(slot);
}

int cfi_cl_driver_version() { return not_done("cfi_cl_driver_version"); }
int cfi_cl_modelip() { return each_slot(&print_model_ip); }
int cfi_cl_model() { return each_slot(&print_model); }
int cfi_cl_discplay_boottime() { return each_slot(&boot_time_of); }
int cfi_cl_is_port_ready() { return each_slot(&ready_state_of); }
int cfi_cl_mytest() { return each_slot(&test_hook); }
int cfi_cl_LinkConfiguration() { return not_done("cfi_cl_LinkConfiguration"); }

// A legacy slot never holds a port of the port model: the display gets none.
int cfi_cl_DispLinkConfig() { return CNA_dispConfigPortInfoByCna(nullptr); }
