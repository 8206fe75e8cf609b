// The per-family update drivers against an in-memory device: what is
// written, in which order, with which bytes, and what the update reports.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_device.h"
#include "flash/vnfu_update.h"
#include "image_builder.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

namespace {

using flashtest::Buf;
using flashtest::Component;
using flashtest::fake;
using flashtest::ImageBuilder;

// Has to exceed every component, and for region 0x2E the component plus the table copy behind it,
// because the tests look at the fill bytes after them.
constexpr uint32_t kRegionSize = 0x2000;

// Filled by the callback, which gets no context argument; update() empties it before each run.
std::vector<uint32_t> gProgress;
void record(uint32_t code) { gProgress.push_back(code); }

// A chain of a single ROM image. The device ID and the hardware text are passed separately and
// must name the same chip.
Buf boot_chain(uint16_t did, const char* hw, uint8_t type) {
    flashtest::RomImage img{0, did};
    img.hw_type = hw;
    img.type_code = type;
    return flashtest::rom_chain({img});
}

// The order of components is the order of the image's table, and tests rely on it: index 3 is the
// firmware and the last entry is the NIC boot code. The order field serves twice, as the expected
// write list and as the source of the VPD regions that adapter_flash creates.
struct Family {
    const char* name;
    uint32_t device;
    uint16_t chip;
    std::vector<Component> components;
    std::vector<uint32_t> order;     // regions written, in order, VPD last
    std::vector<uint32_t> progress;  // callback codes
};

// Keep the firmware fourth: the padding check uses components[3], and the overlap test counts on
// the boot code starting at index 4.
std::vector<Component> common_components() {
    return {
        {0x70, flashtest::trailer_blob(VNFU_SIG_CRBINIT, 1, 2, 3)},
        {0x72, flashtest::trailer_blob(VNFU_SIG_BOOTLOADER, 1, 2, 3)},
        {0x73, flashtest::trailer_blob(VNFU_SIG_PEGTUNE, 1, 2, 3)},
        {0x97, flashtest::firmware_blob(4, 12, 1)},
    };
}

// The boot code is added after the common components yet written before them, which shows that the
// write order comes from the driver and not from the table. Region 0x2E goes in last so that
// components.back() finds it.
Family r4v() {
    Family f{"R4V", 0x8020, 0x58, common_components(), {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81},
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    f.components.push_back({0x07, boot_chain(0x8021, "8021", 0x33)});
    f.components.push_back({0x4F, boot_chain(0x8022, "8022", 0x34)});
    f.components.push_back({0x2E, boot_chain(0x8020, "8020", 0x32)});
    return f;
}

// Has no FCoE or iSCSI boot code, so regions 0x07 and 0x4F are not written and progress codes 2
// and 3 do not occur.
Family vintra() {
    Family f{"Vintra", 0x8040, 1, common_components(), {0x2E, 0x70, 0x72, 0x73, 0x97, 0x81}, {1, 4, 5, 6, 7, 8, 9, 10}};
    f.components.push_back({0x2E, boot_chain(0x8040, "8040", 0x32)});
    return f;
}

// Three VPD regions are updated here instead of one, with codes 14 and 15 reported between the
// firmware's 8 and the closing 9 and 10.
Family kestra() {
    // The VPD step takes the layout table's VPD regions in its order.
    Family f{"Kestra", 0x8030, 1, common_components(), {0x2E, 0x70, 0x72, 0x73, 0x97, 0x14, 0x16, 0x81},
             {1, 4, 5, 6, 7, 8, 14, 15, 9, 10}};
    f.components.push_back({0x2E, boot_chain(0x8030, "8030", 0x32)});
    return f;
}

// Version 4.12.1 is what the update test later expects in the VPD as "041201".
Buf image_for(const Family& f) {
    ImageBuilder b;
    b.serves(static_cast<uint16_t>(f.device)).image_version(4, 12, 1);
    for (const Component& c : f.components) b.add(c);
    return b.build();
}

// The adapter's flash: a region of kRegionSize per component type and the
// VPD regions of the family, holding a sound VPD.
void adapter_flash(const Family& f) {
    // Tests call this once per case and compare whole write lists, so they depend on install
    // starting from a fresh fake with its faults and records gone.
    flashtest::install({0x8020, 0x8030, 0x8040, 0x8000});
    // 0xFF is the erased state of NOR flash. Regions are keyed by code, so two components for one
    // region share a single buffer.
    for (const Component& c : f.components) fake().regions[c.region] = Buf(kRegionSize, 0xFF);
    for (uint32_t r : f.order)
        if (r == 0x81 || r == 0x14 || r == 0x16)
            fake().regions[r] = vpdfix::make({{"V3", "00.00.00"}, {"RM", "000000"}}, 0x200);
}

// The chip revision is a parameter of its own, apart from f.chip, so that a case can try a
// revision the image has no firmware for.
VNFU_STATUS update(const Family& f, const Buf& image, uint16_t chip) {
    gProgress.clear();
    return vnfuUpdateFirmwareImage2(nullptr, f.device, chip, 0xFFFF, 0xFFFF, "VC-9000", static_cast<uint32_t>(image.size()),
                                    image.data(), record);
}

// The revision comes after the two subsystem IDs here but before them in the update call. All are
// plain integers, so swapping them would still compile.
VNFU_STATUS post_validate(const Family& f, const Buf& image) {
    return vnfuPostValidateFirmwareImage(nullptr, f.device, 0xFFFF, 0xFFFF, f.chip, "VC-9000",
                                         static_cast<uint32_t>(image.size()), image.data());
}

class UpdateDriver : public ::testing::Test {
protected:
    void SetUp() override { testsupport::sim_host(); }  // pauses on the virtual clock
};

// The update runs on a virtual clock, so the pauses can be checked to the millisecond.
TEST_F(UpdateDriver, EachFamilyWritesItsSequenceAndPostValidates) {
    for (const Family& f : {r4v(), kestra(), vintra()}) {
        adapter_flash(f);
        Buf image = image_for(f);
        const uint64_t t0 = plat::monotonic_ms();
        ASSERT_EQ(update(f, image, f.chip), 0) << f.name;
        EXPECT_EQ(fake().writes, f.order) << f.name;
        EXPECT_EQ(gProgress, f.progress) << f.name;
        // 2 s after each region, 1 s after the walk (Vintra: 1 s more after the VPD).
        const size_t walked = f.order.size() - (f.device == 0x8030 ? 3 : 1);
        // R4V has 8 writes, one of them VPD: 7 * 2000 + 1000 = 15000 ms. Kestra has 8 with three
        // VPD: 5 * 2000 + 1000 = 11000. Vintra has 6 with one VPD: 5 * 2000 + 1000 + 1000 = 12000.
        EXPECT_EQ(plat::monotonic_ms() - t0, 2000 * walked + 1000 + (f.device == 0x8040 ? 1000 : 0)) << f.name;

        // Component, then the time-stamped table copy, then 0xFF.
        const Buf& nic = fake().regions[0x2E];
        const Buf& comp = f.components.back().data;
        const size_t table = vnfuILT_Header_GetTableLength(flash::Bytes(image));
        ASSERT_EQ(nic.size(), kRegionSize);
        EXPECT_TRUE(std::equal(comp.begin(), comp.end(), nic.begin())) << f.name;
        // Only the signature is compared, because the time stamp makes the copy differ from the
        // table in the image.
        EXPECT_EQ(std::memcmp(nic.data() + comp.size(), "VFIM", 4), 0) << f.name;
        EXPECT_TRUE(std::all_of(nic.begin() + comp.size() + table, nic.end(), [](uint8_t b) { return b == 0xFF; }));
        const Buf& fw = fake().regions[0x97];
        EXPECT_TRUE(std::all_of(fw.begin() + f.components[3].data.size(), fw.end(), [](uint8_t b) { return b == 0xFF; }));

        const Buf& vpd = fake().regions[0x81];
        EXPECT_EQ(vpdfix::field(vpd, "RM"), "041201") << f.name;
        EXPECT_TRUE(vpdfix::checksum_ok(vpd)) << f.name;

        // Post-validation has to accept the table copy that the update placed behind the NIC boot
        // code, although the component itself does not contain it.
        EXPECT_EQ(post_validate(f, image), 0) << f.name << ": right after the update";
    }
}

// A write of this region fails; every other goes to the fake device.
uint32_t gFailWrite = 0;
// The attempt is recorded before it fails, so the failed region is the last entry in the write
// list.
VNFU_STATUS failing_write(void* d, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buf) {
    if (region == gFailWrite) {
        fake().writes.push_back(region);
        return 1;
    }
    return flashtest::fake_row(0x8020).vnfuWriteFlashRegion(d, region, size, buf);
}

// Takes the fake's row and swaps only the write function, then registers it as the sole device. It
// must run after adapter_flash, whose install would put the ordinary row back.
void fail_writes_of(uint32_t region) {
    gFailWrite = region;
    DEVICE_UPDATE_FUNCTIONS row = flashtest::fake_row(0x8020);
    row.vnfuWriteFlashRegion = failing_write;
    flash::clear_devices();
    flash::register_device(row);
    g_vnfuLogMsg = row.vnfuLogMsg;
}

TEST_F(UpdateDriver, FailuresStopTheWalkAndAreTheResult) {
    const Family f = r4v();
    const Buf image = image_for(f);
    // arrange is a plain function pointer, so the lambdas can capture nothing and work through the
    // global fake. A region too small for the NIC boot code yields no writes at all, although 0x07
    // and 0x4F come first in the order: sizes are checked before the first write.
    struct Case {
        const char* what;
        void (*arrange)();
        uint16_t chip;
        VNFU_STATUS result;
        std::vector<uint32_t> writes;
        // Whether code 10 closes the run. It does even when a write fails, but not when the
        // revision has no firmware region.
        bool progress10;
    } cases[] = {
        {"write of 0x4F fails", [] { fail_writes_of(0x4F); }, 0x58, 22, {0x07, 0x4F}, true},
        {"current boot code unreadable", [] { fake().fail_read_region = 0x07; }, 0x58, 23, {}, true},
        {"layout table without regions", [] { fake().regions.clear(); }, 0x58, 37, {}, true},
        {"NIC boot code larger than its region", [] { fake().regions[0x2E] = Buf(0x100, 0xFF); }, 0x58, 5, {}, true},
        {"VPD update fails", [] { fake().regions[0x81] = Buf(0x200, 0xFF); }, 0x58, 39,
         {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}, true},
        {"revision without a firmware region", [] {}, 0x50, 3, {}, false},
        {"revision 0x55 has none either", [] {}, 0x55, 3, {}, false},
    };
    for (const Case& c : cases) {
        adapter_flash(f);
        // Runs on a sound flash that adapter_flash has just rebuilt, so each case has exactly one
        // thing wrong.
        c.arrange();
        EXPECT_EQ(update(f, image, c.chip), c.result) << c.what;
        EXPECT_EQ(fake().writes, c.writes) << c.what;
        // The empty check comes first because back() on an empty vector is undefined.
        EXPECT_EQ(!gProgress.empty() && gProgress.back() == 10, c.progress10) << c.what;
    }
}

TEST_F(UpdateDriver, LayoutTableWithoutRegionsByFamily) {
    for (const Family& f : {r4v(), kestra(), vintra()}) {
        adapter_flash(f);
        fake().regions.clear();
        // Vintra ends with 1 before any progress code, while the other two end with 37 and still
        // report the closing 10.
        const VNFU_STATUS expected = f.device == 0x8040 ? 1 : 37;
        EXPECT_EQ(update(f, image_for(f), f.chip), expected) << f.name;
        EXPECT_EQ(gProgress, f.device == 0x8040 ? std::vector<uint32_t>{} : std::vector<uint32_t>{10}) << f.name;
    }
}

TEST_F(UpdateDriver, TwoFirmwareRecordsAreWrittenInTableOrder) {
    Family f = r4v();
    // A second record for region 0x97 with version 4.12.2, tied to the same revision 0x58 that the
    // update is run with, so both records match the adapter.
    f.components.push_back({0x97, flashtest::firmware_blob(4, 12, 2), 1, 0, 0, 0, 0x58});
    adapter_flash(f);
    const Buf image = image_for(f);
    ASSERT_EQ(update(f, image, 0x58), 0);
    EXPECT_EQ(std::count(fake().writes.begin(), fake().writes.end(), 0x97u), 2);
    // The last component is now the added firmware and no longer the NIC boot code.
    const Buf& second = f.components.back().data;
    EXPECT_TRUE(std::equal(second.begin(), second.end(), fake().regions[0x97].begin())) << "the second write wins";
}

TEST_F(UpdateDriver, PostValidationFindsWhatDiffers) {
    const Family f = r4v();
    const Buf image = image_for(f);
    // The read lists show where the check stops: a changed byte in 0x73 ends it before 0x97 is
    // read. The stray byte case shows that the fill behind a component is compared too. The VPD
    // region 0x81 is not read at all.
    struct Case {
        const char* what;
        void (*damage)();
        VNFU_STATUS result;
        std::vector<uint32_t> reads;  // regions read by the post-validation
    } cases[] = {
        {"unchanged", [] {}, 0, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}},
        {"a stray byte behind the firmware", [] { fake().regions[0x97][kRegionSize - 1] = 0x00; }, 36,
         {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}},
        {"third region unreadable", [] { fake().fail_read_region = 0x2E; }, 37, {0x07, 0x4F, 0x2E}},
        {"a changed pegtune byte", [] { fake().regions[0x73][0] ^= 1; }, 36, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73}},
    };
    for (const Case& c : cases) {
        adapter_flash(f);
        ASSERT_EQ(update(f, image, f.chip), 0) << c.what;
        // Damage has to follow the update, which would otherwise overwrite it or fail on it.
        c.damage();
        // The update reads regions as well, so its reads are dropped before the post-validation is
        // watched.
        fake().reads.clear();
        EXPECT_EQ(post_validate(f, image), c.result) << c.what;
        EXPECT_EQ(fake().reads, c.reads) << c.what;
    }
}

TEST_F(UpdateDriver, ValidationRefusals) {
    flashtest::install({0x8020, 0x8000});
    // The table itself is sound, but a board configuration alone is not accepted as a firmware
    // image.
    const Buf onlyBoardConfig =
        ImageBuilder().serves(0x8020).add({0x71, flashtest::trailer_blob(VNFU_SIG_CRBINIT, 1, 2, 3)}).build();
    EXPECT_EQ(vnfuValidateFirmwareImage(0x8020, 0xFFFF, 0xFFFF, 0x58, static_cast<uint32_t>(onlyBoardConfig.size()),
                                        onlyBoardConfig.data()),
              28);
    const Buf tazmir = ImageBuilder().serves(0x8000).add({0x40, flashtest::mpi_blob(1, 2, 3, VNFU_MPI_SUPPORTED)}).build();
    // post_validate uses just the device and chip of the row, so the lists can stay empty.
    EXPECT_EQ(post_validate({"Tazmir", 0x8000, 0, {}, {}, {}}, tazmir), 2);
    // A null image is refused with 1 even though the size says 10 bytes.
    EXPECT_EQ(vnfuValidateFirmwareImage(0x8020, 0xFFFF, 0xFFFF, 0x58, 10, nullptr), 1);
    EXPECT_EQ(vnfuPostValidateFirmwareImage(nullptr, 0x8020, 0xFFFF, 0xFFFF, 0x58, "", 10, nullptr), 1);
}

TEST_F(UpdateDriver, ManyMatchingComponentsKeepTheirCount) {
    // 255 components for the adapter, the last one damaged: the count stays
    // 255 and the image fails, it never passes as "-1 == -1".
    flashtest::install();
    ImageBuilder b;
    b.serves(0x8020);
    // These 254 sound components and the damaged one below make 255, which an 8-bit signed count
    // would hold as -1.
    for (int i = 0; i < 254; ++i) b.add({0x72, flashtest::trailer_blob(VNFU_SIG_BOOTLOADER, 1, 2, 3, 64)});
    Buf bad = flashtest::firmware_blob(4, 12, 1, 64);
    // Flipping the first byte breaks the blob after it was built, so the image has 255 matching
    // components of which 254 are sound.
    bad[0] ^= 0xFF;
    b.add({0x97, bad});
    const Buf image = b.build();
    EXPECT_EQ(vnfuValidateFirmwareImage(0x8020, 0xFFFF, 0xFFFF, 0x58, static_cast<uint32_t>(image.size()), image.data()),
              9);
}

}  // namespace

namespace {

TEST_F(UpdateDriver, ComponentsSharingBytesAreRefused) {
    // FCoE and iSCSI boot code at one offset: each would be patched in place
    // in one buffer, and one region written with the other's patch.
    Family f = r4v();
    Buf image = image_for(f);
    // Counted from 0 in the order r4v() adds them; the two assertions below catch a change of that
    // order.
    const size_t fcoe = 4, iscsi = 5;  // after the three blobs and the firmware
    ASSERT_EQ(flashtest::get16(image, flashtest::region_entry_off(fcoe)), 0x07);
    ASSERT_EQ(flashtest::get16(image, flashtest::region_entry_off(iscsi)), 0x4F);
    // Copies bytes 6 to 13 of the FCoE entry over those of the iSCSI entry. The region code at
    // offset 0 stays, so two different regions now point at the same bytes.
    for (size_t field : {6u, 8u, 10u, 12u})
        flashtest::put16(image, flashtest::region_entry_off(iscsi) + field,
                         flashtest::get16(image, flashtest::region_entry_off(fcoe) + field));
    // The edit changed the table, so its checksum is renewed; the refusal is then due to the
    // overlap and not to a bad checksum.
    flashtest::fix_table_checksum(image);
    adapter_flash(f);
    EXPECT_EQ(vnfuValidateFirmwareImage(f.device, 0xFFFF, 0xFFFF, f.chip, static_cast<uint32_t>(image.size()),
                                        image.data()),
              VNFU_STATUS_ILT_CORRUPT);
    EXPECT_EQ(update(f, image, f.chip), VNFU_STATUS_ILT_CORRUPT);
    EXPECT_TRUE(fake().writes.empty());
    EXPECT_TRUE(flashtest::logged("components of regions 0x7 and 0x4f overlap"));
}

// A missing VPD region does not fail the update: the result is 0 and status 18 appears only in the
// log. A VPD region that is present but blank gives 39 in the failure cases above.
TEST_F(UpdateDriver, R4VWithoutAVpdRegionLogsItsVpdStatus) {
    const Family f = r4v();
    adapter_flash(f);
    fake().regions.erase(0x81);
    ASSERT_EQ(update(f, image_for(f), f.chip), 0);
    EXPECT_TRUE(flashtest::logged("VPD Region not found"));
    EXPECT_TRUE(flashtest::logged("exit (FlashUpdStat=0, VpdUpdStat=18)"));
}

}  // namespace
