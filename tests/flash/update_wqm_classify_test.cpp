/*
 * Checks how a managed device is sorted before any flashing, using a fake storage library that
 * supplies the chip number and subsystem IDs. From these, the interface type and the port's place
 * on the adapter, the functions choose an update option, recognise board types and pick an update
 * path. Each case installs the library or changes its fields before calling, as the answers depend
 * on both the library and the WQMDevice.
 */
#include <gtest/gtest.h>

#include "wqm_fake.h"

namespace {

// With chx 15 the option follows the port index, but a single-port adapter gives 1 whatever its
// index, as the row with index 7 shows. Interface type 4 turns option 1 into 7. With chx 18 the
// second port of two gives 1 and the fourth of four gives 3. Rows with chx 6 and 7 give 5, as a
// null device does.
TEST(WqmClassify, UpdateOptionByChxInterfaceAndPort) {
    struct Case {
        int chx;
        WQ_UINT16 interfaceType;
        WQ_UINT32 count, index;
        int option;
    } cases[] = {
        {15, 0, 2, 1, 1}, {15, 0, 2, 2, 2}, {15, 0, 4, 1, 1}, {15, 0, 4, 2, 2}, {15, 0, 4, 3, 3},
        {15, 0, 4, 4, 4}, {15, 0, 1, 2, 1}, {15, 0, 1, 7, 1}, {15, 4, 2, 1, 7}, {6, 0, 2, 1, 5},
        {7, 4, 2, 1, 5},  {18, 0, 2, 2, 1}, {18, 0, 4, 4, 3}, {17, 0, 4, 6, 4}, {8, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        wqmfake::install().chx = c.chx;
        WQMDevice d = wqmfake::device(0x8001, c.count, c.index);
        d.DeviceNodeProperty.InterfaceType = c.interfaceType;
        EXPECT_EQ(CheckAdapterFlashUpdateStatus(&d), c.option)
            << "chx " << c.chx << " if " << c.interfaceType << " " << c.index << "/" << c.count;
    }
    EXPECT_EQ(CheckAdapterFlashUpdateStatus(nullptr), 5);
    EXPECT_EQ(CheckPortUpdateOption(nullptr), 5);
}

// Neighbouring IDs mark the edges: 0x184 is a LOX board and 0x185 is not. EDC support also depends
// on the chip, so 0x189 has it with chx 14 and 15 but not with 12. Board 0x165 is recognised under
// either vendor shown, 0x166 needs 0x1077 and 0x3AF needs 0x1014. In the last row the library's
// failure code stands in both IDs and must match no board.
TEST(WqmClassify, SubsystemIdPredicates) {
    struct Case {
        WQ_UINT32 ssvid, ssdid;
        int chx;
        int lox, edc, mezz;
    } cases[] = {
        {0x1077, 0x189, 15, 1, 1, 0}, {0x1077, 0x189, 12, 1, 0, 0}, {0x1077, 0x189, 14, 1, 1, 0},
        {0x1077, 0x17B, 15, 0, 1, 0}, {0x1077, 0x17F, 15, 0, 0, 5}, {0x1077, 0x106, 15, 1, 0, 0},
        {0x1077, 0x109, 15, 0, 0, 0}, {0x1077, 0x184, 15, 1, 0, 0}, {0x1077, 0x185, 15, 0, 0, 0},
        {0x1234, 0x189, 15, 0, 0, 0}, {0x1234, 0x165, 15, 0, 0, 1}, {0x1077, 0x165, 15, 0, 0, 1},
        {0x1077, 0x166, 15, 0, 0, 2}, {0x1234, 0x166, 15, 0, 0, 0}, {0x1077, 0x168, 15, 0, 0, 3},
        {0x1077, 0x176, 15, 0, 0, 4}, {0x1014, 0x3AF, 15, 0, 0, 6}, {0x1077, 0x3AF, 15, 0, 0, 0},
        {0x1077, 0x175, 15, 0, 0, 7}, {WQ_STATUS_LIBRARY_UNAVAILABLE, WQ_STATUS_LIBRARY_UNAVAILABLE, 15, 0, 0, 0},
    };
    for (const Case& c : cases) {
        wqmfake::Library& lib = wqmfake::install();
        lib.ssvid = c.ssvid;
        lib.ssdid = c.ssdid;
        lib.chx = c.chx;
        WQMDevice d = wqmfake::device();
        EXPECT_EQ(isLOXHBA(&d), c.lox) << std::hex << c.ssvid << "/" << c.ssdid;
        EXPECT_EQ(isEDCUpdateSupported(&d), c.edc) << std::hex << c.ssvid << "/" << c.ssdid << " chx " << c.chx;
        EXPECT_EQ(isKRZ8GMezzHBA(&d), c.mezz) << std::hex << c.ssvid << "/" << c.ssdid;
    }
    EXPECT_EQ(isLOXHBA(nullptr), 0);
    EXPECT_EQ(isKRZ8GMezzHBA(nullptr), 0);
}

TEST(WqmClassify, PortCountInterfaceAndUpdatePath) {
    wqmfake::Library& lib = wqmfake::install();
    WQMDevice one = wqmfake::device(0x8001, 1, 1), two = wqmfake::device(0x8001, 2, 1);
    // One port gives type 0 and two ports give type 1.
    EXPECT_EQ(QueryHBAType(&one), 0);
    EXPECT_EQ(QueryHBAType(&two), 1);
    EXPECT_EQ(isVirtualPortHBA(&one), 0);
    // Interface type 3 alone makes the same single-port device a virtual port.
    one.DeviceNodeProperty.InterfaceType = 3;
    EXPECT_EQ(isVirtualPortHBA(&one), 1);
    EXPECT_EQ(isVirtualPortHBA(nullptr), 0);
    struct {
        int chx, path;
    } paths[] = {{15, 9}, {14, 7}, {20, 6}, {12, 6}};
    for (auto p : paths) {
        lib.chx = p.chx;
        EXPECT_EQ(doCHXCheckForOptionROM(&two), p.path) << p.chx;
    }
    // A null device takes path 7, the same as chx 14.
    EXPECT_EQ(doCHXCheckForOptionROM(nullptr), 7);
}

}  // namespace
