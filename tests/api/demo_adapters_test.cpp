// The repository's demo host through the adapter calls, as the port model
// walks it: adapters, their ports with the demo records, aliases and opens.
#include "cna/cna_adapter.h"
#include "cna/cna_cache.h"
#include "cna/cna_library.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_snapshot.h"
#include "cna/cna_status.h"

#include "demo_file.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using testsupport::read_text;
using testsupport::write_text;

// Builds an address from the fixed start 02:4c:56 and the three bytes that differ between the demo
// ports; the empty braces zero the remaining member.
CNA_MACADDR mac(CNA_UINT8 a, CNA_UINT8 b, CNA_UINT8 c) { return CNA_MACADDR{{0x02, 0x4c, 0x56, a, b, c}, {}}; }

// The demo file in a working directory of its own, the library loaded in
// demo mode with cache mode on (as the port model runs it).
class DemoAdapters : public ::testing::Test {
protected:
    // The order matters. The demo file has to be in the new working directory before the library
    // is loaded, as the load switches demo mode on from it. The source is read by its absolute
    // path, so the change of directory does not get in the way.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        text_ = read_text(repo_demo_file());
        ASSERT_FALSE(text_.empty());
        write_text(dir_.file(kAgentPropertiesName), text_);
        // Makes adapter numbering start afresh for each test; the listing test relies on AdapterID
        // being equal to the adapter's index.
        cna::reset_adapter_ids();
        ASSERT_EQ(cnaLoadLibrary(), 0u);
        ASSERT_EQ(gDemoEnabled, CNA_TRUE);
        cnaSetCacheDataMode(CNA_TRUE);
    }
    // Undoes SetUp so that the next test starts without demo mode, cache mode or a loaded library.
    // The process leaves the temporary directory here, before the fixture's members, and dir_ with
    // them, are destroyed.
    void TearDown() override {
        cnaSetCacheDataMode(CNA_FALSE);
        cnaFreeLibrary();
        gDemoEnabled = CNA_FALSE;
        cna::reset_adapter_ids();
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
    }
    // Reads the file from disk again on each call, so a comparison with text_ or an earlier copy
    // shows whether an adapter call wrote to it.
    std::string file_text() const { return read_text(dir_.file(kAgentPropertiesName)); }

    testsupport::TempDir dir_;
    std::string old_cwd_, text_;
};

TEST_F(DemoAdapters, EveryAdapterListsItsPortsWithTheirRecords) {
    CNA_UINT32 count = 0;
    ASSERT_EQ(cnaGetNumberOfAdapters(&count), 0u);
    ASSERT_EQ(count, 2u);
    const char* serials[] = {"VN4CA21830017", "VN4CA21830412"};
    // Indexed by adapter, then port. The same table serves the port checks, the alias look-up and
    // the look-up that must miss.
    const CNA_MACADDR macs[2][2] = {{mac(0xa1, 0x00, 0x10), mac(0xa1, 0x00, 0x11)},
                                    {mac(0xb2, 0x00, 0x20), mac(0xb2, 0x00, 0x21)}};
    for (CNA_UINT32 a = 0; a < count; ++a) {
        SCOPED_TRACE(a);
        CNA_HANDLE h = 0;
        ASSERT_EQ(cnaOpenAdapter(a, &h), 0u);
        CNA_ADAPTER_PROPERTIES props{};
        ASSERT_EQ(cnaGetAdapterProperties(h, &props), 0u);
        EXPECT_STREQ(props.SerialNumber, serials[a]);
        EXPECT_EQ(props.PhysicalPortIDCount, 2u);
        EXPECT_EQ(props.EthernetPortCount, 2u);
        EXPECT_EQ(props.AdapterID, a);
        EXPECT_STREQ(props.DriverName, "vncnic");
        EXPECT_STRNE(props.MPIFirmwareVersion, "");

        CNA_UINT32 n = 0;
        CNA_PORT_PROPERTIES* ports = nullptr;
        ASSERT_EQ(cnaGetAdapterPorts(h, &n, &ports), 0u);
        ASSERT_EQ(n, 2u);
        ASSERT_NE(ports, nullptr);
        for (CNA_UINT32 p = 0; p < n; ++p) {
            SCOPED_TRACE(p);
            const CNA_PORT_PROPERTIES& pr = ports[p];
            EXPECT_EQ(std::memcmp(pr.PhysicalAddr.Data, macs[a][p].Data, 6), 0);
            // The port model skips a port without a current address.
            EXPECT_EQ(std::memcmp(pr.LocalAdminAddr.Data, macs[a][p].Data, 6), 0);
            // Interface names run on across the adapters: 1 + 2 * a + p gives eth1 and eth2 for
            // adapter 0, eth3 and eth4 for adapter 1.
            EXPECT_EQ(std::string(pr.IfName), "eth" + std::to_string(1 + 2 * a + p));
            // One port of the four is down, the second port of the second adapter; its link status
            // is 2 instead of 1.
            const bool up = !(a == 1 && p == 1);
            EXPECT_EQ(pr.Link.Status, up ? 1u : 2u);
            EXPECT_EQ(pr.FlowControl, 5u);
            EXPECT_EQ(pr.TxWorkQueueSize, 1024u);
        }
        EXPECT_NE(ports[0].PortID, ports[1].PortID);
        // The call allocated the array, and the caller gives it back with cnaFreeMem. The
        // references taken in the loop point into it, so this must follow their last use.
        cnaFreeMem(ports);

        char alias[32] = {};
        ASSERT_EQ(cnaGetAdapterAlias(h, alias, sizeof alias), 0u);
        EXPECT_STREQ(alias, a == 0 ? "rack12-frontend" : "rack12-storage");
        // Asks for the second port's alias, which is eth2-phys on adapter 0 and eth4-phys on
        // adapter 1.
        ASSERT_EQ(cnaGetAliasByMACAddr(h, CNA_ALIAS_ADDR_PHYSICAL, macs[a][1], alias, sizeof alias), 0u);
        EXPECT_EQ(std::string(alias), "eth" + std::to_string(2 + 2 * a) + "-phys");
        // A MAC of the other adapter is not this adapter's.
        EXPECT_EQ(cnaGetAliasByMACAddr(h, CNA_ALIAS_ADDR_PHYSICAL, macs[1 - a][0], alias, sizeof alias), 5u);
        EXPECT_EQ(cnaCloseAdapter(h), 0u);
    }
    EXPECT_EQ(file_text(), text_);  // reading wrote nothing
}

TEST_F(DemoAdapters, OpensByIndexWwnAndMac) {
    CNA_HANDLE h = 0;
    // Indexes start at 0, so with two adapters 2 is the first one out of range.
    EXPECT_EQ(cnaOpenAdapter(2, &h), 9u);
    EXPECT_EQ(cnaOpenAdapter(0, nullptr), 1u);

    CNA_UINT32 index = 99;
    // The address belongs to the adapter's second port, which shows that the search does not stop
    // at the first port. Index starts at 99, so the 1 must come from the call.
    ASSERT_EQ(cnaOpenAdapterByMACAddr(mac(0xb2, 0x00, 0x21), &h, &index), 0u);
    EXPECT_EQ(index, 1u);
    CNA_ADAPTER_PROPERTIES props{};
    ASSERT_EQ(cnaGetAdapterProperties(h, &props), 0u);
    EXPECT_STREQ(props.SerialNumber, "VN4CA21830412");
    // Kept as a copy, because the adapter is closed next and the name is needed to open it again.
    CNA_WWN node = props.NodeWWN;
    EXPECT_EQ(cnaCloseAdapter(h), 0u);
    EXPECT_EQ(cnaOpenAdapterByMACAddr(mac(0x77, 0x00, 0x00), &h, &index), 5u);

    ASSERT_EQ(cnaOpenAdapterByWWN(node, &h), 0u);
    ASSERT_EQ(cnaGetAdapterProperties(h, &props), 0u);
    EXPECT_STREQ(props.SerialNumber, "VN4CA21830412");
    EXPECT_EQ(cnaCloseAdapter(h), 0u);
    // The handle was closed just before, so a second close is refused as an invalid handle (10).
    EXPECT_EQ(cnaCloseAdapter(h), 10u);
}

TEST_F(DemoAdapters, AliasesAreCheckedBeforeTheFileIsTouched) {
    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaOpenAdapter(0, &h), 0u);
    // The longest alias allowed: 31 characters and the ending zero fill the 32-byte buffer
    // exactly.
    const std::string a31(31, 'x');
    ASSERT_EQ(cnaSetAdapterAlias(h, const_cast<char*>(a31.c_str())), 0u);
    char alias[32] = {};
    ASSERT_EQ(cnaGetAdapterAlias(h, alias, sizeof alias), 0u);
    EXPECT_EQ(std::string(alias), a31);
    // Taken after the valid alias was stored, since that call does change the file. The refused
    // ones below must leave it as it is now.
    const std::string before = file_text();
    // One character too many, then characters that have a meaning in a file of key=value lines.
    // Stored as it stands, the third text would add a line of its own that sets host.demomode.
    for (std::string bad : {std::string(32, 'y'), std::string("a=b"), std::string("x\nhost.demomode=0"),
                            std::string("x\r")}) {
        // Both setters must refuse the same texts, as both store an alias in the same file.
        EXPECT_EQ(cnaSetAdapterAlias(h, bad.data()), 9u) << bad;
        EXPECT_EQ(cnaSetAliasByMACAddr(h, CNA_ALIAS_ADDR_PHYSICAL, mac(0xa1, 0x00, 0x10), bad.data()), 9u);
    }
    EXPECT_EQ(file_text(), before);
    cnaCloseAdapter(h);
}

}  // namespace
