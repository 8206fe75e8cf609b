// The adapter-level display, editor and put walks over the legacy slots,
// which nothing fills: each ends at its empty-slot answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../display/report_capture.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "params/conf_cna_level.h"
#include "params/port_params.h"
#include "portmodel/pm_legacy.h"

namespace {

using report_test::captured;

// Walks the rows up to the end row. A cell counts as set as soon as its value pointer is not null,
// whatever text it holds.
bool any_cell_set() {
    for (const CFI_PARAM_ROW* row = nicAdapterTable; !cfi_isEndRow(*row); ++row)
        if (row->value != nullptr) return true;
    return false;
}

TEST(CnaLevel, EmptyLegacySlotsGiveTheirAnswers) {
    // Starts at -1 so that the 0 expected below has to come from the call itself.
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = CNA_DisplayAllCNASet(); }), "");
    EXPECT_EQ(rc, 0);
    // The answer does not depend on the slot number: -1 and 32 get the same 103 as 0, and the
    // display prints nothing.
    for (int slot : {0, 31, 32, -1}) {
        EXPECT_EQ(captured([&] { rc = CNA_DisplayInstCNASet(slot); }), "");
        EXPECT_EQ(rc, 0) << slot;
        EXPECT_EQ(CNA_Display_portparms_portparams(slot), 103) << slot;
        EXPECT_EQ(CNA_display_portparams(slot), 103) << slot;
        EXPECT_EQ(ParamsToCnaParms(nicAdapterTable, slot), 103) << slot;
        EXPECT_EQ(CNAParamsToPortParams(nicAdapterTable, slot), 103) << slot;
    }
    EXPECT_EQ(CNA_DisplayParams(), 103);
}

TEST(CnaLevel, ConfigureClearsEveryValueCell) {
    ASSERT_EQ(CNA_set_CNA_Alias("Lab1"), 0);
    ASSERT_EQ(CNA_set_VLAN_NUM("12"), 0);
    // Without this check the last expectation would also pass on a table that had never held a
    // value. The clearing happens even though the configure call answers 103.
    ASSERT_TRUE(any_cell_set());
    EXPECT_EQ(CNA_ConfigureParams(), 103);
    EXPECT_FALSE(any_cell_set());
}

TEST(CnaLevel, GroupDisplayAsLinesOrFields) {
    // A table of one alias row whose get handler writes a fixed value.
    CFI_PARAM_ROW table[2] = {};
    table[0].id = 0;
    table[0].name = "CNA_Alias";
    table[0].valueType = 1;
    table[0].groupMask = 0x1;
    table[0].get = [](void*, char* text) {
        std::strcpy(text, "value");
        return 0;
    };
    // The end row stops the walk over the table.
    table[1].id = CFI_END_ROW_ID;
    // The get handler ignores its record, so any non-null pointer will do; a null one is answered
    // with 100.
    int record = 0;
    EXPECT_EQ(CNA_displayPortGroupSetting(table, nullptr, 0x1), 100);

    int rc = -1;
    cfi_FW_clearParam(cfi_paramTable, CFI_PARAM_FIELD_OUTPUT);
    // The name is padded to 35 columns: 9 characters of CNA_Alias and 26 blanks.
    EXPECT_EQ(captured([&] { rc = CNA_displayPortGroupSetting(table, &record, 0x1); }),
              std::string("CNA_Alias") + std::string(26, ' ') + " : value\n");
    EXPECT_EQ(rc, 0);
    // A row outside the mask is left out; a read-only one is marked.
    EXPECT_EQ(captured([&] { CNA_displayPortGroupSetting(table, &record, 0x3); }), "");
    table[0].valueType = 1 | CFI_VALUE_READ_ONLY;
    EXPECT_NE(captured([&] { CNA_displayPortGroupSetting(table, &record, 0x1); }).find(": value(*)\n"),
              std::string::npos);

    ASSERT_EQ(cfi_FW_SetParam("1", cfi_paramTable[CFI_PARAM_FIELD_OUTPUT].valueType,
                              &cfi_paramTable[CFI_PARAM_FIELD_OUTPUT].value),
              0);
    // As fields, only the value and a bar are printed. The row is still read-only here, but the
    // mark is left out.
    EXPECT_EQ(captured([&] { rc = CNA_displayPortGroupSetting(table, &record, 0x1); }), "value|");
    EXPECT_EQ(rc, 0);
    cfi_FW_clearParam(cfi_paramTable, CFI_PARAM_FIELD_OUTPUT);
}

}  // namespace
