// The eight-function partitioning records, the driver-record transfers and
// the partitioning settings in flash.
#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vn_read_once.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

// One port of each simulated adapter family. The tests rely on their differences: eth1 and eth5
// answer the partitioning version query while eth3 has another driver, and the settings region in
// flash holds 8 records (2048 bytes) on eth3 but 16 (4096 bytes) on eth5.
const char* const kR4v = "eth1";
const char* const kKestra = "eth3";
const char* const kVintra = "eth5";

class NparTest : public ::testing::Test {
protected:
    // Tests here rewrite flash, driver records and sysfs attributes, and several expect the
    // starting values, such as a minimum bandwidth of 25. Each one therefore begins from a fresh
    // host.
    void SetUp() override { reset_sim_host(); }
};

// The three passes, each followed by the functions in mode 1 through their
// own interface, then the offload resets; records read "f:mode:type:vlan:tag".
TEST_F(NparTest, EswitchWritePassesInOrder) {
    // The request starts zeroed, and port_map picks functions by nibble: bits 0-3 stand for
    // function 0, bits 4-7 for function 1. Both selected functions carry a VLAN with tagging on,
    // which is what makes them end in mode 1.
    vncnic_esw_cfg_t req{};
    // Also decides which port's NIC functions get the offload resets at the end: 0 and 2 for port
    // 0.
    req.port_num = 0;
    req.port_map = 0x00000011;  // functions 0 and 1
    req.port_prop[0].ivlan_id = 10;
    req.port_policy[0].host_vlan_tag = 1;
    req.port_policy[1].host_vlan_tag = 1;
    req.port_prop[1].ivlan_id = 20;
    req.port_policy[1].promisc_mode = 1;
    ASSERT_EQ(0u, vn_set_eswitch_config(kR4v, &req));
    // Each text line is one transfer: the interface that carried it, then its records. The mode
    // column runs 0, 2, 1 over the three passes. A pass sends both functions together through eth1
    // and then each one alone through its own interface.
    const std::string want =
        "eth1 0:0:1:10:1 1:0:1:20:1\n"  // pass 0
        "eth1 0:0:1:10:1\n"             // function 0 in mode 1, its own interface
        "eth2 1:0:1:20:1\n"             // function 1 in mode 1 (eth2)
        "eth1 0:2:1:10:1 1:2:1:20:1\n"  // pass 1
        "eth1 0:2:1:10:1\n"
        "eth2 1:2:1:20:1\n"
        "eth1 0:1:1:10:1 1:1:1:20:1\n"  // pass 2
        "eth1 0:1:1:10:1\n"
        "eth2 1:1:1:20:1\n"
        "eth1 0:0:0:10:1\n"  // offload reset of port 0's NIC functions 0 and 2
        "eth1 0:0:0:10:1\n"  // function 0 (mode 1) through its own interface
        "eth1 2:0:0:0:0\n"
        "eth1 2:0:0:0:0\n";  // function 2 (mode 2) through the management function
    // The simulated driver logs the writes in the order they arrive, so comparing the whole text
    // catches a missing, extra or reordered transfer.
    EXPECT_EQ(want, sim_read("sim/adapters/r4v0/npar/esw_writes"));
}

// Without a VLAN the last pass keeps mode 2 where a tagged function would get 1, hence the modes
// 0, 2, 2. There is no separate line per function, because only functions in mode 1 are written
// again through their own interface.
TEST_F(NparTest, EswitchWriteWithoutVlanTakesMode2) {
    vncnic_esw_cfg_t req{};
    req.port_num = 7;  // no offload resets
    req.port_map = 0x00000100;  // function 2 only (no interface: mode 2)
    ASSERT_EQ(0u, vn_set_eswitch_config(kR4v, &req));
    EXPECT_EQ("eth1 2:0:1:0:0\neth1 2:2:1:0:0\neth1 2:2:1:0:0\n", sim_read("sim/adapters/r4v0/npar/esw_writes"));
}

// Both values lie just outside what a 12-bit VLAN id can usefully name: 0 is too low and 4096 is
// one past 4095. The check depends on host_vlan_tag; the request without tagging in the test above
// goes through with a VLAN id of 0.
TEST_F(NparTest, EswitchVlanTestBeforeAnyWrite) {
    for (VN_UINT32 vlan : {0u, 4096u}) {
        vncnic_esw_cfg_t req{};
        req.port_map = 0x1;
        req.port_policy[0].host_vlan_tag = 1;
        req.port_prop[0].ivlan_id = vlan;
        EXPECT_EQ(1u, vn_set_eswitch_config(kR4v, &req)) << vlan;
    }
    // The log must be empty after both refusals. Validation inside the write passes would already
    // have sent records before finding the bad id.
    EXPECT_EQ("", sim_read("sim/adapters/r4v0/npar/esw_writes"));
}

TEST_F(NparTest, NparWriteSelectsByNibble) {
    vncnic_npar_cfg_t req{};
    // All eight entries get 10/90 although only one is selected. If the writer ignored npar_map,
    // function 0 would read back 10 and not its original 25.
    for (auto& e : req.np_cfg) e.min_bw = 10, e.max_bw = 90;
    req.npar_map = 0x000000F0;  // function 1 only
    ASSERT_EQ(0u, vn_set_npar_config(kR4v, &req));
    vncnic_npar_cfg_t got{};
    ASSERT_EQ(0u, vn_get_npar_config(kR4v, &got));
    EXPECT_EQ(90u, got.np_cfg[1].max_bw);
    EXPECT_EQ(25u, got.np_cfg[0].min_bw) << "function 0 unchanged";
    EXPECT_EQ(0xFFFFFFFFu, got.npar_map);
    // A value the reader does not supply comes back as the marker, not as 0, so callers can tell
    // it from a real zero.
    EXPECT_EQ(VN_NPAR_UNSET32, got.np_cfg[3].burst_size);

    // A maximum of 40 below a minimum of 50 is refused, though each is a valid percentage by
    // itself.
    req.np_cfg[1].min_bw = 50;
    req.np_cfg[1].max_bw = 40;
    EXPECT_EQ(1u, vn_set_npar_config(kR4v, &req));
    // 0xFFFF is 65535 and so above 100 percent. The flash region writer lets this same value
    // through, as BandwidthRule shows, so the two paths must not be given one shared check.
    req.np_cfg[1].min_bw = 0;
    req.np_cfg[1].max_bw = 0xFFFF;
    EXPECT_EQ(1u, vn_set_npar_config(kR4v, &req)) << "the percent bound holds here";
}

TEST_F(NparTest, PortMirrorNamesItsFunctions) {
    vncnic_npar_pm_t req{};
    req.action = 1;
    req.src_npar = 0x00000100;   // function 2
    req.dest_npar = 0x00000010;  // function 1
    ASSERT_EQ(0u, vn_set_port_mirror_config(kR4v, &req));
    // Reads the raw bytes the driver received, so the layout is tested without relying on the
    // matching getter.
    const std::string pm = sim_read("sim/adapters/r4v0/npar/pm_config.bin");
    ASSERT_EQ(64u, pm.size());
    // The 64 bytes hold eight records of 8 bytes, one for each source function. Function 2
    // therefore starts at 2 * 8 = 16, and its first byte repeats the function number.
    EXPECT_EQ(2, pm[16]);
    EXPECT_EQ(1, pm[17]) << "action";
    EXPECT_EQ(1, pm[18]) << "destination function";

    vncnic_npar_pm_t got{};
    ASSERT_EQ(0u, vn_get_port_mirror_config(kR4v, &got));
    EXPECT_EQ(0x100u, got.src_npar);
    EXPECT_EQ(0x100u, got.dest_npar);

    // A mirror needs one source and one different destination. In order, the rows have the
    // destination equal to the source, two destinations (functions 1 and 2), no destination, and
    // two sources.
    struct Bad {
        VN_UINT32 src, dest;
    } bad[] = {{0x10, 0x10}, {0x1, 0x110}, {0x1, 0}, {0x11, 0x10}};
    for (const auto& b : bad) {
        vncnic_npar_pm_t r{};
        r.action = 1, r.src_npar = b.src, r.dest_npar = b.dest;
        EXPECT_EQ(1u, vn_set_port_mirror_config(kR4v, &r)) << std::hex << b.src << " " << b.dest;
    }
}

TEST_F(NparTest, FixedCountersPerFunction) {
    vncnic_esw_pstats_t st{};
    // All ones select all eight functions.
    st.func_map = 0xFFFFFFFF;
    ASSERT_EQ(0u, vn_get_eswitch_vport_stats(kR4v, &st));
    // The simulated counter is 700000 + 10000 * function + 1000 * port + 4. Function 0 on port 0
    // gives 700004, and function 1 on port 1 gives 711004, so a mix-up of functions or ports shows
    // in the digits.
    EXPECT_EQ(700004u, st.port_stats[0].rx_ucast_frames);
    EXPECT_EQ(711004u, st.port_stats[1].rx_ucast_frames);
    EXPECT_EQ(700000u, st.port_stats[0].rsvd1) << "eSwitch frames";
    // A counter the driver does not supply reads as all ones.
    EXPECT_EQ(~0ull, st.port_stats[1].tx_byte_count);
    // This getter only reads. A request with clear_flag set is answered with 2.
    st.clear_flag = 1;
    EXPECT_EQ(2u, vn_get_eswitch_vport_stats(kR4v, &st));

    vncnic_esw_glb_stats_t g{};
    g.esw_map = 2;
    ASSERT_EQ(0u, vn_get_eswitch_glb_stats(kR4v, &g));
    // The eSwitch of each port shows the numbers of that port's first function, so these match the
    // two function counters above.
    EXPECT_EQ(700004u, g.esw_stats[0].rx_ucast_frames);
    EXPECT_EQ(711004u, g.esw_stats[1].rx_ucast_frames);
    g.clear_flag = 1;
    EXPECT_EQ(2u, vn_get_eswitch_glb_stats(kR4v, &g));
}

TEST_F(NparTest, InterfaceVersionFromRegisterDump) {
    VN_UINT32 version = 0, funcs = 0;
    ASSERT_EQ(0u, vn_get_npar_interface_info(kR4v, &version, &funcs));
    EXPECT_EQ(2u, version);
    EXPECT_EQ(8u, funcs);
    // The same variables are reused, so the values left by eth1 must be overwritten for these
    // checks to hold.
    ASSERT_EQ(0u, vn_get_npar_interface_info(kVintra, &version, &funcs));
    EXPECT_EQ(3u, version);
    EXPECT_EQ(16u, funcs) << "a count of 0 reads as 16";
    EXPECT_EQ(12u, vn_get_npar_interface_info(kKestra, &version, &funcs)) << "not vncnic";
    // Version and function count stay the same as the ones accepted above. Only the mark differs,
    // so code 10 can only come from the check of the mark.
    sim_write("sim/adapters/r4v0/npar/ifvers", "mark=0x12340000\nversion=2\nfunctions=8\n");
    EXPECT_EQ(10u, vn_get_npar_interface_info(kR4v, &version, &funcs));
}

TEST_F(NparTest, TransfersThatComeUpShort) {
    // Eight records of 16 bytes each make the 128 bytes a complete transfer moves.
    vncnic_npar_func_cfg recs[8] = {};
    const std::string full = sim_read("sim/adapters/r4v0/npar/npar_config.bin");
    sim_write("sim/adapters/r4v0/npar/npar_config.bin", full.substr(0, 64));
    // A partial transfer returns the negated byte count as an unsigned number: 64 is 0x40, and 0 -
    // 0x40 wraps to 0xFFFFFFC0. Callers that test for 0 treat it as a failure.
    EXPECT_EQ(0xFFFFFFC0u, vn_get_npar_config_lnx(kR4v, recs, 8)) << "64 of 128 bytes";
    sim_write("sim/adapters/r4v0/npar/npar_config.bin", "");
    EXPECT_EQ(14u, vn_get_npar_config_lnx(kR4v, recs, 8)) << "nothing moved is no success";
    EXPECT_EQ(1u, vn_get_npar_config_lnx(kR4v, recs, 0)) << "nothing asked";
    EXPECT_EQ(17u, vn_get_npar_config_lnx(kR4v, nullptr, 8));
}

TEST_F(NparTest, InterfaceChecks) {
    // Starts at 9, which no port uses, so the 1 expected below must have been stored by the call.
    VN_UINT32 port = 9;
    EXPECT_EQ(0u, check_velnor_interface("eth2", &port));
    EXPECT_EQ(1u, port);
    EXPECT_EQ(VN_NPAR_FOREIGN_VENDOR, check_velnor_interface("eth0", &port));
    EXPECT_EQ(VN_NPAR_FOREIGN_VENDOR, check_velnor_interface_for_listing("eth0", &port));
    // The plain check needs the esw_config attribute and fails with 15 without it. The listing
    // variant does without, so an interface can be listed even if it cannot be configured.
    std::filesystem::remove(sim_path("/sys/class/net/eth2/device/esw_config"));
    EXPECT_EQ(15u, check_velnor_interface("eth2", &port));
    EXPECT_EQ(0u, check_velnor_interface_for_listing("eth2", &port));
    // esw_config is still missing at this point, yet the result is 11 and not 15, so the vendor is
    // examined first.
    std::filesystem::remove(sim_path("/sys/class/net/eth2/device/vendor"));
    EXPECT_EQ(11u, check_velnor_interface("eth2", &port));
}

// Within a pass the host's interfaces are checked once: the list asked for
// again is the same and asks the platform nothing.
TEST_F(NparTest, ManagementFunctionListIsCheckedOncePerPass) {
    std::vector<char> outside(16 * VN_NPAR_SLOT, 0);
    VN_UINT32 port = 0, count = 0;
    // Reference result taken before any pass is open. What is returned inside the pass must equal
    // it byte for byte.
    ASSERT_EQ(0u, vn_npar_get_mgmt_func(outside.data(), &port, &count, 16));
    const VN_UINT32 outside_port = port, outside_count = count;
    // The pass lasts as long as this object, here to the end of the test, so both rounds share it.
    vn::read_once::Scope pass;
    for (int round = 0; round < 2; ++round) {
        std::vector<char> buf(16 * VN_NPAR_SLOT, 0);
        // Reset in each round, so the repeated answer has to fill in the port as well as the
        // names.
        port = 0;
        const uint64_t calls = plat::seam_counts().calls;
        ASSERT_EQ(0u, vn_npar_get_mgmt_func(buf.data(), &port, &count, 16));
        EXPECT_EQ(buf, outside);
        EXPECT_EQ(port, outside_port);
        EXPECT_EQ(count, outside_count);
        // Only the second round must be free of platform calls; the first may still do the real
        // checking.
        if (round == 1) {
            EXPECT_EQ(plat::seam_counts().calls, calls);
        }
    }
}

// The list never writes past the slots the caller has.
TEST_F(NparTest, ManagementFunctionListHonoursCapacity) {
    // Three slots are allocated but the call is told of two. The third is filled with Z as a
    // guard.
    std::vector<char> buf(3 * VN_NPAR_SLOT, 'Z');
    VN_UINT32 port = 0, count = 0;
    // When the slots run out, the call returns 60 and still reports the full count of 8, so a
    // caller can allocate that many and ask again. The slots that do fit are filled.
    EXPECT_EQ(60u, vn_npar_get_mgmt_func(buf.data(), &port, &count, 2));
    EXPECT_EQ(8u, count) << "eth1-eth8 pass";
    EXPECT_STREQ("eth1", buf.data());
    EXPECT_STREQ("eth2", buf.data() + VN_NPAR_SLOT);
    EXPECT_EQ('Z', buf[2 * VN_NPAR_SLOT]);

    std::vector<char> all(16 * VN_NPAR_SLOT, 0);
    ASSERT_EQ(0u, vn_npar_get_vnc_pci_funcs(all.data(), &count, 16));
    EXPECT_EQ(8u, count);
    // These entries join interface name and PCI address with a colon. vn_get_pf_ifname below
    // searches the same list by address and returns the name part.
    EXPECT_STREQ("eth1:0000:05:00.0", all.data());
    char ifname[VN_NPAR_SLOT] = {};
    ASSERT_EQ(0u, vn_get_pf_ifname(all.data(), "0000:07:00.3", ifname));
    EXPECT_STREQ("eth8", ifname);
    // Only the function digit changes: asking for function 1 of 0000:07:00.3 yields 0000:07:00.1.
    char id[] = "0000:07:00.3", out[VN_NPAR_SLOT] = {};
    ASSERT_EQ(0u, vn_get_pf_bdf(id, 1, out));
    EXPECT_STREQ("0000:07:00.1", out);
}

// ---- partitioning records in flash ----------------------------------------------------------

std::vector<uint32_t> read_active(const char* dev, VN_UINT32 size) {
    // Size is in bytes while the buffer holds 32-bit words, hence the division. EXPECT is used
    // because the ASSERT macros cannot appear in a function that returns a value.
    std::vector<uint32_t> buf(size / 4, 0);
    EXPECT_EQ(0u, vn_r4v_read_active_npar_region(dev, size, buf.data()));
    return buf;
}

// Adds the 128 little-endian 16-bit words of one 256-byte record, modulo 65536. A record with a
// correct checksum adds up to 0.
uint16_t word_sum(const std::vector<uint32_t>& region, unsigned rec) {
    const auto* b = reinterpret_cast<const uint8_t*>(region.data()) + 256 * rec;
    uint16_t sum = 0;
    // Words are put together byte by byte, so the sum does not depend on the host's byte order:
    // the bytes 0x34 0x12 count as 0x1234. The cast back to uint16_t drops the carry.
    for (int i = 0; i < 256; i += 2) sum = static_cast<uint16_t>(sum + (b[i] | (b[i + 1] << 8)));
    return sum;
}

void set_bw(std::vector<uint32_t>& region, unsigned rec, uint16_t max_bw, uint16_t min_bw) {
    auto* b = reinterpret_cast<uint8_t*>(region.data()) + 256 * rec;
    // Both limits are stored low byte first, the maximum at 16-17 and the minimum at 18-19. A
    // maximum of 80 is written as 0x50 0x00.
    b[16] = max_bw & 0xFF, b[17] = max_bw >> 8, b[18] = min_bw & 0xFF, b[19] = min_bw >> 8;
    // XOR with a nonzero value changes the byte whatever it held. The caller thus hands over a
    // record whose stored checksum no longer fits, and a later sum of 0 shows that the writer
    // computed a new one.
    b[100] ^= 0x5A;  // and break its checksum
}

TEST_F(NparTest, EveryWrittenRecordGetsItsChecksum) {
    std::vector<uint32_t> region = read_active(kVintra, 4096);
    // All 16 records are changed, so a writer that repaired only the first few would be caught.
    for (unsigned r = 0; r < 16; ++r) set_bw(region, r, 80, 10);
    ASSERT_EQ(0u, vn_r4v_write_active_npar_region(kVintra, 4096, region.data()));
    const std::vector<uint32_t> back = read_active(kVintra, 4096);
    for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(0, word_sum(back, r)) << "record " << r;

    // The v2 writer takes count and size through pointers. The new limits of 70/5 differ from the
    // 80/10 just stored, so this write really changes the records.
    VN_UINT32 n = 16, size = 4096;
    std::vector<uint32_t> v2 = read_active(kVintra, 4096);
    for (unsigned r = 0; r < 16; ++r) set_bw(v2, r, 70, 5);
    ASSERT_EQ(0u, vn_r4v_write_active_npar_region_v2(kVintra, &n, &size, v2.data()));
    const std::vector<uint32_t> back2 = read_active(kVintra, 4096);
    for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(0, word_sum(back2, r)) << "record " << r;
}

TEST_F(NparTest, BandwidthRule) {
    // passes is the verdict of the region writer. The rows sit at the edges: 101 is just above the
    // limit, equal values are allowed at 0 and at 100, and 0xFFFF is accepted even with a minimum
    // of 40.
    struct Case {
        uint16_t max_bw, min_bw;
        bool passes;
    } cases[] = {
        {0xFFFF, 40, true}, {101, 0, false}, {30, 40, false}, {0, 0, true}, {100, 100, true}, {100, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.max_bw) + "/" + std::to_string(c.min_bw));
        // Read again for each case, because an accepted case changes the flash.
        std::vector<uint32_t> region = read_active(kKestra, 2048);
        const std::vector<uint32_t> before = region;
        set_bw(region, 3, c.max_bw, c.min_bw);
        EXPECT_EQ(c.passes ? 0u : 1u, vn_r4v_write_active_npar_region(kKestra, 2048, region.data()));
        if (!c.passes) {
            // Compares the whole region: one bad record must stop the write before any record is
            // stored.
            EXPECT_EQ(before, read_active(kKestra, 2048)) << "flash untouched";
        }
        // check_bw returns 1 for a bad pair. It agrees with the region writer except for a maximum
        // of 0xFFFF, which it refuses as being above 100. Note that it takes the minimum first.
        EXPECT_EQ(c.max_bw == 0xFFFF || c.max_bw > 100 || c.max_bw < c.min_bw ? 1u : 0u,
                  check_bw(c.min_bw, c.max_bw))
            << "the settings writer knows no 0xFFFF";
    }
}

TEST_F(NparTest, FlashMasksAndSriovState) {
    // 32 bytes is room for eight 4-byte masks. Kestra asks for 64, which is sixteen, and the call
    // reports that through size.
    VN_UINT32 size = 32;
    std::vector<VN_UINT32> masks(16, 0);
    EXPECT_EQ(60u, vn_npar_get_func_cap_mask_array(kKestra, &size, masks.data()));
    EXPECT_EQ(64u, size);
    // Must be set again, because the refused call raised it to 64.
    size = 32;
    EXPECT_EQ(0u, vn_npar_get_func_cap_mask_array(kR4v, &size, masks.data()));
    // 7 is a sentinel: it survives the R4V call, which succeeds without storing anything, and is
    // replaced by 0 on Kestra.
    VN_UINT32 status = 7;
    EXPECT_EQ(0u, vn_check_sriov_status(kR4v, &status, nullptr));
    EXPECT_EQ(7u, status) << "R4V leaves it alone";
    EXPECT_EQ(0u, vn_check_sriov_status(kKestra, &status, nullptr));
    EXPECT_EQ(0u, status);
}

}  // namespace
