// Image versions from the layout table or the multiboot record, and flash
// versions read region by region from a device.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_versions.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace flashtest;

TEST(ImageVersions, FromTheLayoutTable) {
    install();
    const Buf image = ImageBuilder()
                          .serves(0x8020)
                          .add({0x70, trailer_blob(0x40400000, 1, 2, 3)})
                          .add({0x97, firmware_blob(5, 6, 7)})
                          .add({0x2E, rom_chain({{0, 0x8020, 0x31, 0x05}, {3, 0x8020, 0x21, 0x03}})})
                          .add({0x4F, rom_chain({{0, 0x8022, 2, 1}, {3, 0x8022, 0x21, 0x03}})})
                          .build();
    VNFU_FW_IMAGE_VERSIONS v;
    ASSERT_EQ(vnfuGetFirmwareImageVersion(&v, image), 0);
    EXPECT_STREQ(v.MultiBootVersion, "4.08.12");
    // The F2 text has the same numbers as the one above, without the padding zero.
    EXPECT_STREQ(v.MultiBootVersionF2, "4.8.12");
    EXPECT_STREQ(v.NICFirmwareVersion, "5.06.07");
    EXPECT_STREQ(v.CRBInit, "1.2.3");
    EXPECT_STREQ(v.NicBiosBoot, "3.0.1.5");
    EXPECT_STREQ(v.NicEFIBoot, "2.0.1.3");
    EXPECT_STREQ(v.iSCSIBiosBoot, "2.1");
    EXPECT_STREQ(v.iSCSIEFIBoot, "2.1.3");
    EXPECT_STREQ(v.NicFCodeBoot, "");  // no FCode image: its text stays empty
    EXPECT_STREQ(v.PegTune, "");
}

TEST(ImageVersions, AFailedComponentWalkIsReported) {
    install();
    Buf image = ImageBuilder().serves(0x8020).add({0x70, trailer_blob(0x40400000, 1, 2, 3)}).build();
    // The trailer blob is the only component, so the image's last byte belongs to it.
    image.back() ^= 1;  // the CRBINIT sum no longer holds
    VNFU_FW_IMAGE_VERSIONS v;
    EXPECT_EQ(vnfuGetFirmwareImageVersion(&v, image), 9);
    // The multiboot text is filled in although the call fails with 9, so a caller must go by the
    // return code and not by a filled field.
    EXPECT_STREQ(v.MultiBootVersion, "4.08.12");
    EXPECT_STREQ(v.CRBInit, "");
    EXPECT_EQ(vnfuGetFirmwareImageVersion(nullptr, image), 1);
}

TEST(ImageVersions, MultibootRecordWithoutATable) {
    install();
    VNFU_FW_IMAGE_VERSIONS v;
    // One byte too short: 0xC0001 bytes are refused, and the push_back below reaches 0xC0002,
    // which is accepted.
    Buf image(0xC0001, 0xFF);
    EXPECT_EQ(vnfuGetFirmwareImageVersion(&v, image), 25);
    EXPECT_TRUE(logged("vnfuValidateMBV: Image too small"));
    image.push_back(0xFF);
    // The record starts at 0xBFFC0 with its four-byte signature, followed by major, minor and
    // sub-minor: 3, 1, 7 give 3.01.07.
    std::memcpy(&image[0xBFFC0], "VMBV", 4);
    image[0xBFFC4] = 3;
    image[0xBFFC5] = 1;
    image[0xBFFC6] = 7;
    ASSERT_EQ(vnfuGetFirmwareImageVersion(&v, image), 0);
    EXPECT_STREQ(v.MultiBootVersion, "3.01.07");
    EXPECT_STREQ(v.MultiBootVersionF2, "3.1.7");
    image[0xBFFC0] = 'X';
    // A bad signature and a short image share code 25, so only the log text tells them apart.
    EXPECT_EQ(vnfuGetFirmwareImageVersion(&v, image), 25);
    EXPECT_TRUE(logged("vnfuValidateMBV: Invalid signature"));
}

namespace {

// The regions an R4V adapter's flash versions are read from.
void r4v_flash() {
    fake().regions[0x81] = vpd("ADAPTER", {{"RM", "040812"}}, 256);
    fake().regions[0x97] = firmware_blob(5, 6, 7);
    fake().regions[0x2E] = rom_chain({{0, 0x8020, 0x31, 0x05}});
    fake().regions[0x07] = rom_chain({{0, 0x8021, 2, 1}});
    fake().regions[0x4F] = rom_chain({{3, 0x8022, 0x21, 0x03}});
    fake().regions[0x73] = trailer_blob(0x40400001, 1, 1, 1);
    fake().regions[0x70] = trailer_blob(0x40400000, 2, 2, 2);
    fake().regions[0x72] = trailer_blob(0x40400002, 3, 3, 3);
}

}  // namespace

TEST(FlashVersions, R4VRegionByRegion) {
    install();
    r4v_flash();
    VNFU_FW_IMAGE_VERSIONS v;
    ASSERT_EQ(vnfuGetFlashVersions(nullptr, 0x8020, 0x58, &v), 0);
    EXPECT_STREQ(v.MultiBootVersion, "4.08.12");
    // Read from flash, the firmware version has no padding zeros, while the same blob inside an
    // image gives 5.06.07.
    EXPECT_STREQ(v.NICFirmwareVersion, "5.6.7");  // region 0x97: this table has no 0x74
    EXPECT_STREQ(v.NicBiosBoot, "3.0.1.5");
    EXPECT_STREQ(v.FCoEBiosBoot, "2.1");
    EXPECT_STREQ(v.iSCSIEFIBoot, "2.1.3");
    EXPECT_STREQ(v.PegTune, "1.1.1");
    EXPECT_STREQ(v.BootLoader, "3.3.3");

    fake().fail_read_region = 0x2E;
    EXPECT_EQ(vnfuGetFlashVersions(nullptr, 0x8020, 0x58, &v), 1);
    EXPECT_STREQ(v.NICFirmwareVersion, "5.6.7");  // earlier steps stay
    EXPECT_STREQ(v.NicBiosBoot, "");
    // No region has this number, so reads succeed again and the next error comes from the erased
    // region alone.
    fake().fail_read_region = 0xFFFFFFFF;
    fake().regions.erase(0x72);
    EXPECT_EQ(vnfuGetFlashVersions(nullptr, 0x8020, 0x58, &v), VNFU_STATUS_REGION_NOT_IN_FLT);
    EXPECT_EQ(vnfuGetFlashVersions(nullptr, 0x8021, 0x58, &v), 2);
    EXPECT_EQ(vnfuGetFlashVersions(nullptr, 0x8020, 0x58, nullptr), 27);
}

TEST(FlashVersions, KestraFirmwareTextsAndFCBoot) {
    install();
    r4v_flash();
    fake().regions.erase(0x07);
    Buf fc(512, ' ');
    // The 29 bytes leave out the terminating zero. The version is found in the middle of the
    // buffer, without the two blanks before it and the blank and dollar sign after it.
    std::memcpy(&fc[100], "Firmware Version  9.1.2 $more", 29);
    fake().regions[0xA4] = fc;
    fake().regions[0x01] = fc;
    // On this adapter region 0x07 supplies the FC boot version and 0xA2 the FCoE one, whereas the
    // R4V test gets its FCoE version from 0x07.
    fake().regions[0x07] = rom_chain({{0, 0x2031, 0, 3}});
    fake().regions[0xA2] = rom_chain({{0, 0x8031, 1, 4}});
    VNFU_FW_IMAGE_VERSIONS v;
    ASSERT_EQ(vnfuGetFlashVersions(nullptr, 0x8030, 1, &v), 0);
    EXPECT_STREQ(v.FCoEFirmwareVersion, "9.1.2");
    EXPECT_STREQ(v.FCFirmwareVersion, "9.1.2");
    EXPECT_STREQ(v.FCBiosBoot, "0.3");
    EXPECT_STREQ(v.FCoEBiosBoot, "1.4");
}
