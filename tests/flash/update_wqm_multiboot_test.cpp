// The multiboot update of a converged adapter through a scripted storage
// library, and the entry that decides whether a device is flashed at all.
#include <gtest/gtest.h>

#include <cstring>

#include "flash/vnfu_components.h"
#include "image_builder.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"
#include "wqm_fake.h"

namespace {

using flashtest::Buf;
using flashtest::ImageBuilder;

constexpr WQ_UINT32 kRegion = 0x4000;
constexpr WQ_UINT16 kSsdid = 0x189, kSsvid = 0x1077;  // an adapter that takes EDC firmware

Buf chain(uint16_t did) { return flashtest::rom_chain({{0, did}}); }
Buf nic_chain() { return chain(0x8000); }

ImageBuilder full_image() {
    ImageBuilder b;
    b.list({0, {{0x8001, kSsvid, kSsdid}}}).image_version(4, 9, 1);
    b.add({0x2E, nic_chain()});
    b.add({0x41, flashtest::mpicfg_blob(0x0102)});
    b.add({0x45, flashtest::mpi_blob(1, 2, 3, VNFU_EDC_SUPPORTED, VNFU_EDC_COOKIE), 1, 2, 3});
    b.add({0x40, flashtest::mpi_blob(1, 40, 16, VNFU_MPI_SUPPORTED), 1, 40, 16});
    b.add({0x07, chain(0x8001)});
    b.add({0x01, flashtest::risc_blob(7, 2, 3, VNFU_RISC_SUPPORTED_TAZMIR_FCOE), 7, 2, 3});
    return b;
}

class WqmMultiboot : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        arrange();
    }
    void arrange() {
        lib = &wqmfake::install();
        lib->ssdid = kSsdid;
        lib->ssvid = kSsvid;
        for (WQ_UINT32 r : {0x2Eu, 0x41u, 0x45u, 0x40u, 0x07u, 0x01u}) lib->layout.push_back({r, kRegion});
        for (WQ_UINT32 r : {0x14u, 0x16u, 0x2Cu, 0x2Du}) {
            lib->layout.push_back({r, 0x100});
            lib->flash[r] = vpdfix::make({{"V3", "00.00.00"}, {"RM", "000000"}}, 0x100);
        }
    }
    int32_t update(Buf image) {
        return CNAOptionROMRegionUpdate(&dev, reinterpret_cast<WQ_UINT8*>(const_cast<char*>("BUFFER")), 255,
                                        image.data(), static_cast<int32_t>(image.size()));
    }
    std::vector<WQ_UINT32> written() const {
        std::vector<WQ_UINT32> r;
        for (const auto& w : lib->writes) r.push_back(w.region);
        return r;
    }
    wqmfake::Library* lib = nullptr;
    WQMDevice dev = wqmfake::device(0x8001, 2, 1);
};

TEST_F(WqmMultiboot, SixRegionsInOrderThenBothVpdPairs) {
    const Buf image = full_image().build();
    const uint64_t t0 = plat::monotonic_ms();
    ASSERT_EQ(update(image), 0);
    EXPECT_EQ(written(), (std::vector<WQ_UINT32>{0x2E, 0x41, 0x45, 0x40, 0x07, 0x01, 0x14, 0x16, 0x2C, 0x2D}));
    EXPECT_EQ(lib->writes[0].entry, "Ex2");
    EXPECT_EQ(lib->writes[4].entry, "Ex");
    EXPECT_EQ(plat::monotonic_ms() - t0, 1000 * 5 + 10000 + 1000) << "10 s after the MPI firmware";
    for (const auto& w : lib->writes) {
        if (w.region >= 0x14 && w.region <= 0x2D) continue;
        EXPECT_EQ(w.bytes.size(), kRegion) << std::hex << w.region;
        EXPECT_EQ(w.bytes.back(), 0xFF) << std::hex << w.region;
    }
    const auto& boot = lib->flash[0x07];
    const size_t len = chain(0x8001).size();
    EXPECT_EQ(std::memcmp(boot.data() + len, "VFIM", 4), 0) << "the layout table behind the FCoE boot code";
    EXPECT_EQ(vpdfix::field(lib->flash[0x2C], "RM"), "040901");
    EXPECT_EQ(vpdfix::field(lib->flash[0x14], "V3"), "07.02.03");
    EXPECT_TRUE(vpdfix::checksum_ok(lib->flash[0x16]));
}

TEST_F(WqmMultiboot, RefusalsWriteNothingAndFailuresStopTheWalk) {
    struct Case {
        const char* what;
        Buf image;
        void (*arrange)(wqmfake::Library&);
        int32_t result;
        std::vector<WQ_UINT32> writes;
    } cases[] = {
        {"no card type for the adapter",
         ImageBuilder().list({0, {{0x8001, kSsvid, 0x0999}}}).add({0x40, flashtest::mpi_blob(1, 2, 3, VNFU_MPI_SUPPORTED), 1, 2, 3}).build(),
         [](wqmfake::Library&) {}, 451, {}},
        {"a region this update does not know", full_image().add({0x4F, chain(0x8001)}).build(),
         [](wqmfake::Library&) {}, 452, {}},
        {"MPI firmware refused", full_image().build(),
         [](wqmfake::Library& l) { l.failWrite[0x40] = 0x2000006F; }, 456, {0x2E, 0x41, 0x45, 0x40}},
        {"a region the layout lacks", full_image().build(),
         [](wqmfake::Library& l) { l.layout.erase(l.layout.begin() + 5); }, 459, {}},
        {"a component larger than its region", full_image().build(),
         [](wqmfake::Library& l) { l.layout[1].Size = 0x100; }, 460, {}},
        {"not an EDC adapter: 0x45 left out", full_image().build(),
         [](wqmfake::Library& l) { l.chx = 12; }, 0, {0x2E, 0x41, 0x40, 0x07, 0x01, 0x14, 0x16, 0x2C, 0x2D}},
    };
    for (Case& c : cases) {
        arrange();
        c.arrange(*lib);
        EXPECT_EQ(update(c.image), c.result) << c.what;
        EXPECT_EQ(written(), c.writes) << c.what;
    }
}

TEST_F(WqmMultiboot, EntryRefusesDevicesAndPorts) {
    struct Case {
        int chx;
        WQ_UINT32 portIndex;
        WQ_UINT16 interfaceType;
        int32_t result;
        WQ_UINT16 updated;
    } cases[] = {
        {14, 1, 0, 20, 0}, {15, 2, 0, 16, 0}, {15, 1, 4, 19, 0}, {20, 1, 0, 20, 0}, {15, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        arrange();
        lib->chx = c.chx;
        WQMDevice d = wqmfake::device(0x8001, 2, c.portIndex);
        d.DeviceNodeProperty.InterfaceType = c.interfaceType;
        Buf image = full_image().build();
        WQ_UINT16 count = 9;
        EXPECT_EQ(updateOptionROMSingleHBA(&d, reinterpret_cast<WQ_UINT8*>(const_cast<char*>("BUFFER")), &count, 255,
                                           image.data(), static_cast<int32_t>(image.size())),
                  c.result)
            << c.chx << " " << c.portIndex;
        EXPECT_EQ(count, c.updated);
        EXPECT_EQ(lib->nodeRefreshes, c.updated);
        if (c.result != 0) {
            EXPECT_TRUE(lib->writes.empty());
        }
    }
    WQ_UINT16 count = 9;
    EXPECT_EQ(updateOptionROMSingleHBA(nullptr, nullptr, &count, 255, nullptr, 0), 8);
    EXPECT_EQ(count, 0);
}

}  // namespace
