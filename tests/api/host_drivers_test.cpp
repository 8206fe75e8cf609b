// Installed drivers: the vendor-file and module-line rules, the sizes the
// list asks for, the probes on a simulated host, and driver utility paths.
#include "cna/cna_cache.h"
#include "cna/cna_drivers.h"
#include "cna/cna_features.h"
#include "cna/cna_library.h"
#include "cna/cna_status.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::reset_sim_host;
using testsupport::sim_set_faults;
using testsupport::sim_write;

// The newline is part of the match: a missing or doubled one fails, and so does an extra character
// after the ID.
TEST(DriverRules, VendorFileMustHoldExactlyTheMakersLine) {
    struct Case {
        std::string content;
        bool makers;
    } cases[] = {
        {"0x1077\n", true},   {"0x1077", false},   {"0x1077x\n", false}, {"0x1077\n\n", false},
        {"0x8086\n", false},  {"", false},         {"0x10770\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cna::is_makers_vendor_file(c.content), c.makers) << c.content;
}

// With bound set, the first word must equal the pattern, so vna4xxx_old is refused; without it a
// prefix is enough, and vna2 finds vna2xxx. Leading blanks are skipped, and a name in a later
// column, such as a user of another module, does not count.
TEST(DriverRules, ModuleLinesCompareTheFirstWord) {
    struct Case {
        const char* line;
        const char* pattern;
        bool bound;
        bool match;
    } cases[] = {
        {"vna4xxx_old            159744  0", "vna4xxx", true, false},
        {"vna4xxx                159744  0", "vna4xxx", true, true},
        {"   vna4xxx\t1 0", "vna4xxx", true, true},
        {"vna2xxx                843776  0", "vna2", false, true},
        {"scsi_transport_fc       69632  1 vna2xxx", "vna2", false, false},
        {"", "vna2", false, false},
        {"     ", "vna2", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cna::module_line_matches(c.line, c.pattern, c.bound), c.match) << c.line;
}

// A pair already listed returns 0 without growing the list, so the third call leaves the count at
// 2. The same name with another version is a separate entry. The caller releases the array with
// free.
TEST(DriverRules, AddingKeepsEachNameAndVersionOnce) {
    VELNOR_DRIVER_ID* list = nullptr;
    int count = 0;
    VELNOR_DRIVER_ID a{"vncnic", "5.3.57"}, b{"vncnic", "5.3.58"};
    EXPECT_EQ(addVelnorDriverID(&list, &count, &a), 0);
    EXPECT_EQ(addVelnorDriverID(&list, &count, &b), 0);
    EXPECT_EQ(addVelnorDriverID(&list, &count, &a), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(addVelnorDriverID(nullptr, &count, &a), -1);
    EXPECT_EQ(count, 2);
    std::free(list);
}

// Both feature masks outlive a single test, so they are saved before it and put back afterwards;
// otherwise a placeholder switch set here would change the lists other tests see.
class Drivers : public ::testing::Test {
protected:
    void SetUp() override {
        reset_sim_host();
        cnaGetAPIFeatures(&saved_);
        cnaVNToolsGetAPIFeatures(&saved_tools_);
    }
    void TearDown() override {
        cnaSetAPIFeatures(saved_);
        cnaVNToolsSetAPIFeatures(saved_tools_);
    }
    void set_options(CNA_UINT32 bits) { ASSERT_EQ(cnaSetAPIFeatures(CNA_API_FEATURES{bits}), 0u); }

    struct Entry {
        int type;
        std::string name, version;
        bool operator==(const Entry&) const = default;
    };
    // Queries the list into a buffer of `size` bytes.
    CNA_STATUS query(CNA_SIZE& size, std::vector<Entry>& out, std::vector<unsigned char>& buf) {
        // The 16 extra bytes of 0xAB lie past the size passed in and reveal a write beyond it. A
        // negative size leaves just those bytes.
        buf.assign(static_cast<size_t>(size < 0 ? 0 : size) + 16, 0xAB);
        auto* d = reinterpret_cast<CNA_VELNOR_DRIVERS*>(buf.data());
        CNA_STATUS st = cnaGetVelnorDrivers(d, &size);
        out.clear();
        if (st == 0) {
            const unsigned char* p = buf.data() + offsetof(CNA_VELNOR_DRIVERS, drivers);
            for (CNA_UINT32 i = 0; i < d->driverCount; ++i) {
                CNA_VELNOR_DRIVERINFO e;
                // Copied out rather than read in place, as the entries follow one another in a
                // byte buffer with no promise of alignment.
                std::memcpy(&e, p + i * sizeof e, sizeof e);
                out.push_back({e.Type, e.Name, e.Version});
            }
        }
        return st;
    }

    CNA_API_FEATURES saved_{};
    CNA_VNTOOLS_API_FEATURES saved_tools_{};
};

// Below 212 bytes the buffer is not even zeroed, so the 0xAB fill must survive. The needed size is
// written back for a negative size too.
TEST_F(Drivers, SizeBelowTheFixedPartIsAnsweredWithoutProbing) {
    std::vector<Entry> got;
    std::vector<unsigned char> buf;
    CNA_SIZE size = 100;
    EXPECT_EQ(query(size, got, buf), CNA_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 212);
    for (unsigned char c : buf) ASSERT_EQ(c, 0xAB);
    size = -5;
    EXPECT_EQ(query(size, got, buf), CNA_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 212);
    EXPECT_EQ(cnaGetVelnorDrivers(nullptr, &size), CNA_STATUS_INVALID_PARAM);
}

TEST_F(Drivers, HostWithFourDriversAsksForRoomAndThenListsThemInOrder) {
    set_options(0);
    std::vector<Entry> got;
    std::vector<unsigned char> buf;
    // Exactly the fixed part: enough to be zeroed, too small for four drivers. The call raises
    // size to 277, 65 bytes more, and the second query passes that value straight back.
    CNA_SIZE size = 212;
    EXPECT_EQ(query(size, got, buf), CNA_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 277);
    for (size_t i = 0; i < 212; ++i) ASSERT_EQ(buf[i], 0) << i;  // zeroed, nothing written
    ASSERT_EQ(query(size, got, buf), 0);
    // Two vncnic adapters on one driver version give one entry; the other
    // maker's interface gives none.
    std::vector<Entry> want = {{1, "vncnic", "5.3.57"},
                               {1, "kestra_nic", "2.1.12"},
                               {3, "vna4xxx", "unknown"},
                               {2, "vna2xxx", "unknown"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(buf[0], 0);  // no 5.x driver on this platform
    EXPECT_EQ(buf[277], 0xAB);  // nothing past the size given
}

TEST_F(Drivers, PlaceholdersOfTheApiMaskStandInForProbes) {
    const Entry nic{1, "vncnic", "5.3.57"}, kestra{1, "kestra_nic", "2.1.12"}, iscsi{3, "vna4xxx", "unknown"},
        fc{2, "vna2xxx", "unknown"};
    const Entry nic_ph{1, "NIC DRIVER", " "}, iscsi_ph{3, "ISCSI DRIVER", " "}, fc_ph{2, "FC DRIVER", " "};
    struct Case {
        CNA_UINT32 bits;
        std::vector<Entry> want;
    };
    // Bit 0x04 swaps the whole list for three placeholders. 0x08 does so for the network drivers,
    // where one placeholder covers both vncnic and kestra_nic; 0x10 acts on FC and 0x20 on iSCSI.
    // 0x38 joins those three and ends in the same list as 0x04.
    const Case cases[] = {
        {0x04, {nic_ph, iscsi_ph, fc_ph}},
        {0x08, {nic_ph, iscsi, fc}},
        {0x10, {nic, kestra, iscsi, fc_ph}},
        {0x20, {nic, kestra, iscsi_ph, fc}},
        {0x38, {nic_ph, iscsi_ph, fc_ph}},
    };
    for (const Case& c : cases) {
        set_options(c.bits);
        std::vector<Entry> got;
        std::vector<unsigned char> buf;
        // More than the 277 bytes the full list needs, so the first query succeeds and no sizing
        // call is required.
        CNA_SIZE size = 400;
        ASSERT_EQ(query(size, got, buf), 0) << c.bits;
        EXPECT_EQ(got, c.want) << c.bits;
    }
    // The tool library's mask has switches of its own at those bits: they
    // leave the list alone.
    set_options(0);
    // 0x3C sets the four bits used above, 0x04 to 0x20, but in the other mask; the full list must
    // come back.
    ASSERT_EQ(cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{0x3C}), 0);
    std::vector<Entry> got;
    std::vector<unsigned char> buf;
    CNA_SIZE size = 400;
    ASSERT_EQ(query(size, got, buf), 0);
    EXPECT_EQ(got, (std::vector<Entry>{nic, kestra, iscsi, fc}));
}

TEST_F(Drivers, ModuleCheckReadsTheListerAndCountsAFailedCheckAsInstalled) {
    sim_write("/proc/modules", "vna4xxx_old 1 0 - Live 0x0\nvncnic 1 0 - Live 0x0\n");
    // With 1 as the second argument the whole name must match, so vna4xxx_old does not count as
    // vna4xxx; with 0 the prefix vna4 finds it.
    EXPECT_EQ(isVelnorLinuxDriverInstalled("vna4xxx", 1), 0);
    EXPECT_EQ(isVelnorLinuxDriverInstalled("vna2", 0), 0);
    EXPECT_EQ(isVelnorLinuxDriverInstalled("vna4", 0), 1);
    // No temporary list file is left behind.
    std::vector<std::string> tmp;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::sim_path("/tmp")))
        tmp.push_back(e.path().filename().string());
    EXPECT_TRUE(tmp.empty());

    // One lister fails to run and the other does not exist; both make the check answer 1, so a
    // caller cannot take a failed check for an absent driver.
    for (const char* fault : {"* run lsmod errno=EIO\n", "* run lsmod absent\n"}) {
        sim_set_faults(fault);
        EXPECT_EQ(isVelnorLinuxDriverInstalled("vna4xxx", 1), 1) << fault;
    }
    sim_set_faults("");
}

// Runs the body in a fresh working directory.
class UtilPath : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The process ID keeps test processes running at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("lanvora-utilpath-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        old_mode_ = cnaIsCacheDataMode();
        // The remembered path lives in the shared host cache, so it is emptied before and after
        // each test; a leftover would answer the first look-up, which expects nothing to be found.
        GetCacheHostInfo()->VNNicDriverPath[0] = '\0';
    }
    void TearDown() override {
        cnaSetCacheDataMode(old_mode_);
        GetCacheHostInfo()->VNNicDriverPath[0] = '\0';
        // The old working directory is restored before the temporary one is removed, so the
        // process is never left in a deleted directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
    CNA_BOOLEAN old_mode_ = 0;
};

TEST_F(UtilPath, KnownUtilityIsRememberedInCacheMode) {
    char path[64];
    EXPECT_EQ(cnaGetDriverUtilPath("vnnic.exe", path, sizeof path), CNA_STATUS_NOT_FOUND);
    // A backslash is an ordinary character in a Linux file name, so this creates a file called
    // \vnnic.exe in the working directory, the very path the look-up returns.
    std::ofstream("\\vnnic.exe") << "x";
    cnaSetCacheDataMode(1);
    ASSERT_EQ(cnaGetDriverUtilPath("vnnic.exe", path, sizeof path), 0);
    EXPECT_STREQ(path, "\\vnnic.exe");
    // The path has 10 characters and needs 11 bytes with its terminator, so 5 are refused even
    // though the path is known.
    EXPECT_EQ(cnaGetDriverUtilPath("vnnic.exe", path, 5), CNA_STATUS_BUFFER_TOO_SMALL);
    std::filesystem::remove("\\vnnic.exe");
    path[0] = '\0';
    EXPECT_EQ(cnaGetDriverUtilPath("vnnic.exe", path, sizeof path), 0);  // remembered, not looked for
    EXPECT_STREQ(path, "\\vnnic.exe");
    // The final 1 asks for a fresh look-up, which passes over the remembered path and finds the
    // file gone.
    EXPECT_EQ(getDriverUtilPathV2("vnnic.exe", path, sizeof path, 1), CNA_STATUS_NOT_FOUND);
}

}  // namespace
