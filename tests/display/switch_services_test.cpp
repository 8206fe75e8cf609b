// The parameter listers, the statistics availability test and the MTU line,
// in process on the simulated host's loaded port model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/dsp_ports.h"
#include "display/dsp_switch_services.h"
#include "portmodel/nicadapter.h"
#include "report_capture.h"
#include "simhost_fixture.h"

namespace {

using report_test::captured;

// A value that names the record it was read from, so the test sees whether
// the port or the adapter entry was passed.
int get_source(void* record, char* text) {
    const auto* port = nicadapter_get_instance_port(0);
    std::strcpy(text, record == port ? "port" : record == nicadapter_get_instance_adapter(0) ? "adapter" : "other");
    return 0;
}

CFI_PARAM_ROW row(int32_t id, const char* name, uint64_t group, int32_t type) {
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = name;
    r.groupMask = group;
    r.valueType = type;
    r.get = &get_source;
    return r;
}

class SwitchServices : public ::testing::Test {
protected:
    void SetUp() override {
        // Other tests of this program leave hosts of other families behind.
        testsupport::reset_sim_host();
        nicadapter_initPortTable();
        ASSERT_GT(nicadapter_get_number_of_active_ports(), 1);
    }
    void TearDown() override { nicadapter_unloadAdapters(); }
};

TEST_F(SwitchServices, ListersPrintTheRowsOfTheGroup) {
    // Type 1 is a text value; 0x11 the same, read-only. Type 14 cannot be read.
    CFI_PARAM_ROW rows[] = {
        row(1, "Both_Groups", 3, 1),
        row(2, "Group_One_Only", 1, 1),
        row(3, "Hidden", 0x80000000ull, 1),
        row(4, "Read_Only", 2, 0x11),
        row(5, "Unreadable", 6, 14),
        row(-1, nullptr, 0, 0),
    };
    int rc = -1;
    std::string out = captured([&] { rc = cl2_display_port_params(0, rows, 2); });
    EXPECT_EQ(out,
              "Both_Groups                         : port\n"
              "Read_Only                           : port(*)\n"
              "Unreadable                          : \n");
    EXPECT_EQ(rc, 100) << "the last value read's code";
    out = captured([&] { rc = cl2_display_adapter_params(0, rows, 1); });
    EXPECT_EQ(out, "Both_Groups                         : adapter\nGroup_One_Only                      : adapter\n");
    EXPECT_EQ(rc, 0);
    // The hidden mask is skipped even when the group asks for exactly it.
    out = captured([&] { rc = cl2_display_port_params(0, rows, 0x80000000ull); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(rc, 0);
}

TEST_F(SwitchServices, ListersRefuseAPortThatIsNotThere) {
    CFI_PARAM_ROW rows[] = {row(1, "Both_Groups", 3, 1), row(-1, nullptr, 0, 0)};
    const int ports = nicadapter_get_number_of_active_ports();
    for (int instance : {-1, ports}) {
        EXPECT_EQ(cl2_display_port_params(instance, rows, 2), 113) << instance;
        EXPECT_EQ(cl2_display_adapter_params(instance, rows, 2), 113) << instance;
    }
}

TEST_F(SwitchServices, StatisticsAreAvailableUnlessTheStorageFunctionWasRebuilt) {
    EXPECT_EQ(statistics_are_available(0, 1), 1);
    EXPECT_EQ(statistics_are_available(nicadapter_get_number_of_active_ports(), 1), 0);
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(1);
    ASSERT_NE(port, nullptr);
    port->port.isReconstructedFCoEPort = 1;
    int available = -1;
    const std::string out = captured([&] { available = statistics_are_available(1, 1); });
    EXPECT_EQ(available, 0);
    EXPECT_NE(out.find("Statistics data and DCBX Information is unavailable for this port because FCoE driver is "
                       "either unavailable or disabled.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(captured([&] { available = statistics_are_available(1, 0); }), "");
    EXPECT_EQ(available, 0);
    nicadapter_set_current_instance(1);
    EXPECT_EQ(statistics_are_available(-1, 0), 0) << "-1 is the current port";
}

TEST_F(SwitchServices, MtuLineAtTheCallersLevel) {
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(1);
    ASSERT_NE(port, nullptr);
    port->port.JumboFrames.txEnabled = 1;
    port->port.JumboFrames.rxEnabled = 0;
    int rc = -1;
    const std::string out = captured([&] { rc = dsp_display_MTU_for_port_inst(1, 0); });
    EXPECT_EQ(rc, 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, " 2. CNA: 1 CNA Port index: 2 MTU : %6lld (txEnabled=true rxEnabled=false)\n",
                  static_cast<long long>(nicadapter_get_MTU_value(port)));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(captured([&] { rc = dsp_display_MTU_for_port_inst(1, 400); }), "");
    EXPECT_EQ(rc, 0);
}

TEST_F(SwitchServices, FamilyCounts) {
    // The default host: two R4V and two Kestra ports, no Tazmir port.
    int count = -1;
    EXPECT_EQ(dsp_get_Tazmir_R4V_count_impl(nullptr, 1, &count, nullptr, 0), 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(dsp_get_Tazmir_R4V_count_impl([](int i) { return i == 0 ? 1 : 0; }, 1, &count, nullptr, 0), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dsp_get_Tazmir_count(), 0);
    EXPECT_EQ(dsp_get_R4V_count(), 4);
}

}  // namespace
