// The multiboot update of a converged adapter through a scripted storage
// library, and the entry that decides whether a device is flashed at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flash/vnfu_components.h"
#include "image_builder.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"
#include "wqm_fake.h"

namespace {

using flashtest::Buf;
using flashtest::ImageBuilder;

// Size of each firmware region in the scripted layout. Components are smaller, so a write has to
// be padded to reach it.
constexpr WQ_UINT32 kRegion = 0x4000;
constexpr WQ_UINT16 kSsdid = 0x189, kSsvid = 0x1077;  // an adapter that takes EDC firmware

// Builds a boot code chain with a single image of code type 0 for the given PCI device ID.
Buf chain(uint16_t did) { return flashtest::rom_chain({{0, did}}); }
Buf nic_chain() { return chain(0x8000); }

// The default list that accepts the adapter and a card type-1 list that
// gives it its card type: the older search never takes it from a default
// list.
ImageBuilder for_adapter(uint16_t device = 0x8001) {
    return std::move(ImageBuilder().list({0, {{device, kSsvid, kSsdid}}}).list({1, {{device, kSsvid, kSsdid}}}));
}

// An image with all six regions the update handles, added in the order in which they are expected
// to be written. Its version 4.9.1 later appears in the VPD as RM 040901, and the 7.2.3 of region
// 0x01 as V3 07.02.03.
ImageBuilder full_image() {
    ImageBuilder b = for_adapter();
    b.image_version(4, 9, 1);
    b.add({0x2E, nic_chain()});
    b.add({0x41, flashtest::mpicfg_blob(0x0102)});
    b.add({0x45, flashtest::mpi_blob(1, 2, 3, VNFU_EDC_SUPPORTED, VNFU_EDC_COOKIE), 1, 2, 3});
    b.add({0x40, flashtest::mpi_blob(1, 40, 16, VNFU_MPI_SUPPORTED), 1, 40, 16});
    b.add({0x07, chain(0x8001)});
    b.add({0x01, flashtest::risc_blob(7, 2, 3, VNFU_RISC_SUPPORTED_TAZMIR_FCOE), 7, 2, 3});
    return b;
}

// NIC boot code lying in the tail of the MPI configuration, both valid.
Buf overlapping_image() {
    // The boot code has to fit the 512 bytes between kAt and kCfg, the part of the configuration
    // that it overwrites.
    constexpr size_t kAt = 768, kCfg = 1280;
    Buf cfg = flashtest::mpicfg_blob(0x0102);
    const Buf nic = nic_chain();
    std::copy(nic.begin(), nic.end(), cfg.begin() + kAt);
    // The word at offset 4 balances the block: it is cleared, all words up to kCfg are summed, and
    // the negated sum is stored so that the total wraps to 0. Without this the configuration would
    // carry a stale checksum, and the case would no longer be about two valid components that
    // overlap.
    flashtest::put32(cfg, 4, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < kCfg; i += 4) sum += flashtest::get32(cfg, i);
    flashtest::put32(cfg, 4, 0u - sum);
    Buf image = for_adapter().add({0x41, cfg}).add({0x2E, nic}).build();
    const uint32_t cfgAt = flashtest::get16(image, flashtest::region_entry_off(0) + 6);
    // Points the second table entry at byte 768 of the first component instead of at the boot
    // code's own copy.
    flashtest::put16(image, flashtest::region_entry_off(1) + 6, static_cast<uint16_t>(cfgAt + kAt));
    // Needed after the entry was changed, as the old table checksum no longer matches.
    flashtest::fix_table_checksum(image);
    return image;
}

// Holds a scripted library with a ten-region layout and the first port of a two-port 0x8001
// adapter. Tests change the library after arrange() and then judge the update by its result code
// and the writes recorded.
class WqmMultiboot : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        arrange();
    }
    // Kept apart from SetUp so that a loop can give every case a fresh library. It also refreshes
    // lib, so changes made through the pointer before this call do not carry over.
    void arrange() {
        lib = &wqmfake::install();
        lib->ssdid = kSsdid;
        lib->ssvid = kSsvid;
        // The order of these entries matters, because cases below reach them by position:
        // layout[1] is the configuration 0x41, and begin() + 5 is 0x01.
        for (WQ_UINT32 r : {0x2Eu, 0x41u, 0x45u, 0x40u, 0x07u, 0x01u}) lib->layout.push_back({r, kRegion});
        for (WQ_UINT32 r : {0x14u, 0x16u, 0x2Cu, 0x2Du}) {
            lib->layout.push_back({r, 0x100});
            // The zero values are as wide as the versions that replace them, 8 characters for V3
            // and 6 for RM.
            lib->flash[r] = vpdfix::make({{"V3", "00.00.00"}, {"RM", "000000"}}, 0x100);
        }
    }
    // Takes the image by value because the update receives a writable pointer. The caller's image
    // stays as it was built, even when it is const.
    int32_t update(Buf image) {
        return CNAOptionROMRegionUpdate(&dev, reinterpret_cast<WQ_UINT8*>(const_cast<char*>("BUFFER")), 255,
                                        image.data(), static_cast<int32_t>(image.size()));
    }
    // Lists the written regions in call order, so one comparison covers both the choice of regions
    // and their sequence.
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
    // Differences are compared exactly below, which works because the fixture's simulated host
    // supplies the clock.
    const uint64_t t0 = plat::monotonic_ms();
    ASSERT_EQ(update(image), 0);
    EXPECT_EQ(written(), (std::vector<WQ_UINT32>{0x2E, 0x41, 0x45, 0x40, 0x07, 0x01, 0x14, 0x16, 0x2C, 0x2D}));
    // The library has two write entries: the NIC boot code goes through Ex2, and region 0x07,
    // fifth in the order, goes through Ex.
    EXPECT_EQ(lib->writes[0].entry, "Ex2");
    EXPECT_EQ(lib->writes[4].entry, "Ex");
    // Comes to 16000 ms in all: one second for each of the five other firmware regions, ten for
    // 0x40, and one more.
    EXPECT_EQ(plat::monotonic_ms() - t0, 1000 * 5 + 10000 + 1000) << "10 s after the MPI firmware";
    for (const auto& w : lib->writes) {
        // Skips the four VPD writes, 0x14, 0x16, 0x2C and 0x2D. None of the six firmware regions
        // lies in this range, so they are all still checked.
        if (w.region >= 0x14 && w.region <= 0x2D) continue;
        // Each firmware region is written at its full 0x4000 bytes, with 0xFF behind the
        // component.
        EXPECT_EQ(w.bytes.size(), kRegion) << std::hex << w.region;
        EXPECT_EQ(w.bytes.back(), 0xFF) << std::hex << w.region;
    }
    const auto& boot = lib->flash[0x07];
    // Building the same chain again gives the boot code's length, which is where the table has to
    // start.
    const size_t len = chain(0x8001).size();
    EXPECT_EQ(std::memcmp(boot.data() + len, "VFIM", 4), 0) << "the layout table behind the FCoE boot code";
    EXPECT_EQ(vpdfix::field(lib->flash[0x2C], "RM"), "040901");
    EXPECT_EQ(vpdfix::field(lib->flash[0x14], "V3"), "07.02.03");
    EXPECT_TRUE(vpdfix::checksum_ok(lib->flash[0x16]));
}

// The layout cases show that all components are checked before the first write: 0x01 comes last in
// the order, yet when it is absent nothing is written. A write that fails midway is different: the
// refusal of 0x40 is recorded as the fourth write, and then neither the remaining regions nor the
// VPD follow. With chx 12 the adapter takes no EDC firmware, so 0x45 is skipped and the update
// still succeeds.
TEST_F(WqmMultiboot, RefusalsWriteNothingAndFailuresStopTheWalk) {
    struct Case {
        const char* what;
        Buf image;
        // A change to the library for this case, given as a plain function pointer, so the lambdas
        // cannot capture anything and get the library as their argument.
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
        {"two components sharing bytes", overlapping_image(), [](wqmfake::Library&) {}, 453, {}},
        {"not an EDC adapter: 0x45 left out", full_image().build(),
         [](wqmfake::Library& l) { l.chx = 12; }, 0, {0x2E, 0x41, 0x40, 0x07, 0x01, 0x14, 0x16, 0x2C, 0x2D}},
    };
    for (Case& c : cases) {
        arrange();
        // Has to follow arrange(), which installs a new library and would undo the change.
        c.arrange(*lib);
        EXPECT_EQ(update(c.image), c.result) << c.what;
        EXPECT_EQ(written(), c.writes) << c.what;
    }
}

// Only the last row may be flashed: chx 15, first port, interface type 0. Each other row changes
// one or more of these and is refused with its own code: 20 for the chip, 16 for the second port
// and 19 for interface type 4.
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
        // Starts at 9 so that the 0 expected after a refusal proves that the call sets the count
        // itself.
        WQ_UINT16 count = 9;
        EXPECT_EQ(updateOptionROMSingleHBA(&d, reinterpret_cast<WQ_UINT8*>(const_cast<char*>("BUFFER")), &count, 255,
                                           image.data(), static_cast<int32_t>(image.size())),
                  c.result)
            << c.chx << " " << c.portIndex;
        EXPECT_EQ(count, c.updated);
        // The device node is refreshed once after a successful update and not at all after a
        // refusal, so it equals the count.
        EXPECT_EQ(lib->nodeRefreshes, c.updated);
        if (c.result != 0) {
            EXPECT_TRUE(lib->writes.empty());
        }
    }
    WQ_UINT16 count = 9;
    // A null device gives 8, and the count is still reset to 0 on that early return.
    EXPECT_EQ(updateOptionROMSingleHBA(nullptr, nullptr, &count, 255, nullptr, 0), 8);
    EXPECT_EQ(count, 0);
}

// The first pair of VPD regions takes its V1, V4 and V5 from the images inside region 0x07, not
// from the NIC boot code in 0x2E.
TEST_F(WqmMultiboot, FcVpdTakesTheFcBootCodeVersions) {
    // Replaces the fixture's fields, which have no V1, V4 or V5 and so would leave nothing to
    // compare.
    for (WQ_UINT32 r : {0x14u, 0x16u})
        lib->flash[r] = vpdfix::make({{"V1", "00.00"}, {"V4", "00.00"}, {"V5", "00.00"}, {"RM", "000000"}}, 0x100);
    ImageBuilder b = full_image();
    // Each image has its PCI code type first and its version last: type 0 is BIOS 2.3, type 1 is
    // FCode 2.5 and type 3 is EFI 2.4. The differing minors show which image fed which keyword.
    Buf boot = flashtest::rom_chain({{0, 0x8001, 2, 3}, {1, 0x8001, 2, 5}, {3, 0x8001, 2, 4}});
    Buf image = for_adapter()
                    .image_version(4, 9, 1)
                    .add({0x2E, nic_chain()})
                    .add({0x07, boot})
                    .build();
    ASSERT_EQ(update(image), 0);
    EXPECT_EQ(vpdfix::field(lib->flash[0x14], "V1"), "02.04") << "EFI";
    EXPECT_EQ(vpdfix::field(lib->flash[0x14], "V4"), "02.03") << "BIOS";
    EXPECT_EQ(vpdfix::field(lib->flash[0x14], "V5"), "02.05") << "FCode";
    EXPECT_EQ(vpdfix::field(lib->flash[0x16], "V4"), "02.03");
}

// Family membership is enough for a match: lists naming 0x8020 are accepted for the 0x8001
// adapter, while lists naming 0x8030 give 451. Values such as 0x54 and 0x58 in the reserved bytes
// do not affect the result.
TEST_F(WqmMultiboot, OlderImageFormatRules) {
    struct Case {
        const char* what;
        Buf image;
        int32_t result;
    } cases[] = {
        {"signature VILT", full_image().signature("VILT").build(), 450},
        {"a card type only from a default list",
         ImageBuilder().list({0, {{0x8001, kSsvid, kSsdid}}}).add({0x2E, nic_chain()}).build(), 451},
        {"lists naming another converged device", for_adapter(0x8020).add({0x2E, nic_chain()}).build(), 0},
        {"lists naming a device of another family", for_adapter(0x8030).add({0x2E, nic_chain()}).build(), 451},
        {"reserved bytes behind an entry's card type",
         for_adapter()
             .add({0x2E, nic_chain(), 1, 0, 0, 0, 0x54})
             .add({0x07, chain(0x8001), 1, 0, 0, 0, 0x58})
             .build(),
         0},
    };
    for (Case& c : cases) {
        arrange();
        EXPECT_EQ(update(c.image), c.result) << c.what;
    }

    // A locator whose checksum is off is not checked on this path.
    arrange();
    Buf boot = chain(0x8001);
    flashtest::append(boot, flashtest::flt_locator(0x3F1000));
    // Flips the lowest bit of the locator's last byte, which is enough to make its sum wrong.
    boot[boot.size() - 1] ^= 1;
    Buf image = for_adapter().add({0x07, boot}).build();
    ASSERT_EQ(update(image), 0);
    // The time-stamped table behind the boot code carries checksum 0.
    const auto& region = lib->flash[0x07];
    // Asserted rather than expected, since the checksum read below makes sense only if a table
    // starts here. The offset includes the appended locator, so the table follows that and not the
    // bare chain.
    ASSERT_EQ(std::memcmp(region.data() + boot.size(), "VFIM", 4), 0);
    // Copies the region from the table's start onwards, so that kChecksumOff counts from the table
    // and not from the region.
    EXPECT_EQ(flashtest::get16(Buf(region.begin() + static_cast<long>(boot.size()), region.end()), flashtest::kChecksumOff),
              0);
}

// The shape of the option ROM version picks its label: 3.12.07 with two dots is reported as FCode,
// 3.12 as BIOS, and 0.0 as N/A. The flash lines are absent in the rows where BIValid is 0. With
// chx 5, generation 0 prints the flash FCode version in three parts, 2.03.04, and generation 2 in
// two, 2.03. The chx 15 row adds a firmware line.
TEST_F(WqmMultiboot, PresentVersionsAreLoggedBeforeValidation) {
    struct Case {
        const char* rom;
        int chx, generation;
        WQ_UINT32 valid;
        std::vector<std::string> lines;
    } cases[] = {
        {"3.12.07", 3, 0, 0,
         {"FCode Version                  : 3.12.07", "Driver Firmware Version        : 8.1.5"}},
        {"3.12", 3, 0, 0, {"BIOS Version                   : 3.12", "Driver Firmware Version        : 8.1.5"}},
        {"0.0", 3, 0, 0, {"BIOS Version                   : N/A", "Driver Firmware Version        : 8.1.5"}},
        {"3.12", 5, 0, 0x6,
         {"BIOS Version                   : 3.12", "Driver Firmware Version        : 8.1.5",
          "Flash BIOS Version             : 3.12", "Flash FCode Version            : 2.03.04",
          "Flash EFI Version              : 6.01"}},
        {"3.12", 5, 2, 0x6,
         {"BIOS Version                   : 3.12", "Driver Firmware Version        : 8.1.5",
          "Flash BIOS Version             : 3.12", "Flash FCode Version            : 2.03",
          "Flash EFI Version              : 6.01"}},
        {"3.12", 15, 5, 0x6,
         {"BIOS Version                   : 3.12", "Driver Firmware Version        : 8.1.5",
          "Flash BIOS Version             : 3.12", "Flash FCode Version            : 2.03",
          "Flash EFI Version              : 6.01", "Flash Firmware Version         : N/A"}},
    };
    for (const Case& c : cases) {
        arrange();
        lib->chx = c.chx;
        lib->generation = c.generation;
        // The dev member lives through the whole loop and arrange() does not reset it, so each
        // case sets these fields again.
        std::snprintf(dev.DeviceNodeProperty.OptionRomVersion, 32, "%s", c.rom);
        std::snprintf(dev.DeviceNodeProperty.FirmwareVersion, 32, "%s", "8.1.5");
        dev.DeviceNodeProperty.BIValid = c.valid;
        // The first byte prints as it is and the following ones with two digits, so 6, 1 becomes
        // 6.01.
        const WQ_UINT8 fcode[4] = {2, 3, 4, 0}, efi[4] = {6, 1, 0, 0};
        std::memcpy(dev.DeviceNodeProperty.BIFCodeVersion, fcode, 4);
        std::memcpy(dev.DeviceNodeProperty.BIEfiVersion, efi, 4);
        // The result is not looked at, because the chips in this table need not accept the update;
        // the log is what counts.
        update(full_image().build());
        std::vector<std::string> present;
        // Report lines pad their label to 31 characters before the colon, which separates them
        // from other log output without listing every label.
        for (const std::string& l : lib->log)
            if (l.find(": ") == 31) present.push_back(l);  // the report's column
        EXPECT_EQ(present, c.lines) << c.rom << " chx " << c.chx;
    }
    // Written after the image's card type is known and before the components are validated.
    arrange();
    update(full_image().signature("VILT").build());
    // An image with this signature is refused with 450 before the report begins, so no version
    // line may be in the log.
    for (const std::string& l : lib->log) EXPECT_EQ(l.find("Driver Firmware Version"), std::string::npos);
}

}  // namespace
