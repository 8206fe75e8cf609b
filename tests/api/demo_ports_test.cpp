// Demo ports: the index look-up and registration, the openers, the property
// rows and the demo host file of the repository.
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include "simhost_fixture.h"
#include "demo_file.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using testsupport::read_text;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;
using testsupport::write_text;

// Port p of adapter a has the MAC 02:4c:56:00:<a>:<p> and the WWPN
// 20:01:00:00:00:00:<a>:<p>.
CNA_MACADDR mac_of(unsigned a, unsigned p) {
    return CNA_MACADDR{{0x02, 0x4c, 0x56, 0x00, static_cast<CNA_UINT8>(a), static_cast<CNA_UINT8>(p)}, {}};
}
// Two lower-case digits, as the address texts in the file are written: 10 gives "0a". The mask
// keeps larger values to two digits, so the small buffer is enough.
std::string hex2(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
    return buf;
}
// The address of mac_of as text, for example 024c56000101 for adapter 1, port 1. The two must stay
// in step, or handles made by the tests will not match the file.
std::string mac_text(unsigned a, unsigned p) { return "024c5600" + hex2(a) + hex2(p); }

// The place in the file (a, p) and the numbers in the address (mac_a, mac_p) are separate, so a
// test can put one address at two ports. The WWPN goes under the fc keys, not the ethernet ones.
std::string port_lines(unsigned a, unsigned p, const std::string& serial, unsigned mac_a, unsigned mac_p) {
    std::string pre = "host.cna.ethernet.hba." + std::to_string(a) + ".port." + std::to_string(p) + ".";
    return pre + "serial=" + serial + "\n" + pre + "mac.address=" + mac_text(mac_a, mac_p) + "\n" +
           "host.cna.fc.hba." + std::to_string(a) + ".port." + std::to_string(p) + ".wwpn=200100000000" +
           hex2(mac_a) + hex2(mac_p) + "\n";
}

// A demo adapter: its port count and every port's serial, MAC and WWPN.
std::string adapter_lines(unsigned a, unsigned ports, const std::string& serial) {
    // Writes the adapter's port count but not the adapter count of the host. Tests put that line
    // in front themselves, or leave it out to see what happens without it.
    std::string s = "host.cna.ethernet.hba." + std::to_string(a) + ".port.count=" + std::to_string(ports) + "\n";
    for (unsigned p = 0; p < ports; ++p) s += port_lines(a, p, serial, a, p);
    return s;
}

// A working directory of its own (the demo file lives there), the process
// lock and an empty handle list; demo mode as the test sets it.
class DemoPorts : public ::testing::Test {
protected:
    // The library is not loaded in these tests, so the process lock, the handle list and the demo
    // switch are set up by hand.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        // A shared file left by an earlier test would change the real-port results; the return
        // value is ignored because the file may well be missing.
        std::remove(sim_path(kSharedPropertiesPath).c_str());
        ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
        cnaInitHandles();
        gDemoEnabled = CNA_TRUE;
    }
    // The handles are emptied and the retired ones released while the lock still exists; the lock
    // goes after them, and its pointer is cleared so that no stale lock is left behind.
    void TearDown() override {
        gDemoEnabled = CNA_FALSE;
        cnaInitHandles();
        cna::release_retired_handles();
        vnDestroyLock(gProcessLock);
        gProcessLock = nullptr;
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
    }
    void demo_file(const std::string& text) { write_text(dir_.file(kAgentPropertiesName), text); }
    std::string demo_text() const { return read_text(dir_.file(kAgentPropertiesName)); }

    // A port handle as a back end makes it: serial, MAC, stored indexes.
    CNA_HANDLE port(const std::string& serial, const CNA_MACADDR& mac, CNA_UINT32 a = 0, CNA_UINT32 p = 0,
                    CNA_UINT32 devicePortNo = 0) {
        // Zeroed first, so fields not set below are 0 and the serial number, cut to 31 bytes, is
        // followed by a zero.
        cna_port_data d{};
        std::memcpy(d.serialNo, serial.c_str(), std::min<size_t>(serial.size(), 31));
        d.portPhysAddr = mac;
        d.demoAdapterIndex = a;
        d.demoPortIndex = p;
        d.devicePortNo = devicePortNo;
        // Follows the demo switch at the moment of the call, so a test for real ports has to
        // switch demo mode off before it makes its handles.
        d.accessMode = gDemoEnabled ? CNA_ACCESS_MODE_DEMO : CNA_ACCESS_MODE_MK;
        CNA_HANDLE h = 0;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
        // handle cannot do.
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
    CNA_HANDLE adapter(const std::string& serial, CNA_UINT32 index) {
        cna_adapter_data d{};
        // One byte less than the array is copied, so the last byte keeps its zero and ends a
        // serial number that is too long.
        std::strncpy(d.serialNo, serial.c_str(), sizeof d.serialNo - 1);
        d.demoIndex = index;
        d.accessMode = CNA_ACCESS_MODE_DEMO;
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreateAdapterHandle(&h, &d), 0u);
        return h;
    }

    testsupport::TempDir dir_;
    std::string old_cwd_;
};

TEST_F(DemoPorts, LookUpFindsMovesAndRegisters) {
    // Found where the handle says, found elsewhere (the handle follows),
    // and the later of two equal ports wins.
    demo_file("host.cna.ethernet.hba.count=2\n" + adapter_lines(0, 2, "SN-A") + adapter_lines(1, 2, "SN-B") +
              "host.cna.ethernet.hba.1.port.3.serial=SN-B\n");
    CNA_UINT32 a = 9, p = 9;
    // The handle stores 0 and 0 while the file has the port at 1 and 1, so the look-up has to
    // search. The extra port.3 line has the right serial number, but it has no address and lies
    // beyond the port count of 2; it must not win.
    CNA_HANDLE h = port("SN-B", mac_of(1, 1));
    EXPECT_EQ(demoGetPortIndex(h, &a, &p), 0u);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(p, 1u);
    // Points at the record behind the handle, which shows that the search result was stored there
    // and not just returned.
    cna_port_data* id = nullptr;
    ASSERT_EQ(cnaParsePortHandle(h, &id), 0u);
    EXPECT_EQ(id->demoAdapterIndex, 1u);
    EXPECT_EQ(id->demoPortIndex, 1u);
    EXPECT_EQ(demoGetPortNo(h, &p), 0u);
    EXPECT_EQ(p, 1u);

    // Two ports with the same serial number and MAC: the later one wins.
    demo_file("host.cna.ethernet.hba.count=1\nhost.cna.ethernet.hba.0.port.count=3\n" +
              port_lines(0, 0, "SN-A", 0, 0) + port_lines(0, 1, "SN-A", 0, 1) + port_lines(0, 2, "SN-A", 0, 0));
    // The handle points at port 1, whose address differs. Ports 0 and 2 both match, and 2 is the
    // expected answer.
    h = port("SN-A", mac_of(0, 0), 0, 1);
    EXPECT_EQ(demoGetPortIndex(h, &a, &p), 0u);
    EXPECT_EQ(p, 2u);

    EXPECT_EQ(demoGetPortIndex(0xFFFF, &a, &p), 10u);
}

TEST_F(DemoPorts, ScanWritesAndNeverLowersTheAdapterCount) {
    struct Case {
        const char* what;
        std::string count_line;
        std::string expect_count;  // the value afterwards
    } cases[] = {
        {"missing count written after the scan", "", "1"},
        {"stored count above the valid adapters kept", "host.cna.ethernet.hba.count=5\n", "5"},
        {"a count above the limit kept", "host.cna.ethernet.hba.count=40\n", "40"},
    };
    for (const Case& c : cases) {
        // One valid adapter in each case, so a count made from the scan alone would be 1. That
        // value is written when the line is missing, but it does not replace a stored 5 or 40.
        demo_file(c.count_line + adapter_lines(0, 2, "SN-A"));
        CNA_UINT32 a = 9, p = 9;
        // The stored indexes 7 and 7 do not exist in the file, which forces the scan that may
        // touch the count.
        EXPECT_EQ(demoGetPortIndex(port("SN-A", mac_of(0, 1), 7, 7), &a, &p), 0u) << c.what;
        EXPECT_EQ(a, 0u) << c.what;
        EXPECT_EQ(p, 1u) << c.what;
        // Reads the count back from the file after the look-up is done, so the check covers what
        // was written and not a value in memory.
        CNA_PROP_FILE* fp = cnaDemoOpen();
        ASSERT_NE(fp, nullptr);
        EXPECT_STREQ(cnaPrefGetProperty(fp, "host.cna.ethernet.hba.count"), c.expect_count.c_str()) << c.what;
        cnaDemoClose(fp);
    }
}

TEST_F(DemoPorts, RealPortsRegisterInTheSharedFile) {
    // With demo mode off the same functions work on the shared file instead of the demo file, and
    // port() makes mk handles.
    gDemoEnabled = CNA_FALSE;
    char alias[32];
    EXPECT_EQ(demoGetPortAliasV2(0, 0, alias, sizeof alias), 12u);  // no /etc file
    EXPECT_EQ(demoGetPortIndex(port("SN-X", mac_of(9, 9)), nullptr, nullptr), 12u);

    // No adapter count is given, so the registration has to find the next free index by itself.
    sim_write(kSharedPropertiesPath, adapter_lines(0, 1, "SN-A"));
    // Unknown adapter: the next free adapter index, its own port number.
    CNA_HANDLE x = port("SN-X", mac_of(0x50, 0x51), 0, 0, 1);
    CNA_UINT32 a = 9, p = 9;
    // SN-X becomes adapter 1, behind the one in the file. Its port index is the device port number
    // 1, although port 0 is not registered yet. The port count is therefore 2, the highest index
    // plus one.
    EXPECT_EQ(demoGetPortIndex(x, &a, &p), 0u);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(p, 1u);
    EXPECT_EQ(demoSetPortAlias(x, "backup-nic"), 0u);
    // Known adapter, new port.
    CNA_HANDLE y = port("SN-X", mac_of(0x50, 0x50), 0, 0, 0);
    // The serial number is known by now, so the port joins adapter 1 instead of opening an adapter
    // 2. The port count already covers index 0 and stays 2.
    EXPECT_EQ(demoGetPortIndex(y, &a, &p), 0u);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(p, 0u);
    // The text is compared whole. Existing lines keep their place and new keys follow in the order
    // they were written, so the alias of port 1 stands before the lines of port 0.
    EXPECT_EQ(sim_read(kSharedPropertiesPath),
              adapter_lines(0, 1, "SN-A") +
                  "host.cna.ethernet.hba.count=2\n"
                  "host.cna.ethernet.hba.1.port.count=2\n"
                  "host.cna.ethernet.hba.1.port.1.serial=SN-X\n"
                  "host.cna.ethernet.hba.1.port.1.mac.address=024c56005051\n"
                  "host.cna.ethernet.hba.1.port.1.port.alias=backup-nic\n"
                  "host.cna.ethernet.hba.1.port.0.serial=SN-X\n"
                  "host.cna.ethernet.hba.1.port.0.mac.address=024c56005050\n");
    EXPECT_EQ(demoGetPortAliasV2(1, 1, alias, sizeof alias), 0u);
    EXPECT_STREQ(alias, "backup-nic");
    EXPECT_EQ(demoGetPortAliasV2(1, 0, alias, sizeof alias), 0u);  // missing alias: empty
    EXPECT_STREQ(alias, "");
    // A buffer of size 0 is refused with 2, even for a port whose missing alias was no error
    // above.
    EXPECT_EQ(demoGetPortAliasV2(1, 0, alias, 0), 2u);
}

TEST_F(DemoPorts, AdapterIndexFoundMovedOrAdded) {
    const std::string adapters = adapter_lines(0, 2, "SN-A") + adapter_lines(1, 2, "SN-B");
    struct Case {
        const char* what;
        std::string count_line;
        const char* serial;
        // The index placed in the handle beforehand, and the one the look-up must return and
        // store.
        CNA_UINT32 stored, index;
        std::string added;  // lines appended to the file
    } cases[] = {
        {"where the handle says", "host.cna.ethernet.hba.count=2\n", "SN-B", 1, 1, ""},
        {"moved", "host.cna.ethernet.hba.count=2\n", "SN-B", 0, 1, ""},
        {"new adapter after the last", "host.cna.ethernet.hba.count=2\n", "SN-C", 0, 2,
         "host.cna.ethernet.hba.2.port.count=1\nhost.cna.ethernet.hba.2.port.0.serial=SN-C\n"},
        {"count kept when higher", "host.cna.ethernet.hba.count=5\n", "SN-C", 0, 2,
         "host.cna.ethernet.hba.2.port.count=1\nhost.cna.ethernet.hba.2.port.0.serial=SN-C\n"},
    };
    // The file is written anew for each case, because a case that adds an adapter changes it.
    for (const Case& c : cases) {
        demo_file(c.count_line + adapters);
        CNA_HANDLE ad = adapter(c.serial, c.stored);
        CNA_UINT32 index = 99;
        EXPECT_EQ(getAdapterDemoIndex(ad, &index), 0u) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        cna_adapter_data* data = nullptr;
        ASSERT_EQ(cnaParseAdapterHandle(ad, &data), 0u);
        // The handle's own record has to follow too, so that a later call starts from the right
        // index.
        EXPECT_EQ(data->demoIndex, c.index) << c.what;
        std::string expect = c.count_line + adapters + c.added;
        // The count line changes in place, and just when the new adapter does not fit below it.
        // Adapter 2 raises a count of 2 to 3, while a count of 5 already covers it and is kept.
        if (c.count_line.find("=2") != std::string::npos && !c.added.empty())
            expect.replace(0, c.count_line.size(), "host.cna.ethernet.hba.count=3\n");
        EXPECT_EQ(demo_text(), expect) << c.what;
    }
    // An invalid handle is reported although the output pointer is null.
    EXPECT_EQ(getAdapterDemoIndex(0xFFFF, nullptr), 10u);
}

TEST_F(DemoPorts, Openers) {
    std::string file = "host.cna.ethernet.hba.count=2\n" + adapter_lines(0, 2, "SN-A") + adapter_lines(1, 2, "SN-B");
    demo_file(file);
    CNA_HANDLE h = 0;
    // Demo openers make a complete handle from the file: serial number, place, WWPN and demo
    // access mode are checked one after another.
    ASSERT_EQ(demoOpenPortByPhysMACAddr(mac_of(1, 1), &h), 0u);
    cna_port_data* id = nullptr;
    ASSERT_EQ(cnaParsePortHandle(h, &id), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(id->serialNo), "SN-B");
    EXPECT_EQ(id->demoAdapterIndex, 1u);
    EXPECT_EQ(id->demoPortIndex, 1u);
    EXPECT_EQ(id->deviceID, 0x8000);
    EXPECT_EQ(id->accessMode, CNA_ACCESS_MODE_DEMO);
    // The last two bytes of the WWPN hold the adapter and port number, as port_lines wrote them.
    EXPECT_EQ(id->wwpn.Data[6], 1);
    EXPECT_EQ(id->wwpn.Data[7], 1);
    EXPECT_EQ(demoOpenPortByPhysMACAddr(mac_of(9, 9), &h), 5u);

    // Copied out because h and id are pointed at another handle below, and the name is changed for
    // the miss that follows.
    CNA_WWN wwn = id->wwpn;
    ASSERT_EQ(demoOpenPortByPortWWN(wwn, &h), 0u);
    ASSERT_EQ(cnaParsePortHandle(h, &id), 0u);
    EXPECT_EQ(id->portPhysAddr.Data[4], 1);
    EXPECT_EQ(id->portPhysAddr.Data[5], 1);
    // Just the first byte differs now, so a match on the last bytes alone would be noticed.
    wwn.Data[0] = 0x99;
    EXPECT_EQ(demoOpenPortByPortWWN(wwn, &h), 5u);

    CNA_HANDLE ad = adapter("SN-A", 0);
    ASSERT_EQ(demoOpenPortByAdapter(ad, 1, &h), 0u);
    ASSERT_EQ(cnaParsePortHandle(h, &id), 0u);
    EXPECT_EQ(id->portPhysAddr.Data[4], 0);
    EXPECT_EQ(id->portPhysAddr.Data[5], 1);
    // The adapter has ports 0 and 1, so index 2 is not found (5).
    EXPECT_EQ(demoOpenPortByAdapter(ad, 2, &h), 5u);

    // One limit for every reader: adapter 35 of 40 is beyond it.
    file = "host.cna.ethernet.hba.count=40\n";
    // Each adapter gets one port and its own serial number. Adapter 31 can still be opened;
    // adapter 35 is not found although its lines are in the file and the count includes it.
    for (unsigned a = 0; a < 40; ++a) file += adapter_lines(a, 1, "SN-" + std::to_string(a));
    demo_file(file);
    EXPECT_EQ(demoOpenPortByPhysMACAddr(mac_of(31, 0), &h), 0u);
    EXPECT_EQ(demoOpenPortByPhysMACAddr(mac_of(35, 0), &h), 5u);

    // The openers need the count and fail with 25 without it, unlike the index look-up, which
    // scans and writes the missing line. With the whole file gone the status is 12.
    demo_file(adapter_lines(0, 1, "SN-A"));  // no adapter count
    EXPECT_EQ(demoOpenPortByPhysMACAddr(mac_of(0, 0), &h), 25u);
    ::unlink(kAgentPropertiesName);
    EXPECT_EQ(demoOpenPortByPhysMACAddr(mac_of(0, 0), &h), 12u);
}

TEST_F(DemoPorts, PropertyRowsAndTheirMends) {
    const std::string pre = "host.cna.ethernet.hba.0.port.0.";
    // Some keys are left out on purpose: ipv4.v2.lsoEnabled, the priority flow control and the
    // jumbo frames. The steps below depend on their absence.
    demo_file("host.cna.ethernet.hba.count=1\n" + adapter_lines(0, 2, "SN-A") + pre + "Status=1\n" + pre +
              "flowControl=2\n" + pre + "headerDataSplitEnabled=0\n" + pre + "ipv4.lsoEnabled=0\n" + pre +
              "ipv6.v2.lsoEnabled=0\n" + pre + "tcp.ipv4.checksumOptions=5\n" + pre + "tcp.ipv6.checksumOptions=2\n" +
              pre + "udp.ipv4.checksumOptions=3\n" + pre + "udp.ipv6.checksumOptions=4\n" + pre +
              "phyportvlan.id=0\n");
    CNA_HANDLE h = port("SN-A", mac_of(0, 0));

    struct StatusCase {
        const char* value;  // nullptr: key removed
        CNA_STATUS status;
        CNA_BOOLEAN enabled;
    } states[] = {{"1", 0, 1}, {"2", 0, 0}, {"3", 0, 0}, {"0", 25, 7}, {"4", 25, 7}};
    // Status 1 means enabled, 2 and 3 mean disabled, and 0 and 4 lie outside the range. For those
    // two the call fails with 25 and the output keeps its start value of 7.
    for (const StatusCase& c : states) {
        CNA_PROP_FILE* fp = cnaDemoOpen();
        ASSERT_EQ(cnaPrefSetProperty(fp, (pre + "Status").c_str(), c.value), 0);
        cnaDemoClose(fp);
        CNA_BOOLEAN on = 7;
        EXPECT_EQ(demoGetPortEnabled(h, &on), c.status) << c.value;
        EXPECT_EQ(on, c.enabled) << c.value;
    }
    CNA_BOOLEAN unset = 7;
    EXPECT_EQ(demoGetPortEnabled(port("SN-A", mac_of(0, 1)), &unset), 25u);  // no Status key
    // The setter does not create a missing key either; port 1 has no Status line, so it fails as
    // the getter does.
    EXPECT_EQ(demoSetPortEnabled(port("SN-A", mac_of(0, 1)), CNA_TRUE), 25u);
    EXPECT_EQ(demoSetPortEnabled(h, CNA_FALSE), 0u);
    // Starts as enabled, so the 0 below must come from the getter.
    CNA_BOOLEAN on = 1;
    EXPECT_EQ(demoGetPortEnabled(h, &on), 0u);
    EXPECT_EQ(on, 0);

    // The flow-control and header-data-split setters write what their
    // getters read; automatic reads as 5 for the operating value.
    CNA_UINT32 setting = 0, oper = 0;
    // The stored 2 is the automatic setting. It comes back unchanged as the setting, while the
    // operating value is 5.
    EXPECT_EQ(demoGetFlowControl(h, &setting, &oper), 0u);
    EXPECT_EQ(setting, 2u);
    EXPECT_EQ(oper, 5u);
    EXPECT_EQ(demoSetFlowControl(h, 3), 0u);
    EXPECT_EQ(demoGetFlowControl(h, &setting, &oper), 0u);
    EXPECT_EQ(setting, 3u);
    EXPECT_EQ(demoSetHeaderDataSplitEnabled(h, CNA_TRUE), 0u);
    EXPECT_EQ(demoGetHeaderDataSplitEnabledV2(h, &on), 0u);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(demoGetPriorityFlowControl(h, &setting, &oper), 25u);  // missing: operating value from 0
    EXPECT_EQ(oper, 0u);

    // Large send offload: all keys or none.
    const std::string before = demo_text();
    // The mask asks for the bits 0x02 and 0x08. One of the large send keys is missing, so the call
    // must fail before it writes the ones that exist; the file text shows that it did.
    EXPECT_EQ(demoSetLargeSendOffloadEnabled(h, 0x0A), 25u);
    EXPECT_EQ(demo_text(), before);
    CNA_PROP_FILE* fp = cnaDemoOpen();
    // The plain setter refuses a key that is not there. The string setter creates it when its last
    // argument is CNA_TRUE, and with the fourth key in place the same mask is accepted.
    ASSERT_EQ(cnaDemoSetBOOLEAN(fp, (pre + "ipv4.v2.lsoEnabled").c_str(), 0), 25u);
    ASSERT_EQ(cnaDemoSetString(fp, (pre + "ipv4.v2.lsoEnabled").c_str(), "0", CNA_TRUE), 0u);
    cnaDemoClose(fp);
    EXPECT_EQ(demoSetLargeSendOffloadEnabled(h, 0x0A), 0u);
    CNA_UINT32 mask = 0;
    EXPECT_EQ(demoGetLargeSendOffloadEnabled(h, &mask), 0u);
    EXPECT_EQ(mask, 0x0Au);

    CNA_TOE_CFG cfg{}, op{};
    // A mark in a field that has no demo key; the getter must leave it alone.
    cfg.CheckSumOffload = 77;
    EXPECT_EQ(demoGetChecksumOffloadConfig(h, &cfg, &op), 0u);
    // The configured value is returned as stored, while automatic turns into 5 in the operating
    // values: 2 becomes 5, but a fixed 3 stays 3.
    EXPECT_EQ(cfg.IPv6TCPOffload, 2u);
    EXPECT_EQ(op.IPv6TCPOffload, 5u);
    EXPECT_EQ(op.IPv4UDPOffload, 3u);
    EXPECT_EQ(cfg.CheckSumOffload, 77u);  // not a demo key

    EXPECT_EQ(demoSetPortVLANID(h, 4094), 0u);
    CNA_UINT32 vlan = 0;
    EXPECT_EQ(demoGetPortVLANIDV2(h, &vlan), 0u);
    EXPECT_EQ(vlan, 4094u);
    CNA_JUMBOFRAMES_CFG jumbo{};
    EXPECT_EQ(demoSetJumboFramesConfig(h, jumbo), 25u);  // keys missing: nothing written
    EXPECT_EQ(demoGetJumboFramesConfig(h, &jumbo), 25u);
    EXPECT_EQ(jumbo.rxTxCombined, 0);
    CNA_UINT32 bw = 0;
    // Nothing in this test's file gives a bandwidth, so the 10000 does not depend on a key.
    EXPECT_EQ(demoGetPortBandwidth(h, &bw), 0u);
    EXPECT_EQ(bw, 10000u);
}

TEST_F(DemoPorts, StatisticsStopAtTheFirstMissingCounter) {
    // The first ten counters in the order the function reads them. The order matters, since
    // reading stops at the first missing name.
    static const char* const kFirst[] = {"txPkts", "txOctets", "txMulticastPkts", "txBroadcastPkts", "txUnicastPkts",
                                         "txControlPkts", "txPausePkts", "txPkts64Octets", "txPkts65to127Octets",
                                         "txPkts128to255Octets"};
    std::string file = "host.cna.ethernet.hba.count=1\n" + adapter_lines(0, 1, "SN-A");
    // Counter i gets the value 100 + i, so the first is 100 and the tenth 109; a value put into
    // the wrong field would show.
    for (size_t i = 0; i < std::size(kFirst); ++i)
        file += "host.cna.ethernet.hba.0.port.0.stats.gmac." + std::string(kFirst[i]) + "=" +
                std::to_string(100 + i) + "\n";
    demo_file(file);
    CNA_XGMAC_STATISTICS st;
    // The fill separates three states below: counters read from the file, the missing eleventh set
    // to 0, and later fields that were not reached.
    std::memset(&st, 0xAB, sizeof st);
    EXPECT_EQ(demoGetXGMACStatistics(port("SN-A", mac_of(0, 0)), &st), 25u);
    EXPECT_EQ(st.txPkts, 100u);
    EXPECT_EQ(st.txPkts128to255Octets, 109u);
    EXPECT_EQ(st.txPkts256to511Octets, 0u);                   // the eleventh
    EXPECT_EQ(st.txPkts512to1023Octets, 0xABABABABABABABABull);  // left as it was
    EXPECT_EQ(st.txCBFCPauseFrames0, 0xABABABABABABABABull);
}

// The repository's demo host, through the library load: two adapters of two
// ports, each port's record filled from the file.
TEST(DemoHostFile, TwoAdaptersOfTwoPortsThroughTheLibrary) {
    // This test has no fixture, so it makes its own directory, loads the library itself and undoes
    // both at its end.
    testsupport::TempDir dir;
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    const std::string old_cwd = buf;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::string text = read_text(repo_demo_file());
    ASSERT_FALSE(text.empty()) << repo_demo_file();
    write_text(dir.file(kAgentPropertiesName), text);

    ASSERT_EQ(cnaLoadLibrary(), 0u);
    EXPECT_EQ(gDemoEnabled, CNA_TRUE);
    // Stays open through the loops, so values read straight from the file can be compared with
    // what the port functions return.
    CNA_PROP_FILE* fp = cnaDemoOpen();
    ASSERT_NE(fp, nullptr);
    CNA_UINT32 adapters = 0;
    ASSERT_EQ(cnaDemoGetUINT32(fp, "host.cna.ethernet.hba.count", &adapters), 0u);
    EXPECT_EQ(adapters, 2u);
    for (CNA_UINT32 a = 0; a < adapters; ++a) {
        char serial[32];
        // An adapter has no serial number key of its own here; it is taken from the adapter's port
        // 0.
        ASSERT_EQ(cnaDemoGetString(fp, cna::demo::port_key(a, 0, "serial").c_str(), serial, sizeof serial), 0u);
        cna_adapter_data ad{};
        std::memcpy(ad.serialNo, serial, sizeof ad.serialNo - 1);
        ad.demoIndex = a;
        ad.accessMode = CNA_ACCESS_MODE_DEMO;
        CNA_HANDLE adh = 0;
        ASSERT_EQ(cnaCreateAdapterHandle(&adh, &ad), 0u);
        CNA_UINT32 ports = 0;
        ASSERT_EQ(demoGetAdapterPortCount(a, &ports), 0u);
        EXPECT_EQ(ports, 2u);
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            // Every key a demo port function reads is in the file.
            for (const std::string& suffix : cna::demo::port_key_suffixes())
                EXPECT_NE(cnaPrefGetProperty(fp, cna::demo::port_key(a, p, suffix.c_str()).c_str()), nullptr)
                    << a << "." << p << "." << suffix;
            CNA_HANDLE h = 0;
            ASSERT_EQ(demoOpenPortByAdapter(adh, p, &h), 0u);
            CNA_PORT_PROPERTIES pr{};
            // A wrong index set beforehand. It must read p afterwards, which shows that the call
            // fills this field instead of keeping the caller's value.
            pr.PortIndex = 5;
            ASSERT_EQ(demoGetPortProperties(h, &pr), 0u);
            CNA_MACADDR mac;
            ASSERT_EQ(cnaDemoGetMACADDR(fp, cna::demo::port_key(a, p, "mac.address").c_str(), &mac), 0u);
            EXPECT_EQ(std::memcmp(pr.PhysicalAddr.Data, mac.Data, 6), 0);
            EXPECT_EQ(std::memcmp(pr.LocalAdminAddr.Data, mac.Data, 6), 0);
            EXPECT_EQ(pr.LocalAdminAddr.Data[0] & 0x02, 0x02) << "locally administered";
            EXPECT_EQ(std::string(pr.IfName), "eth" + std::to_string(1 + 2 * a + p));
            EXPECT_EQ(std::string(pr.Alias), pr.IfName);
            // The same port as in the adapter test is down, the second one of adapter 1: speed 0,
            // status 2 and a receive packet counter of 0. The other three run at 10000 and have
            // counted packets.
            const bool up = !(a == 1 && p == 1);
            EXPECT_EQ(pr.Link.Speed, up ? 10000u : 0u);
            EXPECT_EQ(pr.Link.Status, up ? 1u : 2u);
            EXPECT_EQ(pr.JumboFrames.rxMaxSize, a == 1 ? 9000u : 1500u);
            EXPECT_EQ(pr.JumboFrames.rxTxCombined, 1);
            // The bits 0x02 and 0x08 together, the same mask the property test writes and reads
            // back.
            EXPECT_EQ(pr.LSOEnabled, 0x0Au);
            EXPECT_EQ(pr.ToeConfig.IPv4TCPOffload, 5u);
            EXPECT_EQ(pr.FlowControl, 5u);
            EXPECT_EQ(pr.RSSModeEnabled, 1);
            EXPECT_EQ(pr.TxWorkQueueSize, 1024u);
            // Wake-up is on for the first port of each adapter and off for the second, so a record
            // filled from the wrong port would be noticed.
            EXPECT_EQ(pr.WolConfig.Enabled, p == 0 ? 1 : 0);
            EXPECT_EQ(pr.PortIndex, p);  // each port is opened again by its own index
            CNA_XGMAC_STATISTICS st{};
            EXPECT_EQ(demoGetXGMACStatistics(h, &st), 0u);
            EXPECT_EQ(st.rxPkts == 0, !up);
        }
    }
    cnaDemoClose(fp);
    EXPECT_EQ(text, read_text(dir.file(kAgentPropertiesName)));  // reading wrote nothing
    cnaFreeLibrary();
    gDemoEnabled = CNA_FALSE;
    // Leaves the temporary directory before dir is destroyed at the end of the test.
    ASSERT_EQ(::chdir(old_cwd.c_str()), 0);
}

}  // namespace
