// The program's bindings (commands_bind) for the length of a test, then the
// test programs' own records and empty tables again: what commands_bind
// binds stays bound for the rest of the process, and a later test would run
// the product's upper layers or the selected port's parameter table in
// place of its own.
#pragma once

#include "commands/front_end.h"
#include "display/dsp_reports.h"
#include "display/dsp_switch_services.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_params.h"
#include "params/port_params.h"
#include "test_params.h"
#include "test_reports.h"
#include "test_upper.h"

class BoundCommands {
public:
    BoundCommands() { commands_bind(); }
    ~BoundCommands() {
        cfi_bind_frontEnd(nullptr);
        cfi_bind_helpParams(nullptr);
        cfi_setPortParamTable(nullptr);
        dsp_set_param_tables(nullptr, nullptr);
        nparity_bind_card_reset(nullptr);
        params_bind_allow_cnas_in_802_3(nullptr);
        bind_test_model_services();
        bind_test_report_services();
        bind_test_param_services();
    }
    BoundCommands(const BoundCommands&) = delete;
    BoundCommands& operator=(const BoundCommands&) = delete;
};
