/*
 * Checks the option ROM writers, the per-function gates in front of them and the region reader
 * against the fake WQM library. The fake answers writes from a prepared list and records the entry
 * point, region and bytes of each one, so a test can tell a refused call from one that reached the
 * library. Retry pauses are measured on the simulated host's clock, which lets the expected times
 * be exact. Tests that install the fake again must take the new lib pointer before they prepare
 * answers or read writes.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "simhost_fixture.h"
#include "wqm_fake.h"

namespace {

class WqmWriters : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();  // pauses run on the simulated host's clock
        lib = &wqmfake::install();
        lib->layout = {{0x2E, 0x100}, {0x07, 0x80}, {0x14, 0x40}};
    }
    wqmfake::Library* lib = nullptr;
    WQMDevice dev = wqmfake::device();
    std::vector<WQ_UINT8> buf = std::vector<WQ_UINT8>(0x100, 0x5A);
};

TEST_F(WqmWriters, ResettingAdapterIsRetriedTenTimesWithOneSecondPauses) {
    // Only the resetting status is retried; 0x2000006F is returned at once, even when it follows a
    // reset. A pause follows each resetting answer, the tenth included, so ten of them take 10000
    // ms and one followed by success takes 1000 ms.
    struct Case {
        std::vector<WQ_UINT32> answers;
        int32_t result;
        size_t attempts;
        uint64_t pausedMs;
    } cases[] = {
        {std::vector<WQ_UINT32>(10, WQ_STATUS_ADAPTER_RESETTING), static_cast<int32_t>(WQ_STATUS_ADAPTER_RESETTING), 10,
         10000},
        {{WQ_STATUS_ADAPTER_RESETTING, 0}, 0, 2, 1000},
        {{0}, 0, 1, 0},
        {{0x2000006F}, 0x2000006F, 1, 0},
        {{WQ_STATUS_ADAPTER_RESETTING, 0x2000006F}, 0x2000006F, 2, 1000},
    };
    // Both writers must follow the same retry rule, so they share one table.
    for (auto writer : {AppUpdateOptionRomEx, AppUpdateOptionRomEx2}) {
        for (const Case& c : cases) {
            lib = &wqmfake::install();
            lib->writeAnswers.assign(c.answers.begin(), c.answers.end());
            uint64_t t0 = plat::monotonic_ms();
            EXPECT_EQ(writer(&dev, buf.data(), 0x2E, 0x100), c.result);
            EXPECT_EQ(lib->writes.size(), c.attempts);
            EXPECT_EQ(plat::monotonic_ms() - t0, c.pausedMs);
        }
    }
    EXPECT_EQ(AppUpdateOptionRomEx(nullptr, buf.data(), 0x2E, 0x100), 8);
}

TEST_F(WqmWriters, GatesPassOnlyTheirFunctionsRegions) {
    // In these cases a gate passes with request 255 and one of its own regions; a foreign region
    // or another request gives 8 with nothing written. The entry text shows the route: Ethernet
    // regions go through Ex2, FC regions through Ex.
    struct Case {
        int32_t (*gate)(WQMDevice*, WQ_UINT8*, WQ_UINT32, WQ_UINT32, WQ_UINT32);
        WQ_UINT32 region, request;
        int32_t result;
        const char* entry;  // nullptr: nothing written
    } cases[] = {
        {EthernetUpdateOptionRom, 0x2E, 255, 0, "Ex2"}, {EthernetUpdateOptionRom, 0x40, 255, 0, "Ex2"},
        {EthernetUpdateOptionRom, 0x41, 255, 0, "Ex2"}, {EthernetUpdateOptionRom, 0x45, 255, 0, "Ex2"},
        {EthernetUpdateOptionRom, 0x07, 255, 8, nullptr}, {EthernetUpdateOptionRom, 0x2E, 0x2E, 8, nullptr},
        {FCUpdateOptionRom, 0x07, 255, 0, "Ex"},          {FCUpdateOptionRom, 0x01, 255, 0, "Ex"},
        {FCUpdateOptionRom, 0x2E, 255, 8, nullptr},       {FCUpdateOptionRom, 0x07, 1, 8, nullptr},
    };
    for (const Case& c : cases) {
        lib = &wqmfake::install();
        EXPECT_EQ(c.gate(&dev, buf.data(), c.region, 0x40, c.request), c.result) << std::hex << c.region;
        if (c.entry) {
            // The fatal check stops the test before writes[0] would index an empty list.
            ASSERT_EQ(lib->writes.size(), 1u);
            EXPECT_EQ(lib->writes[0].entry, c.entry);
            EXPECT_EQ(lib->writes[0].region, c.region);
            EXPECT_EQ(lib->writes[0].bytes.size(), 0x40u);
        } else {
            EXPECT_TRUE(lib->writes.empty()) << std::hex << c.region;
        }
    }
    EXPECT_EQ(EthernetUpdateOptionRom(&dev, nullptr, 0x2E, 0x40, 255), 8);
    EXPECT_EQ(FCUpdateOptionRom(nullptr, buf.data(), 0x07, 0x40, 255), 8);
}

TEST_F(WqmWriters, RegionReaderBoundsAndStatuses) {
    // The region has 0x80 bytes and the buffer 0x100, so offset 0x7F is the last one overwritten
    // and 0x80 must keep its 0xEE.
    lib->flash[0x07] = std::vector<WQ_UINT8>(0x80, 0x11);
    std::vector<WQ_UINT8> out(0x100, 0xEE);
    EXPECT_EQ(getHBAOptionROMInfos(&dev, out.data(), 0x07, 0x100), 0);
    EXPECT_EQ(out[0x7F], 0x11);
    EXPECT_EQ(out[0x80], 0xEE) << "only the region's size is read";

    std::vector<WQ_UINT8> untouched(0x100, 0xEE);
    // A result of 0 does not prove that data was read: a region absent from a filled layout also
    // gives 0 and leaves the buffer as it was.
    EXPECT_EQ(getHBAOptionROMInfos(&dev, untouched.data(), 0x4F, 0x100), 0) << "region not in the layout";
    EXPECT_EQ(untouched, std::vector<WQ_UINT8>(0x100, 0xEE));

    lib->readRegions.clear();
    // Region 0x2E has 0x100 bytes, one more than the size given here, and must be refused before
    // the read.
    EXPECT_EQ(getHBAOptionROMInfos(&dev, out.data(), 0x2E, 0xFF), 37) << "region larger than the buffer";
    EXPECT_FALSE(lib->wasRead(0x2E));

    lib->failRead[0x07] = 0x2000006F;
    EXPECT_EQ(getHBAOptionROMInfos(&dev, out.data(), 0x07, 0x100), 37);
    // The read failure set above is still in place, so 38 shows that a failing layout query is
    // reported first.
    lib->failLayout = 0x2000006F;
    EXPECT_EQ(getHBAOptionROMInfos(&dev, out.data(), 0x07, 0x100), 38);
    // An empty layout is an error, 37, unlike the filled layout above that merely lacks the
    // region.
    lib->layout.clear();
    lib->failLayout = 0;
    EXPECT_EQ(getHBAOptionROMInfos(&dev, out.data(), 0x07, 0x100), 37);
    EXPECT_EQ(getHBAOptionROMInfos(nullptr, out.data(), 0x07, 0x100), 8);
}

}  // namespace
