// Boot-code patches for one adapter (BIOS, EFI, FCode), the whole-chain
// walks, the chain checks against a device ID, and the chip-defaults carry-over.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_bios.h"
#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_components.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace flashtest;

namespace {

// BIOS, EFI and FCode images, each one 512-byte block, so they start at 0, 512 and 1024. They are
// built for 0x8000, which makes a patched device ID easy to tell from an untouched one.
const std::vector<RomImage> kFCoE = {{0, 0x8000, 1, 0, 1, 0x1077, "8021", 0x10}, {3, 0x8000}, {1, 0x8000}};

// Only the low byte of the sum counts: an option ROM image is well formed when its bytes add up to
// 0 modulo 256. The range must lie inside the buffer, as nothing here checks it.
uint8_t sum8(const Buf& b, size_t off, size_t n) {
    return static_cast<uint8_t>(std::accumulate(b.begin() + off, b.begin() + off + n, 0u));
}

// The device ID sits 6 bytes into the PCI data structure, behind its 4-byte signature and the
// vendor ID. The offset passed in is the start of an image within the chain, not of the structure.
uint16_t did_of(const Buf& chain, size_t image_off) { return get16(chain, image_off + kPcirOff + 6); }

}  // namespace

TEST(BootCodePatch, R4VFCoEChainForItsDevice) {
    install();
    Buf chain = rom_chain(kFCoE);
    ASSERT_EQ(vnfuUpdateAllPciHeaders(chain, 0x1590, 0x00AA, 0x8021, "QX-MODEL"), 0);
    EXPECT_EQ(chain[20], 0x33);
    // The ID is stored low byte first, so 0x8021 appears as 21 80.
    EXPECT_EQ(chain[42], 0x21);
    EXPECT_EQ(chain[43], 0x80);
    EXPECT_EQ(get16(chain, 32), 0x1590);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&chain[9]), 4), "8021");
    // Four spaces follow the model, then a zero byte. Reading the field as a C string also proves
    // the terminator, since without it more text would follow.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&chain[68])), "QX-MODEL    ");
    EXPECT_EQ(did_of(chain, 512), 0x8021);
    EXPECT_EQ(did_of(chain, 1024), 0x8021);
    // The renewed checksum makes every byte of the BIOS image sum to 0.
    EXPECT_EQ(sum8(chain, 0, 512), 0);

    // The same chain for the iSCSI function: the BIOS patch knows neither
    // look-up, the walk stops at the first image.
    Buf other = rom_chain(kFCoE);
    EXPECT_EQ(vnfuUpdateAllPciHeaders(other, 0x1590, 0x00AA, 0x8022, "QX"), 9);
    // The EFI image keeps its built-in ID because the failed BIOS patch ended the walk before
    // reaching it.
    EXPECT_EQ(did_of(other, 512), 0x8000);
    EXPECT_TRUE(logged("vnfuUpdateImage: Unknown hardware type (CHX8022)!"));
}

TEST(BootCodePatch, KestraFCKeepsTheTypeCodeAndOlderWalkRefusesPXE) {
    install();
    Buf chain = rom_chain({{0, 0x8000, 1, 0, 1, 0x1077, "2031", 0x5A}});
    ASSERT_EQ(vnfuUpdateAllPciHeaders(chain, 1, 2, 0x2031, "M"), 0);
    // For this device the patch writes the ID but has no type code of its own, so the value the
    // image came with stays.
    EXPECT_EQ(chain[20], 0x5A);
    EXPECT_EQ(chain[42], 0x31);
    EXPECT_EQ(chain[43], 0x20);

    Buf pxe = rom_chain({{2, 0x8000}, {3, 0x8000}});
    // The newer walk passes over the leading image of type 2 and still patches the EFI image
    // behind it; the older walk refuses the same chain.
    EXPECT_EQ(vnfuUpdateAllPciHeaders(pxe, 1, 2, 0x8021, "M"), 0);
    EXPECT_EQ(did_of(pxe, 512), 0x8021);
    Buf pxe_old = rom_chain({{2, 0x8000}, {3, 0x8000}});
    EXPECT_EQ(flash::older::UpdateAllPciHeaders(pxe_old, 1, 2, 0x8001, "M"), 22);

    // Tazmir FCoE through the older walk: byte 20 0x32, accepted.
    Buf tazmir = rom_chain({{0, 0x8000, 1, 0, 1, 0x1077, "8001", 0x10, true}});
    EXPECT_EQ(flash::older::UpdateAllPciHeaders(tazmir, 1, 2, 0x8001, "M"), 0);
    EXPECT_EQ(tazmir[20], 0x32);
}

TEST(BootCodePatch, ISCSIWalk) {
    install();
    Buf chain = rom_chain({{0, 0x8000, 1, 0, 1, 0x1077, "8022", 0x10}, {3, 0x8000}});
    chain[512] = 0;  // second image without its ROM signature
    // Once the first image is patched, a damaged second one is only logged and the iSCSI walk
    // still succeeds. The general walk below answers the same damage with 22, so the two results
    // can't be treated alike.
    EXPECT_EQ(vnfuUpdateiSCSIPciHeaders(chain, 1, 2, 0x8022, "M"), 0);
    EXPECT_EQ(chain[20], 0x35);
    EXPECT_TRUE(logged("UpdateiSCSIPciHeaders: Invalid PCI header!"));
    Buf again = rom_chain({{0, 0x8000, 1, 0, 1, 0x1077, "8022", 0x10}, {3, 0x8000}});
    again[512] = 0;
    EXPECT_EQ(vnfuUpdateAllPciHeaders(again, 1, 2, 0x8021, "M"), 22);
    Buf pxe_only = rom_chain({{2, 0x8000}});
    EXPECT_EQ(vnfuUpdateiSCSIPciHeaders(pxe_only, 1, 2, 0x8022, "M"), 22);
}

TEST(BiosPatch, ModelTextStaysInsideItsField) {
    struct Case {
        const char* model;
        bool older;
        // The field is 19 bytes. The newer patch takes at most 17 characters and adds up to four
        // spaces, cut at the end of the field: 17 + 2. The older one takes 18 and adds a single
        // space. A full field has no terminating zero.
        const char* field;  // bytes 68-86 as text, '.' for 0
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", false, "ABCDEFGHIJKLMNOPQ  "},
        {"", false, "    ..............."},
        {"ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOPQR "},
        {"", true, " .................."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Buf image = rom_chain({{0, 0x8021}});
        // The filler differs from both zero and space, so the loop at the end can show that
        // nothing was written from byte 87 on.
        std::fill(image.begin() + 68, image.begin() + 100, 0xEE);
        if (c.older)
            flash::older::UpdateImage(2, 1, image, c.model, "CHX8001", 0);
        else
            vnfuUpdateImage(2, 1, image, c.model, "CHX8021", 0);
        std::string field;
        for (size_t i = 68; i < 87; ++i) field += image[i] ? static_cast<char>(image[i]) : '.';
        EXPECT_EQ(field, c.field);
        for (size_t i = 87; i < 100; ++i) EXPECT_EQ(image[i], 0xEE) << "byte " << i;
    }
}

TEST(BiosPatch, LookUpTables) {
    install();
    struct Case {
        uint16_t device;
        bool iscsi;
        int result;
        int type_code;  // -1 unchanged
        // The ID and the result are separate matters: 0x8001 through the iSCSI patch returns 9 but
        // has its ID written, while 0x8022 through the plain patch gets 9 and no ID. A failing
        // status therefore doesn't mean an unchanged image.
        bool did_written;
    };
    const Case cases[] = {
        {0x8031, false, 0, -1, true},  {0x8001, true, 9, -1, true},  {0x8022, false, 9, -1, false},
        {0x8022, true, 0, 0x35, true}, {0x8044, false, 0, 0x44, true}, {0x1234, false, 9, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Buf image = rom_chain({{0, 0x8021, 1, 0, 1, 0x1077, "0000", 0x10}});
        const std::string chip = flash::chip_type_text(c.device);
        const int rc = c.iscsi ? vnfuUpdateiSCSIImage(0, 0x1590, image, "M", chip.c_str(), 0)
                               : vnfuUpdateImage(0, 0x1590, image, "M", chip.c_str(), 0);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(image[20], c.type_code < 0 ? 0x10 : c.type_code);
        // Bytes 42 and 43 are zero in a freshly built image, hence the 0 for rows whose ID isn't
        // written.
        EXPECT_EQ(get16(image, 42), c.did_written ? c.device : 0);
        EXPECT_EQ(get16(image, 32), 0x1590);  // written all the same
    }
    Buf efi = rom_chain({{3, 0x8000}});
    // An unknown chip gives 1 here but 9 in the older function, which doesn't know CHX8021 either.
    // The one image can serve all three calls because its ID is checked only after the last.
    EXPECT_EQ(vnfuUpdateImageEFI(0, 0, efi, "CHX9999", 0), 1);
    EXPECT_EQ(flash::older::UpdateImageEFI(0, 0, efi, "CHX8021", 0), 9);
    EXPECT_EQ(flash::older::UpdateImageEFI(0, 0, efi, "CHX8001", 0), 0);
    EXPECT_EQ(did_of(efi, 0), 0x8001);
}

TEST(BiosPatch, ChecksumCoversEveryByte) {
    Buf image = rom_chain({{0, 0x8021, 1, 0, 2}});
    image[1022] = 0x5A;  // the byte before the checksum byte counts too
    // With false the call reports that the sum doesn't hold; with true it renews the checksum byte
    // and reports success.
    EXPECT_FALSE(vnfuComputeChecksum(false, image, 0));
    EXPECT_TRUE(vnfuComputeChecksum(true, image, 0));
    EXPECT_EQ(sum8(image, 0, 1024), 0);

    // A size byte reaching past the buffer: nothing read there, nothing written.
    Buf cut = image;
    // Byte 2 counts 512-byte blocks, so 3 claims 1536 bytes of a 1024-byte buffer. A count of 0 is
    // refused as well.
    cut[2] = 3;
    const Buf before = cut;
    EXPECT_FALSE(vnfuComputeChecksum(true, cut, 0));
    EXPECT_EQ(cut, before);
    cut[2] = 0;
    EXPECT_FALSE(vnfuComputeChecksum(true, cut, 0));
}

TEST(BiosPatch, Checks) {
    Buf standard = rom_chain({{0, 0x8021, 1, 0, 1, 0x1077, "8021", 0x33}});
    standard[100] ^= 0xFF;  // a standard BIOS image is not summed
    EXPECT_EQ(vnfuValidate(standard, "8021", 0), 0);
    EXPECT_EQ(vnfuValidate(standard, "8022", 0), 10);

    Buf common = rom_chain({{0, 0x8021, 1, 0, 1, 0x1077, "8021", 0x33, true}});
    EXPECT_EQ(vnfuValidate(common, "8021", 0), 0);
    common[20] = 0x32;
    EXPECT_EQ(vnfuValidate(common, "8021", 0), 10);
    // The edit of byte 20 changed the sum, and that is noticed only where the type code is
    // accepted: for 8021 the code itself fails first, with 10.
    EXPECT_EQ(vnfuValidate(common, "8001", 0), 12);  // 0x32 is allowed there, but the sum is now off
    EXPECT_EQ(flash::older::Validate(common, "8031", 0), 10);

    // EFI: the second hex digit of the device ID's high byte, or a 5 there.
    for (uint16_t did : {0x8021, 0x1521, 0x0021, 0x8121}) {
        Buf efi = rom_chain({{3, did}});
        // 0x80 and 0x00 have 0 as the second digit and 0x15 has 5, so all three pass for device
        // 8021. 0x81 has 1 and gives 11.
        EXPECT_EQ(vnfuValidateEFI(efi, "8021", 0), (did == 0x8121) ? 11 : 0) << did;
    }
    Buf no_sig = rom_chain({{3, 0x8021}});
    no_sig[0] = 0;
    EXPECT_EQ(vnfuValidateEFI(no_sig, "8021", 0), 7);
    EXPECT_EQ(flash::older::ValidateEFI(no_sig, "8021", 0), 23);

    Buf nic = rom_chain({{0, 0x8020}});
    EXPECT_EQ(ValidateBIOS(nic, 0x8020), 0);
    EXPECT_EQ(ValidateBIOS(nic, 0x8030), 1);
    // The newer and older checks answer the same mismatch with different codes, 1 and 10, so a
    // caller can rely only on zero meaning a match.
    EXPECT_EQ(flash::older::ValidateBIOS(nic, 0x8030), 10);
    Buf fcode = rom_chain({{1, 0x8020}});
    EXPECT_EQ(ValidateNicFCode(fcode, 0x8020), 0);
    EXPECT_EQ(flash::older::ValidateNicFCode(fcode, 0x8021), 11);
}

TEST(BootCodeValidation, DeviceMismatchFailsTheChain) {
    install();
    struct Case {
        const char* name;
        int (*walk)(flash::Bytes, VN_UINT16);
        std::vector<RomImage> images;
        uint16_t device;
        // These walks return 1 for a good chain and 0 for a bad one, the reverse of the
        // single-image checks, where 0 is success.
        int valid;
    };
    const Case cases[] = {
        {"FCoE good", vnfuValidateFCoEPciHeaders, {{0, 0x8021}, {3, 0x8021}, {1, 0x8021}}, 0x8021, 1},
        {"FCoE EFI of another device", vnfuValidateFCoEPciHeaders, {{0, 0x8021}, {3, 0x8121}}, 0x8021, 0},
        {"FCoE FCode of another device", vnfuValidateFCoEPciHeaders, {{1, 0x8121}}, 0x8021, 0},
        {"iSCSI EFI of another device", vnfuValidateiSCSIPciHeaders, {{3, 0x8122}}, 0x8022, 0},
        {"NIC good", vnfuValidateNICPciHeaders, {{0, 0x8020}, {2, 0x8020}, {3, 0x8020}, {1, 0x8020}}, 0x8020, 1},
        {"NIC BIOS of another device", vnfuValidateNICPciHeaders, {{0, 0x8030}}, 0x8020, 0},
        {"NIC PXE of another device", vnfuValidateNICPciHeaders, {{2, 0x8030}}, 0x8020, 0},
        {"NIC FCode of another device", vnfuValidateNICPciHeaders, {{1, 0x8021}}, 0x8020, 0},
        {"older NIC BIOS of another device", flash::older::ValidateNICPciHeaders, {{0, 0x8030}}, 0x8020, 0},
        {"older FCoE with PA-RISC", flash::older::ValidateFCoEPciHeaders, {{2, 0x8001}}, 0x8001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.walk(rom_chain(c.images), c.device), c.valid);
    }
    // Clearing the log makes sure the message found below comes from the chain built without its
    // last-image mark, not from an earlier row.
    fake().log.clear();
    EXPECT_EQ(vnfuValidateFCoEPciHeaders(rom_chain({{0, 0x8021}}, false), 0x8021), 0);
    EXPECT_TRUE(logged("ValidateFCoEPciHeaders: Last Image not found"));
    EXPECT_EQ(vnfuValidateNICPciHeaders(rom_chain({{0, 0x8020}}, false), 0x8020), 0);
    EXPECT_TRUE(logged("ValidateNICPciHeaders: Last Image not found"));
}

TEST(BootCodeValidation, LocatorBehindTheChain) {
    install();
    const Buf chain = rom_chain({{0, 0x8021}, {3, 0x8021}});
    Buf with_locator = chain;
    append(with_locator, flt_locator(0x3F1000));
    Buf bad_locator = with_locator;
    // One flipped bit is enough for the R4V check to refuse the component. A locator that is
    // absent altogether is accepted, and the Kestra check passes whatever bytes follow its chain.
    bad_locator.back() ^= 1;
    const Buf kestra = rom_chain({{0, 0x8031}});
    Buf kestra_bad = kestra;
    append(kestra_bad, Buf(16, 0xFF));
    struct Case {
        const char* name;
        Buf comp;
        bool kestra;
        bool valid;
    } cases[] = {
        {"R4V chain alone", chain, false, true},
        {"R4V chain with its locator", with_locator, false, true},
        {"R4V chain with a broken locator", bad_locator, false, false},
        {"Kestra chain with a broken locator", kestra_bad, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buf image = ImageBuilder().serves(0x8020).add({c.kestra ? uint16_t{0xA2} : uint16_t{0x07}, c.comp}).build();
        auto region = vnfuILT_Region_GetRegionByIndex(image, 0);
        ASSERT_TRUE(region);
        MultibootVersions v{};
        const bool ok = c.kestra ? vnfuValidateKestraFCoEBootCode(image, *region, &v, 0x8031)
                                 : vnfuValidateR4VFCoEBootCode(image, *region, &v);
        EXPECT_EQ(ok, c.valid);
    }
}

TEST(ChxDefaults, CarriedIntoEachX86ImageWithinBounds) {
    install();
    Buf old_code = rom_chain({{0, 0x8021, 1, 0, 2}});
    // The text SVID marks the two bytes behind it, 32 and 33, as values to carry over; MECHX marks
    // the start of the settings block in the same way. The block may lie at different offsets in
    // the old and new images, here 300 and 700.
    std::memcpy(&old_code[28], "SVID", 4);
    old_code[32] = 0x11;
    old_code[33] = 0x22;
    std::memcpy(&old_code[300], "MECHX ", 6);
    for (size_t i = 306; i < 1000; ++i) old_code[i] = static_cast<uint8_t>(i | 1);

    Buf fresh = rom_chain({{3, 0x8021}, {0, 0x8021, 1, 0, 2}});
    std::memcpy(&fresh[512 + 28], "SVID", 4);
    std::memcpy(&fresh[512 + 700], "MECHX ", 6);  // 702 + 512 would pass the image's end
    // The EFI image in front has no such settings and must come through byte for byte.
    const Buf efi_before(fresh.begin(), fresh.begin() + 512);
    ASSERT_EQ(vnfuPreserveCHXDefaults(old_code, fresh, 0x10000), 0);
    EXPECT_EQ(Buf(fresh.begin(), fresh.begin() + 512), efi_before);
    EXPECT_EQ(fresh[512 + 32], 0x11);
    EXPECT_EQ(fresh[512 + 33], 0x22);
    // Copied up to the end of the x86 image (1024 bytes), no further.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fresh[512 + 700]), 6), "MECHX ");
    EXPECT_EQ(fresh[512 + 706], old_code[306]);
    // Old and new positions differ by 400, so byte 1022 of the new image comes from old byte 622.
    // Byte 1023 is left for the checksum, which is renewed after the copy.
    EXPECT_EQ(fresh[512 + 1022], old_code[302 + 320]);
    EXPECT_EQ(fresh.size(), 512u + 1024u);
    EXPECT_EQ(sum8(fresh, 512, 1024), 0);

    Buf zero = rom_chain({{0, 0x8021}});
    // A zero length gives the walk no way to reach a next image, so the call fails instead of
    // looping.
    zero[2] = 0;
    EXPECT_EQ(vnfuPreserveCHXDefaults(old_code, zero, 0x10000), -1);
    EXPECT_TRUE(logged("Skipping initial image with length 0."));
    Buf big = rom_chain({{0, 0x8021, 1, 0, 4}});
    // The image claims 4 blocks, 2048 bytes, which is more than the limit of 1024 passed in.
    EXPECT_EQ(vnfuPreserveCHXDefaults(old_code, big, 1024), -1);
}
