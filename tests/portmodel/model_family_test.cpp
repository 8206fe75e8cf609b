// Adapter families by PCI IDs: the port model's own ranges, which are not
// the API's lists.
#include "portmodel/nicadapter.h"

#include "driver/vn_device_ids.h"

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins how the model sorts adapters into families by PCI IDs, and what its queries and dumps
// answer when no model is loaded. The family tests build a zeroed entry holding just the IDs,
// since no host is needed to classify one, and compare the answers with the device-ID table or
// with literal rows. The tests without a model call nicadapter_init first and then expect
// refusals, null pointers or cleared outputs. The last test fills an IP block by hand and reads
// the captured print-out.
NICADAPTER_ADAPTER_ENTRY adapter_with(CNA_UINT16 device, CNA_UINT16 subVendor = 0, CNA_UINT16 subSystem = 0) {
    NICADAPTER_ADAPTER_ENTRY a{};
    a.adapter.DeviceID = device;
    a.adapter.SubVendorID = subVendor;
    a.adapter.SubSystemID = subSystem;
    return a;
}

// Every ID, against the port model's column of the device-ID table.
TEST(ModelFamilies, DeviceIdTable) {
    using vn::devid::Family;
    // Gives 1 or 0 so that the table's answer compares directly with the int results of the
    // model's functions.
    auto model = [](unsigned id, Family f) { return vn::devid::in_family(id, f, vn::devid::List::Model) ? 1 : 0; };
    // The counter is wider than 16 bits on purpose: a CNA_UINT16 would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        SCOPED_TRACE(id);
        const NICADAPTER_ADAPTER_ENTRY a = adapter_with(static_cast<CNA_UINT16>(id));
        // ASSERT stops at the first wrong ID, which the trace names in decimal; EXPECT could
        // repeat a failure for thousands of IDs.
        ASSERT_EQ(nicadapter_isR4VHBA(&a), model(id, Family::R4V));
        ASSERT_EQ(nicadapter_isKestraHBA(&a), model(id, Family::Kestra));
        ASSERT_EQ(nicadapter_isR4VGenerationHBA(&a), model(id, Family::R4V) | model(id, Family::Kestra));
        ASSERT_EQ(nicadapter_isVintraHBA(&a), model(id, Family::Vintra));
        ASSERT_EQ(nicadapter_isTazmirHBA(&a), model(id, Family::Tazmir));
        ASSERT_EQ(nicadapter_isTazmirAdapter(&a), model(id, Family::Tazmir));
    }
    EXPECT_EQ(nicadapter_isR4VHBA(nullptr), 0);
    EXPECT_EQ(nicadapter_isVintraHBA(nullptr), 0);
    EXPECT_EQ(nicadapter_isTormOrbentHBA(nullptr), 0);
}

TEST(ModelFamilies, TormOrbentBySubsystemIds) {
    struct Case {
        CNA_UINT16 subVendor, subSystem;
        int torm;
    };
    // The rows stand on both sides of each edge: 0x0228 and 0x0231 are accepted, 0x0227 and 0x0232
    // are not. The last row shows that a matching subsystem under another vendor is refused.
    const Case cases[] = {{0x1077, 0x0228, 1}, {0x1077, 0x0231, 1}, {0x1077, 0x0232, 0},
                          {0x1077, 0x0227, 0}, {0x1078, 0x0228, 0}};
    for (const Case& c : cases) {
        const NICADAPTER_ADAPTER_ENTRY a = adapter_with(0x8020, c.subVendor, c.subSystem);
        EXPECT_EQ(nicadapter_isTormOrbentHBA(&a), c.torm) << c.subVendor << "/" << c.subSystem;
    }
}

TEST(ModelInstances, NumberingAndNoModel) {
    EXPECT_EQ(toIndex(1), 0);
    EXPECT_EQ(fromIndex(0), 1);
    EXPECT_EQ(adjustPortIndexDisplay(4), 5);
    // The leading digits are read and the rest is dropped: "12abc" becomes 12, then 11 as a
    // 0-based text.
    EXPECT_STREQ(toIndexStr("12abc"), "11");
    EXPECT_STREQ(toIndexStr(nullptr), "-1");
    // With no model every query answers that no port is selectable.
    nicadapter_init();
    EXPECT_EQ(nicadapter_get_current_instance(), -1);
    EXPECT_EQ(nicadapter_CNAS_detected(), 0);
    EXPECT_EQ(nicadapter_get_instance_struct(0), nullptr);
    EXPECT_EQ(nicadapter_get_data_pointers(-1), nullptr);
    EXPECT_EQ(nicadapter_isR4V(-1), 0);
    EXPECT_EQ(nicadapter_get_port_struct(0, 0), nullptr);
    EXPECT_EQ(nicadapter_get_number_of_ports(0), 0);
    CNA_UINT32 any = 0;
    EXPECT_EQ(nicadapter_find_any_available_port(&any), 1);
    EXPECT_EQ(any, static_cast<CNA_UINT32>(-1));
    // The start value 7 shows that the failing query sets its output to 0 rather than leaving it
    // alone.
    int32_t out = 7;
    EXPECT_EQ(nicadapter_getPortLinkStatus(0, &out), 113);
    EXPECT_EQ(out, 0);
    // A null output gives 100 even though the port is missing too, so the argument error wins over
    // 113.
    EXPECT_EQ(nicadapter_getPortLinkStatus(0, nullptr), 100);
    EXPECT_EQ(nicadapter_getNicPortHandle(0, &out), 113);
}

}  // namespace

namespace {

TEST(ModelDumps, NothingToShowWithoutAModel) {
    nicadapter_init();
    EXPECT_EQ(nicadapter_show_adapters(), 1);
    // An empty list of active ports counts as success here, unlike the adapter dump above, which
    // returns 1.
    EXPECT_EQ(nicadapter_show_active_ports(), 0);
    EXPECT_EQ(nicadapter_show_port_info(0, 0), 1);
    EXPECT_EQ(nicadapter_show_if_properties(nullptr), 1);
    EXPECT_EQ(dsp_show_FCOE_LINKAGE(nullptr), 1);
}

TEST(ModelDumps, InterfaceIpBlockLines) {
    CNA_IF_IP_PROPERTIES block{};
    block.Length = sizeof block;
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    ASSERT_EQ(nicadapter_StrToIPv4("10.1.2.3", &block.IPv4Address), 0);
    // Capture starts after the set-up and the conversion, so the text holds only what the dump
    // prints.
    testsupport::capture_stdout();
    EXPECT_EQ(nicadapter_show_if_properties(&block), 0);
    const std::string out = testsupport::captured_stdout();
    EXPECT_NE(out.find("      Address: 10.1.2.3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   SubnetMask: Not Available\n"), std::string::npos) << out;
    // One search string for three lines also pins their order and that nothing is printed between
    // them.
    EXPECT_NE(out.find("No IPv6 found\nNo DHCP Servers found\nNo DNS Servers found\n"), std::string::npos) << out;
}

}  // namespace
