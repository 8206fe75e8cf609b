// The adapter-level display, editor and put walks of the legacy slots.
#include "params/conf_cna_level.h"

#include "params/port_params.h"

#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/menu_items.h"
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"

namespace {

// Neither display bit is carried by any adapter-level row.
constexpr uint64_t kDisplayGroup = 0x40000;
constexpr uint64_t kEditGroup = 0x80000;

// Runs each selected row's check and, when it passes, its put into the
// entry; the first failing put ends the walk with `trace`.
int put_walk(CFI_PARAM_ROW* table, portEntry_t* entry, bool skip_hidden, const char* trace) {
    // A missing table is an error, while a table holding only its end row succeeds without a put.
    if (table == nullptr) return CLI_ERR_CLI_INV;
    for (CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        // This is an equality test: a row is hidden only if its mask is exactly CFI_GROUP_HIDDEN,
        // not if it merely contains those bits.
        if (skip_hidden && row->groupMask == CFI_GROUP_HIDDEN) continue;
        // A row without a check, with a failing check or without a put is passed over silently and
        // does not fail the walk.
        if (row->check == nullptr || row->check() != 0 || row->put == nullptr) continue;
        // A failure does not undo earlier rows, so the entry may be left partly updated.
        const int rc = row->put(entry, nullptr);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_LOW, "%s", trace);
            return rc;
        }
    }
    return 0;
}

}  // namespace

int CNA_displayPortGroupSetting(CFI_PARAM_ROW* table, void* record, uint64_t mask) {
    if (record == nullptr || table == nullptr) return CLI_ERR_CLI_INV;
    for (CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        // A row must carry all bits of the mask. For mask 0x40000 a row with 0xC0000 is shown,
        // while one with 0x80000 gives 0 and is skipped.
        if (row->groupMask == CFI_GROUP_HIDDEN || (row->groupMask & mask) != mask) continue;
        // The value formatter writes up to 256 characters and the terminator.
        char value[257] = {};
        CNA_getCharVal(row, record, value);
        if (cfi_checkFieldOutput() != 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "%-35.255s : %s%s\n", row->name ? row->name : "", value,
                       (row->valueType & CFI_VALUE_READ_ONLY) != 0 ? "(*)" : "");
        } else {
            // The switch surrounds this single line and is cleared straight after it, so that it
            // does not carry over to later output.
            tracen_set_display_str_only(1);
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s|", value);
            tracen_set_display_str_only(0);
        }
    }
    return 0;
}

int CNA_display_portparams(int slot) {
    portEntry_t* entry = CNA_getPort(slot);
    if (entry == nullptr) return CLI_ERR_CLI_NO_PORT;
    CNA_displayPortGroupSetting(nicAdapterTable, entry, kDisplayGroup);
    return 0;
}

int CNA_Display_portparms_portparams(int slot) {
    if (CNA_getPort(slot) == nullptr) return CLI_ERR_CLI_NO_PORT;
    CNA_display_portparams(slot);
    nicadapter_pause();
    return 0;
}

// An empty slot is no error here and prints nothing, unlike in the display calls below it, which
// report CLI_ERR_CLI_NO_PORT.
int CNA_DisplayInstCNASet(int slot) {
    if (CNA_getPort(slot) == nullptr) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "*** port instance: %d\n", slot);
    return CNA_Display_portparms_portparams(slot);
}

// Each slot is made current before it is shown, and the earlier selection is not restored. A
// caller that still needs it must set it again.
int CNA_DisplayAllCNASet() {
    for (int slot = 0; slot < CNA_PORT_TABLE_SLOTS; ++slot) {
        CNA_setCurrenPorttInstance(slot);
        CNA_DisplayInstCNASet(slot);
    }
    return 0;
}

int CNA_DisplayParams() {
    const portEntry_t* entry = CNA_getCurrentPort();
    if (entry == nullptr) return CLI_ERR_CLI_NO_PORT;
    return CNA_Display_portparms_portparams(entry->index);
}

int CNAParamsToPortParams(CFI_PARAM_ROW* table, int slot) {
    portEntry_t* entry = CNA_getPort(slot);
    if (entry == nullptr) return CLI_ERR_CLI_NO_PORT;
    return put_walk(table, entry, true, "DBG:error putting value port Params\n");
}

int CNALevelParam_readGrp(uint64_t mask) {
    // Input is read for CNA_getCurrentPort but put through nicadapter_get_current_instance, so
    // both must refer to the same port. The table is cleared after the puts, which still need its
    // values, and also when a put failed.
    CNA_readGrp(mask, nicAdapterTable, CNA_getCurrentPort());
    const int rc = CNAParamsToPortParams(nicAdapterTable, nicadapter_get_current_instance());
    cfi_FW_clearParamTbl(nicAdapterTable);
    return rc;
}

// The second group is read only if the first was stored without an error.
int CNA_ConfigureParams() {
    const int rc = CNALevelParam_readGrp(kDisplayGroup);
    return rc != 0 ? rc : CNALevelParam_readGrp(kEditGroup);
}

// Unlike CNAParamsToPortParams, this also puts hidden rows.
int ParamsToCnaParms(CFI_PARAM_ROW* table, int slot) {
    portEntry_t* entry = CNA_getPort(slot);
    if (entry == nullptr) return CLI_ERR_CLI_NO_PORT;
    return put_walk(table, entry, false, "DBG:error putting value in Params\n");
}

// The end row must stay last: the table carries no count, and walks such as put_walk stop only
// there.
constinit CFI_PARAM_ROW cnaLevelParams[] = {
    cfi_menuItem("cnaparamsdisplay", "Display CNA Level Parameters", &CNA_DisplayParams),
    cfi_menuItem("cnaparamsconfigure", "Configure CNA Level Parameters", &CNA_ConfigureParams),
    pm_menu::select_port_item(),
    pm_menu::refresh_item(),
    pm_menu::exit_item(&CNA_CnaLevelParamsExitMenu),
    cfi_endRow(),
};
