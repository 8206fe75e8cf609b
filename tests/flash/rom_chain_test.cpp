// PCI expansion-ROM chains: the bounded walk to the boot-code end in each
// library generation, the boot-version reader and the FLT locator.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_components.h"
#include "flash/vnfu_flt.h"
#include "flash/vnfu_rom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace flashtest;

namespace {

// x86, EFI and FCode images of one 512-byte block each, so they start at 0, 512 and 1024 and the
// chain ends at 1536.
const std::vector<RomImage> kThree = {{0, 0x8021, 2, 1}, {3, 0x8021, 3, 4}, {1, 0x8021, 5, 6}};

// A null `damage` leaves the chain as built. An empty end means that the walk of that generation,
// newer or older, must report no boot-code end.
struct WalkCase {
    const char* name;
    std::vector<RomImage> images;
    std::function<void(Buf&)> damage;
    std::optional<size_t> newer_end, older_end;
};

}  // namespace

TEST(RomChain, WalksAreBoundedByTheBuffer) {
    // Index 3 is one past the last image, which makes this the end of the chain: 3 * 512 = 1536.
    const size_t three = rom_image_off(kThree, 3);
    // Damage is placed by image start plus field: 24 holds the offset of the PCIR record, and
    // within that record 16 is the image length in blocks and 21 the last-image mark. A length of
    // 900 blocks, for example, claims 460800 bytes in a chain of 1536. Code type 2 is the one case
    // where the generations differ: the newer walk passes over it and the older one stops.
    const WalkCase cases[] = {
        {"three images", kThree, nullptr, three, three},
        {"single last image ends at its length", {{0, 0x8021, 1, 0, 3}}, nullptr, 1536, 1536},
        {"imagelength 0 never advances", kThree, [](Buf& b) { put16(b, kPcirOff + 16, 0); }, std::nullopt, std::nullopt},
        {"last image with imagelength 0", {{0, 0x8021}}, [](Buf& b) { put16(b, kPcirOff + 16, 0); }, std::nullopt,
         std::nullopt},
        {"chain past the end", kThree, [](Buf& b) { b.resize(b.size() - 1); }, std::nullopt, std::nullopt},
        {"second image's length past the end", kThree, [](Buf& b) { put16(b, 512 + kPcirOff + 16, 900); },
         std::nullopt, std::nullopt},
        {"dataoffset past the end", kThree, [](Buf& b) { put16(b, 512 + 24, 0xFFF0); }, std::nullopt, std::nullopt},
        {"no last image", kThree, [](Buf& b) { b[1024 + kPcirOff + 21] = 0; }, std::nullopt, std::nullopt},
        {"device 1 marked last", {{0, 0x8021}, {0, 1}}, nullptr, std::nullopt, std::nullopt},
        {"code type 2", {{0, 0x8021}, {2, 0x8021}, {3, 0x8021}}, nullptr, 1536, std::nullopt},
        {"code type 4", {{4, 0x8021}}, nullptr, std::nullopt, std::nullopt},
        {"no ROM signature", kThree, [](Buf& b) { b[0] = 0; }, std::nullopt, std::nullopt},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buf chain = rom_chain(c.images);
        if (c.damage) c.damage(chain);
        // The copy has exactly the chain's size, so a memory checker can catch a read one byte
        // past the end. The vector would hide it after the case that shrinks it, because resize
        // keeps the old capacity.
        auto exact = std::make_unique<uint8_t[]>(chain.size());
        std::copy(chain.begin(), chain.end(), exact.get());
        const flash::Bytes b(exact.get(), chain.size());
        EXPECT_EQ(vnfuGetBootCodeEnd(b), c.newer_end);
        EXPECT_EQ(GetBootCodeEnd(b), c.older_end);
        MultibootVersions v{};
        // The version reader must succeed exactly when the newer walk finds an end, whatever the
        // older walk says.
        EXPECT_EQ(vnfuGetImageBootVersions(b, &v, VNFU_BOOT_FCOE) == 0, c.newer_end.has_value());
    }
}

TEST(RomChain, RecordAndBufferTests) {
    Buf chain = rom_chain({{0, 0x8020, 7, 9}});
    const flash::Bytes b(chain);
    EXPECT_TRUE(vnfuIsThisPciImage(b));
    EXPECT_TRUE(vnfuIsThisBIOSImage(b));
    EXPECT_TRUE(vnfuIsThisPXEImage(b));  // code type 0 counts as PXE in the newer library
    EXPECT_FALSE(IsThisPXEImage(b));
    EXPECT_TRUE(vnfuIsThisLastImage(b));
    EXPECT_EQ(ImageSectorLength(b), 512u);
    Pci_Header_t h;
    Pci_Data_t d;
    ASSERT_TRUE(vnfuGetHeaderAndData(b, &h, &d));
    // The revision is stored minor byte first, so version 7.9 has its 7 at index 1.
    EXPECT_EQ(d.revisionlevel[1], 7);
    EXPECT_EQ(d.revisionlevel[0], 9);
    EXPECT_TRUE(vnfuCompareSignature(b, "\x55\xAA"));

    // The generations disagree on code type 2 for a single record too, which is why the older walk
    // fails on a chain that holds one.
    Buf pa = rom_chain({{2, 0x8020}});
    EXPECT_TRUE(vnfuIsThisPciImage(pa));
    EXPECT_FALSE(IsThisPciImage(pa));

    // The print goes through the library log, so the fake must be installed before its lines can
    // be checked.
    install();
    vnfuPrintDataStructure(h, d, 1);
    EXPECT_TRUE(logged("Image 1  (Last)"));
    EXPECT_TRUE(logged("Revision  07.09"));
    EXPECT_TRUE(logged("Code Type 00  (Intel X86 PC compatible)"));
}

// One chain is read three times into the same struct, and the protocol argument selects the fields
// that are filled. The x86 image's 2.1 lands in the FCoE BIOS fields first and in the PXE fields
// only after the NIC call, so the check for PXE 0 must stay before that call.
TEST(RomChain, BootVersionsByProtocol) {
    MultibootVersions v{};
    Buf chain = rom_chain({{0, 0x8021, 2, 1}, {3, 0x8021, 4, 3}});
    EXPECT_EQ(vnfuGetImageBootVersions(chain, &v, VNFU_BOOT_FCOE), 0);
    EXPECT_EQ(v.NewFCoEBiosVersionMajor, 2);
    EXPECT_EQ(v.NewFCoEBiosVersionMinor, 1);
    EXPECT_EQ(v.NewFCoEEFIVersionMajor, 4);
    EXPECT_EQ(v.NewFCoEEFIVersionMinor, 3);
    EXPECT_EQ(v.NewPxeBootVersionMajor, 0);
    EXPECT_EQ(vnfuGetImageBootVersions(chain, &v, VNFU_BOOT_NIC), 0);
    EXPECT_EQ(v.NewPxeBootVersionMajor, 2);
    EXPECT_EQ(vnfuGetImageBootVersions(chain, &v, VNFU_BOOT_FC), 0);
    EXPECT_EQ(v.NewEFIVersionMajor, 4);
    install();
    // An unknown protocol returns 4 and logs the value it was given.
    EXPECT_EQ(vnfuGetImageBootVersions(chain, &v, 3), 4);
    EXPECT_TRUE(logged("vnfuGetImageBootVersions: Invalid BOOTCODE Type 3"));
}

TEST(FltLocator, NewerAndOlderChecks) {
    install();
    const Buf good = flt_locator(0x3F1000);
    EXPECT_TRUE(vnfuValidateFLTLocator(good));
    EXPECT_TRUE(ValidateFLTLocator(good));

    // The sum is still valid here, so only the signature can fail. The newer check is
    // case-sensitive, and the older one accepts the lowercase form.
    const Buf lower = flt_locator(0x3F1000, "vflt");
    EXPECT_FALSE(vnfuValidateFLTLocator(lower));
    EXPECT_TRUE(logged("ValidateFLTLocator: Signature Match Failed!"));
    EXPECT_TRUE(ValidateFLTLocator(lower));

    // Adding 1 to the last word moves the locator's sum from 0 to 1, and the newer check must
    // notice even that.
    Buf off_by_one = good;
    put16(off_by_one, 14, get16(off_by_one, 14) + 1);
    EXPECT_FALSE(vnfuValidateFLTLocator(off_by_one));
    EXPECT_TRUE(logged("ValidateFLTLocator: Checksum Failed!"));

    // The older check also judges the address: it takes 0x3F1000 but not 0x360000, which the newer
    // one accepts.
    const Buf old_addr = flt_locator(0x360000);
    EXPECT_TRUE(vnfuValidateFLTLocator(old_addr));
    EXPECT_FALSE(ValidateFLTLocator(old_addr));

    // One byte short of the 16-byte locator.
    EXPECT_FALSE(vnfuValidateFLTLocator(flash::Bytes(good.data(), 15)));
}

TEST(FltLocator, LayoutTableEntryCount) {
    // The table is an 8-byte header and 16-byte entries. Up to 15 extra bytes do not make a whole
    // entry, so the count must stay 5 although the length field includes them.
    for (size_t extra : {0, 7, 15}) {
        Buf table(8 + 16 * 5 + extra, 0);
        put16(table, 2, static_cast<uint16_t>(table.size()));
        for (size_t k = 0; k < 5; ++k) {
            table[8 + 16 * k] = static_cast<uint8_t>(0x70 + k);
            put32(table, 8 + 16 * k + 4, 0x1000 * (k + 1));
        }
        VNFU_FLASH_LAYOUT_TABLE flt;
        ASSERT_TRUE(flash::flt_summary(table, &flt));
        ASSERT_EQ(flt.NoOfRegions, 5u) << extra;
        EXPECT_EQ(flt.Region[4].Region, 0x74u);
        EXPECT_EQ(flt.Region[4].Size, 0x5000u);
        // The summary's size counts 8 bytes for each region, not the table's 16, which gives 48
        // here.
        EXPECT_EQ(flt.Size, 8 + 8 * 5u);
    }
    // A length beyond the bytes received counts only the entries present.
    Buf cut(8 + 16 * 2, 0);
    // The header claims 88 bytes but only 40 are present, so (40 - 8) / 16 = 2 entries count.
    put16(cut, 2, 8 + 16 * 5);
    VNFU_FLASH_LAYOUT_TABLE flt;
    ASSERT_TRUE(flash::flt_summary(cut, &flt));
    EXPECT_EQ(flt.NoOfRegions, 2u);
}
