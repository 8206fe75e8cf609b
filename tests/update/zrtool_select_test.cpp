// The card selection of the flash-support mode, the identity texts, the
// port header and the WOL/PXE settings on a loaded port model (R4V ports 1-2,
// Kestra ports 3-4).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "trace_capture.h"
#include "update/update.h"
#include "update/zrtool.h"

namespace {

using updatetest::capture;

// Every test runs on a freshly loaded model of four ports, instances 0 to 3. The selection state
// and the call table are global, so both ends of a test reset them. A replaced call or a selection
// left by one test would otherwise reach the next.
class Zrtool : public ::testing::Test {
protected:
    // The simulated host is set up before the port table is loaded, because the table is filled
    // from that host.
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "r4v,kestra"});
        cnainterface_reset_calls();
        nicadapter_initPortTable();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // instances 0 to 3 without checking for null.
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
        zrtool_initialize();
        zrtool_set_netutilssupport(0);
        // The tests below look at results, not at the headers.
        pzrtool_globals->view_seen = 1;
    }
    void TearDown() override {
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        zrtool_initialize();
    }
    // Runs a function that takes one instance, returns the text it printed and stores its return
    // code through rc, so that a test can check both from a single call.
    static std::string captured(int (*run)(int), int instance, int* rc) {
        return capture([&] { *rc = run(instance); });
    }
};

// Replaces the support query so that a setter gets past its "can this be set" check and reaches
// the replaced write call. Clearing the structure first leaves just the two mask bits below set.
CNA_STATUS wol_and_pxe_settable(CNA_HANDLE, CNA_PARAM_SUPPORT* s) {
    std::memset(s, 0, sizeof *s);
    s->SetSupportedMask = 0x8000;
    s->SetSupportedMask2 = 1;
    return 0;
}

// Formats the port's address with the library's own function, so the expected text follows its
// separators. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string mac_text(int instance, bool upper) {
    std::string text = get_CNA_MACADDR_string(&nicadapter_get_instance_port(instance)->port.PhysicalAddr);
    if (upper)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(Zrtool, SelectionByEveryForm) {
    // Instance 2 is the first Kestra port. The table below expects its adapter's serial number to
    // select this port, and expects the same serial with 40 more characters to match nothing.
    const std::string serial = nicadapter_get_instance_adapter(2)->adapter.SerialNumber;
    ASSERT_FALSE(serial.empty());
    std::string lower = serial;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The serial must contain a letter. With digits alone the lower-case row would repeat the
    // exact serial and contradict the row before it.
    ASSERT_NE(lower, serial);
    const std::string bdf2 = zrtool_get_bus_device_function(1);
    // "0:0.0" is the text given when the resources cannot be read, so this makes sure that the row
    // below uses a real address.
    ASSERT_NE(bdf2, "0:0.0");
    // In the instance column -1000 stands for all ports, -2000 for a subsystem ID pair and -1 for
    // no selection. Port numbers count from 1, so "3" gives instance 2 and "0" is refused.
    // Subsystem IDs need four digits each: "1077:0207" is taken, "1077:207" is not. MAC addresses
    // match in either case, serial numbers and interface names in their exact case.
    struct Case {
        std::string text;
        int instance;
        int rc;
        bool kept;  // interface_text holds the text
    } cases[] = {
        {"ALL", -1000, 0, true},
        {"all", -1000, 0, true},
        {bdf2, 1, 0, true},
        {"6:0", -1, 100, false},
        {"1:2.3.4", -1, 100, false},
        {"1a:0.1", -1, 100, false},
        {"6g:0.0", -1, 100, false},  // 6:0.0 is a Kestra port
        {"1077:0207", -2000, 0, false},
        {"1077:207", -1, 100, false},
        {"10x7:0207", -1, 100, false},
        {mac_text(2, true), 2, 0, false},
        {mac_text(3, false), 3, 0, false},
        {serial, 2, 0, false},
        {lower, -1, 100, false},
        {serial + std::string(40, 'X'), -1, 100, false},
        {"3", 2, 0, false},
        {"0", -1, 100, false},
        {"99", -1, 100, false},
        {"99999999999", -1, 100, false},
        {"eth1", 0, 0, true},
        {"ETH1", -1, 100, false},
    };
    for (const Case& c : cases) {
        // Starts each row from the initial state, so that an earlier row's selection cannot pass
        // for this row's result.
        zrtool_initialize();
        pzrtool_globals->view_seen = 1;
        int rc = -1;
        const std::string out = capture([&] { rc = zrtool_set_instance_for_interface_v2(c.text.c_str()); });
        EXPECT_EQ(rc, c.rc) << c.text;
        EXPECT_EQ(pzrtool_globals->instance, c.instance) << c.text;
        // Comparing two booleans checks both directions: the text is stored where kept is true and
        // must not be there where it is false.
        EXPECT_EQ(std::string(pzrtool_globals->interface_text) == c.text, c.kept) << c.text;
        // The message has to appear for each refused text and must be missing for each accepted
        // one.
        EXPECT_EQ(out.find("Suspected value following -i switch: " + c.text + "\n") != std::string::npos, rc != 0)
            << c.text << ": " << out;
    }
    zrtool_initialize();
    // Calls the pair parser directly to see the numbers it stores. Both halves are read as
    // hexadecimal, so "1077:0207" gives 0x1077 and 0x0207.
    ASSERT_EQ(zrtool_set_instances_for_KRZ_with_SSVID_colon_SSDID("1077:0207"), 0);
    EXPECT_EQ(pzrtool_globals->ssvid, 0x1077);
    EXPECT_EQ(pzrtool_globals->ssdid, 0x0207);
}

// The parser judges the form alone, not whether a port is there: "1a:0.1" is accepted here and
// gives bus 26, while the selection above refuses it. Nine hexadecimal digits do not fit the
// 32-bit bus, hence the refusal of the last row.
TEST_F(Zrtool, BusDeviceFunctionParser) {
    struct Case {
        const char* text;
        int rc;
        uint32_t bus;
        int32_t device, function;
    } cases[] = {
        {"6:0.3", 0, 6, 0, 3},
        {"1a:0.1", 0, 0x1a, 0, 1},
        {"ff:1f.7", 0, 0xff, 0x1f, 7},
        {"6:0", 100, 0, 0, 0},
        {"1:2.3.4", 100, 0, 0, 0},
        {"6g:0.3", 100, 0, 0, 0},
        {"6:0.z", 100, 0, 0, 0},
        {"123456789:0.1", 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t bus = 0;
        int32_t device = 0, function = 0;
        EXPECT_EQ(zrtool_parse_to_numeric_values(c.text, &bus, &device, &function), c.rc) << c.text;
        // For refused texts just the return code counts. The zeros in those rows are fillers, and
        // the output values are not compared.
        if (c.rc != 0) continue;
        EXPECT_EQ(bus, c.bus) << c.text;
        EXPECT_EQ(device, c.device) << c.text;
        EXPECT_EQ(function, c.function) << c.text;
    }
}

TEST_F(Zrtool, PredicateFollowsTheSelection) {
    // No "-i" at all: every port.
    EXPECT_EQ(zrtool_isPortActive(3), 1);
    // The predicate consults the selection once this flag is set; without it every port counts as
    // active. Selecting "2" then leaves instance 1 active and instance 0 not.
    pzrtool_globals->interface_seen = 1;
    ASSERT_EQ(zrtool_set_instance_for_interface_v2("2"), 0);
    EXPECT_EQ(zrtool_isPortActive(0), 0);
    EXPECT_EQ(zrtool_isPortActive(1), 1);
    // Subsystem IDs: the ports of the adapters that carry them.
    const CNA_ADAPTER_PROPERTIES& kestra = nicadapter_get_instance_adapter(2)->adapter;
    char pair[16];
    // The zero padding matters, since an ID written with fewer than four digits is refused as a
    // selection.
    std::snprintf(pair, sizeof pair, "%04x:%04x", kestra.SubVendorID, kestra.SubSystemID);
    ASSERT_EQ(zrtool_set_instance_for_interface_v2(pair), 0);
    // Comparing vectors shows all four answers at once when the test fails. The last two ports
    // belong to the Kestra adapter.
    EXPECT_EQ(std::vector<int>({zrtool_isPortActive(0), zrtool_isPortActive(1), zrtool_isPortActive(2),
                                zrtool_isPortActive(3)}),
              std::vector<int>({0, 0, 1, 1}));
}

TEST_F(Zrtool, IdentityTexts) {
    const CNA_ADAPTER_PROPERTIES& a = nicadapter_get_instance_adapter(0)->adapter;
    char expected[84];
    // The device ID joins vendor, device, subvendor and subsystem with dots, each as four
    // lower-case hexadecimal digits. The pair further down uses a colon, the form that the
    // selection accepts.
    std::snprintf(expected, sizeof expected, "%04x.%04x.%04x.%04x", a.VendorID, a.DeviceID, a.SubVendorID,
                  a.SubSystemID);
    EXPECT_EQ(std::string(zrtool_get_device_id_value(0)), expected);
    std::snprintf(expected, sizeof expected, "%04x:%04x", a.SubVendorID, a.SubSystemID);
    EXPECT_EQ(std::string(zrtool_get_SSVID_SSDID(0)), expected);
    EXPECT_EQ(std::string(zrtool_get_bus_device_function(2)), "6:0.0");
    // Replaced after the good reading above, so the same port now shows the fallback text for a
    // failed resource query.
    cnainterface_calls().getIfResources = [](const char*, CNA_IF_RESOURCES*) -> CNA_STATUS { return 1; };
    EXPECT_EQ(std::string(zrtool_get_bus_device_function(2)), "0:0.0");
}

TEST_F(Zrtool, HeaderWithoutHostInterfaceOrAttributes) {
    int rc = -1;
    std::string out = captured(&zrtool_display_header_info, 2, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("    Interface: MAC: "), std::string::npos) << out;
    // Taken out of the host interface list: no "Interface:" line, the ID stays.
    NICADAPTER_GLOB* glob = get_pglob();
    // Renaming the entry makes a lookup of "eth3" fail while the port itself stays loaded. The new
    // name is as long as the old one, so it fits the field.
    for (CNA_UINT32 i = 0; i < glob->interface_count; ++i)
        if (std::strcmp(glob->interfaces[i].Name, "eth3") == 0) std::strcpy(glob->interfaces[i].Name, "gone");
    out = captured(&zrtool_display_header_info, 2, &rc);
    EXPECT_EQ(out.find("    Interface: MAC: "), std::string::npos) << out;
    EXPECT_NE(out.find("    Interface ID : \"eth3\"\n"), std::string::npos) << out;
    // With the attributes unreadable the header returns an error and drops the interface ID, but
    // it must still print the bus address.
    cnainterface_calls().getInterface = [](const char*, CNA_INTERFACE_ATTR*) -> CNA_STATUS { return 1; };
    out = captured(&zrtool_display_header_info, 2, &rc);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(out.find("Interface ID :"), std::string::npos) << out;
    EXPECT_NE(out.find("    Bus:Device.Function: 6:0.0\n"), std::string::npos) << out;
}

TEST_F(Zrtool, RefusedWolWriteKeepsTheOldState) {
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(2);
    const CNA_BOOLEAN before = port->port.WolConfig.Enabled;
    cnainterface_calls().getCNAParamSupportInfo = &wol_and_pxe_settable;
    // The write is refused after the support check has passed, so the failure comes from the write
    // itself.
    cnainterface_calls().setWOLConfig = [](CNA_HANDLE, CNA_WAKEONLAN_CFG) -> CNA_STATUS { return 5; };
    cnainterface_calls().setPXEEnabled = [](CNA_HANDLE, CNA_BOOLEAN) -> CNA_STATUS { return 5; };
    const CNA_BOOLEAN pxeBefore = port->port.PXEEnabled;
    int wolRc = -1, pxeRc = -1;
    const std::string out = capture([&] {
        // Asks for the opposite of the present state. A setter that updated the port entry despite
        // the refusal would then show up in the comparisons below.
        wolRc = zrtool_set_wol(before ? 0 : 1, 2);
        pxeRc = zrtool_set_pxe(pxeBefore ? 0 : 1, 2);
    });
    EXPECT_NE(wolRc, 0);
    EXPECT_NE(pxeRc, 0);
    EXPECT_NE(out.find("Failed to set WOL as "), std::string::npos) << out;
    EXPECT_EQ(port->port.WolConfig.Enabled, before);
    EXPECT_EQ(port->port.PXEEnabled, pxeBefore);
    // Instance checks of the single-port setters.
    EXPECT_EQ(zrtool_set_wol(1, 99), 113);
    // A null output pointer is accepted here and the call returns 0.
    EXPECT_EQ(zrtool_get_pxe(nullptr, 0), 0);
}

TEST_F(Zrtool, UnreadablePortOfTheSelectionCountsAsFailed) {
    // Port 2's interface cannot be read; the others are set.
    cnainterface_calls().getInterface = [](const char* name, CNA_INTERFACE_ATTR* attr) -> CNA_STATUS {
        if (std::strcmp(name, "eth2") == 0) return 1;
        // The other names go to the real call, so the remaining three ports are read from the
        // simulated host.
        return cnaGetInterface(name, attr);
    };
    cnainterface_calls().getCNAParamSupportInfo = &wol_and_pxe_settable;
    // Both writes report success without changing anything, which leaves the unreadable port as
    // the one cause of failure.
    cnainterface_calls().setWOLConfig = [](CNA_HANDLE, CNA_WAKEONLAN_CFG) -> CNA_STATUS { return 0; };
    cnainterface_calls().setPXEEnabled = [](CNA_HANDLE, CNA_BOOLEAN) -> CNA_STATUS { return 0; };
    struct Case {
        int (*run)(uint8_t);
        int rc;
        const char* failed;
    } cases[] = {
        {&zrtool_set_wol_selected, 203, "Failed to set WOL as Wake on Magic Frame \n"},
        {&zrtool_set_pxe_selected, 202, "Failed to set PXE as Enabled \n"},
    };
    // One failed port decides the return code, but the run goes on: port 4 still gets its line,
    // while port 2 gets none.
    for (const Case& c : cases) {
        int rc = -1;
        const std::string out = capture([&] { rc = c.run(1); });
        EXPECT_EQ(rc, c.rc);
        EXPECT_NE(out.find(c.failed), std::string::npos) << out;
        EXPECT_EQ(out.find(" 2. CNA: "), std::string::npos) << out;
        EXPECT_NE(out.find(" 4. CNA: "), std::string::npos) << out;
    }
}

TEST_F(Zrtool, StateAccessors) {
    zrtool_set_mode(ZRTOOL_MODE_VIEW);
    EXPECT_EQ(zrtool_get_mode(), 256);
    zrtool_set_mode(ZRTOOL_MODE_ERROR_INFO);
    EXPECT_EQ(zrtool_get_mode(), 0);
    zrtool_set_mode(ZRTOOL_MODE_REPAIR);
    EXPECT_EQ(zrtool_get_mode(), 0);
    zrtool_set_r4_compatibility(1);
    EXPECT_TRUE(zrtool_get_suppress_tag_active_now_etc(0));
    EXPECT_EQ(zrtool_getbuffersize(), 2047);
    // Whatever was written through getbuffer(0), getbuffer(1) must hand back an empty string.
    std::strcpy(zrtool_getbuffer(0), "x");
    EXPECT_STREQ(zrtool_getbuffer(1), "");
    // Report output stays off until a report switches it on.
    EXPECT_EQ(capture([] {
                  zrtool_println("not shown");
                  pzrtool_globals->output_flags = 1;
                  zrtool_println("shown");
              }),
              "shown\n");
    zrtool_set_silent(1);
    EXPECT_EQ(zrtool_is_silent(), 1);
    // Switching debug output on cancels the silent setting made just before.
    zrtool_set_dbg(1);
    EXPECT_EQ(zrtool_is_silent(), 0);
}

}  // namespace
