// A board-configuration update reads the board region, patches the items of
// its description and writes the region whole. Run at once with another
// process's read-modify-write of the same region, neither change may be lost.
#include "api_flash_host.h"
#include "cna/cna_semaphore.h"
#include "run_at_once.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%X", v);
    return t;
}

char kPort[] = "eth1";
constexpr uint32_t kBoard = 0x71, kBoardSize = 0x1000;
constexpr size_t kOtherItem = 0x800;  // past every item of the description

class BoardConfigTwoProcesses : public flashtest::ApiFlashHost {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        open_adapter("eth1", "SNR4V", 0x8020);
    }
    flashtest::Buf board() {
        flashtest::Buf b(kBoardSize);
        EXPECT_EQ(cnaVNFUReadFlashRegion(kPort, kBoard, kBoardSize, b.data()), 0);
        return b;
    }
    // Another caller's change of a word the description does not name, under
    // the API's semaphore as the API's own callers make it.
    static int change_other(uint32_t value) {
        cna::AccessMutexGuard guard;
        if (guard.take() != 0) return 90;
        flashtest::Buf b(kBoardSize);
        if (cnaVNFUReadFlashRegion(kPort, kBoard, kBoardSize, b.data()) != 0) return 91;
        flashtest::put32(b, kOtherItem, value);
        return cnaVNFUWriteFlashRegion(kPort, kBoard, kBoardSize, b.data()) == 0 ? 0 : 93;
    }
};

TEST_F(BoardConfigTwoProcesses, UpdateAndAnotherChangeBothStay) {
    for (int round = 1; round <= testsupport::flash_rounds(20); ++round) {
        SCOPED_TRACE(round);
        const std::string text = "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x37331077\n"
                                 "DEVICE_ID_0 [0-FFFFh] = 8020\n"
                                 "WORD [0-FFFFFFFFh] = " + hex(0x1000u + static_cast<uint32_t>(round)) + "\n"
                                 "PAD [0-FFFFh] = 0\n"
                                 "CHECKSUM [0-FFFFFFFFh] = 0\n";
        testsupport::sim_write("/var/board.dat", text);
        CNA_UINT8 path[] = "/var/board.dat";
        auto codes = testsupport::run_at_once({
            [&] { return static_cast<int>(cnaUpdateBoardConfig(handle, path)); },
            [&] { return change_other(0xB0000000u + static_cast<uint32_t>(round)); },
        });
        ASSERT_EQ(codes, (std::vector<int>{0, 0}));
        const flashtest::Buf now = board();
        EXPECT_EQ(flashtest::get32(now, 6), 0x1000u + static_cast<uint32_t>(round)) << "the update was lost";
        EXPECT_EQ(flashtest::get32(now, kOtherItem), 0xB0000000u + static_cast<uint32_t>(round))
            << "the other change was lost";
    }
}

}  // namespace
