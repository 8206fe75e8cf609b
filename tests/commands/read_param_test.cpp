// The prompt that reads one parameter row with its current value shown: an
// empty answer keeps the value, a refused one clears the row.
#include "commands/cl2_params.h"

#include "framework/cfgn.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/nicadapter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {


TEST(ReadParam, DcbxRowKeepsTakesOrRefusesTheAnswer) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    NICADAPTER_PORT_ENTRY port{};
    port.port_misc.dcbx_enabled = 1;
    struct Case {
        const char* answer;
        int rc;
        int value;  // the row's value after the answer: 1 on, 2 off, 0 none
        const char* shows;
    };
    const Case cases[] = {
        {"\n", 44, 2, "DCBX_Enable [on]: "},  // kept: the value given before the prompt
        {"on\n", 0, 1, "DCBX_Enable [on]: "},
        {"ON\n", 100, 0, "DCBX_Enable [on]: "},  // refused (and reported on standard error): cleared
    };
    for (const Case& c : cases) {
        ASSERT_EQ(set_DCBX_Enable("off"), 0);
        testsupport::StdinLines input(c.answer);
        testsupport::capture_stdout();
        const int rc = cl2_read_DCBX_Enable(&port, "DCBX_Enable [%s]: ");
        tracen_flush_console();
        const std::string out = testsupport::captured_stdout();
        EXPECT_EQ(rc, c.rc) << c.answer;
        EXPECT_EQ(cl2_DCBX_Enable_value(), c.value) << c.answer;
        EXPECT_NE(out.find(c.shows), std::string::npos) << out;
    }
    cfi_FW_clearParam(PortParam, PORTPARAM_DCBX_ENABLE);
}

}  // namespace
