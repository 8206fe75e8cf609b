// Converged-adapter ports among the storage library's instances: opens by
// MAC, adapter and WWN, the identity check and the re-find after the library
// renumbered its instances.
#include "wq_support.h"

#include "cna/cna_cache.h"
#include "cna/cna_port.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

namespace {

using namespace wqtest;

using WqIdentity = WqHost;

// Each interface's MAC leads to its own instance and port: eth1 to instance 0 port 0, eth2 to
// instance 1 port 1. The later tests in this suite build on that numbering.
TEST_F(WqIdentity, OpenByMacGivesTheFlashIdentity) {
    const CNA_HANDLE h0 = open("eth1"), h1 = open("eth2");
    ASSERT_NE(h0, 0u);
    ASSERT_NE(h1, 0u);
    const cna_port_data p0 = identity(h0), p1 = identity(h1);
    EXPECT_EQ(std::memcmp(p0.portPhysAddr.Data, mac_of("eth1").Data, 6), 0);
    EXPECT_EQ(std::memcmp(p0.portCurrAddr.Data, p0.portPhysAddr.Data, 6), 0) << "no CLP address: the flash MAC";
    EXPECT_EQ(p0.deviceInstance, 0u);
    EXPECT_EQ(p0.devicePortNo, 0u);
    EXPECT_EQ(p1.deviceInstance, 1u);
    EXPECT_EQ(p1.devicePortNo, 1u);
    EXPECT_EQ(p0.deviceID, 0x8000);
    EXPECT_EQ(p0.accessMode, CNA_ACCESS_MODE_WQ);
    EXPECT_STREQ(reinterpret_cast<const char*>(p0.serialNo), get_key(instance_dir(0) + "/props", "serial").c_str());

    // The port name read from eth2's handle is used to open the port a second time. That handle
    // comes from a direct call, so the test adds it to handles_ itself.
    CNA_HANDLE by_wwn = 0;
    ASSERT_EQ(wqOpenPortByPortWWN(p1.wwpn, &by_wwn), 0u);
    handles_.push_back(by_wwn);
    EXPECT_EQ(identity(by_wwn).devicePortNo, 1u);

    CNA_HANDLE none = 0;
    // A well-formed address that no port carries gives status 5, the same as an unmatched WWN.
    CNA_MACADDR other{{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, {}};
    EXPECT_EQ(wqOpenPortByPhysMACAddr(other, &none), 5u);
    CNA_WWN no_wwn{};
    EXPECT_EQ(wqOpenPortByPortWWN(no_wwn, &none), 5u);
}

// Shows that a port number can't be taken from the instance number: eth2 is reached through
// instance 0 and is still port 1.
TEST_F(WqIdentity, PortOneFoundInTheSecondPass) {
    // The adapter shows one instance only; its port-1 address sits in the
    // second MAC region.
    std::filesystem::remove_all(instance_dir(1));
    const CNA_HANDLE h = open("eth2");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(identity(h).deviceInstance, 0u);
    EXPECT_EQ(identity(h).devicePortNo, 1u);
}

// A handle remembers an instance number and an open device, and both go stale when the library
// renumbers. Asking for the device must notice this, search again, close the old device and store
// the new one.
TEST_F(WqIdentity, MovedAdapterIsFoundAgainAndItsOldDeviceClosed) {
    struct Case {
        const char* what;
        std::vector<std::string> host;
        std::vector<unsigned> from, to;
        unsigned new_instance;
    };
    // In the first row the old instance numbers are empty after the move, so reopening them would
    // fail. In the second they exist but belong to the other adapter, so reopening by number would
    // succeed on the wrong hardware; only comparing identities reveals it. eth1 sits on instance
    // 0, hence 4 and 2 as the new numbers.
    const Case cases[] = {
        {"moved to free instances", {"--adapters", "tazmir"}, {0, 1}, {4, 5}, 4},
        {"swapped with another adapter", {"--adapters", "tazmir,tazmir"}, {0, 1, 2, 3}, {2, 3, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The library is released and loaded again for each row, as the rows need hosts with
        // different numbers of adapters.
        cnaFreeLibrary();
        load(c.host);
        const CNA_HANDLE h = open("eth1");
        ASSERT_NE(h, 0u);
        // Has to be read before the move, because the search replaces the device kept in the
        // handle.
        const int old_device = identity(h).deviceHandle;
        move_instances(c.from, c.to);

        int device = 0;
        ASSERT_EQ(wqGetPortDeviceHandle(h, &device), 0u);
        EXPECT_NE(device, old_device);
        EXPECT_EQ(identity(h).deviceHandle, device);
        EXPECT_EQ(identity(h).deviceInstance, c.new_instance);
        EXPECT_EQ(identity(h).devicePortNo, 0u);
        // Closing is used as a probe: a second close of the same device must fail, which shows
        // that the search did not leak it.
        EXPECT_NE(wqWQCloseDevice(old_device), 0u) << "the old device was closed already";
        int again = 0;
        ASSERT_EQ(wqGetPortDeviceHandle(h, &again), 0u);
        EXPECT_EQ(again, device) << "the identity holds now";
        // 99 is neither a real instance nor a real port here, so both outputs must have been
        // written.
        CNA_UINT32 instance = 99, port = 99;
        ASSERT_EQ(getWQPortIndex(h, &instance, &port), 0u);
        EXPECT_EQ(instance, c.new_instance);
        EXPECT_EQ(port, 0u);
    }
}

// Eight threads may all notice the stale device at once. Whichever search wins, the others must
// hand out its device and not one that was opened and then dropped.
TEST_F(WqIdentity, ThreadsFindingTheMovedPortAgreeOnOneDevice) {
    const CNA_HANDLE h = open("eth2");
    ASSERT_NE(h, 0u);
    move_instances({0, 1}, {6, 7});
    constexpr int kThreads = 8;
    int devices[kThreads] = {};
    CNA_STATUS results[kThreads] = {};
    std::vector<std::thread> threads;
    // Each thread writes to its own array element, so the results need no lock; the index is
    // captured by value because the loop goes on changing it.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { results[t] = wqGetPortDeviceHandle(h, &devices[t]); });
    for (auto& t : threads) t.join();
    // Read after the joins, when no search can replace the stored device any more.
    const int stored = identity(h).deviceHandle;
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(results[t], 0u);
        EXPECT_EQ(devices[t], stored) << "every caller got the device the handle keeps";
    }
    // Agreement alone would not be enough, as the threads could agree on a device that one of them
    // had closed, so the device is also used.
    DEVICENODEPROPERTY node{};
    EXPECT_EQ(wqWQGetHbaDeviceNodeProperty(stored, &node), 0u) << "and it is open";
    // eth2 was on instance 1, which the move sent to 7.
    EXPECT_EQ(identity(h).deviceInstance, 7u);
}

// With cache mode on, the open is answered from the cached port list, so the test builds that list
// by hand before opening anything.
TEST_F(WqIdentity, OpensFromTheCache) {
    // A cached converged port, and a cached port of the same MAC list that
    // is not converged.
    ASSERT_EQ(cnaSetCacheDataMode(CNA_TRUE), 0u);
    // The entry must agree with the simulated host in instance, port, MAC and serial number, since
    // the opened handle is then used against the real instance.
    CacheCNAPort* port = CreateNewCacheCNAPort();
    ASSERT_NE(port, nullptr);
    port->isAnEthernetAdapter = CNA_TRUE;
    port->bus_instance = 1;
    port->PortNumber = 1;
    port->CnaFlashMacAddr = mac_of("eth2");
    port->CnaCurrentMacAddr = mac_of("eth2");
    std::strcpy(reinterpret_cast<char*>(port->DeviceNodeProperty.SerialNumber),
                get_key(instance_dir(1) + "/props", "serial").c_str());
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(port), 0);
    CacheCNAPort* other = CreateNewCacheCNAPort();
    // eth1 exists on the host and a scan would find it, which is what makes the failure below
    // meaningful: the cached entry decides.
    other->CnaFlashMacAddr = mac_of("eth1");
    // A different serial number keeps this entry from passing as a port of the first one's
    // adapter.
    other->DeviceNodeProperty.SerialNumber[0] = 'Z';
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(other), 0);

    CNA_HANDLE h = 0;
    ASSERT_EQ(wqOpenPortByPhysMACAddr(mac_of("eth2"), &h), 0u);
    handles_.push_back(h);
    EXPECT_EQ(identity(h).deviceInstance, 1u);
    EXPECT_EQ(identity(h).devicePortNo, 1u);
    CNA_UINT32 instance = 0, index = 0;
    ASSERT_EQ(getWQPortIndex(h, &instance, &index), 0u);
    EXPECT_EQ(index, 1u);
    CNA_HANDLE none = 0;
    EXPECT_EQ(wqOpenPortByPhysMACAddr(mac_of("eth1"), &none), 5u) << "cached, not converged: no scan";
    // The cached ports go first and the mode is switched off after them, so that later opens
    // search the host again.
    cnaDeleteCacheData();
    cnaSetCacheDataMode(CNA_FALSE);
}

// Distinguishes two ways the search can fail: it may run into a function it can't place, or it may
// simply end without a match.
TEST_F(WqIdentity, PortNotFoundAgain) {
    const CNA_HANDLE h = open("eth1");
    ASSERT_NE(h, 0u);
    // A third function of the same adapter asks for port 2 during the
    // search; the port itself is gone (its flash MAC changed).
    std::filesystem::copy(instance_dir(1), instance_dir(2));
    set_key(instance_dir(2) + "/props", "port", "1");
    Bytes mac = region(WQ_REGION_MAC_PORT0);
    // The flash MAC occupies bytes 18 to 23 of the region, so flipping byte 23 changes its last
    // byte and eth1's old address no longer exists in flash.
    mac[23] ^= 0xFF;
    write(mac, WQ_REGION_MAC_PORT0);
    int device = 0;
    // The additional function makes the search end with 9, and getWQPortIndex passes the same
    // status on.
    EXPECT_EQ(wqGetPortDeviceHandle(h, &device), 9u);
    CNA_UINT32 instance = 0, port = 0;
    EXPECT_EQ(getWQPortIndex(h, &instance, &port), 9u);

    // With that function removed the same lost port gives 10, which is also the answer for a
    // handle that was never opened.
    std::filesystem::remove_all(instance_dir(2));
    EXPECT_EQ(wqGetPortDeviceHandle(h, &device), 10u);
    EXPECT_EQ(wqGetPortDeviceHandle(0x7777, &device), 10u);
}

// The region holds a type at byte 16 with the flash MAC at 18, and a second type at byte 24 with
// the CLP address at 26. At least 40 bytes are needed, and one of the two entries has to be
// present.
TEST_F(WqIdentity, MacRegionEntries) {
    struct Case {
        const char* what;
        CNA_UINT32 size;        // region 70's size in the layout
        CNA_UINT8 mac_type, clp_type;
        CNA_STATUS status;
    };
    // The last two rows differ in more than the type: type 2 without a CLP address is refused,
    // while type 0 is accepted because the CLP entry is there, and the flash MAC is still
    // returned.
    const Case cases[] = {
        {"as shipped", 0x100, 1, 0, 0},
        {"39 bytes", 39, 1, 0, 5},
        {"40 bytes", 40, 1, 0, 0},
        {"another type, no CLP address", 0x100, 2, 0, 5},
        {"type 0 with a CLP address", 0x100, 0, 1, 0},
    };
    const Bytes shipped = region(WQ_REGION_MAC_PORT0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the shipped bytes, so a type changed for one row does not carry
        // over to the next.
        Bytes r = shipped;
        r[16] = c.mac_type;
        r[24] = c.clp_type;
        // A byte of the CLP address is set in every row, even where its type is 0; the check below
        // then shows that the address is returned only when its type says it is present.
        r[26] = 0x0A;
        write(r, WQ_REGION_MAC_PORT0);
        // The bytes are written while the region has its full size, and the layout is shortened
        // afterwards; the end of the loop restores 0x100 for the next row's write.
        resize_region(WQ_REGION_MAC_PORT0, c.size);
        int dev = 0;
        ASSERT_EQ(wqWQOpenDevice(0, &dev), 0u);
        CNA_MACADDR flash{}, clp{};
        EXPECT_EQ(wqGetDeviceFlashMacAddrs(dev, 0, &flash, &clp), c.status);
        if (c.status == 0) {
            EXPECT_EQ(std::memcmp(flash.Data, shipped.data() + 18, 6), 0);
            EXPECT_EQ(clp.Data[0], c.clp_type ? 0x0A : 0);
        }
        wqWQCloseDevice(dev);
        resize_region(WQ_REGION_MAC_PORT0, 0x100);
    }
}

// The serial number has two sources: the VPD when a device is given, and the node record when the
// device is 0. The text from the record is checked and cut before use.
TEST_F(WqIdentity, SerialNumberChecks) {
    int dev = 0;
    ASSERT_EQ(wqWQOpenDevice(0, &dev), 0u);
    DEVICENODEPROPERTY node{};
    ASSERT_EQ(wqWQGetHbaDeviceNodeProperty(dev, &node), 0u);
    const std::string serial = get_key(instance_dir(0) + "/props", "serial");
    EXPECT_EQ(std::string(wqGetNodeSerialNo(dev, &node)), serial) << "the VPD's SN field";

    // The field is filled to its last byte with no terminator, so the function must limit its own
    // reading. The tab at index 3 is not printable and turns the whole serial number into the
    // fixed text.
    std::memset(node.SerialNumber, 'A', sizeof node.SerialNumber);
    node.SerialNumber[3] = '\t';
    EXPECT_STREQ(wqGetNodeSerialNo(0, &node), "invalid sn");
    std::memset(node.SerialNumber, 'B', sizeof node.SerialNumber);
    EXPECT_EQ(std::string(wqGetNodeSerialNo(0, &node)), std::string(31, 'B')) << "cut to 31 characters";
    wqWQCloseDevice(dev);
}

TEST_F(WqIdentity, VpdFieldAndList) {
    int dev = 0;
    ASSERT_EQ(wqWQOpenDevice(0, &dev), 0u);
    const std::string serial = get_key(instance_dir(0) + "/props", "serial");
    CNA_VPD_INFO info{};
    ASSERT_EQ(wqGetVPDInfo2(dev, &info), 0u);
    std::map<std::string, std::string> fields;
    // The limit of 30 keeps the loop bounded even if the returned count is wrong. A tag that
    // occurs twice would leave its last value in the map.
    for (CNA_UINT32 i = 0; i < info.NumEntries && i < 30; ++i) fields[info.Entries[i].Tag] = info.Entries[i].FieldData;
    EXPECT_EQ(fields["SN"], serial);
    EXPECT_EQ(fields["V0"], "10GbE/FCoE");
    EXPECT_EQ(fields["PN"], "TZ8242-SIM");
    char pn[64] = {};
    EXPECT_EQ(wqGetVPDField2(dev, "PN", pn, sizeof pn), 0u);
    EXPECT_STREQ(pn, "TZ8242-SIM");
    // A field missing from a readable VPD gives 5, which callers can tell from the 26 of a VPD
    // that can't be read.
    EXPECT_EQ(wqGetVPDField2(dev, "ZZ", pn, sizeof pn), 5u);
    EXPECT_EQ(wqGetVPDInfo2(dev, nullptr), 1u);

    // A library that cannot read the VPD: 26, the record as it was.
    set_key(instance_dir(0) + "/props", "fail_WQGetVpd", "0x20000067");
    CNA_VPD_INFO before;
    // The 0x33 pattern is not something a successful read would leave, so the comparison catches a
    // record cleared or half filled before the failure.
    std::memset(&before, 0x33, sizeof before);
    info = before;
    EXPECT_EQ(wqGetVPDInfo2(dev, &info), 26u);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_EQ(wqGetVPDField2(dev, "PN", pn, sizeof pn), 26u);
    wqWQCloseDevice(dev);
}

TEST_F(WqIdentity, PortIdsSeededInInstanceOrder) {
    const std::string serial = get_key(instance_dir(0) + "/props", "serial");
    // Seeding comes before the first getPortID. Numbers given out on first request would make eth2
    // 0 here, as it is asked for first; the scan makes it 1.
    ASSERT_EQ(wqInitPortIdentifiers(), 0u);
    // Asked for port 1 first, it still keeps the ID the scan gave it.
    EXPECT_EQ(getPortID(serial.c_str(), mac_of("eth2")), 1u);
    EXPECT_EQ(getPortID(serial.c_str(), mac_of("eth1")), 0u);
}

// This handle is kept out of handles_, since the test closes it itself.
TEST_F(WqIdentity, ClosingAPortClosesItsDevice) {
    CNA_HANDLE h = 0;
    ASSERT_EQ(wqOpenPortByPhysMACAddr(mac_of("eth1"), &h), 0u);
    // The device number has to be taken while the handle is valid; after the close the handle's
    // data can no longer be copied.
    const int device = identity(h).deviceHandle;
    EXPECT_EQ(wqClosePort(h), 0u);
    EXPECT_NE(wqWQCloseDevice(device), 0u) << "closed with the port";
    cna_port_data gone{};
    EXPECT_EQ(cnaCopyPortHandleData(h, &gone), 10u);
}

}  // namespace
