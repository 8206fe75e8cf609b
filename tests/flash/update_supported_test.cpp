/*
 * Feeds built firmware images and fake device regions to two queries. The first lists the adapters
 * an image supports, together with the chip revisions it carries, and also accepts FC firmware
 * files recognised by a text marker. The second reads iSCSI and boot-from-SAN settings for one
 * port. Listing results are copied into a Listed value, so the cases compare plain vectors and
 * strings, and the memory handed out by the call is released in one place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fake_device.h"
#include "flash/vnfu_update.h"
#include "image_builder.h"

namespace {

using flashtest::Buf;
using flashtest::CardList;
using flashtest::ImageBuilder;
using Entry = VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY;

struct Listed {
    VNFU_STATUS status;
    std::vector<std::vector<uint32_t>> entries;
    std::string chips;
};

// Runs the V3 query and takes ownership of its results: the list and the chip string are freed
// here with std::free, so both have to come from malloc.
Listed list_v3(const Buf& image) {
    Entry* list = nullptr;
    // Starts at 7 so that a failing call has to reset it. Otherwise the loop below would read
    // seven entries through a list pointer that is still null.
    uint32_t count = 7;
    char* chips = nullptr;
    Listed out;
    out.status = vnfuGetFirmwareImageSupportedAdaptersV3(&list, &count, &chips, image.data(),
                                                         static_cast<uint32_t>(image.size()));
    for (uint32_t i = 0; i < count; ++i)
        out.entries.push_back({list[i].deviceID, list[i].vendorID, list[i].subsystemDeviceID, list[i].subsystemVendorID});
    if (chips) out.chips = chips;
    std::free(list);
    std::free(chips);
    return out;
}

// Makes a 64-byte component whose content plays no part in the listing. The last field is the chip
// revision, where 0 means that none is recorded.
flashtest::Component comp(uint16_t region, uint16_t rev = 0) {
    return {region, Buf(64, 0x11), 1, 0, 0, 0, rev};
}

// Without a recorded revision the region decides: 0x74 gives B0 and 0x97 gives C0, but 0x97 with
// revision 0x5C gives D0. A revision without a name, such as 0x61, is printed in hex. Entries that
// name no subsystem come back with 0xFFFF in both subsystem fields.
TEST(SupportedAdapters, ListsAndChipRevisions) {
    flashtest::install();
    using V = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char* what;
        ImageBuilder image;
        V entries;
        std::string chips;
    } cases[] = {
        {"one default list of three",
         ImageBuilder().list({0, {{0x8020}, {0x8021, 0x1077, 0x0100}, {0x8022}}}).add(comp(0x74)).add(comp(0x97)),
         {{0x8020, 0x1077, 0xFFFF, 0xFFFF}, {0x8021, 0x1077, 0x0100, 0x1077}, {0x8022, 0x1077, 0xFFFF, 0xFFFF}},
         "B0, C0"},
        {"typed list wins over the default",
         ImageBuilder().list({0, {{0x8020}}}).list({1, {{0x8030}}}).add(comp(0x97, 0x5C)),
         {{0x8030, 0x1077, 0xFFFF, 0xFFFF}},
         "D0"},
        {"the same entry twice is listed once",
         ImageBuilder().list({1, {{0x8020}}}).list({2, {{0x8020}}}).add(comp(0x70, 0x55)).add(comp(0x72, 0x61)),
         {{0x8020, 0x1077, 0xFFFF, 0xFFFF}},
         "B1, 0x61"},
        {"Tazmir firmware", ImageBuilder().list({0, {{0x8001}}}).add(comp(0x01)),
         {{0x8001, 0x1077, 0xFFFF, 0xFFFF}}, "A1, B0"},
        {"no revisions at all", ImageBuilder().list({0, {{0x8040}}}).add(comp(0x70)),
         {{0x8040, 0x1077, 0xFFFF, 0xFFFF}}, "UNKNOWN"},
    };
    for (Case& c : cases) {
        Listed l = list_v3(c.image.build());
        EXPECT_EQ(l.status, 0) << c.what;
        EXPECT_EQ(l.entries, c.entries) << c.what;
        EXPECT_EQ(l.chips, c.chips) << c.what;
    }
}

TEST(SupportedAdapters, FcFirmwareFilesAndBadTables) {
    flashtest::install();
    // The image lists 0x8020, yet the expected entry is 0x2532: once the marker is appended, it
    // decides the result and the adapter lists do not.
    Buf fc = ImageBuilder().serves(0x8020).add(comp(0x97)).build();
    const char marker[] = "CHX25xx Firmware";
    // Copies 16 characters, which leaves out the terminating null.
    fc.insert(fc.end(), marker, marker + 16);
    Listed l = list_v3(fc);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.entries, (std::vector<std::vector<uint32_t>>{{0x2532, 0x1077, 0xFFFF, 0xFFFF}}));
    EXPECT_EQ(l.chips, "NA");

    // The marker fills bytes 84 to 99, the very end of the file, so this is the last position at
    // which it can be found.
    Buf fc24(100, 0);
    std::memcpy(fc24.data() + 84, "CHX24xx-Firmware", 16);
    EXPECT_EQ(list_v3(fc24).entries.size(), 2u);
    fc24.pop_back();  // "Firmware" no longer wholly inside
    EXPECT_EQ(list_v3(fc24).status, 25);

    Buf bad = ImageBuilder().signature("XXXX").serves(0x8020).add(comp(0x97)).build();
    EXPECT_EQ(list_v3(bad).status, 25);
    Entry* list = nullptr;
    uint32_t count = 0;
    // A null output pointer gives 1 although the 10-byte image is bad as well, so arguments are
    // checked before the image. The next call passes valid pointers and gets 25.
    EXPECT_EQ(vnfuGetFirmwareImageSupportedAdapters(nullptr, &count, bad.data(), 10), 1);
    EXPECT_EQ(vnfuGetFirmwareImageSupportedAdapters(&list, &count, bad.data(), 10), 25);
    char* chips = nullptr;
    EXPECT_EQ(vnfuGetFirmwareImageSupportedAdaptersV2(&list, &count, nullptr, bad.data(), 10), 1);
    EXPECT_EQ(vnfuGetFirmwareImageSupportedAdaptersV2(&list, &count, &chips, bad.data(), 10), 25);
    EXPECT_EQ(chips, nullptr);
}

// Port 0 takes its host parameters from region 0x15 and the other ports from 0x17. Host parameter
// 0x0008 enables boot from SAN on 0x8020 but not in the 0x8030 row. Port 5 gets flags 0xFF00 and
// mode 4.
TEST(PortBootInfo, IscsiFlagsAndBootFromSan) {
    struct Case {
        uint32_t device, port;
        uint16_t flags;  // written at the port's offset
        uint16_t hostParam;
        VNFU_STATUS status;
        uint32_t iscsiFlags;
        uint8_t mode, bfs;
    } cases[] = {
        {0x8020, 2, 0x0300, 0x0008, 0, 0x0300, 3, 1}, {0x8020, 0, 0x0700, 0x0000, 0, 0x0700, 4, 0},
        {0x8030, 1, 0x0201, 0x0008, 0, 0x0201, 2, 0}, {0x8020, 5, 0, 0x0000, 0, 0xFF00, 4, 0},
        {0x8000, 0, 0, 0, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        flashtest::install({0x8020, 0x8030, 0x8000});
        Buf iscsi(0x1000, 0);
        // Port 2 has its flags at 0x3B0 + 0x800 = 0xBB0. Port 5 would land at 0x17B0, outside the
        // 0x1000-byte region, so nothing is written for it.
        if (c.port <= 3) flashtest::put16(iscsi, 0x3B0 + 0x400 * c.port, c.flags);
        flashtest::fake().regions[0x65] = iscsi;
        Buf nvram(0x200, 0);
        flashtest::put16(nvram, 256, c.hostParam);
        flashtest::fake().regions[c.port == 0 ? 0x15 : 0x17] = nvram;
        VNFU_BOOTINFO_T info;
        // The 0xAB fill shows that the call sets these fields itself, including the zeros expected
        // when it returns status 2.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(vnfuGetPortBootInfo(nullptr, c.device, c.port, &info), c.status) << std::hex << c.device;
        EXPECT_EQ(info.ISCSIFlags, c.iscsiFlags) << c.port;
        EXPECT_EQ(info.ISCSIMode, c.mode) << c.port;
        EXPECT_EQ(info.FCBFSEnabled, c.bfs) << c.port;
    }
    flashtest::install({0x8020});
    EXPECT_EQ(vnfuGetPortBootInfo(nullptr, 0x8020, 0, nullptr), 27);
    // 0x8040 gives 27 here and 2 below, so the null check comes before the device lookup.
    EXPECT_EQ(vnfuGetPortBootInfo(nullptr, 0x8040, 0, nullptr), 27);
    VNFU_BOOTINFO_T info{};
    EXPECT_EQ(vnfuGetPortBootInfo(nullptr, 0x8040, 0, &info), 2) << "not registered";
}

}  // namespace
