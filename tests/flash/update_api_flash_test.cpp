// The API's flash load on a simulated R4V adapter: the image goes through
// the flash-update library into the simulated NOR flash, then post-
// validation and a chip reset run, each announced to the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_vnfu.h"
#include "api_flash_host.h"
#include "image_builder.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

#include <platform/platform.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using flashtest::Buf;

std::vector<CNA_UINT32> gSteps;
void step(CNA_UINT32 code) { gSteps.push_back(code); }

std::vector<std::string> flash_ops() {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::sim_read("sim/adapters/r4v0/flash_ops"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

size_t count_of(const std::vector<std::string>& lines, const char* op) {
    size_t n = 0;
    for (const auto& l : lines) n += l.rfind(op, 0) == 0;
    return n;
}

class ApiFlash : public flashtest::ApiFlashHost {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1: the R4V adapter, chip revision 0x54
        open_adapter("eth1", "SNR4V", 0x8020);
        image = r4v_image();
        gSteps.clear();
    }
    // Quiescent mode around the write only eases it: a refused change is a
    // warning, and the load leaves the adapter out of quiescent mode.
    void load_past_quiescent_mode(const char* faults, const char* before, const char* after) {
        testsupport::sim_write("sim/adapters/r4v0/fwdump", before);
        testsupport::sim_write("sim/adapters/r4v0/flash_ops", "");
        testsupport::sim_set_faults(faults);
        EXPECT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 0, 0, 0, step),
                  0u);
        testsupport::sim_set_faults("");
        EXPECT_EQ(gSteps.back(), 102u);
        EXPECT_GT(count_of(flash_ops(), "program"), 0u);
        EXPECT_EQ(vpdfix::field(vpd_region(), "RM"), "040901");
        EXPECT_EQ(testsupport::sim_read("sim/adapters/r4v0/fwdump"), after);
    }
    Buf image;
};

TEST_F(ApiFlash, LoadWithPostValidationAndResetReportsEachStep) {
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 1, 0, 1, step), 0u);
    EXPECT_EQ(gSteps, (std::vector<CNA_UINT32>{1, 8, 9, 10, 103, 101, 102}));
    EXPECT_EQ(vpdfix::field(vpd_region(), "RM"), "040901");
    EXPECT_TRUE(vpdfix::checksum_ok(vpd_region()));
    EXPECT_EQ(cnaPostValidateFlashImage(handle, image.data(), static_cast<CNA_UINT32>(image.size())), 0u);

    // The same image again: every sector already holds its bytes.
    testsupport::sim_write("sim/adapters/r4v0/flash_ops", "");
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 0, 0, 0, nullptr),
              0u);
    auto ops = flash_ops();
    EXPECT_EQ(count_of(ops, "erase"), 0u);
    EXPECT_EQ(count_of(ops, "program"), 0u);
}

// A chip reset asked for after the run was told to end is never sent and
// never reported as made; without the signal the card is reset. Both ways
// of sending it: the dump attribute's command word, and the driver's dump
// request where the attribute cannot be opened.
TEST_F(ApiFlash, AChipResetToldToEndBeforeItsWriteIsRefused) {
    const auto resets = [] {
        const std::string dump = testsupport::sim_read("sim/adapters/r4v0/fwdump");
        return dump.find("resets=") == std::string::npos ? std::string("resets=0") : dump.substr(dump.find("resets="));
    };
    for (const char* faults : {"", "eth1 open fw_dump absent\n"}) {
        SCOPED_TRACE(faults);
        testsupport::sim_set_faults(faults);
        const std::string before = resets();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(60);
            plat::change_over();  // what an earlier test of this process changed is over
            plat::input_interrupt();
            ::_exit(cnaChipReset(handle) != 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a refused reset answered success";
        EXPECT_EQ(resets(), before);
        ASSERT_EQ(cnaChipReset(handle), 0u);
        EXPECT_NE(resets(), before);
    }
    testsupport::sim_set_faults("");
}

TEST_F(ApiFlash, ValidationDowngradeAndArgumentChecks) {
    CNA_BOOLEAN downgrade = 1;
    EXPECT_EQ(cnaValidateFlashImage(handle, image.data(), static_cast<CNA_UINT32>(image.size()), &downgrade), 0u);
    EXPECT_EQ(downgrade, 0) << "4.09.01 over 4.8.17";
    CNA_UINT8 path[] = "/nonexistent/image.bin";
    EXPECT_EQ(cnaLoadFlashImage(handle, path, 0), 1u);
    EXPECT_EQ(cnaLoadFlashImageBuffer(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 7), 1u);
    EXPECT_EQ(cnaLoadFlashImageBufferV3(handle, nullptr, 10, 0, 0, 0, nullptr), 1u);
    EXPECT_EQ(cnaLoadFlashImage(handle, path, 255), 12u);
    EXPECT_EQ(cnaPostValidateFlashImage(handle, nullptr, 1), 1u);
}

TEST_F(ApiFlash, FlashThatDiffersFromTheImageGives74) {
    Buf other = flashtest::ImageBuilder()
                    .serves(0x8020)
                    .add({0x74, flashtest::firmware_blob(4, 9, 2, 0x2000)})
                    .build();
    EXPECT_EQ(cnaPostValidateFlashImage(handle, other.data(), static_cast<CNA_UINT32>(other.size())), 74u);
}

}  // namespace

namespace {

TEST_F(ApiFlash, VersionTextsOfTheImageAndArgumentChecks) {
    CNA_IMAGEVERSIONS v{};
    ASSERT_EQ(cnaGetFlashImageVersion(&v, image.data(), static_cast<CNA_UINT32>(image.size())), 0u);
    EXPECT_STREQ(v.ImageVersionF2, "4.09.01");
    EXPECT_STREQ(v.ImageVersion, "4.9.1");
    EXPECT_EQ(cnaGetFlashImageVersion(&v, nullptr, 1), 1u);
    EXPECT_EQ(cnaGetAdapterVersions(handle, nullptr), 1u);
    CNA_UINT8 path[] = "/nonexistent/board.dat";
    EXPECT_EQ(cnaReplaceBoardConfig(handle, path), 12u);
}

}  // namespace

namespace {

const char kHealth[] = "/sys/module/vncnic/parameters/auto_fw_reset";
std::string gHealthDuringWrite;
std::string gFaultAtFirstStep;
void watch(CNA_UINT32 code) {
    gSteps.push_back(code);
    if (gSteps.size() != 1) return;
    gHealthDuringWrite = testsupport::sim_read(kHealth);
    if (!gFaultAtFirstStep.empty()) testsupport::sim_set_faults(gFaultAtFirstStep);
}

TEST_F(ApiFlash, SuspendedHealthMonitoringComesBackWhateverTheLoadDid) {
    const struct {
        const char* name;
        std::string fault_before, fault_at_first_step;
        bool fails;
    } rows[] = {
        {"load written", "", "", false},
        {"flash write refused", "", "eth1 write * errno=EIO\n", true},
        {"quiescent mode refused", "eth1 write fw_dump errno=EBUSY\n", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::sim_set_faults(r.fault_before);
        testsupport::sim_write(kHealth, "1\n");
        gSteps.clear();
        gHealthDuringWrite.clear();
        gFaultAtFirstStep = r.fault_at_first_step;
        const CNA_STATUS st =
            cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 0, 1, 0, watch);
        testsupport::sim_set_faults("");
        EXPECT_EQ(st != 0, r.fails) << st;
        EXPECT_EQ(testsupport::sim_read(kHealth).substr(0, 1), "1") << "switched back on";
        if (!r.fault_before.empty()) continue;
        EXPECT_EQ(gHealthDuringWrite.substr(0, 1), "0") << "off while the image is written";
    }
}

TEST_F(ApiFlash, QuiescentModeRefusedIsOnlyAWarning) {
    load_past_quiescent_mode("eth1 write fw_dump errno=EBUSY\n", "quiescent=0\n", "quiescent=0\n");
}

TEST_F(ApiFlash, QuiescentModeLeftOnByAKilledRunIsLeftAfterTheLoad) {
    load_past_quiescent_mode("", "quiescent=1\n", "quiescent=0\n");
}

// Renames a region of the simulated adapter's flash layout table (at
// 0x3F1000), so that the adapter no longer has it.
void drop_region(uint8_t code) {
    const std::string path = "sim/adapters/r4v0/flash.bin";
    std::string flash = testsupport::sim_read(path);
    constexpr size_t kLayout = 0x3F1000;
    const size_t len = static_cast<uint8_t>(flash[kLayout + 2]) | static_cast<uint8_t>(flash[kLayout + 3]) << 8;
    for (size_t e = kLayout + 8; e + 16 <= kLayout + len; e += 16)
        if (static_cast<uint8_t>(flash[e]) == code) flash[e] = static_cast<char>(0xEE);
    testsupport::sim_write(path, flash);
}

TEST_F(ApiFlash, AdapterVersionsReadEveryRegionOfTheWalk) {
    CNA_IMAGEVERSIONS v;
    ASSERT_EQ(cnaGetAdapterVersions(handle, &v), 0u);
    EXPECT_STREQ(v.ImageVersionF2, "4.08.15");  // VPD "RM" 040815
    EXPECT_STREQ(v.NICFirmwareVersion, "4.9.15");
    EXPECT_STREQ(v.NicBiosBoot, "3.0.1.5");
    EXPECT_STREQ(v.iSCSIEFIBoot, "2.1.4");
    EXPECT_STREQ(v.PegTune, "1.3.4");
    EXPECT_STREQ(v.CRBInit, "1.0.4");
    EXPECT_STREQ(v.BootLoader, "1.2.4");

    // The walk stops at the first region the adapter lacks, reported as a
    // library failure.
    drop_region(0x4F);
    EXPECT_EQ(cnaGetAdapterVersions(handle, &v), 49u);
}

TEST_F(ApiFlash, BootInformationFromThePortsOfTheStorageFunctions) {
    // The simulated adapter: iSCSI flags 0x0101 on port 0 and 0x0202 on port
    // 1, boot from SAN off on port 0 and on on port 1; two FCoE and two iSCSI
    // functions, one of each on either port.
    const std::string table = "sim/adapters/r4v0/npar/pci_config.bin";
    const std::string generated = testsupport::sim_read(table);
    std::string port0 = generated;
    for (size_t r = 0; r + 16 <= port0.size(); r += 16) port0[r + 6] = 0;
    struct Case {
        const char* what;
        std::string table;
        CNA_UINT16 flags;
        CNA_BOOLEAN san;
    } const cases[] = {
        {"storage on both ports", generated, 0x0202, 1},
        {"storage on port 0 only", port0, 0x0101, 0},
        {"no function table: ports 0 and 1", "", 0x0202, 1},
    };
    for (const Case& c : cases) {
        testsupport::sim_write(table, c.table);
        CNA_BOOTINFO_T info{};
        ASSERT_EQ(cnaGetAdapterBootInfo(handle, &info), 0u) << c.what;
        EXPECT_EQ(info.ISCSIFlags, c.flags) << c.what;
        EXPECT_EQ(info.ISCSIMode, c.flags >> 8) << c.what;
        EXPECT_EQ(info.FCBFSEnabled, c.san) << c.what;
    }
}

TEST_F(ApiFlash, BoardConfigurationFromADescriptionFile) {
    const std::string text =
        "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x37331077\n"
        "DEVICE_ID_0 [0-FFFFh] = 8020\n"
        "WORD [0-FFFFFFFFh] = 12345678\n"
        "PAD [0-FFFFh] = 0\n"  // the checksum word sits on a word boundary
        "CHECKSUM [0-FFFFFFFFh] = 0\n";
    testsupport::sim_write("/var/board.dat", text);
    CNA_UINT8 path[] = "/var/board.dat";
    ASSERT_EQ(cnaUpdateBoardConfig(handle, path), 0u);
    char ifName[] = "eth1";
    Buf board(0x1000);
    ASSERT_EQ(cnaVNFUReadFlashRegion(ifName, 0x71, 0x1000, board.data()), 0);
    EXPECT_EQ(flashtest::get32(board, 6), 0x12345678u);

    testsupport::sim_write("/var/replace.dat", "WORD [0-FFFFFFFFh] = 5\nCHECKSUM [0-FFFFFFFFh] = 0\n");
    CNA_UINT8 replace[] = "/var/replace.dat";
    ASSERT_EQ(cnaReplaceBoardConfig(handle, replace), 0u);
    ASSERT_EQ(cnaVNFUReadFlashRegion(ifName, 0x71, 0x1000, board.data()), 0);
    EXPECT_EQ(flashtest::get32(board, 0), 5u);

    testsupport::sim_write("/var/empty.dat", "");
    CNA_UINT8 empty[] = "/var/empty.dat";
    EXPECT_EQ(cnaUpdateBoardConfig(handle, empty), 33u);
}

}  // namespace

namespace {

// What a discovery whose reads failed leaves in the adapter's record: the
// IDs zero, the model empty, neither marked as read.
CacheCNAPort* unread_identity(const char* serial) {
    CacheCNAPort* rec = FindCacheCNAAdapterBySN(serial);
    if (rec == nullptr) return nullptr;
    rec->SubsysIDsRead = 0;
    rec->ModelRead = 0;
    rec->CnaAdapterProperty.SubSystemID = rec->CnaAdapterProperty.SubVendorID = 0;
    std::memset(rec->CnaAdapterProperty.Model, 0, sizeof rec->CnaAdapterProperty.Model);
    return rec;
}

// The R4V adapter keeps its subsystem IDs in a register and its model in
// flash: both are read again for the load and the board update, or these are
// refused before anything is written.
TEST_F(ApiFlash, AnIdentityDiscoveryDidNotReadIsReadAgainOrTheWriteRefused) {
    const Buf full = flashtest::host_image(0x8020, 4, 10, 2);
    const auto size = static_cast<CNA_UINT32>(full.size());
    CacheCNAPort* rec = unread_identity("SNR4V");
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, const_cast<CNA_UINT8*>(full.data()), size, 0, 0, 1, nullptr), 0u);
    EXPECT_EQ(rec->CnaAdapterProperty.SubVendorID, 0x1077);
    EXPECT_EQ(rec->CnaAdapterProperty.SubSystemID, 0x3733);
    EXPECT_STREQ(rec->CnaAdapterProperty.Model, "VN8242X");
    EXPECT_TRUE(rec->SubsysIDsRead && rec->ModelRead);
    // The FCoE boot code's BIOS image carries them.
    char ifName[] = "eth1";
    Buf boot(0x1000);
    ASSERT_EQ(cnaVNFUReadFlashRegion(ifName, 0x07, 0x1000, boot.data()), 0);
    EXPECT_EQ(flashtest::get16(boot, 32), 0x1077);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(boot.data()) + 68, 7), "VN8242X");

    // Unreadable again: refused, nothing erased or programmed.
    unread_identity("SNR4V");
    testsupport::sim_write("sim/adapters/r4v0/flash_ops", "");
    testsupport::sim_set_faults("eth1 read crb errno=EIO\n");
    EXPECT_EQ(cnaLoadFlashImageBufferV3(handle, const_cast<CNA_UINT8*>(full.data()), size, 0, 0, 0, nullptr), 26u);
    testsupport::sim_write("/var/board.dat",
                           "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0\nDEVICE_ID_0 [0-FFFFh] = 8020\n"
                           "WORD [0-FFFFFFFFh] = 12345678\nPAD [0-FFFFh] = 0\nCHECKSUM [0-FFFFFFFFh] = 0\n");
    CNA_UINT8 path[] = "/var/board.dat";
    EXPECT_EQ(cnaUpdateBoardConfig(handle, path), 26u) << "zero IDs that stand for a failed read match nothing";
    testsupport::sim_set_faults("");
    EXPECT_EQ(count_of(flash_ops(), "erase") + count_of(flash_ops(), "program"), 0u);
    EXPECT_FALSE(rec->SubsysIDsRead);
}

}  // namespace
