// The older library's boot-code version readers.
#include "image_builder.h"

#include "flash/vnfu_rom_older.h"

#include <gtest/gtest.h>

using namespace flashtest;

// The device ID decides where an x86 image's version goes: the PXE fields for 0x8000, the BIOS
// fields for 0x8001. The failures have distinct codes: 4 when the chain's device is not the one
// asked for, 2 for code type 2 and 3 for a zero length.
TEST(OlderBootVersions, FieldsByCodeTypeAndProtocol) {
    flash::older::MultibootVersions v{};
    const Buf nic = rom_chain({{0, 0x8000, 1, 2}, {1, 0x8000, 3, 4}, {3, 0x8000, 5, 6}});
    ASSERT_EQ(flash::older::GetImageVersions(nic, &v, 0x8000), 0);
    EXPECT_EQ(v.NewPxeBootVersionMajor, 1);
    EXPECT_EQ(v.NewNicFCodeVersionMinor, 4);
    EXPECT_EQ(v.NewNicEfiVersionMajor, 5);  // bytes 10, 11
    EXPECT_EQ(v.NewNicEfiVersionMinor, 6);

    flash::older::MultibootVersions f{};
    ASSERT_EQ(flash::older::GetImageVersions(rom_chain({{0, 0x8001, 7, 8}}), &f, 0x8001), 0);
    EXPECT_EQ(f.NewBiosVersionMajor, 7);
    EXPECT_EQ(flash::older::GetImageVersions(rom_chain({{0, 0x8001}}), &f, 0x8002), 4);
    EXPECT_EQ(flash::older::GetImageVersions(rom_chain({{2, 0x8001}}), &f, 0x8001), 2);
    // The first of two images gets length 0, so the walk cannot advance to the second and must
    // give up instead of looping.
    Buf zero = rom_chain({{0, 0x8001}, {3, 0x8001}});
    put16(zero, kPcirOff + 16, 0);
    EXPECT_EQ(flash::older::GetImageVersions(zero, &f, 0x8001), 3);

    flash::older::MultibootVersions r{};
    const Buf r4v = rom_chain({{0, 0x8021, 2, 1}, {3, 0x8021, 4, 3}});
    ASSERT_EQ(flash::older::GetR4VImageVersions(r4v, &r, 0x8021), 0);
    EXPECT_EQ(r.NewBiosVersionMajor, 2);
    EXPECT_EQ(r.NewEFIVersionMajor, 4);
    // The R4V reader compares the device ID as well.
    EXPECT_EQ(flash::older::GetR4VImageVersions(r4v, &r, 0x8023), 4);
}
