// One session over a host with two converged adapters: the ports opened
// through the API's public open by MAC, settings changed on every port, the
// storage library renumbering its instances in between, and every change
// read back through the same handles with the region's checksums intact.
#include "cna/cna_port.h"
#include "cna/cna_status.h"
#include "wq_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace wqtest;

class WqEndToEnd : public WqHost {
protected:
    void SetUp() override { load({"--adapters", "tazmir:2"}); }
};

TEST_F(WqEndToEnd, SettingsOfEveryPortSurviveTheLibraryRenumberingItsAdapters) {
    struct Port {
        const char* ifname;
        CNA_UINT32 flow;  // setting written: 5 on, 1 off
        CNA_UINT32 mtu;
        CNA_HANDLE h = 0;
    };
    std::vector<Port> ports = {{"eth1", 5, 9000}, {"eth2", 1, 1500}, {"eth3", 1, 9000}, {"eth4", 5, 1500}};
    std::vector<std::string> serials;
    for (Port& p : ports) {
        SCOPED_TRACE(p.ifname);
        ASSERT_EQ(cnaOpenPortByPhysMACAddr(mac_of(p.ifname), &p.h), 0u);
        handles_.push_back(p.h);
        const cna_port_data d = identity(p.h);
        EXPECT_EQ(d.accessMode, CNA_ACCESS_MODE_WQ);
        serials.push_back(reinterpret_cast<const char*>(d.serialNo));
        ASSERT_EQ(wqSetFlowControl(p.h, p.flow), 0u);
        ASSERT_EQ(wqSetMTU(p.h, p.mtu, 0), 0u);
    }
    EXPECT_EQ(serials[0], serials[1]);
    EXPECT_NE(serials[0], serials[2]) << "two adapters";

    // The library numbers the adapters the other way round (instances
    // 0/1 and 2/3 swap places), as after a rescan.
    move_instances({0, 1, 2, 3}, {2, 3, 0, 1});

    for (const Port& p : ports) {
        SCOPED_TRACE(p.ifname);
        CNA_UINT32 setting = 0;
        ASSERT_EQ(wqGetFlowControl(p.h, &setting, nullptr), 0u);
        EXPECT_EQ(setting, p.flow);
        CNA_JUMBOFRAMES_CFG jumbo{};
        ASSERT_EQ(wqGetJumboFramesConfig(p.h, &jumbo), 0u);
        EXPECT_EQ(jumbo.rxMaxSize, p.mtu);
        CNA_LINK_PROPERTIES link{};
        ASSERT_EQ(wqGetLinkProperties(p.h, &link), 0u);
        EXPECT_EQ(link.Speed, 10000u);
        int device = 0;
        ASSERT_EQ(wqGetPortDeviceHandle(p.h, &device), 0u);
        char sn[64] = {};
        ASSERT_EQ(wqGetVPDField2(device, "SN", sn, sizeof sn), 0u);
        EXPECT_EQ(sn, serials[&p - ports.data()]) << "the adapter found again is the same one";
    }
    // Both adapters' regions still sum to zero over each range.
    for (unsigned instance : {0u, 2u}) {
        int dev = 0;
        ASSERT_EQ(wqWQOpenDevice(instance, &dev), 0u);
        Bytes r;
        ASSERT_EQ(cna::wq::read_region(dev, WQ_REGION_MPI_PORT_CONFIG, r), 0u);
        wqWQCloseDevice(dev);
        EXPECT_EQ(word_sum(r, 0, 2 * le32(r, 12)), 0u);
        EXPECT_EQ(word_sum(r, 0x500, 2 * le32(r, 0x500 + 12)), 0u);
        EXPECT_EQ(word_sum(r, 0xB00, 2 * le32(r, 0xB00 + 12)), 0u);
    }
}

}  // namespace
