// Port identity: port IDs, the opens by interface name, close and the
// handle check, and the chip-family queries.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>

namespace {

// Checks a port's identity from the number it gets on its adapter to the handle that stands for it
// and the questions asked of that handle. The fixture resets the simulated host, loads the library
// and clears the port IDs. Tests then open ports by name, MAC address or WWN, or make a handle
// straight from an identity, and follow it through check and close. Cache mode, the cached port
// list and demo mode are shared by the process, so a test that changes them depends on their being
// put back.
CNA_MACADDR mac(CNA_UINT8 a, CNA_UINT8 b) {
    CNA_MACADDR m{};
    m.Data[0] = 0x02;
    m.Data[4] = a;
    m.Data[5] = b;
    return m;
}

class Ports : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        cnaLoadLibrary();
        // IDs are given out in order of asking, so a test's numbers depend on starting with none
        // given.
        cna::reset_port_ids();
    }
    void TearDown() override {
        // Tests end with the cache mode on or off, so it is set on for the removal and off after
        // it. CachedDeviceIdOfTheConvergedAdapter, for one, ends with it off and its port still in
        // the list.
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaInitHandles();
        cnaFreeLibrary();
        // A failed storage-library load is remembered for the process; the
        // next test starts without that memory.
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        // A System V set outlives the process that made it, so it is destroyed here by its ID. An
        // ID of 0 means there is none.
        if (CNA_UINT32 id = gNPARMutexID.load()) cnaDestroyNetWQMAccessMutex(static_cast<int>(id));
        gNPARMutexID.store(0);
    }
    static CNA_HANDLE port_handle(CNA_UINT8 accessMode, CNA_UINT16 deviceID = 0, const char* serial = "SN1") {
        // The identity starts zero-filled and goes straight into a handle, so no port is opened
        // for it. The check is EXPECT because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        cna_port_data d{};
        std::strncpy(reinterpret_cast<char*>(d.serialNo), serial, 31);
        d.accessMode = accessMode;
        d.deviceID = deviceID;
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
    // A VLAN interface on top of `lower`, as the kernel shows it.
    static void add_vlan(const std::string& name, const std::string& lower) {
        std::filesystem::create_directories(testsupport::sim_path("/sys/class/net/" + name));
        std::filesystem::create_directories(testsupport::sim_path("sim/if/" + name));
        testsupport::sim_write("sim/if/" + name + "/driver", "driver=802.1Q VLAN Support\nmac=02:4c:56:10:00:00\n");
        std::filesystem::create_directories(testsupport::sim_path("/proc/net/vlan"));
        testsupport::sim_write("/proc/net/vlan/" + name,
                               name + "  VID: 100\t REORDER_HDR: 1  dev->priv_flags: 1001\nDevice: " + lower + "\n");
    }
};

TEST_F(Ports, PortIdsPerAdapter) {
    struct Step {
        const char* serial;
        CNA_MACADDR mac;
        CNA_UINT32 id;
    };
    const Step steps[] = {
        {"ADAPTER1", mac(0, 0xB), 0},  // B first
        {"ADAPTER1", mac(0, 0xA), 1},
        {"ADAPTER1", mac(0, 0xA), 1},  // asked again
        {"ADAPTER2", mac(0, 0xC), 0},  // another adapter
        {"ADAPTER2", mac(0, 0xA), 1},  // the same MAC under another serial is another port
        {"ADAPTER1", mac(0, 0xB), 0},
    };
    // The ID is the number of other MACs seen before under the same serial, not a value taken from
    // the MAC: on ADAPTER1, B gets 0 and A gets 1 because B asked first.
    for (const Step& s : steps) EXPECT_EQ(getPortID(s.serial, s.mac), s.id) << s.serial << " " << int(s.mac.Data[5]);
}

TEST_F(Ports, PortIdsStayUniqueOnAdaptersWithManyPorts) {
    std::set<CNA_UINT32> ids;
    for (int i = 0; i < 140; ++i) ids.insert(getPortID("BIGADAPTER", mac(static_cast<CNA_UINT8>(i >> 8), static_cast<CNA_UINT8>(i))));
    EXPECT_EQ(ids.size(), 140u);
    // The set is sorted, so 140 different values with 139 as the largest can only be 0 to 139
    // without a gap.
    EXPECT_EQ(*ids.rbegin(), 139u);
    EXPECT_EQ(getPortID("BIGADAPTER", mac(0, 135)), 135u);
    EXPECT_EQ(getPortID("OTHER", mac(0, 135)), 0u);
}

TEST_F(Ports, PortIdNeedsTheProcessLock) {
    cnaFreeLibrary();
    EXPECT_EQ(getPortID("ADAPTER1", mac(0, 0xB)), 0u);
    // A second MAC would get 1 if the first had been recorded; without the lock both get 0.
    EXPECT_EQ(getPortID("ADAPTER1", mac(0, 0xA)), 0u);
}

TEST_F(Ports, OpenByInterfaceNameRefusals) {
    add_vlan("eth1.100", "eth1");
    add_vlan("eth0.7", "eth0");
    struct Case {
        const char* name;
        CNA_STATUS status;
    };
    // A VLAN is judged by the interface below it, hence the two answers for eth1.100 and eth0.7.
    // The name is not followed as a path: "../eth1" is as unknown as "nosuch0".
    const Case cases[] = {
        {"eth1.100", CNA_STATUS_NOT_APPLICABLE_PORT_TYPE},  // a VLAN of the maker's port
        {"eth0", CNA_STATUS_NOT_VELNOR_PORT},               // another maker's adapter
        {"eth0.7", CNA_STATUS_NOT_VELNOR_PORT},             // a VLAN of it
        {"nosuch0", CNA_STATUS_NOT_FOUND},
        {"../eth1", CNA_STATUS_NOT_FOUND},
        {"", CNA_STATUS_NOT_FOUND},
        {nullptr, CNA_STATUS_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaOpenPortByIfName(c.name, &h), c.status) << (c.name ? c.name : "NULL");
    }
    EXPECT_EQ(cnaOpenPortByIfName("eth1", nullptr), CNA_STATUS_INVALID_PARAM);
    cnaFreeLibrary();
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnaOpenPortByIfName("eth1", &h), CNA_STATUS_LIBRARY_NOT_LOADED);
}

TEST_F(Ports, TheSimulatedHostsOwnVlanIsRefused) {
    // The library is unloaded while the host is replaced, so that the load sees the host with its
    // virtual interfaces.
    cnaFreeLibrary();
    testsupport::reset_sim_host({"--virtual-ifs"});
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnaOpenPortByIfName("eth1.100", &h), CNA_STATUS_NOT_APPLICABLE_PORT_TYPE);
}

TEST_F(Ports, InterfaceFacts) {
    CNA_INTERFACE_ATTR a{};
    ASSERT_EQ(cna::find_interface_by_name("eth1", &a), 0u);
    EXPECT_STREQ(a.Name, "eth1");
    EXPECT_TRUE(a.IsVelnor);
    EXPECT_FALSE(a.IsVLAN);
    EXPECT_EQ(a.MacAddr.Data[0], 0x02);
    EXPECT_EQ(std::memcmp(a.MacAddr.Data, a.PhysicalMacAddr.Data, 6), 0);
    ASSERT_EQ(cna::find_interface_by_name("eth3", &a), 0u);
    EXPECT_TRUE(a.IsVelnor) << "the Kestra driver is the maker's";
    ASSERT_EQ(cna::find_interface_by_name("eth0", &a), 0u);
    EXPECT_FALSE(a.IsVelnor);
}

TEST_F(Ports, CloseAndTheHandleCheck) {
    struct Case {
        const char* what;
        CNA_UINT8 accessMode;
        CNA_STATUS validate;
        CNA_STATUS close;
        bool kept;
    };
    // Handles with an unusable access mode are deleted although the close reports NOT_SUPPORTED. A
    // demo handle passes the check outside demo mode, but its close is refused and the handle
    // stays.
    const Case cases[] = {
        {"access mode 0", CNA_ACCESS_MODE_NONE, CNA_STATUS_NOT_SUPPORTED, CNA_STATUS_NOT_SUPPORTED, false},
        {"unknown access mode", 7, CNA_STATUS_NOT_SUPPORTED, CNA_STATUS_NOT_SUPPORTED, false},
        {"demo handle outside demo mode", CNA_ACCESS_MODE_DEMO, 0, CNA_STATUS_NOT_SUPPORTED, true},
    };
    for (const Case& c : cases) {
        CNA_HANDLE h = port_handle(c.accessMode);
        cna_port_data* pd = nullptr;
        EXPECT_EQ(validatePortHandle(h, &pd), c.validate) << c.what;
        ASSERT_NE(pd, nullptr) << "the identity is handed out also when the check fails";
        EXPECT_EQ(pd->accessMode, c.accessMode);
        EXPECT_EQ(cnaClosePort(h), c.close) << c.what;
        EXPECT_EQ(cnaParsePortHandle(h, nullptr), c.kept ? 0u : CNA_STATUS_INVALID_HANDLE) << c.what;
    }
    EXPECT_EQ(validatePortHandle(999, nullptr), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cnaClosePort(999), CNA_STATUS_INVALID_HANDLE);
    cnaFreeLibrary();
    EXPECT_EQ(cnaClosePort(1), CNA_STATUS_LIBRARY_NOT_LOADED);
}

TEST_F(Ports, DemoCloseDeletesTheHandle) {
    CNA_HANDLE h = port_handle(CNA_ACCESS_MODE_DEMO);
    // The flag is what changes the outcome: with it off, the same kind of handle was kept in
    // CloseAndTheHandleCheck. It is global, so it goes back right after the close.
    gDemoEnabled = CNA_TRUE;
    EXPECT_EQ(cnaClosePort(h), 0u);
    gDemoEnabled = CNA_FALSE;
    EXPECT_EQ(cnaParsePortHandle(h, nullptr), CNA_STATUS_INVALID_HANDLE);
}

// The repository's demo host through the library load: the open goes to
// the demo store and the close deletes the handle.
TEST_F(Ports, DemoHostOpensAndCloses) {
    cnaFreeLibrary();
    testsupport::TempDir dir;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::filesystem::copy_file(std::string(LANVORA_SOURCE_DIR) + "/demo/agent.properties",
                               dir.file("agent.properties"));
    // The load runs with the folder that holds the copied properties as working directory, and
    // demo mode is on after it.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    cnaLoadLibrary();
    EXPECT_TRUE(cna::demo_mode());
    CNA_MACADDR m{{0x02, 0x4c, 0x56, 0xa1, 0x00, 0x10}, {}};  // port 0 of adapter 0
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnaOpenPortByPhysMACAddr(m, &h), 0u);
    cna_port_data* pd = nullptr;
    EXPECT_EQ(validatePortHandle(h, &pd), 0u);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(pd->accessMode, CNA_ACCESS_MODE_DEMO);
    EXPECT_EQ(getPortID(reinterpret_cast<char*>(pd->serialNo), m), 0u) << "seeded from the demo store";
    EXPECT_EQ(cnaClosePort(h), 0u);
    EXPECT_EQ(cnaParsePortHandle(h, nullptr), CNA_STATUS_INVALID_HANDLE);
    cnaFreeLibrary();
    gDemoEnabled = CNA_FALSE;
    // The working directory belongs to the whole process and must move back before dir goes out of
    // scope.
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(Ports, OpenByInterfaceNameThroughTheCache) {
    CNA_INTERFACE_ATTR eth1{};
    ASSERT_EQ(cna::find_interface_by_name("eth1", &eth1), 0u);
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* p = CreateNewCacheCNAPort();
    std::strcpy(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), "R4VSN");
    std::strcpy(reinterpret_cast<char*>(p->WMI_GuidInstName), "eth1");
    p->PortType = CNA_CACHE_PORT_TYPE_MK;
    p->isAnEthernetAdapter = CNA_TRUE;
    p->DriversInstalled = CNA_DRIVERS_INSTALLED_NIC;
    // The address is read from the host rather than written out, so the cached port and the host's
    // eth1 agree; the second open below asks for the port by this value.
    p->CnaFlashMacAddr = eth1.PhysicalMacAddr;
    p->DeviceChipProperty.DeviceID = 0x8020;
    p->PortNumber = 0;
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);

    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaOpenPortByIfName("eth1", &h), 0u);
    cna_port_data* pd = nullptr;
    ASSERT_EQ(validatePortHandle(h, &pd), 0u);
    EXPECT_EQ(pd->accessMode, CNA_ACCESS_MODE_MK);
    EXPECT_STREQ(pd->netCfgGuid, "eth1");
    EXPECT_EQ(cnaIsR4VPort(h), CNA_TRUE);
    EXPECT_EQ(cnaIsTazmirPort(h), CNA_FALSE);
    CNA_HANDLE again = 0;
    ASSERT_EQ(cnaOpenPortByPhysMACAddr(eth1.PhysicalMacAddr, &again), 0u);
    EXPECT_NE(again, h) << "every open makes its own handle";
    EXPECT_EQ(cnaClosePort(h), 0u);
    EXPECT_EQ(cnaParsePortHandle(h, nullptr), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cnaParsePortHandle(again, nullptr), 0u);
    // A port the cache does not know.
    EXPECT_EQ(cnaOpenPortByIfName("eth2", &h), CNA_STATUS_NOT_FOUND);
}

TEST_F(Ports, ChipFamilyQueries) {
    // 7 is neither CNA_TRUE nor CNA_FALSE, so a write on the failing path would show.
    CNA_BOOLEAN answer = 7;
    EXPECT_EQ(cnaGetIsKestraPort(port_handle(CNA_ACCESS_MODE_DEMO), nullptr), CNA_STATUS_INVALID_PARAM);

    // No device ID in the identity and no cache: the cache cannot tell.
    CNA_HANDLE unknown = port_handle(CNA_ACCESS_MODE_DEMO, 0, "KSN");
    EXPECT_EQ(cnaGetIsKestraPort(unknown, &answer), CNA_STATUS_NOT_FOUND);
    EXPECT_EQ(answer, 7) << "written on failure";
    // The yes-or-no form has no status to give, so a family it cannot tell comes out as CNA_FALSE.
    EXPECT_EQ(cnaIsKestraPort(unknown), CNA_FALSE);

    // The cached adapter answers for it.
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* p = CreateNewCacheCNAPort();
    std::strcpy(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), "KSN");
    p->DeviceChipProperty.DeviceID = 0x8031;
    p->PortType = CNA_CACHE_PORT_TYPE_MK;
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
    // The handle holds no device ID, so its serial "KSN" leads to the cached port, whose 0x8031 is
    // a Kestra ID. The generation query says yes to this family as well, the plain R4V query does
    // not.
    EXPECT_EQ(cnaIsKestraPort(unknown), CNA_TRUE);
    EXPECT_EQ(cnaIsR4VGenerationPort(unknown), CNA_TRUE);
    EXPECT_EQ(cnaIsR4VPort(unknown), CNA_FALSE);

    struct Case {
        CNA_UINT16 device;
        bool r4v, generation, kestra, vintra;
    };
    // Here the identity has its own device ID and the serial "SN1", which the cached adapter does
    // not share. The generation column is true exactly where r4v or kestra is. Families are not
    // plain ranges: 0x8043 belongs to none although 0x8040 and 0x8044 are both Vintra.
    const Case cases[] = {
        {0x0100, true, true, false, false},   {0x8020, true, true, false, false},
        {0x8023, false, false, false, false}, {0x8030, false, true, true, false},
        {0x8033, false, true, true, false},   {0x8040, false, false, false, true},
        {0x8043, false, false, false, false}, {0x8044, false, false, false, true},
    };
    for (const Case& c : cases) {
        CNA_HANDLE h = port_handle(CNA_ACCESS_MODE_DEMO, c.device);
        EXPECT_EQ(cnaIsR4VPort(h), c.r4v) << std::hex << c.device;
        EXPECT_EQ(cnaIsR4VGenerationPort(h), c.generation) << std::hex << c.device;
        EXPECT_EQ(cnaIsKestraPort(h), c.kestra) << std::hex << c.device;
        EXPECT_EQ(cnaIsVintraPort(h), c.vintra) << std::hex << c.device;
        EXPECT_EQ(cnaIsTazmirPort(h), CNA_FALSE);
    }
    EXPECT_EQ(cnaIsTazmirPort(12345), CNA_FALSE);
}

TEST_F(Ports, CachedDeviceIdOfTheConvergedAdapter) {
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* p = CreateNewCacheCNAPort();
    std::strcpy(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), "TZ");
    p->DeviceChipProperty.VendorID = 0x1077;
    p->DeviceChipProperty.DeviceID = 0x8001;
    p->DeviceChipProperty.SubVendorID = 0x1137;
    p->DeviceChipProperty.SubSystemID = 0x0069;
    p->PortType = CNA_CACHE_PORT_TYPE_WQ;
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
    CNA_UINT16 v = 0, d = 0, sv = 0, ss = 0;
    ASSERT_EQ(getCacheAdapterDeviceID("TZ", &v, &d, &sv, &ss), 0u);
    // The lookup does not hand back what was cached for this adapter: 0x8001 comes out as 0x8000
    // and subsystem 0x0069 as 0x006A.
    EXPECT_EQ(d, 0x8000);
    EXPECT_EQ(ss, 0x006A);
    EXPECT_EQ(getCacheAdapterDeviceID("TZ", &v, nullptr, &sv, &ss), CNA_STATUS_INVALID_PARAM);
    cnaSetCacheDataMode(CNA_FALSE);
    // The port is still in the list; with the cache mode off the lookup does not find it.
    EXPECT_EQ(getCacheAdapterDeviceID("TZ", &v, &d, &sv, &ss), CNA_STATUS_NOT_FOUND);
}

// A converged adapter's port through the storage library: opened by its
// port WWN, checked, asked for its family and closed.
TEST_F(Ports, ConvergedPortByWwn) {
    cnaFreeLibrary();
    testsupport::reset_sim_host({"--adapters", "tazmir"});
    // The load in SetUp ran against the other host, and a storage-library failure remembered from
    // it would carry over to this one.
    VNWQMInitStatus = VNWQM_NOT_TRIED;
    cnaLoadLibrary();
    int device = -1;
    ASSERT_EQ(wqWQOpenDevice(1, &device), 0u);
    DEVICEPORTPROPERTY port{};
    ASSERT_EQ(wqWQGetHbaDevicePortProperty(device, 0, &port), 0u);
    wqWQCloseDevice(device);
    CNA_WWN wwpn{};
    std::memcpy(wwpn.Data, port.WWN, 8);

    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaOpenPortByPortWWN(wwpn, &h), 0u);
    cna_port_data* pd = nullptr;
    EXPECT_EQ(validatePortHandle(h, &pd), 0u);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(pd->accessMode, CNA_ACCESS_MODE_WQ);
    EXPECT_EQ(std::memcmp(pd->wwpn.Data, wwpn.Data, 8), 0);
    EXPECT_EQ(cnaIsTazmirPort(h), CNA_TRUE);
    EXPECT_EQ(cnaClosePort(h), 0u);
    EXPECT_EQ(cnaParsePortHandle(h, nullptr), CNA_STATUS_INVALID_HANDLE);
    CNA_WWN unknown{};
    unknown.Data[0] = 0x77;
    EXPECT_NE(cnaOpenPortByPortWWN(unknown, &h), 0u);
}

TEST_F(Ports, InstanceNamesAreNotServed) {
    CNA_HANDLE h = port_handle(CNA_ACCESS_MODE_MK);
    char buf[16];
    struct Case {
        char* buffer;
        CNA_UINT32 size;
        CNA_HANDLE handle;
        CNA_STATUS nic, vt;
    };
    // A null buffer is refused with 1, and 5 bytes are too few where 6 are enough to get the final
    // answer 29. An unknown handle makes no difference to the first call, while the second reports
    // 10 for it.
    const Case cases[] = {
        {nullptr, 16, h, 1, 1}, {buf, 5, h, 9, 9}, {buf, 6, h, 29, 29}, {buf, 16, 999, 29, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getPortVNNICInstanceName(c.handle, c.buffer, c.size), c.nic) << c.size;
        EXPECT_EQ(getPortVNVTInstanceName(c.handle, c.buffer, c.size), c.vt) << c.size;
    }
}

TEST(MacList, ZeroAddressNeverMatches) {
    port_mac_addr_entry list[3] = {};
    list[1].MacAddr = mac(1, 2);
    // list[0] is all zero and would match byte for byte, so this shows that the zero address is
    // ruled out apart from the comparison.
    EXPECT_EQ(isPortInMacList(list, 3, CNA_MACADDR{}), CNA_FALSE);
    EXPECT_EQ(isPortInMacList(list, 3, mac(1, 2)), CNA_TRUE);
    EXPECT_EQ(isPortInMacList(list, 1, mac(1, 2)), CNA_FALSE) << "only the first maxEntries";
    EXPECT_EQ(isPortInMacList(nullptr, 3, mac(1, 2)), CNA_FALSE);
}

}  // namespace
