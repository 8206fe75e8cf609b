// SR-IOV on a simulated host: the counts in the adapter's flash, virtual
// functions through "sriov_numvfs" and their settings through `ip`.
#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vn_sriov.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

char kR4v[] = "eth1";
char kKestra[] = "eth3";
char kVintra[] = "eth5";

// Reads the start of region 0x93, which is 147 in decimal, as bytes. The size must be a multiple
// of 4: the buffer holds size / 4 words, so a remainder would make the byte copy run past its end.
// A failed read is recorded as a test failure but does not stop the caller.
std::vector<uint8_t> region147(char* ifname, size_t size) {
    std::vector<uint32_t> words(size / 4, 0);
    EXPECT_EQ(0u, vn_r4v_read_flash_region(ifname, 0x93, static_cast<VN_SIZE>(size), words.data()));
    const auto* b = reinterpret_cast<const uint8_t*>(words.data());
    return std::vector<uint8_t>(b, b + size);
}

// Adds the 128 little-endian words of a 256-byte record, modulo 65536. The bytes 34 12 count as
// 0x1234, and 0xFFFF plus 1 wraps to 0. A record with a valid checksum word sums to 0, so the
// tests need not know where that word lies.
uint16_t word_sum(const uint8_t* rec) {
    uint16_t sum = 0;
    for (int i = 0; i < 256; i += 2) sum = static_cast<uint16_t>(sum + (rec[i] | (rec[i + 1] << 8)));
    return sum;
}

class SriovTest : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

TEST_F(SriovTest, FlashCountsRoundTripWithValidChecksums) {
    for (char* dev : {kKestra, kVintra}) {
        SCOPED_TRACE(dev);
        VN_UINT32 on = 1, vf1 = 4, vf2 = 2, rsv = 0;
        ASSERT_EQ(0u, vn_change_sriov_status(dev, &on, &vf1, &vf2, &rsv));
        // The 9s differ from each value expected below, so a field the call forgets to fill shows
        // up.
        VN_UINT32 st = 9, a = 9, b = 9;
        ASSERT_EQ(0u, vn_get_sriov_status(dev, &st, &a, &b, &rsv));
        EXPECT_EQ(1u, st);
        EXPECT_EQ(4u, a);
        EXPECT_EQ(2u, b);
        // 512 bytes cover two records of 256 bytes. Each has its own checksum, so they are summed
        // apart.
        std::vector<uint8_t> r = region147(dev, 512);
        EXPECT_EQ(1u, r[248]) << "enable word";
        EXPECT_EQ(0, word_sum(r.data()));
        EXPECT_EQ(0, word_sum(r.data() + 256));
        VN_UINT32 check = 9;
        EXPECT_EQ(0u, vn_check_sriov_status(dev, &check, nullptr));
        EXPECT_EQ(1u, check);

        // Switching off passes the same counts of 4 and 2 again. They must still read back as 0,
        // so a disabled adapter reports no leftover counts.
        VN_UINT32 off = 0;
        ASSERT_EQ(0u, vn_change_sriov_status(dev, &off, &vf1, &vf2, &rsv));
        ASSERT_EQ(0u, vn_get_sriov_status(dev, &st, &a, &b, &rsv));
        EXPECT_EQ(0u, st);
        EXPECT_EQ(0u, a);
        EXPECT_EQ(0u, b);
    }
}

TEST_F(SriovTest, BadCountsAreRefusedBeforeFlashIsTouched) {
    // A copy of the first 2048 bytes is taken before the calls, as a status alone would not show
    // whether a refused call had already written something.
    const std::vector<uint8_t> before = region147(kKestra, 2048);
    struct Case {
        VN_UINT32 status, vf1, vf2;
    } cases[] = {
        {1, 0, 0},    // enabling needs a count
        {1, 300, 2},  // one byte holds at most 255
        {1, 2, 256},
        {2, 1, 1},  // no such status
    };
    for (const auto& c : cases) {
        // The library takes pointers to non-const values, so the constant table entries are copied
        // first.
        VN_UINT32 s = c.status, a = c.vf1, b = c.vf2;
        EXPECT_EQ(1u, vn_change_sriov_status(kKestra, &s, &a, &b, nullptr)) << c.vf1 << "," << c.vf2;
    }
    EXPECT_EQ(before, region147(kKestra, 2048));
    // 255 is the largest count that fits in one byte, and a second count of 0 is fine while the
    // first is not 0. Byte 64 of the region then holds the first count.
    VN_UINT32 s = 1, a = 255, b = 0;
    EXPECT_EQ(0u, vn_change_sriov_status(kKestra, &s, &a, &b, nullptr));
    EXPECT_EQ(255, region147(kKestra, 512)[64]);
}

TEST_F(SriovTest, R4vHasNoSriovInFlash) {
    // These values would be acceptable on the other families, so the 29 comes from the adapter and
    // not from the arguments.
    VN_UINT32 s = 1, a = 1, b = 1;
    EXPECT_EQ(29u, vn_get_sriov_status(kR4v, &s, &a, &b, nullptr));
    EXPECT_EQ(29u, vn_change_sriov_status(kR4v, &s, &a, &b, nullptr));
    VN_SRIOV_PF_INFO pf{};
    EXPECT_EQ(29u, vn_get_sriov_pf_info(kR4v, &pf, nullptr));
    VN_UINT32 n = 0;
    // The active count comes from a driver attribute and not from flash, so its absence gives a
    // different status from the 29 above.
    EXPECT_EQ(19u, vn_get_number_of_vfs(kR4v, &n)) << "no sriov_numvfs";
}

TEST_F(SriovTest, VirtualFunctionsAreCreatedThroughTheDriver) {
    VN_SRIOV_PF_INFO pf{};
    ASSERT_EQ(0u, vn_get_sriov_pf_info(kKestra, &pf, nullptr));
    EXPECT_EQ(1, pf.swCapability.sriov_support);
    EXPECT_EQ(64u, pf.swCapability.num_max_vfs);
    EXPECT_EQ(0u, pf.num_active_vfs);

    ASSERT_EQ(0u, vn_sriov_create_vfs(kKestra, 4, nullptr));
    VN_UINT32 n = 0;
    ASSERT_EQ(0u, vn_get_number_of_vfs(kKestra, &n));
    EXPECT_EQ(4u, n);
    // A new count replaces the old one: the driver takes it only after 0.
    ASSERT_EQ(0u, vn_sriov_create_vfs(kKestra, 2, nullptr));
    ASSERT_EQ(0u, vn_get_number_of_vfs(kKestra, &n));
    EXPECT_EQ(2u, n);
    // Beyond TotalVFs the driver refuses the write.
    EXPECT_EQ(14u, vn_sriov_create_vfs(kKestra, 65, nullptr));
    // A count whose text does not fit the driver's 8 bytes is refused.
    EXPECT_EQ(1u, vn_sriov_create_vfs(kKestra, 100000000u, nullptr));
}

TEST_F(SriovTest, VfSettingsGoThroughIpAndReadBack) {
    // The functions must exist first: the tool refuses settings for a port without any, as the
    // next test shows.
    ASSERT_EQ(0u, vn_sriov_create_vfs(kVintra, 4, nullptr));
    // Several bytes lie below 0x10 on purpose. The command text writes them without a leading
    // zero, so 0x02 becomes 2 and 0x0C becomes C, and the address must still read back whole.
    vn_mac_t mac{{0x02, 0xAB, 0x00, 0x01, 0x0C, 0xFE}, {}};
    ASSERT_EQ(0u, vn_set_sriov_vf_mac_address(kVintra, 2, mac, nullptr));
    ASSERT_EQ(0u, vn_set_sriov_vf_port_vlan_id(kVintra, 2, 100, nullptr));
    // The pair 500 and 0 reads back as 500 for both the minimum and the maximum bandwidth.
    ASSERT_EQ(0u, vn_set_sriov_vf_bw(kVintra, 2, 500, 0, nullptr));
    ASSERT_EQ(0u, vn_set_sriov_vf_anti_mac_spoof_chk(kVintra, 2, 0, nullptr));

    VN_SRIOV_VF_INFO vf{};
    ASSERT_EQ(0u, vn_get_sriov_vf_info(kVintra, 2, &vf, nullptr));
    EXPECT_EQ(0, std::memcmp(mac.mac_address, vf.current_mac.mac_address, 6));
    EXPECT_EQ(0, std::memcmp(mac.mac_address, vf.permanent_mac.mac_address, 6));
    EXPECT_EQ(100u, vf.vlan_id);
    EXPECT_EQ(500u, vf.bandwidth.min_bw);
    EXPECT_EQ(500u, vf.bandwidth.max_bw);
    EXPECT_EQ(0, vf.anti_mac_spoof);
    EXPECT_EQ(2u, vf.vf_id);

    // The other functions keep their defaults.
    ASSERT_EQ(0u, vn_get_sriov_vf_info(kVintra, 1, &vf, nullptr));
    EXPECT_EQ(0u, vf.vlan_id);
    EXPECT_EQ(1, vf.anti_mac_spoof);

    // The check was switched off above and is switched on again here, before the port information
    // is read.
    ASSERT_EQ(0u, vn_set_sriov_vf_anti_mac_spoof_chk(kVintra, 2, 1, nullptr));
    VN_SRIOV_GET_VPORT_INFO vport{};
    // This call takes the function number from the structure itself, so it has to be filled in
    // beforehand.
    vport.vf_id = 2;
    ASSERT_EQ(0u, vn_get_sriov_vport_info(kVintra, &vport, nullptr));
    EXPECT_EQ(100u, vport.vport_info.pvid);
    EXPECT_EQ(2u, vport.vport_info.vport_id);
    EXPECT_EQ(500u, vport.vport_info.bw.max_bw);
    // The mask leaves the other enable bits out of the comparison, so they may have any value.
    EXPECT_EQ(0x4u, vport.vport_info.enabled & 0x4);
    EXPECT_EQ(0, std::memcmp(mac.mac_address, vport.vport_info.mac_addr.mac_address, 6));

    // The settings went to the tool as an argument vector.
    EXPECT_NE(std::string::npos, sim_read("sim/if/eth5/requests").find("ip link set vf 2 mac 2:AB:0:1:C:FE"));
}

TEST_F(SriovTest, VfNumbersBeyondTheCountAreRefused) {
    ASSERT_EQ(0u, vn_sriov_create_vfs(kKestra, 4, nullptr));
    VN_SRIOV_VF_INFO vf{};
    EXPECT_EQ(1u, vn_get_sriov_vf_info(kKestra, 5, &vf, nullptr));
    // Numbers start at 0, so four functions are 0 to 3: the setter refuses 4 here and accepts 3 on
    // the next line.
    EXPECT_EQ(1u, vn_set_sriov_vf_port_vlan_id(kKestra, 4, 5, nullptr));
    EXPECT_EQ(0u, vn_set_sriov_vf_port_vlan_id(kKestra, 3, 5, nullptr));
    // The tool's own refusal is a failure.
    EXPECT_EQ(14u, vn_set_sriov_vf_port_vlan_id(kKestra, 3, 5000, nullptr));
    // Without virtual functions the tool decides, and refuses.
    EXPECT_EQ(14u, vn_set_sriov_vf_bw(kVintra, 0, 100, 0, nullptr));
    // With no functions created, reading fails with 19 where setting fails with 14.
    EXPECT_EQ(19u, vn_get_sriov_vf_info(kVintra, 0, &vf, nullptr));
}

// Capability lists that never reach 0 must still end the walk.
TEST_F(SriovTest, MalformedCapabilityListsEndTheWalk) {
    // Configuration space is little-endian, so the lowest byte goes first. The string must already
    // reach past off + 3, because nothing here makes it longer.
    auto put32 = [](std::string& b, size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const std::string cfg_path = "/sys/class/net/eth3/device/config";
    const std::string original = sim_read(cfg_path);
    struct Case {
        const char* what;
        // The words placed at offsets 0x100 and 0x140. In a PCI Express extended capability header
        // the low 16 bits are the capability ID and the top 12 bits the offset of the next header,
        // so 0x0001 | (0x100 << 20) is 0x10000001: ID 1, followed by itself. None of these headers
        // carries the SR-IOV ID 0x0010, so a walk that ends must answer "not found".
        uint32_t at100, at140;
    } cases[] = {
        {"points at itself", 0x0001u | (0x100u << 20), 0},
        {"two headers in a ring", 0x0001u | (0x140u << 20), 0x0002u | (0x100u << 20)},
        {"points below the extended space", 0x0001u | (0x040u << 20), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits a new copy of the original, so a ring from one case cannot leak into the
        // next.
        std::string cfg = original;
        put32(cfg, 0x100, c.at100);
        put32(cfg, 0x140, c.at140);
        sim_write(cfg_path, cfg);
        VN_SRIOV_PF_INFO pf{};
        // A walk that never ended would hang the test here instead of failing it.
        EXPECT_EQ(29u, vn_get_sriov_pf_info(kKestra, &pf, nullptr));
    }
    // The last header of the space is read but its body would lie outside.
    std::string cfg = original;
    // 0xFFC is the last 4-byte slot of the 4096-byte space. The header there has the SR-IOV ID
    // 0x0010, so the search succeeds, but the fields after it would start at 0x1000. The answer
    // must be 29 as if there were no capability.
    put32(cfg, 0x100, 0x0001u | (0xFFCu << 20));
    put32(cfg, 0xFFC, 0x0010u);
    sim_write(cfg_path, cfg);
    VN_SRIOV_PF_INFO pf{};
    EXPECT_EQ(29u, vn_get_sriov_pf_info(kKestra, &pf, nullptr));
}

}  // namespace
