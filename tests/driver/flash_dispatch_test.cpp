// The family dispatch of the flash and identity entry points, and the edges
// of reading regions and layout tables.
#include "driver/vn_flash.h"
#include "flash_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

// The entry points choose a family by the device ID in the port's configuration space. Each case
// damages that space and expects the same status from the serial number and the crystal frequency
// call.
TEST(FlashDispatch, OnlyTheThreeDeviceIdsReachAFamily) {
    struct Case {
        const char* what;
        bool remove;
        int cut;      // bytes of "config" kept, -1 for all
        uint16_t id;  // device ID written, 0 to keep
        VN_STATUS status;
    };
    // 0x8021 stands among the R4V IDs in the device-ID table's lists, but it is not the NIC
    // function ID, so the port is refused here. A file that is too short counts as a foreign port,
    // while a missing one is a system call failure.
    const Case cases[] = {
        {"fixture", false, -1, 0, 0},
        {"another ID of the family", false, -1, 0x8021, VN_STATUS_NOT_VELNOR_PORT},
        {"short configuration space", false, 3, 0, VN_STATUS_NOT_VELNOR_PORT},
        {"no configuration space", true, -1, 0, VN_STATUS_SYSCALL_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh host, since the one before may have altered or removed the
        // configuration file.
        reset_sim_host({"--adapters", "r4v"});
        const std::string cfg = "/sys/class/net/eth1/device/config";
        std::string space = sim_read(cfg);
        // The device ID is the 16-bit field at offset 2 of PCI configuration space.
        if (c.id) std::memcpy(&space[2], &c.id, 2);
        // Keeping three bytes leaves the vendor ID and half of the device ID.
        if (c.cut >= 0) space.resize(static_cast<size_t>(c.cut));
        if (c.remove) std::remove(testsupport::sim_path(cfg).c_str());
        else sim_write(cfg, space);
        char port[] = "eth1";
        // The text and the 77 below are markers: on failure the outputs must be left as they were.
        char text[VN_VPD_FIELD_SIZE] = "kept";
        EXPECT_EQ(vn_get_serial_id(port, text), c.status);
        VN_UINT32 freq = 77;
        EXPECT_EQ(vn_get_crystal_freq(port, &freq), c.status);
        if (c.status != 0) {
            EXPECT_STREQ(text, "kept");
            EXPECT_EQ(freq, 77u);
        }
    }
}

TEST(FlashDispatch, RegionReadsTakeWholeWordsAndNothingPastThem) {
    reset_sim_host({"--adapters", "r4v,kestra"});
    for (const char* name : {"eth1", "eth3"}) {
        SCOPED_TRACE(name);
        char port[8];
        std::strcpy(port, name);
        VN_UINT8 buf[8];
        std::memset(buf, 0xAB, sizeof buf);
        // Six bytes are a word and a half. The buffer has room for two words, and its last byte
        // must keep the 0xAB fill in both families.
        ASSERT_EQ(vn_r4v_read_flash_region(port, VN_REGION_VPD, 6, reinterpret_cast<VN_UINT32*>(buf)), 0u);
        EXPECT_EQ(buf[0], 0x82);
        EXPECT_EQ(buf[7], 0xAB);
    }
    // R4V moves whole words only: the last two of six bytes stay as they were.
    VN_UINT8 buf[8];
    std::memset(buf, 0xAB, sizeof buf);
    char r4v[] = "eth1";
    ASSERT_EQ(vn_r4v_read_flash_region(r4v, VN_REGION_VPD, 6, reinterpret_cast<VN_UINT32*>(buf)), 0u);
    EXPECT_EQ(buf[4], 0xAB);
    EXPECT_EQ(buf[5], 0xAB);
}

// A damaged entry must not hand out a region whose size would drive
// allocations and reads of gigabytes.
TEST(FlashDispatch, ALayoutEntryPastTheFlashAddressSpaceIsRefused) {
    struct Case {
        VN_UINT32 start, size;
        VN_STATUS expected;
    };
    // The limit is 0x1000000: 0xFFF000 + 0x1000 just reaches it and one byte more is refused. In
    // the last row the 32-bit sum wraps to 0xFF000, which looks small, so a check on the sum alone
    // would let a region of nearly 4 GB through.
    const Case cases[] = {
        {0x100000, 0x1000, VN_STATUS_SUCCESS},
        {0xFFF000, 0x1000, VN_STATUS_SUCCESS},
        {0xFFF000, 0x1001, VN_STATUS_FLASH_INVALID_DATA},
        {0x100000, 0xFFFFF000, VN_STATUS_FLASH_INVALID_DATA},
    };
    for (const Case& c : cases) {
        // An eight-byte header and one sixteen-byte entry: region code at 8, size at 12, start at
        // 16, end at 20. The alignment is there because the bytes are then used as a
        // FLASH_LAYOUT_TABLE.
        alignas(8) VN_UINT8 table[24] = {};
        table[2] = sizeof table;  // length with the header
        table[8] = VN_REGION_VPD;
        std::memcpy(table + 12, &c.size, 4);
        std::memcpy(table + 16, &c.start, 4);
        // The end is the region's last byte, not the one after it. For the wrapping row it comes
        // out as 0xFEFFF, below the start.
        const VN_UINT32 end = c.start + c.size - 1;
        std::memcpy(table + 20, &end, 4);
        s_flash_layout_entry e{};
        char port[] = "eth1";
        EXPECT_EQ(VNR4VGetFlashLayoutEntry(port, reinterpret_cast<FLASH_LAYOUT_TABLE*>(table), sizeof table,
                                           VN_REGION_VPD, &e),
                  c.expected)
            << std::hex << c.start << "+" << c.size;
    }
}

TEST(FlashDispatch, ALayoutTableWithoutEntriesHasNoRegions) {
    reset_sim_host({"--adapters", "r4v,kestra"});
    for (const char* adapter : {"r4v0", "kestra0"}) {
        std::string img = image(adapter);
        // Sets the table's length field, low byte first, to 8: a header and no entries.
        img[0x3F1002] = 8;
        img[0x3F1003] = 0;
        set_image(adapter, img);
    }
    for (const char* name : {"eth1", "eth3"}) {
        SCOPED_TRACE(name);
        char port[8];
        std::strcpy(port, name);
        FLASH_LAYOUT_TABLE* flt = nullptr;
        VN_UINT32 size = 0;
        // Fetching the table succeeds even when it is empty; the lack of entries shows when a
        // region is looked up. The table handed back belongs to the caller, who releases it with
        // vn_r4v_freemem.
        ASSERT_EQ(vn_r4v_get_flt(port, &flt, &size), 0u);
        EXPECT_EQ(size, 8u);
        s_flash_layout_entry e;
        EXPECT_EQ(VNR4VGetFlashLayoutEntry(port, flt, size, VN_REGION_VPD, &e), VN_STATUS_OBJECT_NOT_FOUND);
        vn_r4v_freemem(flt);
        VN_UINT32 region_size = 1234;
        // The direct lookup says the object was not found, but the calls built around a region
        // report invalid flash data for the same table, and the size passed in stays untouched.
        EXPECT_EQ(vn_get_flash_region_size(port, VN_REGION_VPD, &region_size), VN_STATUS_FLASH_INVALID_DATA);
        EXPECT_EQ(region_size, 1234u);
    }
    char r4v[] = "eth1";
    VN_UINT32 buf[4] = {};
    EXPECT_EQ(vn_r4v_read_flash_region(r4v, VN_REGION_VPD, 16, buf), VN_STATUS_FLASH_INVALID_DATA);
    EXPECT_EQ(vn_r4v_write_flash_region(r4v, VN_REGION_VPD, 16, buf), VN_STATUS_FLASH_INVALID_DATA);
}

TEST(FlashDispatch, KestraWriteFromAnOffsetOfNothingFailsAfterTheCommand) {
    reset_sim_host({"--adapters", "r4v,kestra"});
    char port[] = "eth3";
    VN_UINT8 none = 0;
    // The pointer is valid, so it is the length of zero that is refused, and the adapter's
    // flash_ops log stays empty.
    EXPECT_EQ(vn_kestra_write_flash_from_offset(port, 0x3C8000, &none, 0), VN_STATUS_INVALID_PARAM);
    EXPECT_EQ(sim_read(adapter_file("kestra0", "flash_ops")), "");
}
