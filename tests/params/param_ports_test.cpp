// The checks and puts of the port settings on the simulated host's ports:
// the frame size within the port's MTU range and the support masks.
#include "params/conf_allowed.h"
#include "params/conf_caps.h"
#include "params/port_params.h"

#include "framework/cfgn.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every cell of the port table (the framework clears only a table's first 64 rows).
void clear_port_cells() {
    // The bound is the end row's own index, so the loop clears the named rows and stops before the
    // end row. Frame_Size, which these tests set, lies past the first 64.
    for (int i = 0; i < PORTPARAM_END_ROW; ++i) cfi_FW_clearParam(PortParam, i);
}

// The parameter cells, the adapter list and the current instance are global, so the fixture resets
// them on both sides of a test.
class ParamPorts : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        nicadapter_initPortTable();
        // The tests take ports 0 and 1 as present and 99 as absent. If this fails, the test body
        // is skipped but TearDown still runs.
        ASSERT_GT(nicadapter_get_number_of_active_ports(), 2);
        clear_port_cells();
    }
    void TearDown() override {
        clear_port_cells();
        // Deselected before the adapters are unloaded, so that no current instance refers to a
        // port that is gone.
        nicadapter_set_current_instance(-1);
        nicadapter_unloadAdapters();
    }
};

TEST_F(ParamPorts, FrameSizeWithinThePortsMtuRange) {
    // check() takes no port: it reads the range of the current instance, which must be set first.
    nicadapter_set_current_instance(0);
    EXPECT_STREQ(conf_get_help_for_params(0, PORTPARAM_FRAME_SIZE), "(68 .. 9600)");
    struct Case {
        const char* value;
        int check;
    };
    const Case cases[] = {
        {"9000", 0}, {"68", 0}, {"9600", 0}, {"9601", 100}, {"67", 100}, {"x", 100},
        {"4294967364", 100},  // would wrap to 68 in 32 bits
    };
    CFI_PARAM_ROW& row = PortParam[PORTPARAM_FRAME_SIZE];
    for (const Case& c : cases) {
        // set only stores, so it answers 0 for bad values too; refusing is left to check.
        ASSERT_EQ(row.set(c.value), 0);
        EXPECT_EQ(row.check(), c.check) << c.value;
    }
    // Replaces the last refused value of the loop, which the cell still holds and put would
    // otherwise take.
    ASSERT_EQ(cfi_FW_searchSetParam(PortParam, "Frame_Size", "9000"), 0);
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(0);
    ASSERT_NE(port, nullptr);
    char work[256] = {};
    EXPECT_EQ(row.put(port, work), 0);
    EXPECT_EQ(port->mtu_value, 9000u);
    char text[256] = {};
    EXPECT_EQ(row.get(port, text), 0);
    EXPECT_STREQ(text, "9000");

    // Without a current port no value can be within its range.
    nicadapter_set_current_instance(-1);
    EXPECT_EQ(row.check(), 100);
}

std::string printed(int (*run)()) {
    testsupport::capture_stdout();
    const int rc = run();
    // Flushed before the capture is read, so that text the console route still holds is in it.
    tracen_flush_console();
    return std::to_string(rc) + ":" + testsupport::captured_stdout();
}

TEST_F(ParamPorts, AllowedValuesOfOneParameter) {
    struct Case {
        int (*run)();
        const char* expected;
    };
    // For Large_Receive_Offload, which this port lacks, the last argument decides: 1 prints the
    // message, 0 stays silent, and both answer 0. Messages count ports from 1, so index 0 is port
    // 1.
    const Case cases[] = {
        {[] { return disp_allowedPortConfigurationValues(0, "Frame_Size", 1); }, "0:Frame_Size : (68 .. 9600)\n"},
        {[] { return disp_allowedPortConfigurationValues(0, "Port_PXE_Enable", 0); },
         "0:Configuration Parameter Port_PXE_Enable is Invalid for port 1\n"},
        {[] { return disp_allowedPortConfigurationValues(0, "Large_Receive_Offload", 1); },
         "0:Parameter Large_Receive_Offload not supported for the selected port\n"},
        {[] { return disp_allowedPortConfigurationValues(0, "Large_Receive_Offload", 0); }, "0:"},
        {[] { return disp_allowedPortConfigurationValues(0, nullptr, 1); }, "100:"},
        {[] { return disp_allowedPortConfigurationValues(99, "Frame_Size", 1); }, "113:"},
        {[] { return disp_allowedConfigurationValuesForAllPorts(99); }, "113:"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.run), c.expected);
}

TEST_F(ParamPorts, AllowedValuesOfEveryParameterAndTheRanges) {
    const std::string all = printed([] { return disp_allowedConfigurationValuesForAllPorts(1); });
    // rfind from position 0 can match just at the start, so this tests a prefix. Index 1 is headed
    // "2.".
    EXPECT_EQ(all.rfind("0:\n=== Allowed value(s) of Configuration Parameter(s) for 2. CNA Port Index ===\n"
                        "---------------------------------------------------------------\n",
                        0),
              0u)
        << all;
    EXPECT_NE(all.find("Frame_Size : (68 .. 9600)\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("not supported"), std::string::npos) << all;
    EXPECT_EQ(all.find("Jumbo_Frames_MTU_Enable :"), std::string::npos) << all;

    const std::string ranges = printed([] { return conf_capabilities__display_supported_values(0); });
    EXPECT_EQ(ranges.rfind("0:\n======================================\nParameter ranges for port index: 1\n", 0), 0u)
        << ranges;
    EXPECT_EQ(ranges.find("Frame_Size"), std::string::npos) << ranges;  // traced only
}

}  // namespace
