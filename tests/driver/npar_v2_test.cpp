// The variable-size partitioning records for adapters of 8 (R4V, Kestra)
// and 16 functions (Vintra, whose driver reports interface version 3 with a
// count of 0).
#include "driver/vn_npar.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_read;

namespace {

// One port of each adapter. The v2 calls take the device name, a count and a byte size by pointer,
// and the record; sizes follow the number of functions, 8 on the first two and 16 on eth5.
const char* const kR4v = "eth1";
const char* const kKestra = "eth3";
const char* const kVintra = "eth5";

// A record buffer of `size` bytes, 8-aligned.
struct Buf {
    // 64-bit words give the records the alignment their 64-bit counters need, which a vector of
    // bytes would not promise.
    std::vector<uint64_t> words;
    // Rounds up to whole words, so 361 bytes take 46. The zero fill matters to the tests: a map of
    // 0 leaves an entry unselected, and a field that is still 0 shows it was not written.
    explicit Buf(VN_UINT32 size) : words((size + 7) / 8, 0) {}
    template <class T>
    T* as() { return reinterpret_cast<T*>(words.data()); }
};

// The eSwitch counter the simulated driver publishes for function f on port p.
uint64_t unicast_of(unsigned f, unsigned p) { return 700000 + 10000 * f + 1000 * p + 4; }

class NparV2Test : public ::testing::Test {
protected:
    // Settings written by one test would otherwise be read back by the next.
    void SetUp() override { reset_sim_host(); }
};

using SizeQuery = std::function<VN_STATUS(const char*, VN_UINT32*, VN_UINT32*, void*)>;

TEST_F(NparV2Test, SizeQueriesFor8And16Functions) {
    // Describes one call and its expected size, per_func * functions + head. The npar record takes
    // 64 * 8 + 40 = 552 bytes for 8 functions and 64 * 16 + 40 = 1064 for 16.
    struct Entry {
        const char* name;
        SizeQuery call;
        VN_UINT32 per_func, head;
    };
    const Entry entries[] = {
        {"pci", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             // The lambdas turn the void* into the record type each call expects, so all of them
             // fit one signature. The two region calls at the end of the table already take a
             // void* and need no wrapper.
             return vn_get_pci_function_config_v2(d, n, s, static_cast<vncnic_pci_cfg_v2*>(b)); }, 48, 32},
        {"npar get", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_get_npar_config_v2(d, n, s, static_cast<vncnic_npar_cfg_v2*>(b)); }, 64, 40},
        {"npar set", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_set_npar_config_v2(d, n, s, static_cast<vncnic_npar_cfg_v2*>(b)); }, 64, 40},
        {"vport stats", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_get_eswitch_vport_stats_v2(d, n, s, static_cast<vncnic_esw_pstats_v2*>(b)); }, 160, 40},
        {"esw get", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_get_eswitch_config_v2(d, n, s, static_cast<vncnic_esw_cfg_v2*>(b)); }, 136, 48},
        {"esw set", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_set_eswitch_config_v2(d, n, s, static_cast<vncnic_esw_cfg_v2*>(b)); }, 136, 48},
        {"esw generic set", [](const char* d, VN_UINT32* n, VN_UINT32* s, void* b) {
             return vn_generic_set_eswitch_config_v2(d, n, s, static_cast<vncnic_esw_cfg_v2*>(b)); }, 136, 48},
        {"region read", vn_r4v_read_active_npar_region_v2, 256, 0},
        {"region write", vn_r4v_write_active_npar_region_v2, 256, 0},
    };
    struct Dev {
        const char* name;
        VN_UINT32 n;
    } devs[] = {{kR4v, 8}, {kKestra, 8}, {kVintra, 16}};
    for (const auto& d : devs) {
        for (const auto& e : entries) {
            SCOPED_TRACE(std::string(d.name) + " " + e.name);
            VN_UINT32 n = 0, size = 0;
            // Asking with zeros and no buffer returns 60 and fills in count and size. This is how
            // a caller learns what to allocate, and the set calls answer the same way without
            // writing.
            EXPECT_EQ(60u, e.call(d.name, &n, &size, nullptr));
            EXPECT_EQ(d.n, n);
            EXPECT_EQ(e.per_func * d.n + e.head, size);
            // The buffer has the full size although the call below is told one byte less.
            Buf small(size);
            // One byte short is the tightest case. The call must refuse it and correct the size to
            // the full value.
            VN_UINT32 less = size - 1;
            EXPECT_EQ(60u, e.call(d.name, &n, &less, small.as<void>()));
            EXPECT_EQ(size, less);
        }
        // Kept out of the table because it counts ports, not functions: 2 * 160 + 40 = 360 bytes
        // on all three adapters.
        VN_UINT32 n = 0, size = 0;
        EXPECT_EQ(60u, vn_get_eswitch_glb_stats_v2(d.name, &n, &size, nullptr));
        EXPECT_EQ(2u, n);
        EXPECT_EQ(360u, size);
    }
}

TEST_F(NparV2Test, PciFunctionTableFills) {
    for (auto [dev, n] : {std::pair{kR4v, 8u}, std::pair{kVintra, 16u}}) {
        SCOPED_TRACE(dev);
        // size goes in as the room available, while count starts at 0 and is filled in by the
        // call.
        VN_UINT32 size = vn_npar_pci_cfg_v2_size(n), count = 0;
        Buf b(size);
        auto* rec = b.as<vncnic_pci_cfg_v2>();
        ASSERT_EQ(0u, vn_get_pci_function_config_v2(dev, &count, &size, rec));
        EXPECT_EQ(n, rec->max_pci_func_count);
        EXPECT_EQ(size, rec->struct_size);
        EXPECT_EQ(1u, rec->struct_ver);
        // Even functions sit on port 0 and odd ones on port 1. Types repeat every eight functions:
        // 0-3 are NIC (1), 4-5 FCoE (2) and 6-7 iSCSI (3), so function 12 is FCoE like function 4.
        for (VN_UINT32 i = 0; i < n; ++i) {
            EXPECT_EQ(i, rec->func_cfg[i].func_id);
            EXPECT_EQ(i % 2, rec->func_cfg[i].port_num);
            EXPECT_EQ(i % 8 < 4 ? 1u : (i % 8 < 6 ? 2u : 3u), rec->func_cfg[i].func_type);
            EXPECT_EQ(VN_NPAR_UNSET32, rec->func_cfg[i].pcfg_data1);
            EXPECT_EQ(VN_NPAR_UNSET64, rec->func_cfg[i].pcfg_datap);
        }
    }
}

// Every getter fills up to the last of the n entries, and no further.
TEST_F(NparV2Test, GettersFillAllEntriesFor8And16Functions) {
    for (auto [dev, n] : {std::pair{kR4v, 8u}, std::pair{kVintra, 16u}}) {
        SCOPED_TRACE(dev);
        const VN_UINT32 last = n - 1;  // an iSCSI partition on both adapters
        VN_UINT32 count = 0;

        VN_UINT32 size = vn_npar_npar_cfg_v2_size(n);
        // 64 spare bytes, all zero, follow the record, while size still names the record alone.
        Buf npar(size + 64);
        auto* nc = npar.as<vncnic_npar_cfg_v2>();
        // Selects every entry, since the getter fills only those with map 1.
        for (VN_UINT32 i = 0; i < n; ++i) nc->np_cfg[i].map = 1;
        ASSERT_EQ(0u, vn_get_npar_config_v2(dev, &count, &size, nc));
        EXPECT_EQ(n, nc->max_pci_func_count);
        // Entries 3 and 11 are the last NIC functions for 8 and 16 functions. The final entry is a
        // storage function, which this getter leaves alone, so it could not serve as the proof.
        EXPECT_EQ(n == 16 ? 11u : 3u, nc->np_cfg[n == 16 ? 11 : 3].func_id);
        // Looks at the first word after the record; for 8 functions that is word 552 / 8 = 69.
        EXPECT_EQ(0u, npar.words[(vn_npar_npar_cfg_v2_size(n)) / 8]) << "nothing past the record";

        size = vn_npar_esw_cfg_v2_size(n);
        Buf esw(size);
        auto* ec = esw.as<vncnic_esw_cfg_v2>();
        ASSERT_EQ(0u, vn_get_eswitch_config_v2(dev, &count, &size, ec));
        EXPECT_EQ(VN_NPAR_UNSET32, ec->eswitch_params[n == 16 ? 11 : 3].port_policy.vlan_strip);
        // The 0 is the buffer's own fill. A NIC entry would hold the unset marker here.
        EXPECT_EQ(0u, ec->eswitch_params[last].port_policy.vlan_strip) << "iSCSI function left alone";

        size = vn_npar_pstats_v2_size(n);
        Buf ps(size);
        auto* pc = ps.as<vncnic_esw_pstats_v2>();
        // Unlike the settings getters, the counter getter does fill a selected storage function,
        // but only with the unset marker.
        pc->port_stats[last].map = 1;
        ASSERT_EQ(0u, vn_get_eswitch_vport_stats_v2(dev, &count, &size, pc));
        EXPECT_EQ(VN_NPAR_UNSET64, pc->port_stats[last].rx_ucast_frames) << "no interface behind it";

        size = vn_npar_region_v2_size(n);
        Buf region(size);
        ASSERT_EQ(0u, vn_r4v_read_active_npar_region_v2(dev, &count, &size, region.as<void>()));
        // The region has no header, so records follow each other at steps of 256 bytes and the
        // last one starts at 256 * 7 or 256 * 15.
        const auto* rec = region.as<uint8_t>() + 256 * last;
        uint16_t sum = 0;
        // A correct record adds up to 0 over its little-endian 16-bit words, modulo 65536. That
        // also shows the record was read completely.
        for (int i = 0; i < 256; i += 2) sum = static_cast<uint16_t>(sum + (rec[i] | (rec[i + 1] << 8)));
        EXPECT_EQ(0, sum) << "the last function's settings record";
        EXPECT_EQ(last % 2, rec[8]) << "its port";
    }
}

// Only entries with map 1 that are NIC functions are filled; the others stay
// as the caller passed them.
TEST_F(NparV2Test, NparSettingsFillSelectedNicEntries) {
    const VN_UINT32 n = 16;
    VN_UINT32 size = vn_npar_npar_cfg_v2_size(n), count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_npar_cfg_v2>();
    for (VN_UINT32 i = 0; i < n; ++i) {
        // Picks two NIC functions, 1 and 9, on both sides of the eight-function boundary, and the
        // FCoE function 4.
        rec->np_cfg[i].map = (i == 1 || i == 4 || i == 9) ? 1 : 0;
        // 77 is no valid function number here, so any entry that still holds it was not filled.
        rec->np_cfg[i].func_id = 77;
    }
    ASSERT_EQ(0u, vn_get_npar_config_v2(kVintra, &count, &size, rec));
    EXPECT_EQ(0xFFFFFFFFu, rec->npar_map);
    EXPECT_EQ(n, rec->max_pci_func_count);
    EXPECT_EQ(1u, rec->np_cfg[1].func_id);
    EXPECT_EQ(25u, rec->np_cfg[1].min_bw);
    EXPECT_EQ(100u, rec->np_cfg[1].max_bw);
    // Average bandwidth is not supplied, so it carries the marker rather than 0.
    EXPECT_EQ(VN_NPAR_UNSET32, rec->np_cfg[1].avg_bw);
    EXPECT_EQ(9u, rec->np_cfg[9].func_id);
    EXPECT_EQ(77u, rec->np_cfg[4].func_id) << "FCoE function untouched";
    EXPECT_EQ(77u, rec->np_cfg[0].func_id) << "map 0 untouched";
}

TEST_F(NparV2Test, NparSettingsWriteSelectedEntries) {
    const VN_UINT32 n = 16;
    VN_UINT32 size = vn_npar_npar_cfg_v2_size(n), count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_npar_cfg_v2>();
    rec->np_cfg[11] = vncnic_npar_func_cfg_v2{};
    // Function 11 lies beyond the first eight, so the write has to address the upper half of the
    // table. Its port number 1 fits the odd function.
    rec->np_cfg[11].map = 1;
    rec->np_cfg[11].min_bw = 10;
    rec->np_cfg[11].max_bw = 60;
    rec->np_cfg[11].port_num = 1;
    ASSERT_EQ(0u, vn_set_npar_config_v2(kVintra, &count, &size, rec));
    // The settings are read into a second buffer, since the first would simply show the values
    // just put there.
    Buf back(size);
    auto* got = back.as<vncnic_npar_cfg_v2>();
    got->np_cfg[11].map = 1;
    ASSERT_EQ(0u, vn_get_npar_config_v2(kVintra, &count, &size, got));
    EXPECT_EQ(10u, got->np_cfg[11].min_bw);
    EXPECT_EQ(60u, got->np_cfg[11].max_bw);

    // The maximum is still 60, so a minimum of 70 breaks the rule.
    rec->np_cfg[11].min_bw = 70;
    EXPECT_EQ(1u, vn_set_npar_config_v2(kVintra, &count, &size, rec)) << "max below min";
    rec->np_cfg[11].map = 0;
    EXPECT_EQ(1u, vn_set_npar_config_v2(kVintra, &count, &size, rec)) << "nothing selected, nothing to send";
}

TEST_F(NparV2Test, EswitchSettingsFillNicFunctions) {
    const VN_UINT32 n = 8;
    VN_UINT32 size = vn_npar_esw_cfg_v2_size(n), count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_esw_cfg_v2>();
    ASSERT_EQ(0u, vn_get_eswitch_config_v2(kR4v, &count, &size, rec));
    EXPECT_EQ(1u, rec->operation);
    EXPECT_EQ(VN_NPAR_UNSET32, rec->port_map);
    EXPECT_EQ(0u, rec->eswitch_params[0].port_prop.ivlan_id);
    // A NIC function's missing outer VLAN is reported with the marker. Compare function 4 below,
    // where the same field keeps the 0 of the zeroed buffer.
    EXPECT_EQ(VN_NPAR_UNSET32, rec->eswitch_params[3].port_prop.ovlan_id);
    EXPECT_EQ(0u, rec->eswitch_params[4].port_prop.ovlan_id) << "storage functions are left alone";
}

// A Vintra write sends each selected NIC function twice: cleared, then with
// op_mode 1 (VLAN) or 2 (none).
TEST_F(NparV2Test, VintraEswitchWriteTwicePerFunction) {
    const VN_UINT32 n = 16;
    VN_UINT32 size = vn_npar_esw_cfg_v2_size(n), count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_esw_cfg_v2>();
    // An entry is selected by the map in either part. Function 1 uses port_prop and function 2
    // port_policy, and both are written.
    rec->eswitch_params[1].port_prop.map = 1;
    rec->eswitch_params[1].port_prop.ivlan_id = 12;
    rec->eswitch_params[2].port_policy.map = 1;
    rec->eswitch_params[2].port_policy.promisc_mode = 1;
    rec->eswitch_params[5].port_prop.map = 1;  // FCoE: not written
    ASSERT_EQ(0u, vn_set_eswitch_config_v2(kVintra, &count, &size, rec));
    // Function 1 has VLAN 12 and ends in mode 1; function 2 has none and ends in mode 2. In
    // contrast to the fixed-size writer, both records of one function come before the next
    // function, and all of them go through eth5. Function 5 does not appear although it was
    // selected.
    EXPECT_EQ("eth5 1:0:0:12:0\neth5 1:1:1:12:0\neth5 2:0:0:0:0\neth5 2:2:1:0:0\n",
              sim_read("sim/adapters/vintra0/npar/esw_writes"));
}

// Each function's counters come from its own interface; functions without
// one report the unsupplied value.
TEST_F(NparV2Test, PerFunctionCountersNameTheirFunction) {
    const VN_UINT32 n = 16;
    VN_UINT32 size = vn_npar_pstats_v2_size(n), count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_esw_pstats_v2>();
    for (VN_UINT32 i = 0; i < n; ++i) rec->port_stats[i].map = 1;
    ASSERT_EQ(0u, vn_get_eswitch_vport_stats_v2(kVintra, &count, &size, rec));
    // Only functions 0-3 have an interface to ask. Function 3 on port 1 must show 700000 + 30000 +
    // 1000 + 4 = 731004, so counters read from the wrong interface would stand out.
    for (unsigned f = 0; f < 4; ++f) {
        EXPECT_EQ(unicast_of(f, f % 2), rec->port_stats[f].rx_ucast_frames) << f;
        EXPECT_EQ(~0ull, rec->port_stats[f].tx_ucast_frames);
    }
    EXPECT_EQ(VN_NPAR_UNSET64, rec->port_stats[4].rx_ucast_frames) << "storage function";
    // Function 12 is a storage function in the upper half, the counterpart of function 4.
    EXPECT_EQ(VN_NPAR_UNSET64, rec->port_stats[12].rx_byte_count);
    EXPECT_EQ(VN_NPAR_UNSET32, rec->op_type);

    // As with the fixed-size counters, a request to clear is refused with 2 by the getter.
    rec->clear_flag = 1;
    EXPECT_EQ(2u, vn_get_eswitch_vport_stats_v2(kVintra, &count, &size, rec));
}

TEST_F(NparV2Test, GlobalCountersPerPort) {
    // Two port entries of 160 bytes and the 40-byte head.
    VN_UINT32 size = 360, count = 0;
    Buf b(size);
    auto* rec = b.as<vncnic_esw_pstats_v2>();
    // Here the entries stand for ports, not functions, and each has to be selected by its map.
    rec->port_stats[0].map = 1;
    rec->port_stats[1].map = 1;
    ASSERT_EQ(0u, vn_get_eswitch_glb_stats_v2(kR4v, &count, &size, rec));
    EXPECT_EQ(unicast_of(0, 0), rec->port_stats[0].rx_ucast_frames);
    // Port 1 reports the counters of function 1, its first function: 711004.
    EXPECT_EQ(unicast_of(1, 1), rec->port_stats[1].rx_ucast_frames);
    EXPECT_EQ(unicast_of(1, 1) + 1, rec->port_stats[1].rx_local_frames) << "error-free frames";
}

}  // namespace
