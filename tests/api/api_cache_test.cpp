// The port cache: ordered insert, duplicates, sort, removal and look-ups.
#include "cna/cna_cache.h"
#include "cna/cna_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One port record of a test, filled by position, so the order of the fields matters to every table
// below: {MK, "A", 1, 0, 2, 0, 0, "b"} is serial A, port 1, function 0, flash MAC ending in 2, no
// current MAC and no WWN. The strings are only pointed to and must live until make() has copied
// them.
struct Rec {
    CNA_UINT32 type;
    const char* serial;
    CNA_UINT32 port;
    CNA_UINT32 function;
    CNA_UINT8 flash_mac;  // last byte; 0 leaves the MAC zero
    CNA_UINT8 current_mac;
    CNA_UINT8 wwpn;       // last byte of the port WWN
    const char* tag;      // kept in WMI_InstName to tell records apart
};

constexpr CNA_UINT32 MK = CNA_CACHE_PORT_TYPE_MK;
constexpr CNA_UINT32 WQ = CNA_CACHE_PORT_TYPE_WQ;

// Zero gives the all-zero address, which stands for a port without that MAC; 5 gives
// 00:0e:00:00:00:05. Two calls with the same number therefore give equal addresses.
CNA_MACADDR mac(CNA_UINT8 last) {
    CNA_MACADDR m{};
    if (last) {
        m.Data[0] = 0x00;
        m.Data[1] = 0x0e;
        m.Data[5] = last;
    }
    return m;
}

// The caller owns the record until the list accepts it. Fields that Rec does not carry keep the
// values CreateNewCacheCNAPort gave them.
CacheCNAPort* make(const Rec& r) {
    CacheCNAPort* p = CreateNewCacheCNAPort();
    p->PortType = r.type;
    // strncpy adds no terminator when the serial fills all 31 characters, as the one in
    // LookUpRules does.
    std::strncpy(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), r.serial, 31);
    p->PortNumber = r.port;
    p->CnaPortProperties.FunctionID = r.function;
    p->CnaFlashMacAddr = mac(r.flash_mac);
    p->CnaCurrentMacAddr = mac(r.current_mac);
    p->DevicePortProperty.WWN[7] = r.wwpn;
    p->isAnEthernetAdapter = CNA_TRUE;
    std::strncpy(reinterpret_cast<char*>(p->WMI_InstName), r.tag, 127);
    return p;
}

// Joins the tags from first to last, so one string such as "a,b" checks both which records are in
// the list and their order.
std::string tags() {
    std::string out;
    for (CacheCNAPort* p = GetCacheCNAPortList()->firstCacheCNAPort; p; p = p->next) {
        if (!out.empty()) out += ",";
        out += reinterpret_cast<char*>(p->WMI_InstName);
    }
    return out;
}

// The backward links must agree with the forward ones.
std::string tags_backwards() {
    std::string out;
    // Walks from last to first but puts each tag in front, so an intact list gives the same string
    // as tags() and both can be compared with one expected order.
    for (CacheCNAPort* p = GetCacheCNAPortList()->lastCacheCNAPort; p; p = p->prev)
        out = reinterpret_cast<char*>(p->WMI_InstName) + (out.empty() ? "" : "," + out);
    return out;
}

// The list is shared by the whole process, so each test has to start and end with it empty.
// Removal is refused while cache mode is off, which is why the mode is switched on before each
// clearing.
class PortCache : public ::testing::Test {
protected:
    void SetUp() override {
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
    }
    void TearDown() override {
        // A test may have ended with cache mode off, for example after a failed assertion; the
        // clearing below would then be refused and its records would reach the next test.
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
    }
    // Inserts in order; the results of the inserts.
    std::vector<int> insert(const std::vector<Rec>& recs) {
        std::vector<int> results;
        for (const Rec& r : recs) {
            CacheCNAPort* p = make(r);
            int st = AddCacheCNAPortToCacheCNAPortList(p);
            // A refused record was not linked into the list and still belongs to the caller.
            if (st != 0) DeleteCacheCNAPort(p);
            results.push_back(st);
        }
        return results;
    }
    // Appends at the end as discovery does before the sort, past the
    // ordered insert.
    static void append_unsorted(const std::vector<Rec>& recs) {
        for (const Rec& r : recs) {
            CacheCNAPort* p = make(r);
            CacheCNAPortList* l = GetCacheCNAPortList();
            p->prev = l->lastCacheCNAPort;
            // The list must not be empty here: the last entry is dereferenced, and the head
            // pointer is not set. Callers insert at least one record first.
            l->lastCacheCNAPort->next = p;
            l->lastCacheCNAPort = p;
            // The count is kept by hand, because this path goes round the function that maintains
            // it.
            ++l->count;
        }
    }
};

TEST_F(PortCache, OrderedInsertAndDuplicates) {
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        // One entry per record, in insert order: 0 is kept, 1 is refused as a duplicate.
        std::vector<int> results;
        // The expected tags from first to last, without the refused records.
        const char* order;
    };
    // For mk records an equal flash MAC alone makes a duplicate, even with another port and
    // function. For wq records it takes more: flash MAC 1 twice is refused with WWN 5 and 5 but
    // kept with 5 and 6. A new current MAC of 1 also collides with a stored flash MAC of 1, and
    // equal current MACs collide only if the new record has a flash MAC.
    const Case cases[] = {
        {"same mk flash MAC twice", {{MK, "A", 0, 0, 1, 0, 0, "a"}, {MK, "A", 1, 1, 1, 0, 0, "b"}}, {0, 1}, "a"},
        {"mk and wq with equal MACs both kept",
         {{MK, "A", 0, 0, 1, 1, 0, "mk"}, {WQ, "A", 0, 0, 1, 1, 0, "wq"}},
         {0, 0},
         "mk,wq"},
        {"wq: equal port WWN and flash MAC", {{WQ, "A", 0, 0, 1, 0, 5, "a"}, {WQ, "A", 0, 0, 1, 0, 5, "b"}}, {0, 1}, "a"},
        {"wq: equal flash MAC, other port WWN", {{WQ, "A", 0, 0, 1, 0, 5, "a"}, {WQ, "A", 1, 0, 1, 0, 6, "b"}}, {0, 0}, "a,b"},
        {"wq: new current MAC is the other's flash MAC",
         {{WQ, "A", 0, 0, 1, 0, 5, "a"}, {WQ, "A", 1, 0, 2, 1, 5, "b"}},
         {0, 1},
         "a"},
        {"wq: equal current MACs with a flash MAC", {{WQ, "A", 0, 0, 1, 3, 5, "a"}, {WQ, "A", 1, 0, 2, 3, 5, "b"}}, {0, 1}, "a"},
        {"wq: equal current MACs without a flash MAC",
         {{WQ, "A", 0, 0, 1, 3, 5, "a"}, {WQ, "A", 1, 0, 0, 3, 5, "b"}},
         {0, 0},
         "a,b"},
        {"port 1 then port 0", {{MK, "A", 1, 0, 1, 0, 0, "p1"}, {MK, "A", 0, 0, 2, 0, 0, "p0"}}, {0, 0}, "p0,p1"},
        {"same port number ordered by function",
         {{MK, "A", 0, 6, 1, 0, 0, "f6"}, {MK, "A", 0, 2, 2, 0, 0, "f2"}, {MK, "A", 0, 4, 3, 0, 0, "f4"}},
         {0, 0, 0},
         "f2,f4,f6"},
        {"equal keys keep arrival order", {{MK, "A", 0, 0, 1, 0, 0, "x"}, {MK, "A", 0, 0, 2, 0, 0, "y"}}, {0, 0}, "x,y"},
        {"a port joins its adapter's group, a new adapter goes last",
         {{MK, "B", 0, 0, 1, 0, 0, "b0"}, {MK, "A", 0, 0, 2, 0, 0, "a0"}, {MK, "B", 1, 0, 3, 0, 0, "b1"},
          {MK, "C", 0, 0, 4, 0, 0, "c0"}},
         {0, 0, 0, 0},
         "b0,b1,a0,c0"},
        {"other types never duplicate", {{0, "A", 0, 0, 1, 0, 0, "n1"}, {0, "A", 0, 0, 1, 0, 0, "n2"}}, {0, 0}, "n1,n2"},
    };
    for (const Case& c : cases) {
        // The cases reuse the same serials and MACs, so records left from the case before would
        // turn up as duplicates.
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        EXPECT_EQ(insert(c.recs), c.results) << c.what;
        EXPECT_EQ(tags(), c.order) << c.what;
        EXPECT_EQ(tags_backwards(), c.order) << c.what;
        // The expected count is the commas plus one: "f2,f4,f6" has two commas and so three
        // records. Tags must not contain a comma.
        EXPECT_EQ(GetCacheCNAPortList()->count, std::string(c.order).empty() ? 0u : std::count(c.order, c.order + std::strlen(c.order), ',') + 1u)
            << c.what;
    }
}

TEST_F(PortCache, SortIsStableByTheLookUpSerial) {
    // The ordered insert groups by adapter but does not sort the serials: B came first and stays
    // first.
    insert({{MK, "B", 0, 0, 1, 0, 0, "b1"}, {MK, "A", 0, 0, 2, 0, 0, "a1"}});
    // Appended as they are discovered, out of order.
    append_unsorted({{MK, "B", 0, 0, 3, 0, 0, "b2"}, {MK, "A", 0, 0, 4, 0, 0, "a2"}});
    ASSERT_EQ(tags(), "b1,a1,b2,a2");
    // The adapter record's serial is not what look-ups use; the sort must
    // not depend on it either.
    for (CacheCNAPort* p = GetCacheCNAPortList()->firstCacheCNAPort; p; p = p->next)
        std::strcpy(p->CnaAdapterProperty.SerialNumber, p->WMI_InstName[0] == 'a' ? "Z" : "");
    SortCacheCNAPortList();
    // Sorting by the adapter record's serial, "Z" for the a records and empty for the b records,
    // would give b1,b2,a1,a2 instead. Within one serial the order of arrival stays: a1 before a2.
    EXPECT_EQ(tags(), "a1,a2,b1,b2");
    EXPECT_EQ(tags_backwards(), "a1,a2,b1,b2");
}

TEST_F(PortCache, LongListsAreSearchedToTheEnd) {
    // Port number, function and port index are 0 in all records, so a look-up by serial can
    // succeed only by telling the serials apart.
    for (int i = 1; i <= 200; ++i) {
        char serial[16], tag[16];
        std::snprintf(serial, sizeof serial, "SN%03d", i);
        std::snprintf(tag, sizeof tag, "r%d", i);
        CacheCNAPort* p = make(Rec{MK, serial, 0, 0, 0, 0, 0, tag});
        // The record number is spread over two bytes to give each record its own flash MAC; mk
        // records with equal ones would be refused.
        p->CnaFlashMacAddr.Data[4] = static_cast<CNA_UINT8>(i >> 8);
        p->CnaFlashMacAddr.Data[5] = static_cast<CNA_UINT8>(i);
        p->PortIndex = 0;
        // Adapter numbers start at 0 and port indexes at 1, so a look-up that uses the wrong field
        // returns a neighbouring record.
        p->AdapterNumber = static_cast<CNA_UINT32>(i - 1);
        p->CNAPortIndex = static_cast<CNA_UINT32>(i);
        std::snprintf(reinterpret_cast<char*>(p->WMI_GuidInstName), 128, "eth%d", i);
        ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
    }
    auto tag_of = [](CacheCNAPort* p) { return p ? std::string(reinterpret_cast<char*>(p->WMI_InstName)) : "none"; };
    CNA_MACADDR m200{};
    m200.Data[4] = 0;
    m200.Data[5] = 200;
    EXPECT_EQ(tag_of(FindCacheCNAAdapterBySN("SN131")), "r131");
    EXPECT_EQ(tag_of(FindCacheCNAPortBySNAndPortIndex("SN131", 0)), "r131");
    EXPECT_EQ(tag_of(FindCacheCNAPortBySNAndPortNumber("SN150", 0)), "r150");
    EXPECT_EQ(tag_of(FindCacheCNAPortBySNAndFunctionID("SN199", 0)), "r199");
    // Adapter number 179 belongs to record 180, since it was stored as i - 1.
    EXPECT_EQ(tag_of(FindCacheCNAPortByAdapterAndPortIndex(179, 0)), "r180");
    // This matches CNAPortIndex; PortIndex is 0 in every record and could not find r170.
    EXPECT_EQ(tag_of(FindCacheCNAPortByPortIndex(170)), "r170");
    EXPECT_EQ(tag_of(FindCacheCNAPortByIFGuid("eth160")), "r160");
    EXPECT_EQ(tag_of(FindCacheCNAPortByMacAddr(m200)), "r200");
    EXPECT_EQ(getNumCNAAdapters(), 200u);
    EXPECT_EQ(getNumCNAPorts("SN140"), 1u);
    EXPECT_EQ(getNumFcoeCNAPorts(), 200u);
    EXPECT_EQ(tag_of(FindCacheCNAAdapterBySN("SN201")), "none");

    // While the list is being deleted nothing is found.
    g_DeletingCacheCNAPortList.store(true);
    EXPECT_EQ(FindCacheCNAAdapterBySN("SN001"), nullptr);
    EXPECT_EQ(getNumCNAAdapters(), 0u);
    // The flag is global and must be cleared again, or later look-ups would find nothing. The
    // checks above are EXPECTs, so a failure there still reaches this line.
    g_DeletingCacheCNAPortList.store(false);
}

TEST_F(PortCache, LookUpRules) {
    insert({{MK, "A", 0, 0, 1, 9, 0, "a0"}, {WQ, "B", 0, 0, 2, 0, 7, "b0"}});
    auto tag_of = [](CacheCNAPort* p) { return p ? std::string(reinterpret_cast<char*>(p->WMI_InstName)) : "none"; };
    EXPECT_EQ(tag_of(FindCacheCNAPortByMacAddr(mac(9))), "a0") << "current MAC";
    EXPECT_EQ(tag_of(FindCacheCNAPortByMacAddr(mac(2))), "b0") << "flash MAC";
    // Record b0 has an all-zero current MAC, so a plain comparison of addresses would return it
    // here.
    EXPECT_EQ(tag_of(FindCacheCNAPortByMacAddr(mac(0))), "none") << "zero current MAC never matches";
    CNA_WWN w{};
    w.Data[7] = 7;
    EXPECT_EQ(tag_of(FindCacheCNAPortByWWN(w)), "b0");
    // Serial numbers compare over 31 characters.
    RemoveAllCacheCNAPortsFromCacheCNAPortList();
    std::string long_sn(31, 'S');
    insert({{MK, long_sn.c_str(), 0, 0, 1, 0, 0, "s"}});
    // The 36-character argument finds the record because the five characters after the 31st are
    // not compared.
    EXPECT_EQ(tag_of(FindCacheCNAAdapterBySN((long_sn + "EXTRA").c_str())), "s");
}

TEST_F(PortCache, AdapterCountFollowsSerialChanges) {
    insert({{MK, "A", 0, 0, 1, 0, 0, "1"}, {MK, "A", 1, 0, 2, 0, 0, "2"}});
    // Discovery order A, A, B, A: the fourth record starts a new run.
    append_unsorted({{MK, "B", 0, 0, 3, 0, 0, "3"}, {MK, "A", 2, 0, 4, 0, 0, "4"}});
    // Counts runs of equal serials, not distinct ones: A A, B, A is three runs from two serials.
    // The number of adapters is right only when each adapter's records stand together.
    EXPECT_EQ(getNumCNAAdapters(), 3u);
    // Ports are counted over the whole list, so the A record after B is included.
    EXPECT_EQ(getNumCNAPorts("A"), 3u);
}

TEST_F(PortCache, RemovalAndCacheMode) {
    insert({{MK, "A", 0, 0, 1, 0, 0, "a"}, {MK, "A", 1, 0, 2, 0, 0, "b"}, {MK, "A", 2, 0, 3, 0, 0, "c"}});
    CacheCNAPort* middle = GetCacheCNAPortList()->firstCacheCNAPort->next;
    CacheCNAPort* stray = make(Rec{MK, "Z", 0, 0, 9, 0, 0, "z"});
    EXPECT_EQ(RemoveCacheCNAPortFromCacheCNAPortList(stray), CNA_STATUS_NOT_FOUND);
    DeleteCacheCNAPort(stray);

    cnaSetCacheDataMode(CNA_FALSE);
    // With cache mode off every kind of removal is refused and the list keeps its records, as the
    // tags below confirm.
    EXPECT_EQ(RemoveCacheCNAPortFromCacheCNAPortList(middle), CNA_STATUS_CONFLICT);
    EXPECT_EQ(RemoveAllCacheCNAPortsFromCacheCNAPortList(), CNA_STATUS_CONFLICT);
    EXPECT_EQ(cnaDeleteCacheData(), CNA_STATUS_CONFLICT);
    EXPECT_EQ(tags(), "a,b,c");

    cnaSetCacheDataMode(CNA_TRUE);
    EXPECT_EQ(RemoveCacheCNAPortFromCacheCNAPortList(middle), 0u);
    EXPECT_EQ(tags(), "a,c");
    EXPECT_EQ(tags_backwards(), "a,c");
    EXPECT_EQ(GetCacheCNAPortList()->count, 2u);
    // Removing a single record only unlinks it; the caller still has to delete it.
    EXPECT_EQ(DeleteCacheCNAPort(middle), 0);
    EXPECT_EQ(DeleteCacheCNAPort(nullptr), 1);
    EXPECT_EQ(cnaDeleteCacheData(), 0u);
    EXPECT_EQ(GetCacheCNAPortList()->count, 0u);
    EXPECT_EQ(GetCacheCNAPortList()->firstCacheCNAPort, nullptr);
}

TEST(PortCacheRecord, NewRecordDefaults) {
    CacheCNAPort* p = CreateNewCacheCNAPort();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->handle_Port, kCacheNoHandle);
    EXPECT_EQ(p->handle_Adapter, kCacheNoHandle);
    EXPECT_EQ(p->wqmgt_Handle, static_cast<int>(kCacheNoHandle));
    // Zero is a real port and adapter number in these tests, so an unset field needs a value that
    // differs from it.
    EXPECT_EQ(p->PortNumber, 0xFFFFFFFFu);
    EXPECT_EQ(p->PortCount, 0xFFFFFFFFu);
    EXPECT_EQ(p->AdapterNumber, 0xFFFFFFFFu);
    EXPECT_EQ(p->CNAPortIndex, 0xFFFFFFFFu);
    EXPECT_EQ(p->DriversInstalled, 0);
    p->CnaFlashMacAddrList[1] = mac(5);
    // Starts with a different address, so that the 5 read below must come from entry 1 of the
    // list.
    CNA_MACADDR out = mac(1);
    EXPECT_EQ(getCachePhysMacAddrFromCNAPort(p, 1, &out), 0u);
    EXPECT_EQ(out.Data[5], 5);
    EXPECT_EQ(getCachePhysMacAddrFromCNAPort(nullptr, 0, &out), CNA_STATUS_SYSTEM_ERROR);
    // A failed call clears the output instead of leaving the 5 from the call before.
    EXPECT_EQ(out.Data[5], 0);
    DeleteCacheCNAPort(p);
}

TEST(PortCacheCompare, ByteOrder) {
    // The two addresses differ only in the last byte, so the comparison has to reach it to give a
    // sign.
    CNA_MACADDR a = mac(1), b = mac(2);
    EXPECT_EQ(cnaMAC_CMP(a, b), -1);
    EXPECT_EQ(cnaMAC_CMP(b, a), 1);
    b = a;
    b.reserved[0] = 9;  // not an address byte
    EXPECT_EQ(cnaMAC_CMP(a, b), 0);
    CNA_WWN x{}, y{};
    y.Data[7] = 1;
    EXPECT_EQ(cnaWWN_CMP(x, y), -1);
    EXPECT_EQ(fcWWN_CMP(y.Data, x.Data), 1);
}

}  // namespace
