// Card types, chip revisions and whether an image fits an adapter.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_cardtype.h"

#include <gtest/gtest.h>

#include <functional>

using namespace flashtest;

namespace {

// A good R4V image for card type 2: CRBINIT, firmware, NIC boot code.
ImageBuilder r4v_image() {
    // The order of the components matters to the tests that damage the image: CRBINIT lies right
    // behind the table and the firmware 256 bytes further on. All three carry card type 2 as their
    // last matching value, so an adapter of another type finds nothing here.
    return ImageBuilder()
        .serves(0x8020)
        .list({2, {{0x8020, 0x1077, 0x0001}}})
        .add({0x70, trailer_blob(0x40400000, 1, 2, 3), 1, 2, 3, 2})
        .add({0x97, firmware_blob(5, 6, 7), 5, 6, 7, 2})
        .add({0x2E, rom_chain({{0, 0x8020}, {3, 0x8020}}), 1, 0, 0, 2});
}

}  // namespace

TEST(CardTypes, Compare) {
    const struct {
        uint16_t entry, adapter;
        // Card types match on a shared bit: 6 and 4 have bit 2 in common, 3 and 4 have none. Zero
        // matches zero, and an entry of 0x8000 matches adapter type 4 without any common bit.
        bool match;
    } rows[] = {{0x8000, 4, true}, {3, 4, false}, {6, 4, true}, {0, 0, true}, {4, 0, false}, {4, 0x8004, true}};
    for (const auto& r : rows) EXPECT_EQ(vnfuCardTypeCompare(r.entry, r.adapter), r.match) << r.entry << " " << r.adapter;
}

TEST(CardTypes, ListEntriesServeTheirFamily) {
    const ILT_CardTypeList_Entry_t any_r4v{0x1077, 0x8020, 0xFFFF, 0xFFFF};
    // 0xFFFF in the entry accepts any subsystem ID, and the exact entry below shows that it works
    // from the adapter's side too. The device is compared by family, so 0x8021 fits an entry for
    // 0x8020 but 0x8030 doesn't.
    EXPECT_TRUE(vnfuILT_CardTypeList_CompareSignature(&any_r4v, 0x8021, 0x1234, 0x5678));
    EXPECT_FALSE(vnfuILT_CardTypeList_CompareSignature(&any_r4v, 0x8030, 0x1234, 0x5678));
    const ILT_CardTypeList_Entry_t exact{0x1077, 0x8030, 0x1590, 0x0001};
    EXPECT_TRUE(vnfuILT_CardTypeList_CompareSignature(&exact, 0x8031, 0xFFFF, 0xFFFF));
    EXPECT_FALSE(vnfuILT_CardTypeList_CompareSignature(&exact, 0x8031, 0x0002, 0x1590));
    const ILT_CardTypeList_Entry_t other_vendor{0x8086, 0x8030, 0xFFFF, 0xFFFF};
    EXPECT_FALSE(vnfuILT_CardTypeList_CompareSignature(&other_vendor, 0x8030, 1, 1));
    EXPECT_FALSE(vnfuILT_CardTypeList_CompareSignature(nullptr, 0x8030, 1, 1));

    install();
    const Buf one = ImageBuilder().serves(0x8020).build();
    EXPECT_EQ(vnfuILT_CardTypeList_GetMyCardTypeFromCardList(one, 0x8020, 1, 2), 0);
    const Buf two = ImageBuilder().serves(0x8020).list({2, {{0x8020, 0x1077, 0x0009}}}).build();
    // With the default list alone the plain look-up gives 0, but beside a further list that
    // default no longer counts and an unnamed adapter gets -1. The R4V look-up still answers 0.
    // The header check below sides with the plain one and refuses the adapter.
    EXPECT_EQ(vnfuILT_CardTypeList_GetMyCardTypeFromCardList(two, 0x8020, 1, 0x1077), -1);
    EXPECT_EQ(vnfuILT_R4VCardTypeList_GetMyCardTypeFromCardList(two, 0x8020, 1, 0x1077), 0);
    EXPECT_EQ(vnfuValidateILTImageHeader(0x8020, 1, 0x1077, two), 5);
    EXPECT_TRUE(logged("vnfuValidateILTImageHeader: No matching card type!"));
    EXPECT_EQ(vnfuValidateILTImageHeader(0x8020, 9, 0x1077, two), 0);
    EXPECT_EQ(vnfuValidateILTImageHeader(0x8030, 9, 0x1077, two), 5);
}

TEST(ChipRevisions, FamilyTableAndImageFirmware) {
    install();
    const struct {
        uint32_t device, rev;
        // Status 3 is a known device with a revision that isn't accepted, and 2 an unknown device.
        // The limits differ within a family: 0x54 passes for 0x8020, while 0x5B fails for 0x8021.
        VNFU_STATUS st;
    } rows[] = {{0x8021, 0x5B, 3}, {0x8021, 0x5C, 0}, {0x8021, 0x60, 0}, {0x8020, 0x54, 0}, {0x8020, 0x52, 3},
                {0x8030, 2, 0},    {0x8030, 3, 3},    {0x8040, 0, 3},    {0x8040, 7, 0},    {0x8000, 99, 0},
                {0x1234, 1, 2}};
    for (const auto& r : rows) EXPECT_EQ(vnfuValidateChipRevision(r.device, r.rev), r.st) << r.device << " " << r.rev;
    // The message prints the device in hexadecimal but the revision in decimal: 0x5B is 91.
    EXPECT_TRUE(logged("vnfuValidateChipRevision( 8021, 91 ) fails with error 3"));

    const Buf fw97 = ImageBuilder().serves(0x8020).add({0x97, firmware_blob(1, 2, 3)}).build();
    // Without a revision in the table entry, the firmware's region type decides: type 0x97 doesn't
    // serve revision 0x54, type 0x74 does.
    EXPECT_EQ(vnfuValidateILTChipVersion(0x54, fw97), 26);
    EXPECT_EQ(vnfuValidateILTChipVersion(0x58, fw97), 0);
    EXPECT_EQ(vnfuValidateILTChipVersion(0, fw97), 26);
    const Buf fw74 = ImageBuilder().serves(0x8020).add({0x74, firmware_blob(1, 2, 3)}).build();
    EXPECT_EQ(vnfuValidateILTChipVersion(0x54, fw74), 0);
    const Buf named = ImageBuilder()
                          .serves(0x8020)
                          .add({0x74, firmware_blob(1, 2, 3), 1, 0, 0, 0, 0x54})
                          .add({0x97, firmware_blob(1, 2, 3), 1, 0, 0, 0, 0x58})
                          .build();
    // Entries that name a revision serve just that one, so 0x5C finds nothing between 0x54 and
    // 0x58, and the result is 26.
    EXPECT_EQ(vnfuValidateILTChipVersion(0x5C, named), 26);
    EXPECT_EQ(vnfuValidateILTChipVersion(0x58, named), 0);
    EXPECT_EQ(vnfuValidateILTChipVersion(0x58, Buf(31, 0)), 5);
    EXPECT_EQ(vnfuValidateILTChipVersion(0x58, Buf(64, 0)), 6);
}

TEST(ImageForAdapter, MalformedImagesAreRefusedWithTheirStatus) {
    const struct {
        const char* name;
        std::function<void(Buf&)> damage;
        // Two damages, the missing signature and table version 3, are refused by the header check
        // alone; the component check still returns 0 for them. It must therefore not stand in for
        // the header check.
        VNFU_STATUS header, components;
    } rows[] = {
        {"good", [](Buf&) {}, 0, 0},
        {"257 entries", [](Buf& b) { put16(b, kNumEntriesOff, 257); }, 25, 9},
        {"no entry", [](Buf& b) { put16(b, kNumEntriesOff, 0); }, 25, 9},
        {"odd tableLength", [](Buf& b) { put16(b, kTableLengthOff, get16(b, kTableLengthOff) + 1); }, 25, 9},
        {"tableLength beyond the buffer", [](Buf& b) { put16(b, kTableLengthOff, 0xFFFE); }, 25, 9},
        {"component past the end", [](Buf& b) { put16(b, region_entry_off(1) + 12, 1); }, 25, 9},
        {"a list of 1025", [](Buf& b) { put16(b, card_header_off(3) + 10, 1025); }, 25, 9},
        {"no signature", [](Buf& b) { b[0] = 'X'; }, 6, 0},
        {"table version 3", [](Buf& b) { put16(b, 4, 3); }, 25, 0},
        {"too small", [](Buf& b) { b.resize(20); }, 5, 9},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        install();
        Buf image = r4v_image().build();
        r.damage(image);
        // Built after the damage, since one row shrinks the buffer and anything taken earlier
        // would hold the old length.
        const flash::Bytes b(image);
        EXPECT_EQ(vnfuValidateILTImageHeader(0x8020, 0x0001, 0x1077, b), r.header);
        MultibootVersions v{};
        // Components are only ever looked at in a table that passed the
        // structural check; the count check refuses the rest on its own too.
        const VNFU_STATUS comps = vnfuILT_ValidateILTHeader(b) ? vnfuValidateImageForCardType(0x8020, 0x58, b, 2, &v) : 9;
        EXPECT_EQ(comps, r.components);
    }
}

TEST(ImageForAdapter, ComponentsForTheCardType) {
    install();
    const Buf image = r4v_image().build();
    MultibootVersions v{};
    EXPECT_EQ(vnfuHowManyImagesForCardType(image, 2, 0x58), 3);
    // On success the result is the number of components validated, which has to equal the count
    // passed in; a broken component gives -1. The caller below turns these into 0 and 9.
    EXPECT_EQ(vnfuValidateImageComponents(0x8020, 0x58, image, 3, 2, &v), 3);
    EXPECT_EQ(v.NewMultibootVersionMajor, 4);
    EXPECT_EQ(v.NewR4VFirmwareVersionMajor, 5);
    EXPECT_EQ(v.NewPxeBootVersionMajor, 1);
    EXPECT_EQ(vnfuValidateImageForCardType(0x8020, 0x58, image, 2, &v), 0);

    // A broken component fails the whole validation.
    Buf bad_fw = image;
    // The offset skips the table and the 256 bytes of CRBINIT, then goes 40 bytes into the
    // firmware.
    bad_fw[r4v_image().table_size() + 256 + 40] ^= 1;  // firmware body: its sum no longer holds
    EXPECT_EQ(vnfuValidateImageComponents(0x8020, 0x58, bad_fw, 3, 2, &v), -1);
    EXPECT_EQ(vnfuValidateImageForCardType(0x8020, 0x58, bad_fw, 2, &v), 9);
}

TEST(ImageForAdapter, DefaultListFirstGivesNothingToWriteAndIsRefused) {
    install();
    // The adapter is in the default list placed first, so its card type is 0
    // and no component (all typed 2) is meant for it.
    const Buf image = r4v_image().build();
    // List 2 names this very adapter, yet the look-up settles on the first list that fits.
    const int card = vnfuILT_R4VCardTypeList_GetMyCardTypeFromCardList(image, 0x8020, 0x0001, 0x1077);
    ASSERT_EQ(card, 0);
    EXPECT_EQ(vnfuHowManyImagesForCardType(image, static_cast<VN_UINT16>(card), 0x58), 0);
    MultibootVersions v{};
    EXPECT_EQ(vnfuValidateImageForCardType(0x8020, 0x58, image, static_cast<VN_UINT16>(card), &v), 9);
    EXPECT_TRUE(logged("image holds no component for cardtype 0"));

    // Only one entry, the timestamp: nothing for any adapter either.
    const Buf empty = ImageBuilder().serves(0x8020).build();
    // The header alone is acceptable, so only the component count keeps an image with nothing to
    // write from passing as a success.
    EXPECT_EQ(vnfuValidateILTImageHeader(0x8020, 1, 1, empty), 0);
    EXPECT_EQ(vnfuValidateImageForCardType(0x8020, 0x58, empty, 0, &v), 9);
}

TEST(FamilyValidators, UnknownRegionsAndVersionWalk) {
    install();
    const ILT_Region_t unknown{0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    const Buf image = ImageBuilder().build();
    EXPECT_EQ(vnfuValidateR4VImages(unknown, image, nullptr), 0);
    EXPECT_EQ(vnfuValidateKestraImages(unknown, image, nullptr), 0);
    EXPECT_EQ(vnfuValidateVintraImages(unknown, image, nullptr), 0);
    // The family validators log an unknown region and let it pass with 0, whereas the general one
    // reports -2. A caller that needs unknown regions refused can't rely on the family functions.
    EXPECT_EQ(vnfuValidateImages(unknown, image, nullptr), -2);
    EXPECT_TRUE(logged("ValidateR4VImages: Unrecognized Image Region Type... 0x55"));
    const ILT_Region_t board{0x71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    EXPECT_EQ(vnfuValidateKestraImages(board, image, nullptr), 0);
    EXPECT_TRUE(logged("vnfuValidateKestraImages: Unrecognized Image Region Type... 0x71"));

    MultibootVersions v{};
    EXPECT_EQ(vnfuGetImageFWVersions(r4v_image().build(), &v), 0);
    EXPECT_EQ(v.NewCRBinitVersionSubMinor, 3);
    Buf bad = r4v_image().build();
    // Ten bytes behind the table is inside CRBINIT, the first component.
    bad[r4v_image().table_size() + 10] ^= 1;  // CRBINIT sum
    EXPECT_EQ(vnfuGetImageFWVersions(bad, &v), 9);
    const Buf tazmir = ImageBuilder().serves(0x8000).add({0x40, {}, 3, 4, 5}).add({0x01, {}}).build();
    // The walk ends with status 2, yet the version fields from the 0x40 entry, 3.4.5, are already
    // filled in. A non-zero status doesn't mean the structure was left untouched.
    EXPECT_EQ(vnfuGetImageFWVersions(tazmir, &v), 2);
    EXPECT_EQ(v.NewMpiFwVersionMinor, 4);
}
