// The cache refresh on a simulated host with all four families, a VLAN, a
// bond and another maker's NIC: the records it keeps, how it numbers them,
// what the adapter calls answer from them, and its failure statuses.
#include "cna/cna_adapter.h"
#include "cna/cna_cache.h"
#include "cna/cna_descfile.h"
#include "cna/cna_features.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_refresh.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_vpd.h"
#include "cna/cna_wq.h"

#include "descfile_testing.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::sim_path;

// Drives the cache refresh end to end on a host made of plain files. The fixture lays out that
// host, loads the library and turns cache mode on; a test then edits the simulated files, calls
// cnaRefreshCacheData and walks the linked list of records it leaves behind. The library, the
// cache, its mode and the adapter numbers are process-wide, so tear-down has to undo them between
// tests. File edits must come before the refresh that should see them. The DiscoveryRules tables
// at the end call single rule functions directly, without the fixture.
std::string serial(const CacheCNAPort* p) {
    const char* s = reinterpret_cast<const char*>(p->DeviceNodeProperty.SerialNumber);
    // The read stops after 32 bytes even when no terminating zero is found, so a serial number may
    // fill those bytes completely.
    return std::string(s, strnlen(s, 32));
}
std::string ifname(const CacheCNAPort* p) { return reinterpret_cast<const char*>(p->WMI_GuidInstName); }

// Collects pointers into the cache's own list, not copies. Call it again after a refresh or a
// delete instead of keeping the vector.
std::vector<const CacheCNAPort*> records() {
    std::vector<const CacheCNAPort*> v;
    for (const CacheCNAPort* p = GetCacheCNAPortList()->firstCacheCNAPort; p; p = p->next) v.push_back(p);
    return v;
}

// The tool library lists Vintra's ports only when asked to.
constexpr CNA_UINT32 kShowVintra = 0x10;

// Leaves each test with a loaded library and cache mode on, but with no refresh done yet, so the
// test can still change the simulated host first.
class Refresh : public ::testing::Test {
protected:
    void SetUp() override { load({"--adapters", "r4v,kestra,vintra,tazmir", "--virtual-ifs"}, kShowVintra); }
    // The cached records are dropped while cache mode is still on and the library still loaded.
    // Without these steps the next test would start with this one's records, mode and adapter
    // numbers.
    void TearDown() override {
        cnaDeleteCacheData();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaFreeLibrary();
        cna::reset_adapter_ids();
    }
    // The host is laid out before the library is loaded, so loading already meets the new files.
    // The ASSERTs return from this function only: under SetUp GoogleTest then skips the test body,
    // but a test that calls load itself runs on.
    void load(const std::vector<std::string>& options, CNA_UINT32 toolFeatures) {
        testsupport::reset_sim_host(options);
        // Starts each test with an empty properties file, so no alias or adapter entry is left in
        // it from before.
        testsupport::sim_write("/etc/agent.properties", "");
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        ASSERT_EQ(cnaLoadLibrary(), 0u);
        ASSERT_EQ(cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{toolFeatures}), 0u);
        cnaSetCacheDataMode(CNA_TRUE);
    }
    // "serial/ifname/type/port" of every record in list order.
    static std::vector<std::string> summary() {
        std::vector<std::string> v;
        // A reconstructed port gets a trailing "/R". An expected list without that mark therefore
        // also states that each port was listed by its library.
        for (const CacheCNAPort* p : records())
            v.push_back(serial(p) + "/" + ifname(p) + "/" + std::to_string(p->PortType) + "/" +
                        std::to_string(p->PortNumber) + (p->isReconstructedFCoEPort ? "/R" : ""));
        return v;
    }
};

// The expected order shows that names play no part in the sorting: eth9 precedes eth10 because it
// is port 0. On the last adapter eth5 and eth7 are both port 0 and eth6 and eth8 both port 1, so
// the function number only decides between ports of the same number.
TEST_F(Refresh, FourFamiliesGiveSortedNumberedRecordsAndTheirAdapters) {
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    // Adapters sorted by serial number, ports by number then function; the
    // other maker's NIC, the VLAN and the bond are not the maker's ports.
    EXPECT_EQ(summary(), (std::vector<std::string>{
                             "SIM001003003/eth9/2/0", "SIM001003003/eth10/2/1",
                             "SIM201000000/eth1/3/0", "SIM201000000/eth2/3/1",
                             "SIM301001001/eth3/3/0", "SIM301001001/eth4/3/1",
                             "SIM401002002/eth5/3/0", "SIM401002002/eth7/3/0",
                             "SIM401002002/eth6/3/1", "SIM401002002/eth8/3/1"}));
    // Replays the numbering beside the walk: a change of serial number starts the next adapter and
    // sets the port index back to 0. With 2, 2, 2 and 4 ports the adapters run from 0 to 3, and
    // the last one's indexes from 0 to 3. This relies on the records of one adapter lying
    // together.
    CNA_UINT32 adapter = 0, index = 0;
    std::string last;
    for (const CacheCNAPort* p : records()) {
        // The test for an empty text keeps the first record on adapter 0; comparing serial numbers
        // alone would count a change there already.
        if (!last.empty() && serial(p) != last) {
            ++adapter;
            index = 0;
        }
        last = serial(p);
        EXPECT_EQ(p->AdapterNumber, adapter) << ifname(p);
        EXPECT_EQ(p->PortIndex, index) << ifname(p);
        // The index moves on in this last use of it, so the check of the record's own PortIndex
        // has to stay above.
        EXPECT_EQ(p->CnaPortProperties.PortIndex, index++) << ifname(p);
        EXPECT_EQ(p->handle_Port, kCacheNoHandle) << "refresh handles are closed again";
        EXPECT_STREQ(p->CnaPortProperties.IfName, ifname(p).c_str());
        EXPECT_STRNE(p->CnaAdapterProperty.DriverVersion, "") << ifname(p);
        EXPECT_NE(p->pCnaIFIPProperty, nullptr) << ifname(p);
    }
    // The converged adapter's ports are marked as such in the host list the
    // refresh leaves cached, and in their records; no other interface is.
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 n_ifs = 0;
    ASSERT_EQ(cnaGetInterfacesV2(&list, &n_ifs, CNA_FALSE), 0u);
    std::vector<std::string> converged;
    for (CNA_UINT32 i = 0; i < n_ifs; ++i)
        if (list[i].IsCNA) converged.push_back(list[i].Name);
    // The names were copied into strings by the loop, so the list can be freed before they are
    // compared.
    cnaFreeMem(list);
    EXPECT_EQ(converged, (std::vector<std::string>{"eth9", "eth10"}));
    // The flag is compared with a bool, so it must be exactly 1 on the two ports of type 2 and 0
    // on the other eight.
    for (const CacheCNAPort* p : records()) EXPECT_EQ(p->PortInterface.IsCNA, p->PortType == 2) << ifname(p);

    // The converged adapter has the lowest serial number, so its port 0 heads the list. The
    // pointer stays usable because this test does not refresh again.
    const CacheCNAPort* taz = records()[0];
    EXPECT_EQ(taz->CnaAdapterProperty.DeviceID, 0x8000);  // the converged function reports its adapter
    EXPECT_STREQ(taz->CnaAdapterProperty.ChipModel, "8000");
    EXPECT_EQ(taz->CnaAdapterProperty.PhysicalPortIDCount, 2u);
    // Record 2 is eth1, the first port of the second adapter in serial order.
    EXPECT_STREQ(records()[2]->CnaAdapterProperty.ChipModel, "8020");
    EXPECT_EQ(records()[2]->CnaAdapterProperty.VendorID, 0x1077);

    // The adapter calls answer from the cache.
    CNA_UINT32 count = 0;
    ASSERT_EQ(cnaGetNumberOfAdapters(&count), 0u);
    ASSERT_EQ(count, 4u);
    // Given in the order of the adapter numbers. The last adapter counts 4 although it has only
    // the port numbers 0 and 1, because each of its functions counts as a port.
    const CNA_UINT32 expected_ports[] = {2, 2, 2, 4};
    std::vector<CNA_UINT32> ids;
    for (CNA_UINT32 a = 0; a < count; ++a) {
        SCOPED_TRACE(a);
        CNA_HANDLE h = 0;
        ASSERT_EQ(cnaOpenAdapter(a, &h), 0u);
        CNA_ADAPTER_PROPERTIES props{};
        ASSERT_EQ(cnaGetAdapterProperties(h, &props), 0u);
        EXPECT_EQ(props.PhysicalPortIDCount, expected_ports[a]);
        // The id is looked up before it is added, so it is compared with those of the earlier
        // adapters and not with itself.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), props.AdapterID), 0) << "each adapter its own number";
        ids.push_back(props.AdapterID);
        CNA_UINT32 n = 0;
        CNA_PORT_PROPERTIES* ports = nullptr;
        ASSERT_EQ(cnaGetAdapterPorts(h, &n, &ports), 0u);
        ASSERT_EQ(n, expected_ports[a]);
        // The array must come back in index order, entry p holding port p, and not merely with the
        // right number of entries.
        for (CNA_UINT32 p = 0; p < n; ++p) EXPECT_EQ(ports[p].PortIndex, p);
        cnaFreeMem(ports);
        EXPECT_EQ(cnaCloseAdapter(h), 0u);
    }
    CNA_HANDLE h = 0;
    // Four adapters have the indexes 0 to 3, so 4 is the nearest index that has to be refused.
    EXPECT_EQ(cnaOpenAdapter(4, &h), 9u);
    // No port here has index 99, so the check below fails if the call leaves the variable
    // untouched.
    CNA_UINT32 portIndex = 99;
    // Record 3 is eth2, the second port of its adapter, which is why index 1 is expected.
    ASSERT_EQ(cnaOpenAdapterByMACAddr(records()[3]->CnaFlashMacAddr, &h, &portIndex), 0u);
    EXPECT_EQ(portIndex, 1u);  // written in cache mode too
    cnaCloseAdapter(h);
}

// The record of port 0 carries the list of its adapter's flash addresses. Entry 1 of that list
// supplies both the flash and the current address of the port that was not listed, and with that
// address the merge can find eth10.
TEST_F(Refresh, AConvergedPortTheLibraryDoesNotListIsReconstructed) {
    // The library lists port 0 of the converged adapter only.
    std::filesystem::remove_all(sim_path("sim/wqm/001"));
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    auto v = records();
    // The converged adapter sorts first, so its two ports are v[0] and v[1]. The ASSERT ends the
    // test before a shorter list would be indexed out of range.
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0]->isReconstructedFCoEPort, 0);
    EXPECT_EQ(v[1]->isReconstructedFCoEPort, 1);
    EXPECT_EQ(v[1]->PortNumber, 1u);
    EXPECT_EQ(std::memcmp(v[1]->CnaFlashMacAddr.Data, v[0]->CnaFlashMacAddrList[1].Data, 6), 0);
    EXPECT_EQ(std::memcmp(v[1]->CnaCurrentMacAddr.Data, v[0]->CnaFlashMacAddrList[1].Data, 6), 0);
    EXPECT_EQ(v[1]->CnaPortProperties.isReconstructedFCoEPort, 1);
    EXPECT_STREQ(ifname(v[1]).c_str(), "eth10");  // the merge found its interface by MAC
}

// Starts like the reconstruction test above, but takes away the address the second port would be
// rebuilt from. An address of all 0xFF must not become a port.
TEST_F(Refresh, AnErasedMacEntryStopsTheReconstruction) {
    std::filesystem::remove_all(sim_path("sim/wqm/001"));
    // Port 1's MAC region erased: its address reads as all 0xFF.
    auto layout = testsupport::split_lines(testsupport::read_text(sim_path("sim/adapters/tazmir0/wqm/layout")));
    std::string flash = testsupport::read_text(sim_path("sim/adapters/tazmir0/wqm/flash.bin"));
    for (const std::string& line : layout) {
        unsigned code = 0, size = 0, offset = 0;
        // A layout line holds a code, a size and an offset in hex; lines that do not give all
        // three are passed over. The second bound in the loop keeps the writes inside the image
        // when a region reaches past its end.
        if (std::sscanf(line.c_str(), "%x %x %x", &code, &size, &offset) == 3 && code == 0x47)
            for (unsigned i = 0; i < size && offset + i < flash.size(); ++i) flash[offset + i] = '\xFF';
    }
    testsupport::write_text(sim_path("sim/adapters/tazmir0/wqm/flash.bin"), flash);
    cnaRefreshCacheData();
    for (const CacheCNAPort* p : records()) EXPECT_EQ(p->isReconstructedFCoEPort, 0) << ifname(p);
    // The loop above would also pass on an empty cache. A count of 1 shows that port 0 was loaded
    // and only its neighbour left out.
    EXPECT_EQ(getNumCNAPorts("SIM001003003"), 1u);
}

// A VPD image: identifier string, the read-only keywords given, end tag.
std::string vpd_with(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Builds a large resource item: the tag, the body length with its low byte first, then the
    // body. "Velnor Adapter" has 14 characters and so becomes 0x82, 0x0E, 0x00 and the text.
    auto large = [](char tag, const std::string& body) {
        return std::string(1, tag) + static_cast<char>(body.size() & 0xFF) + static_cast<char>(body.size() >> 8) + body;
    };
    std::string ro;
    // Each keyword is two letters, one length byte and the value; {"RM", "030105"} gives RM, 0x06
    // and the six digits. A value must not be longer than 255 bytes, or its length no longer fits
    // the byte.
    for (const auto& [key, value] : fields) ro += key + static_cast<char>(value.size()) + value;
    // The length 4 is given explicitly because the text ends in a zero byte, which would otherwise
    // be taken as its terminator and dropped.
    ro += std::string("RV\x01\x00", 4);
    return large('\x82', "Velnor Adapter") + large('\x90', ro) + '\x78';
}

void put_vpd(const std::string& adapter, const std::string& vpd) {
    constexpr size_t kVpdAt = 0x3E0000;  // region 0x81 of the simulated NIC flash layouts
    const std::string path = sim_path("sim/adapters/" + adapter + "/flash.bin");
    std::string flash = testsupport::read_text(path);
    // Makes sure the whole VPD fits inside the image, so the replacement below cannot lengthen the
    // file.
    ASSERT_GT(flash.size(), kVpdAt + vpd.size());
    // As many bytes are taken out as are put in, so whatever follows in the image keeps its
    // offset.
    flash.replace(kVpdAt, vpd.size(), vpd);
    testsupport::write_text(path, flash);
}

// With both RM (030105) and V9 (040201) present, taking the first entry would give 3.1.05, so
// 4.2.01 on eth1 and eth2 proves that the last one wins. The other replaced image has only RM, and
// its five characters 5.1.7 are not six digits and are kept unchanged.
TEST_F(Refresh, NicAdaptersTakeTheirFlashVersionFromTheLastVersionEntryOfTheirVpd) {
    // R4V: "RM" then "V9", the last one counts; six digits read as a version.
    put_vpd("r4v0", vpd_with({{"PN", "VN8242-CK"}, {"SN", "SIM201000000"}, {"RM", "030105"}, {"V9", "040201"}}));
    // Kestra: a text of another length stays as it is.
    put_vpd("kestra0", vpd_with({{"SN", "SIM301001001"}, {"RM", "5.1.7"}}));
    // Vintra keeps the generated VPD, whose "FFV" text names 06.01.04.
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    std::map<std::string, std::string> version;
    // Only NIC ports enter the map, which is why eth9 and eth10 do not appear in the expected
    // versions.
    for (const CacheCNAPort* p : records())
        if (p->PortType == CNA_CACHE_PORT_TYPE_MK) version[ifname(p)] = p->CnaAdapterProperty.FlashVersion;
    EXPECT_EQ(version, (std::map<std::string, std::string>{{"eth1", "4.2.01"},
                                                            {"eth2", "4.2.01"},
                                                            {"eth3", "5.1.7"},
                                                            {"eth4", "5.1.7"},
                                                            {"eth5", "6.1.04"},
                                                            {"eth6", "6.1.04"},
                                                            {"eth7", "6.1.04"},
                                                            {"eth8", "6.1.04"}}));

    // The adapter's whole VPD, read through its tool library handle.
    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaOpenAdapter(1, &h), 0u);  // the R4V adapter
    CNA_VPD_INFO info{};
    ASSERT_EQ(cnaGetAdapterVPDInfo(h, &info), 0u);
    std::vector<std::string> tags;
    for (CNA_UINT32 i = 0; i < info.NumEntries; ++i) tags.push_back(info.Entries[i].Tag);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "V9"), tags.end());
    cnaCloseAdapter(h);
}

TEST_F(Refresh, VendorLookUpTellsDevicesOfOneBusApart) {
    // eth1 moved to device 1 of its bus, behind another maker's device 0
    // with the same function number.
    const std::string driver = sim_path("sim/if/eth1/driver");
    std::string state = testsupport::read_text(driver);
    const size_t at = state.find("bus_info=0000:05:00.0");
    ASSERT_NE(at, std::string::npos) << state;
    // Both texts are 21 characters long, so the rest of the driver state is kept byte for byte.
    state.replace(at, 21, "bus_info=0000:05:01.0");
    testsupport::write_text(driver, state);
    // The first field is the bus, then device * 8 + function, in hex: 0500 is device 0 function 0,
    // and 0508 is device 1 function 0. Matching bus and function alone would stop at the first
    // line and report vendor 0x8086 for eth1.
    testsupport::write_text(sim_path("/proc/bus/pci/devices"),
                            "0500\t8086abcd\t32\n0501\t10778020\t33\n0508\t10778020\t34\n");
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    const CacheCNAPort* eth1 = FindCacheCNAPortByIFGuid("eth1");
    ASSERT_NE(eth1, nullptr);
    EXPECT_EQ(eth1->DeviceChipProperty.PciBusNumber, 5);
    EXPECT_EQ(eth1->CnaPortProperties.FunctionID, 0u);
    EXPECT_EQ(eth1->DeviceChipProperty.VendorID, 0x1077);
}

// The records of eth3 and eth4 still exist under their own interface names; only the copy of the
// host interface, PortInterface, has to stay empty.
TEST_F(Refresh, InterfacesOfTheIntermediateDriverAreNeverMerged) {
    // The description file names Kestra's ports as the VLAN/teaming
    // intermediate driver's; R4V's get an ordinary description.
    const std::string lines = "0x3346,0x1077,CHX8030,Velnor VT-IM Virtual Miniport\n"
                              "0x3733,0x1077,CHX8020,Velnor R4V Dual Port 10GbE\n";
    // The description file is stored enciphered, so the plain lines go through encipher before
    // they are written.
    testsupport::sim_write("/etc/adapters.properties", descfile_testing::encipher(lines));
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    std::map<std::string, std::string> bound;
    for (const CacheCNAPort* p : records()) bound[ifname(p)] = p->PortInterface.Name;
    EXPECT_EQ(bound["eth1"], "eth1");
    EXPECT_EQ(bound["eth3"], "") << "no interface copied into the record";
    EXPECT_EQ(bound["eth4"], "");
}

// The status of the first failure, 38, is kept although the later instance succeeds, and that
// failure does not end the loop over the instances.
TEST_F(Refresh, TheFirstConvergedInstanceThatFailsToLoadIsTheAnswer) {
    // Instance 0 names a port WWN its adapter's flash does not hold, so it
    // cannot be loaded; instance 1 loads after it.
    const std::string path = sim_path("sim/wqm/000/props");
    std::string props;
    for (const std::string& line : testsupport::split_lines(testsupport::read_text(path)))
        props += (line.rfind("port_wwn=", 0) == 0 ? "port_wwn=21:00:00:0e:56:00:00:99" : line) + "\n";
    testsupport::write_text(path, props);
    EXPECT_EQ(cnaRefreshCacheData(), 38u);
    // A non-zero status does not mean an empty cache: the records that did load can still be
    // looked up.
    const CacheCNAPort* eth10 = FindCacheCNAPortByIFGuid("eth10");
    ASSERT_NE(eth10, nullptr) << "the instance after the failure is still loaded";
    EXPECT_EQ(eth10->PortType, 2u);
}

TEST_F(Refresh, UnclaimedMakersInterfacesBecomeRecordsOfTheirOwn) {
    // Without Vintra in the tool library's list no back end claims its
    // interfaces: each becomes a record of its own after the last adapter.
    TearDown();
    load({"--adapters", "r4v,kestra,vintra,tazmir"}, 0);
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    auto v = records();
    // Two converged ports and four claimed NIC ports come first, at 0 to 5; the four unclaimed
    // interfaces follow at 6 to 9.
    ASSERT_EQ(v.size(), 10u);
    // Record 6 is eth5 and record 9 is eth8, hence the i - 1 in the names.
    for (size_t i = 6; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i]->PortType, 0u);
        // Named by the whole interface name.
        EXPECT_EQ(serial(v[i]), "eth" + std::to_string(i - 1));
        EXPECT_EQ(ifname(v[i]), "eth" + std::to_string(i - 1));
        // The claimed adapters use the numbers 0 to 2, so the interfaces on their own get 3, 4, 5
        // and 6, one adapter each.
        EXPECT_EQ(v[i]->AdapterNumber, 3u + (i - 6));
        EXPECT_EQ(v[i]->PortCount, 1u);
    }
}

// The refresh's log lines name each port's addresses, at the levels the
// log keeps and only at those.
TEST_F(Refresh, LogLinesNameTheAddressesAtTheLevelsKept) {
    constexpr const char* kLog = "/var/refresh-test.log";
    // Turns logging off in its destructor, so the filter is reset even when an ASSERT leaves the
    // test early.
    struct Quiet {
        ~Quiet() { cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF); }
    } quiet;
    ASSERT_EQ(cnaSetEventLogFile(kLog), 0u);
    // Removes the old file before refreshing, so the text returned comes from this one run at this
    // one level. EXPECT is used inside because an ASSERT needs a function that returns nothing.
    auto logged_at = [&](CNA_UINT32 level) {
        std::remove(sim_path(kLog).c_str());
        EXPECT_EQ(cnaSetEventLogFilter(level), 0u);
        EXPECT_EQ(cnaRefreshCacheData(), 0u);
        cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF);
        return testsupport::read_text(sim_path(kLog));
    };
    const std::string errors = logged_at(CNA_LOG_LEVEL_ERROR);
    const std::string debug = logged_at(CNA_LOG_LEVEL_DEBUG);
    // Looked up only after both refreshes, so the pointer belongs to the list the last one left.
    const CacheCNAPort* eth1 = FindCacheCNAPortByIFGuid("eth1");
    ASSERT_NE(eth1, nullptr);
    const std::string flash = cnaMACAddrToStr(eth1->CnaFlashMacAddr);
    const std::string current = cnaMACAddrToStr(eth1->PortInterface.MacAddr);
    const std::string port_line = "addAdditionalData() Port " + std::to_string(eth1->AdapterNumber) + ", " +
                                  std::to_string(eth1->PortNumber) + " PortProperties.PhysicalAddr=" + flash + "\n";
    const std::string merge_line = "Add To Existing: **IF=eth1;";
    // On this host the current and the physical address of eth1 are the same, so one text is
    // expected in both fields.
    const std::string merge_macs = ";CurMac=" + current + ";PhMac=" + current + ";";
    const std::string numbered = "Current_FlashMAC=" + flash + " Adapter#=";
    const std::string added = "AddCacheCNAPortToCacheCNAPortList( SN=SIM201000000, WWN=";
    // The line with the port's address is written even at the error level, and even though the
    // refresh succeeded.
    EXPECT_NE(errors.find(port_line), std::string::npos) << errors;
    for (const std::string& line : {merge_line, numbered, added})
        EXPECT_EQ(errors.find(line), std::string::npos) << line;
    for (const std::string& line : {port_line, merge_line, merge_macs, numbered, added})
        EXPECT_NE(debug.find(line), std::string::npos) << line;
}

TEST_F(Refresh, StatusesAndTheSemaphore) {
    // Cache mode off: nothing is done.
    cnaSetCacheDataMode(CNA_FALSE);
    EXPECT_EQ(cnaRefreshCacheData(), 0u);
    cnaSetCacheDataMode(CNA_TRUE);
    // A status of 0 alone would not tell a skipped refresh from a done one; the empty list does.
    EXPECT_EQ(GetCacheCNAPortList()->count, 0u);
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    const auto before = summary();
    ASSERT_FALSE(before.empty());
    // A converged port whose host interface is gone has no driver: it
    // leaves the cache.
    const std::string table = testsupport::read_text(sim_path("/proc/net/dev"));
    std::string without;
    for (const std::string& line : testsupport::split_lines(table))
        if (line.find("eth10:") == std::string::npos) without += line + "\n";
    testsupport::write_text(sim_path("/proc/net/dev"), without);
    cnaRefreshCacheData();
    EXPECT_EQ(summary().size(), before.size() - 1);
    // "/2/1" stands for type 2, port 1, which is the record of eth10 and of no other port in this
    // list.
    for (const std::string& s : summary()) EXPECT_EQ(s.find("/2/1"), std::string::npos) << s;
    // With the table put back, the next refresh has to bring all ten records back, since the check
    // after the semaphore failure compares with the first summary.
    testsupport::write_text(sim_path("/proc/net/dev"), table);
    // Without the semaphore the cache stays as it was.
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    // Removes the semaphore set but leaves its id in gNPARMutexID, so the next refresh tries to
    // lock a set that no longer exists.
    ASSERT_EQ(cnaDestroyNetWQMAccessMutex(static_cast<int>(getNPARMutexID())), 0u);
    EXPECT_EQ(cnaRefreshCacheData(), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(summary(), before);
    // Clears the id of the destroyed set, so later tests in this process do not go on using it.
    gNPARMutexID.store(0);
}

TEST_F(Refresh, FirstAliasOfAnAdapterRegistersItInTheSharedFile) {
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaOpenAdapter(1, &h), 0u);  // the R4V adapter
    CNA_ADAPTER_PROPERTIES props{};
    ASSERT_EQ(cnaGetAdapterProperties(h, &props), 0u);
    const std::string file = sim_path("/etc/agent.properties");
    // Unknown adapters get the next index; its alias is empty.
    testsupport::write_text(file, "host.cna.ethernet.hba.count=0\n");
    // Starts as a non-empty text, so the empty alias expected below must really have been written
    // by the call.
    char alias[32] = {'?'};
    ASSERT_EQ(cnaGetAdapterAlias(h, alias, sizeof alias), 0u);
    EXPECT_STREQ(alias, "");
    const std::string text = testsupport::read_text(file);
    // Merely asking for the alias adds the adapter. It takes the old count, 0, as its index, and
    // the count becomes 1.
    EXPECT_NE(text.find("host.cna.ethernet.hba.count=1\n"), std::string::npos) << text;
    // One port entry is enough to carry the serial number, although this adapter has two ports.
    EXPECT_NE(text.find("host.cna.ethernet.hba.0.port.count=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("host.cna.ethernet.hba.0.port.0.serial=") + props.SerialNumber + "\n"),
              std::string::npos)
        << text;

    // The longest alias allowed: 31 characters and the terminating zero just fill the 32-byte
    // buffer.
    const std::string a31(31, 'r');
    ASSERT_EQ(cnaSetAdapterAlias(h, const_cast<char*>(a31.c_str())), 0u);
    ASSERT_EQ(cnaGetAdapterAlias(h, alias, sizeof alias), 0u);
    EXPECT_EQ(std::string(alias), a31);
    // A MAC alias goes under the kind of address it names.
    CNA_MACADDR mac = records()[3]->CnaFlashMacAddr;
    char laa[] = "eth2-laa";
    ASSERT_EQ(cnaSetAliasByMACAddr(h, CNA_ALIAS_ADDR_LOCAL_ADMIN, mac, laa), 0u);
    char mactext[16] = {};
    cnaMACAddrToPropertyStr(mac, mactext, sizeof mactext);
    EXPECT_NE(testsupport::read_text(file).find(std::string("host.cna.ethernet.hba.0.mac.laa.address.") + mactext +
                                                ".alias=eth2-laa\n"),
              std::string::npos);
    // Same address, other kind, so another key is read. The buffer still holds the 31 letters, and
    // the call has to empty it.
    ASSERT_EQ(cnaGetAliasByMACAddr(h, CNA_ALIAS_ADDR_PHYSICAL, mac, alias, sizeof alias), 0u);
    EXPECT_STREQ(alias, "");  // the physical address has none
    const std::string before = testsupport::read_text(file);
    // One character too many, the sign that separates key and value, and a line break that would
    // add a setting of its own to the file. The loop takes each text by value because the call
    // wants a writable pointer.
    for (std::string bad : {std::string(32, 'y'), std::string("a=b"), std::string("x\nhost.demomode=1")})
        EXPECT_EQ(cnaSetAdapterAlias(h, bad.data()), 9u) << bad;
    // A refused alias must not cause even a partial rewrite.
    EXPECT_EQ(testsupport::read_text(file), before);
    cnaCloseAdapter(h);
}

TEST_F(Refresh, TheHostListShowsTheBondAndLeavesTheVlanOut) {
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 n = 0;
    ASSERT_EQ(cnaGetInterfaces(&list, &n), 0u);
    std::map<std::string, CNA_INTERFACE_ATTR> by;
    // The entries are copied into the map, so the list can be freed before the checks.
    for (CNA_UINT32 i = 0; i < n; ++i) by[list[i].Name] = list[i];
    cnaFreeMem(list);
    // Uses count because operator[] would add an empty entry for a name that is not there.
    EXPECT_EQ(by.count("eth1.100"), 0u);
    ASSERT_EQ(by.count("bond0"), 1u);
    EXPECT_EQ(by["bond0"].IsTeam, 1);
    EXPECT_EQ(by["bond0"].IsVelnor, 0);
    // The members of the bond stay in the list and are only marked; the MergeSkips table shows
    // that this mark does not keep them out of the merge.
    EXPECT_EQ(by["eth1"].IsSlave, 1);
    EXPECT_EQ(by["eth2"].IsSlave, 1);
    EXPECT_EQ(by["eth3"].IsSlave, 0);
    EXPECT_EQ(by["eth0"].IsVelnor, 0);
}

// Tables of the discovery's and the merge's rules.
TEST(DiscoveryRules, ConvergedFunctionIdentity) {
    // The converged function's sub-system id moves by one, in a direction that depends on the
    // sub-vendor: 0x0069 becomes 0x0068 under 0x1137 but 0x006A under 0x1077. The last row has
    // another device id and passes through unchanged.
    struct Case {
        CNA_UINT16 device, subVendor, subSystem, reportedDevice, reportedSubSystem;
    } cases[] = {
        {0x8001, 0x1137, 0x0069, 0x8000, 0x0068}, {0x8001, 0x1137, 0x0070, 0x8000, 0x0071},
        {0x8001, 0x1077, 0x0069, 0x8000, 0x006A}, {0x8001, 0x1077, 0x0010, 0x8000, 0x0011},
        {0x8020, 0x1137, 0x0069, 0x8020, 0x0069},
    };
    for (const Case& c : cases) {
        CNA_UINT16 d = 0, s = 0;
        cna::report_device_ids(c.device, c.subVendor, c.subSystem, d, s);
        EXPECT_EQ(d, c.reportedDevice) << std::hex << c.subSystem;
        EXPECT_EQ(s, c.reportedSubSystem) << std::hex << c.subSystem;
    }
}

TEST(DiscoveryRules, PciLocationAndPortNumber) {
    // The bus is read as hex, so "1a" is 26. The first two rows have the same function 3, which is
    // port 1 on device 0x8020 but port 3 on 0x0100: the port number depends on the device id too.
    struct Case {
        const char* text;
        bool parsed;
        CNA_UINT32 bus, function;
        CNA_UINT16 device;
        CNA_UINT32 port;
    } cases[] = {
        {"PCI bus 4, device 0, function 3", true, 4, 3, 0x8020, 1},
        {"PCI bus 4, device 0, function 3", true, 4, 3, 0x0100, 3},
        {"PCI bus 1a, device 0, function 2", true, 0x1a, 2, 0x8030, 0},
        {"PCI bus zz", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        cna::PciLocation loc;
        ASSERT_EQ(cna::parse_pci_location(c.text, loc), c.parsed) << c.text;
        // After a failed parse there is no location to compare.
        if (!c.parsed) continue;
        EXPECT_EQ(loc.bus, c.bus);
        EXPECT_EQ(loc.function, c.function);
        EXPECT_EQ(cna::mk_port_number(c.device, loc.function), c.port) << c.text << " " << std::hex << c.device;
    }
}

TEST(DiscoveryRules, VendorLineKeysOnBusDeviceAndFunction) {
    // In 050b the low byte 0x0b is 1 * 8 + 3, device 1 function 3, so it must not match device 0
    // function 3. The vendor is the upper half of the second field, 0x1077 out of 10778020. With
    // skipFirst the line has one more field in front. A line without a whole hex id is not found.
    struct Case {
        const char* line;
        CNA_UINT32 bus, device, function;
        bool skipFirst, found;
        WQ_UINT16 vendor;
    } cases[] = {
        {"0503\t10778020\t33", 5, 0, 3, false, true, 0x1077},
        // Another device on the same bus with the same function number.
        {"050b\t123410d3\t10", 5, 0, 3, false, false, 0},
        {"050b\t123410d3\t10", 5, 1, 3, false, true, 0x1234},
        {"0A00 8086abcd 11", 0x0a, 0, 0, false, true, 0x8086},
        {"7 0503\t10778020", 5, 0, 3, true, true, 0x1077},
        {"0503", 5, 0, 3, false, false, 0},
        {"0503\t10zz", 5, 0, 3, false, false, 0},
    };
    for (const Case& c : cases) {
        WQ_UINT16 v = 0;
        EXPECT_EQ(cna::pci_devices_line_vendor(c.line, c.bus, c.device, c.function, c.skipFirst, v), c.found)
            << c.line;
        if (c.found) {
            EXPECT_EQ(v, c.vendor) << c.line;
        }
    }
}

// Values the rules cannot read are passed on instead of dropped: revision 0x61 is shown as hex,
// and version texts of another form come back unchanged.
TEST(DiscoveryRules, VersionTexts) {
    EXPECT_EQ(cna::chip_revision_text(0x55), "B1");
    EXPECT_EQ(cna::chip_revision_text(0x61), "0x61");
    EXPECT_EQ(cna::chip_revision_text(0x50), "A0");
    // The six digits are taken in pairs, 04, 02 and 01; the first two lose their leading zero and
    // the last keeps it. Five characters, or a letter among six, leave the text alone.
    EXPECT_EQ(cna::vpd_flash_version("040201"), "4.2.01");
    EXPECT_EQ(cna::vpd_flash_version("04021"), "04021");
    EXPECT_EQ(cna::vpd_flash_version("04a201"), "04a201");
    // Unlike the VPD rule, this one drops the leading zeros of all three numbers, so 012 becomes
    // 12.
    EXPECT_EQ(cna::formatFirmwareVersion("05.04.012"), "5.4.12");
    EXPECT_EQ(cna::formatFirmwareVersion("5.4"), "5.4");
    // The format decides the padding: "%2.2d" turns 9 into 09 and 5 into 05.
    EXPECT_EQ(cna::format_three_numbers("4.9.5", "%d.%2.2d.%2.2d"), "4.09.05");
}

// The base record is one the merge accepts, and each row changes a single property, so a wrong
// result points at one rule.
TEST(DiscoveryRules, MergeSkips) {
    CNA_INTERFACE_ATTR base{};
    std::strcpy(base.Name, "eth1");
    // One non-zero byte is enough to make this an address. The physical address stays zero, so the
    // row that clears MacAddr leaves the interface with none at all, while the row that swaps the
    // two still leaves one.
    base.MacAddr.Data[5] = 1;
    base.IsVelnor = 1;
    std::strcpy(base.Description, "Velnor 10Gb Adapter");
    struct Case {
        const char* what;
        void (*change)(CNA_INTERFACE_ATTR&);
        bool skipped;
    } cases[] = {
        {"maker's port", [](CNA_INTERFACE_ATTR&) {}, false},
        {"physical MAC only", [](CNA_INTERFACE_ATTR& i) { std::swap(i.MacAddr, i.PhysicalMacAddr); }, false},
        {"no name", [](CNA_INTERFACE_ATTR& i) { i.Name[0] = 0; }, true},
        {"no MAC", [](CNA_INTERFACE_ATTR& i) { i.MacAddr = CNA_MACADDR{}; }, true},
        {"VLAN", [](CNA_INTERFACE_ATTR& i) { i.IsVLAN = 1; }, true},
        {"team", [](CNA_INTERFACE_ATTR& i) { i.IsTeam = 1; }, true},
        {"slave", [](CNA_INTERFACE_ATTR& i) { i.IsSlave = 1; }, false},
        {"other maker", [](CNA_INTERFACE_ATTR& i) { i.IsVelnor = 0; }, true},
        {"intermediate driver", [](CNA_INTERFACE_ATTR& i) { std::strcpy(i.Description, "Velnor VT-IM Team 1"); }, true},
        {"prefix later", [](CNA_INTERFACE_ATTR& i) { std::strcpy(i.Description, "My Velnor VT-IM"); }, false},
    };
    for (const Case& c : cases) {
        // Each row works on a fresh copy, so changes do not add up from row to row.
        CNA_INTERFACE_ATTR i = base;
        c.change(i);
        EXPECT_EQ(cna::merge_skips(i), c.skipped) << c.what;
    }
}

}  // namespace
