// Reads kept within a pass over the adapters: taken from what was read while
// the pass lasts, dropped by every write of the library, never used to build
// what a read-modify-write puts back, and not kept at all outside a pass.
#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "driver/vntools.h"
#include "flash_testing.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using testsupport::reset_sim_host;

namespace {

struct Port {
    const char* family;
    const char* name;
    const char* adapter;
};
void PrintTo(const Port& p, std::ostream* os) { *os << p.family; }
// Default host: R4V flash through the SPI controller, Kestra through pages.
const Port kPorts[] = {{"r4v", "eth1", "r4v0"}, {"kestra", "eth3", "kestra0"}};

class ReadOnce : public testing::TestWithParam<Port> {
protected:
    void SetUp() override {
        reset_sim_host();
        std::snprintf(port_, sizeof port_, "%s", GetParam().name);
        VN_UINT32 size = 0;
        ASSERT_NO_FATAL_FAILURE(start_ = flashtest::region_start(port(), VN_REGION_FLASH_TEST));
        ASSERT_EQ(vn_get_flash_region_size(port(), VN_REGION_FLASH_TEST, &size), 0u);
        ASSERT_GE(size, VN_FLASH_PAGE_SIZE);
    }
    void TearDown() override { EXPECT_EQ(flashtest::violations(), ""); }

    char* port() { return port_; }
    // The region's first `bytes` as the library reads them.
    std::vector<VN_UINT32> head(VN_UINT32 bytes = 16) {
        std::vector<VN_UINT32> w(bytes / 4, 0);
        EXPECT_EQ(vn_r4v_read_flash_region(port(), VN_REGION_FLASH_TEST, bytes, w.data()), 0u);
        return w;
    }
    // Changes a word of the region behind the library's back.
    void change_behind(unsigned word, VN_UINT32 value) {
        std::string img = flashtest::image(GetParam().adapter);
        flashtest::put_word(img, start_ + 4 * word, value);
        flashtest::set_image(GetParam().adapter, img);
    }
    VN_UINT32 stored(unsigned word) { return flashtest::word_at(flashtest::image(GetParam().adapter), start_ + 4 * word); }

    VN_UINT32 start_ = 0;
    char port_[8] = {};
};

TEST_P(ReadOnce, APassReadsOnceAndSeesItsOwnWrites) {
    {
        vn::read_once::Scope pass;
        const std::vector<VN_UINT32> first = head();
        change_behind(0, first[0] ^ 0xFFFFu);
        EXPECT_EQ(head(), first) << "read again within the pass";

        VN_UINT32 mine = 0x600DF00Du;
        ASSERT_EQ(vn_r4v_write_flash_region(port(), VN_REGION_FLASH_TEST, 4, &mine), 0u);
        EXPECT_EQ(head()[0], mine) << "a write of the library is seen at once";
    }
    change_behind(1, 0x12345678u);
    EXPECT_EQ(head()[1], 0x12345678u) << "kept past the pass";
}

TEST_P(ReadOnce, ARewriteStartsFromTheFlashNotFromAKeptRead) {
    vn::read_once::Scope pass;
    head(VN_FLASH_PAGE_SIZE);  // as much as a rewrite reads at a time
    // Another process changes the sector the next write rewrites.
    change_behind(2, 0xCAFEBABEu);
    VN_UINT32 mine = 0x0BADC0DEu;
    ASSERT_EQ(vn_r4v_write_flash_region(port(), VN_REGION_FLASH_TEST, 4, &mine), 0u);
    EXPECT_EQ(stored(0), mine);
    EXPECT_EQ(stored(2), 0xCAFEBABEu) << "the other process's change was undone";
}

// Whole sectors (a boot-code region is 256 KiB an adapter) are read again
// rather than held by a pass over hundreds of adapters to its end; what was
// kept before still answers.
TEST_P(ReadOnce, WholeSectorsAreNotKept) {
    vn::read_once::Scope pass;
    const std::vector<VN_UINT32> first = head();
    const std::vector<VN_UINT32> sector = head(VN_FLASH_SECTOR_SIZE);
    ASSERT_EQ(sector[0], first[0]);
    constexpr unsigned kLate = 1000;  // past the head, within the first sector
    change_behind(0, first[0] ^ 0xFFFFu);
    change_behind(kLate, sector[kLate] ^ 0xFFFFu);
    EXPECT_EQ(head(), first) << "a read kept before the sector read was dropped";
    EXPECT_EQ(head(VN_FLASH_SECTOR_SIZE)[kLate], sector[kLate] ^ 0xFFFFu) << "the sector was kept";
}

TEST(ReadOnceFamily, ThePciSpaceIsReadOncePerPass) {
    reset_sim_host();
    char eth3[] = "eth3";
    VN_UINT32 family = 0;
    vn::read_once::Scope pass;
    ASSERT_EQ(vn_internal_get_device(eth3, &family), 0u);
    const uint64_t opens = plat::seam_counts().opens;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(vn_internal_get_device(eth3, &family), 0u);
    EXPECT_EQ(plat::seam_counts().opens, opens);
}

// A drop in the middle of a pass forgets whom each kept read was for: every
// interface asked after it (the one asked just before, and one not asked
// yet) gets its own space, not what another interface kept.
TEST(ReadOnceFamily, EachInterfaceGetsItsOwnSpaceAcrossADrop) {
    reset_sim_host();
    char eth1[] = "eth1", eth2[] = "eth2", eth3[] = "eth3";
    vn::read_once::Scope pass;
    VN_UINT32 family = 0;
    ASSERT_EQ(vn_internal_get_device(eth1, &family), 0u);
    ASSERT_EQ(vn_internal_get_device(eth3, &family), 0u);
    EXPECT_TRUE(vn::read_once::flash_changed());
    const struct {
        char* port;
        VN_UINT32 family;
    } asks[] = {{eth3, VN_FAMILY_KESTRA}, {eth1, VN_FAMILY_R4V}, {eth2, VN_FAMILY_R4V}, {eth3, VN_FAMILY_KESTRA}};
    for (const auto& a : asks) {
        SCOPED_TRACE(a.port);
        ASSERT_EQ(vn_internal_get_device(a.port, &family), 0u);
        EXPECT_EQ(family, a.family);
    }
}

// Within a pass, an R4V read of words read already binds and reads nothing
// again (neither the port's files nor the flash semaphore), and a board
// field read alone is what a read of the whole record holds.
TEST(ReadOnceR4V, ARepeatedReadAsksThePlatformNothing) {
    reset_sim_host();
    char eth1[] = "eth1";
    vn::read_once::Scope pass;
    std::vector<VN_UINT32> first(VN_FLASH_PAGE_SIZE / 4, 0);
    ASSERT_EQ(vn_r4v_read_flash_region(eth1, VN_REGION_FLASH_TEST, VN_FLASH_PAGE_SIZE, first.data()), 0u);
    const uint64_t calls = plat::seam_counts().calls;
    std::vector<VN_UINT32> again(first.size(), 0);
    ASSERT_EQ(vn_r4v_read_flash_region(eth1, VN_REGION_FLASH_TEST, VN_FLASH_PAGE_SIZE, again.data()), 0u);
    EXPECT_EQ(again, first);
    EXPECT_EQ(plat::seam_counts().calls, calls);

    tkr_board_info_t board{};
    ASSERT_EQ(vn_get_boardinfo(eth1, &board), 0u);
    VN_UINT8 model[VN_ADAPTER_MODEL_SIZE] = {};
    ASSERT_EQ(vn_r4v_get_adapter_model(eth1, model), 0u);
    char name[9] = {};
    std::memcpy(name, &board.brdname0, 4);
    std::memcpy(name + 4, &board.brdname1, 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(model), name);
    VN_UINT8 macs[48] = {};
    ASSERT_EQ(vn_r4v_read_flashed_mac(eth1, macs), 0u);
    VN_UINT8 mac0[6] = {};
    fill_mac_address(board.mac_address[0].lo, board.mac_address[0].hi, mac0);
    EXPECT_EQ(std::memcmp(macs, mac0, 6), 0);
}

// The functions of one chip share its flash: a pass reads it once for both
// ports and sees a write made through either, and keeps chips apart.
class ReadOnceChip : public testing::TestWithParam<std::string> {};

TEST_P(ReadOnceChip, PortsOfOneAdapterShareItsFlash) {
    const std::string family = GetParam();
    reset_sim_host({"--adapters", family + ":2"});
    char eth1[] = "eth1", eth2[] = "eth2", eth3[] = "eth3";  // adapter 0 port 1 and 2, adapter 1 port 1
    const VN_UINT32 start = flashtest::region_start(eth1, VN_REGION_FLASH_TEST);
    // Changes the region's first word of `adapter` behind the library's back.
    auto change_behind = [&](const std::string& adapter, VN_UINT32 value) {
        std::string img = flashtest::image(adapter);
        flashtest::put_word(img, start, value);
        flashtest::set_image(adapter, img);
    };
    auto page = [](char* port) {
        std::vector<VN_UINT32> w(VN_FLASH_PAGE_SIZE / 4, 0);
        EXPECT_EQ(vn_r4v_read_flash_region(port, VN_REGION_FLASH_TEST, VN_FLASH_PAGE_SIZE, w.data()), 0u);
        return w;
    };
    change_behind(family + "1", 0x11111111u);
    vn::read_once::Scope pass;
    const std::vector<VN_UINT32> first = page(eth1);
    ASSERT_NE(first[0], 0x11111111u);
    change_behind(family + "0", first[0] ^ 0xFFFFu);
    EXPECT_EQ(page(eth2), first) << "the second port read its adapter's flash again";
    EXPECT_EQ(page(eth3)[0], 0x11111111u) << "another adapter's flash taken from the first";

    VN_UINT32 mine = first[0] == 0x600DF00Du ? 0x0BADC0DEu : 0x600DF00Du;
    ASSERT_EQ(vn_r4v_write_flash_region(eth1, VN_REGION_FLASH_TEST, 4, &mine), 0u);
    EXPECT_EQ(page(eth2)[0], mine) << "a write through one port not seen through the other";
    EXPECT_EQ(flashtest::violations(), "");
}

// A pass keeps the flash of the last few chips it read, not of every chip:
// one read longest ago is read again, one read lately still comes from the pass.
TEST_P(ReadOnceChip, OnlyTheLastChipsReadAreKept) {
    const std::string family = GetParam();
    reset_sim_host({"--adapters", family + ":6"});
    char eth1[] = "eth1";
    const VN_UINT32 start = flashtest::region_start(eth1, VN_REGION_FLASH_TEST);
    auto first_word = [](int adapter) {
        std::string port = "eth" + std::to_string(2 * adapter + 1);
        VN_UINT32 w = 0;
        EXPECT_EQ(vn_r4v_read_flash_region(port.data(), VN_REGION_FLASH_TEST, 4, &w), 0u);
        return w;
    };
    auto change_behind = [&](int adapter, VN_UINT32 value) {
        const std::string name = family + std::to_string(adapter);
        std::string img = flashtest::image(name);
        flashtest::put_word(img, start, value);
        flashtest::set_image(name, img);
    };
    vn::read_once::Scope pass;
    std::vector<VN_UINT32> before;
    for (int a = 0; a < 6; ++a) before.push_back(first_word(a));
    change_behind(0, before[0] ^ 0xFFFFu);
    change_behind(5, before[5] ^ 0xFFFFu);
    EXPECT_EQ(first_word(5), before[5]) << "a chip read lately was read again";
    EXPECT_EQ(first_word(0), before[0] ^ 0xFFFFu) << "the first chip's flash was kept for the whole pass";
    EXPECT_EQ(flashtest::violations(), "");
}

// The layout table of every interface a pass asked stays the pass's, also
// once the flash of its chip is no longer kept; a write drops it.
TEST(ReadOnceKestra, EachInterfacesLayoutTableIsReadOncePerPass) {
    reset_sim_host({"--adapters", "kestra:6"});
    auto table = [](int adapter) {
        std::string port = "eth" + std::to_string(2 * adapter + 1);
        FLASH_LAYOUT_TABLE* flt = nullptr;
        VN_UINT32 size = 0;
        EXPECT_EQ(vn_r4v_get_flt(port.data(), &flt, &size), 0u);
        std::free(flt);
        return size;
    };
    vn::read_once::Scope pass;
    const VN_UINT32 size = table(0);
    for (int a = 1; a < 6; ++a) table(a);
    const uint64_t calls = plat::seam_counts().calls;
    EXPECT_EQ(table(0), size);
    EXPECT_EQ(plat::seam_counts().calls, calls) << "the table was read again";
    char eth1[] = "eth1";
    VN_UINT32 w = 0;
    ASSERT_EQ(vn_r4v_read_flash_region(eth1, VN_REGION_FLASH_TEST, 4, &w), 0u);
    ASSERT_EQ(vn_r4v_write_flash_region(eth1, VN_REGION_FLASH_TEST, 4, &w), 0u);
    const uint64_t written = plat::seam_counts().calls;
    EXPECT_EQ(table(0), size);
    EXPECT_GT(plat::seam_counts().calls, written) << "a table kept across a write";
    EXPECT_EQ(flashtest::violations(), "");
}

INSTANTIATE_TEST_SUITE_P(Families, ReadOnceChip, testing::Values("r4v", "kestra"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

INSTANTIATE_TEST_SUITE_P(Families, ReadOnce, testing::ValuesIn(kPorts),
                         [](const testing::TestParamInfo<Port>& i) { return std::string(i.param.family); });

}  // namespace
