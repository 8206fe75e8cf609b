// NIC-partitioning wrappers: the status map, the personality edit of the
// settings records, the NIC count, and a wrapper whose semaphore another
// holder keeps.
#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_port.h"
#include "cna/cna_refresh.h"
#include "cna/cna_npar.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <span>
#include <thread>
#include <vector>

namespace {

using cna::npar::Family;

TEST(NparStatus, MapTable) {
    struct Row {
        CNA_UINT32 vn;
        CNA_STATUS cna;
    } rows[] = {{0, 0},   {1, 1},   {16, 1},  {17, 1},  {2, 29},  {12, 29}, {3, 44},  {10, 3},   {11, 4},
                {13, 31}, {15, 9},  {18, 45}, {26, 26}, {27, 27}, {60, 2},  {14, 14}, {4, 14},   {0xFFFFFFFFu, 14},
                {0xFFFFFF00u, 14}};
    for (const Row& r : rows) EXPECT_EQ(cnaNParVNStatusToCNAStatus(r.vn), r.cna) << r.vn;
}

CNA_UINT32 le32(const std::vector<CNA_UINT8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<CNA_UINT32>(b[at + 3]) << 24;
}
CNA_UINT16 le16(const std::vector<CNA_UINT8>& b, size_t at) { return static_cast<CNA_UINT16>(b[at] | b[at + 1] << 8); }

// The 128 words of a record sum to zero.
bool checksum_valid(const std::vector<CNA_UINT8>& b, size_t record) {
    CNA_UINT16 sum = 0;
    for (size_t i = 0; i < 128; ++i) sum = static_cast<CNA_UINT16>(sum + le16(b, record * 256 + 2 * i));
    return sum == 0;
}

TEST(NparPersonality, RecordsEditedByFamilyOperationAndCommand) {
    struct Row {
        const char* what;
        Family family;
        CNA_UINT32 op, cmd, fn;
        int record;  // -1: none edited
        CNA_UINT32 cap;
    } rows[] = {
        {"R4V op 2 cmd 11 fn 5", Family::R4V, 2, 11, 5, 5, 0x80000004u},
        {"R4V op 2 cmd 11 fn 1", Family::R4V, 2, 11, 1, -1, 0},
        {"R4V op 2 cmd 11 fn 0", Family::R4V, 2, 11, 0, -1, 0},
        {"Kestra op 1 cmd 3 fn 7", Family::Kestra, 1, 3, 7, 7, 0x80000002u},
        {"Kestra op 2 cmd 11 fn 4", Family::Kestra, 2, 11, 4, 4, 0x80000020u},
        {"R4V op 1 cmd 4 fn 3", Family::R4V, 1, 4, 3, 3, 0x80000000u},
        {"other op 2 cmd 12 fn 3", Family::Other, 2, 12, 3, 3, 0x80000008u},
        {"R4V op 2 cmd 13 fn 5", Family::R4V, 2, 13, 5, -1, 0},
        {"R4V op 3 cmd 9 fn 5", Family::R4V, 3, 9, 5, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<CNA_UINT8> region(65536, 0);
        for (size_t i = 0; i < 8 * 256; ++i) region[i] = static_cast<CNA_UINT8>(i * 7 + 3);
        for (size_t k = 0; k < 8; ++k) {
            CNA_UINT16 c = Calculate16bCSum(region.data() + k * 256, 256);
            region[k * 256 + 254] = static_cast<CNA_UINT8>(c);
            region[k * 256 + 255] = static_cast<CNA_UINT8>(c >> 8);
        }
        const std::vector<CNA_UINT8> before = region;
        cna::npar::edit_personality(region, r.op, r.cmd, r.fn, r.family);
        for (int k = 0; k < 8; ++k) {
            const bool edited = k == r.record;
            std::vector<CNA_UINT8> was(before.begin() + k * 256, before.begin() + k * 256 + 256);
            std::vector<CNA_UINT8> now(region.begin() + k * 256, region.begin() + k * 256 + 256);
            EXPECT_EQ(now != was, edited) << "record " << k;
            EXPECT_TRUE(checksum_valid(region, k)) << "record " << k;
        }
        if (r.record >= 0) {
            EXPECT_EQ(le32(region, r.record * 256 + 4), r.cap);
            EXPECT_EQ(le16(region, r.record * 256 + 16), 100);  // max_bw
            EXPECT_EQ(le16(region, r.record * 256 + 18), 0);    // min_bw
        }
        EXPECT_TRUE(std::equal(region.begin() + 8 * 256, region.end(), before.begin() + 8 * 256));
    }
}

TEST(NparCount, NicFunctionsOfTheTable) {
    CNA_NPAR_PCI_CFG_T cfg{};
    const CNA_UINT32 types[8] = {1, 1, 2, 3, 1, 2, 3, 1};
    for (int i = 0; i < 8; ++i) cfg.func_cfg[i].func_type = types[i];
    testsupport::sim_host();
    CNA_UINT32 n = 0;
    EXPECT_EQ(cnaGetNPARCount(&cfg, &n), 0u);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(getFuncMapBase(5, 0), 4u);
    EXPECT_EQ(getFuncMapBase(1, 1), 0u);
}

std::string adapters_state() {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(testsupport::sim_path("sim/adapters")))
        if (e.is_regular_file()) all += e.path().string() + "\n" + testsupport::read_text(e.path().string());
    return all;
}

TEST(NparSemaphore, AWrapperThatCannotTakeItCallsNothing) {
    testsupport::reset_sim_host({"--adapters", "r4v"});
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    const std::string before = adapters_state();
    // A set that is gone can never be taken (a held one is waited for).
    ASSERT_EQ(cnaDestroyNetWQMAccessMutex(static_cast<int>(getNPARMutexID())), 0u);
    char device[] = "eth1";
    std::vector<CNA_UINT32> region(65536 / 4, 0);
    EXPECT_EQ(cnaNparR4VWriteActiveNparRegion(device, 65536, region.data()), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaNparEnableOrChangePersonality(device, 0x2000B, 5, 0), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(adapters_state(), before) << "the flash is unchanged";
    gNPARMutexID.store(0);  // the next take makes a new set
    CNA_NPAR_API_FEATURES mask{};
    EXPECT_EQ(cnaNparGetAPIFeatures(&mask), 0u);
    cnaFreeLibrary();
}

class NparHost : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host(); }  // eth1 R4V with partitioning records
    static std::vector<CNA_UINT8> active_region() {
        std::vector<CNA_UINT32> words(65536 / 4, 0);
        char device[] = "eth1";
        EXPECT_EQ(cnaNparR4VReadActiveNparRegion(device, 65536, words.data()), 0u);
        std::vector<CNA_UINT8> bytes(65536);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
};

// A selected bandwidth out of range is refused by the write: 1, and the
// region keeps what it held.
TEST_F(NparHost, SavingAnOutOfRangeBandwidthWritesNothing) {
    const std::vector<CNA_UINT8> before = active_region();
    char device[] = "eth1";
    CNA_NPAR_CFG_T cfg{};
    cfg.npar_map = 0x11;  // functions 0 and 1
    cfg.np_cfg[0].min_bw = 10;
    cfg.np_cfg[0].max_bw = 60;
    cfg.np_cfg[1].min_bw = 20;
    cfg.np_cfg[1].max_bw = 120;
    testsupport::capture_stdout();
    EXPECT_EQ(cnaSaveNparSettings(device, &cfg), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(testsupport::captured_stdout(),
              "Saving in netwqm k=0,min,max=10,60\nSaving in netwqm k=1,min,max=20,120\n");
    EXPECT_EQ(active_region(), before);
}

// A region call reaches no further than its region.
TEST_F(NparHost, RegionCallsStayInsideTheirRegion) {
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    cna_port_data d{};
    std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "eth1");
    d.deviceID = 0x8020;
    d.accessMode = CNA_ACCESS_MODE_MK;
    CNA_HANDLE h = 0;
    ASSERT_EQ(cnaCreatePortHandle(&h, &d), 0u);
    std::vector<CNA_UINT8> before(0x1000);
    ASSERT_EQ(cnaWQGetOptionRomRegion(h, 0x91, 0x1000, before.data()), 0u);
    std::vector<CNA_UINT8> buf(0x1000 + 1, 0xEE);
    EXPECT_EQ(cnaWQGetOptionRomRegion(h, 0x91, 0x1001, buf.data()), CNA_STATUS_FLASH_INVALID_DATA);
    for (CNA_UINT8 b : buf) ASSERT_EQ(b, 0xEE) << "read past the region";
    EXPECT_EQ(cnaWQSetOptionRomRegion(h, 0x91, 0x1001, buf.data()), CNA_STATUS_FLASH_INVALID_DATA);
    std::vector<CNA_UINT8> after(0x1000);
    ASSERT_EQ(cnaWQGetOptionRomRegion(h, 0x91, 0x1000, after.data()), 0u);
    EXPECT_EQ(after, before) << "a refused write changed the region";
    // The active region holds what the partitioning calls read of it.
    std::vector<CNA_UINT8> active(65536);
    EXPECT_EQ(cnaWQGetOptionRomRegion(h, 0x93, 65536, active.data()), 0u);
    cnaClosePort(h);
    cnaFreeLibrary();
}

// The personality change on the simulated R4V, as the program reaches it:
// the library loaded and its port cache built, so the port opens by its
// interface name; the active region is read whole and written back with
// function 5's record edited, and a physical function edits nothing.
TEST_F(NparHost, PersonalityChangeEditsTheActiveRegionOfAnR4V) {
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    cnaSetCacheDataMode(CNA_TRUE);
    cnaRefreshCacheData();  // the R4V's ports are in, whatever other steps answer
    const std::vector<CNA_UINT8> before = active_region();
    char device[] = "eth1";
    // Operation 2, command 10: a capability mask no record of the host holds.
    ASSERT_EQ(cnaNparEnableOrChangePersonality(device, 0x2000A, 5, 0), 0u);
    const std::vector<CNA_UINT8> after = active_region();
    for (size_t k = 0; k < 8; ++k) {
        const bool changed = !std::equal(after.begin() + k * 256, after.begin() + k * 256 + 256, before.begin() + k * 256);
        EXPECT_EQ(changed, k == 5) << "record " << k;
    }
    EXPECT_EQ(le32(after, 5 * 256 + 4), 0x80000002u);  // cap_mask
    EXPECT_EQ(le16(after, 5 * 256 + 16), 100);         // max_bw
    EXPECT_EQ(le16(after, 5 * 256 + 18), 0);           // min_bw
    EXPECT_TRUE(checksum_valid(after, 5));
    EXPECT_TRUE(std::equal(after.begin() + 8 * 256, after.end(), before.begin() + 8 * 256));

    ASSERT_EQ(cnaNparEnableOrChangePersonality(device, 0x2000A, 1, 0), 0u);
    EXPECT_EQ(active_region(), after);
    cnaSetCacheDataMode(CNA_FALSE);
    cnaFreeLibrary();
}

TEST_F(NparHost, TableBySerialNumber) {
    CNA_NPAR_PCI_CFG_T cfg;
    std::memset(&cfg, 0xEE, sizeof cfg);
    char unknown[] = "NO-SUCH-SERIAL";
    EXPECT_EQ(cnaNparGetPCIFunctionConfigBySerialID(unknown, &cfg), CNA_STATUS_NOT_FOUND);
    EXPECT_EQ(cfg.op_type, 0xEEEEEEEEu) << "untouched";
    char device[] = "eth1";
    char serial[33] = {};
    ASSERT_EQ(cnaNparGetSerialID(device, serial), 0u);
    CNA_NPAR_PCI_CFG_T direct{};
    ASSERT_EQ(cnaNparGetPCIFunctionConfig(device, &direct), 0u);
    cfg = CNA_NPAR_PCI_CFG_T{};
    EXPECT_EQ(cnaNparGetPCIFunctionConfigBySerialID(serial, &cfg), 0u);
    EXPECT_EQ(std::memcmp(&cfg.func_cfg, &direct.func_cfg, sizeof cfg.func_cfg), 0);
    // The semaphore is free again for others.
    cna::AccessMutexGuard g;
    EXPECT_EQ(g.take(100), 0u);
}

TEST_F(NparHost, SizeQueries) {
    // A library free drops the process's semaphore records; the wrappers that
    // nest their takes must still get it afterwards.
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    {
        cna::AccessMutexGuard g;
        ASSERT_EQ(g.take(100), 0u);
    }
    cnaFreeLibrary();
    char device[] = "eth1";
    CNA_UINT32 size = 0, count = 0;
    EXPECT_EQ(cnaNparGetPCIFunctionConfig_V2(device, &count, &size, nullptr), CNA_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, vn_npar_pci_cfg_v2_size(count));
    std::vector<CNA_UINT64> room((size + 7) / 8, 0);  // as the caller allocates it, then asks again
    auto* table = reinterpret_cast<CNA_NPAR_PCI_CFG_V2*>(room.data());
    EXPECT_EQ(cnaNparGetPCIFunctionConfig_V2(device, &count, &size, table), 0u);
    size = 0;
    EXPECT_EQ(cnaNparGetPCIFunctionCapabilityMasks(device, nullptr, &size), CNA_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 32u);
    size = 64;
    EXPECT_EQ(cnaNparGetPCIFunctionCapabilityMasks(device, nullptr, &size), CNA_STATUS_INVALID_PARAM);
    CNA_NPAR_ADAPTERCAPABILITIES caps{};
    EXPECT_EQ(cnaNparGetAdapterCapabilities(device, &caps), CNA_STATUS_NOT_SUPPORTED);
}

}  // namespace
