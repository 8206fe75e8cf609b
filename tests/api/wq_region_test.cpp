// The converged adapter's flash regions as byte images: the port
// configuration's fields, pause transitions and checksums, and the MAC
// address entries; then the same regions read from a simulated adapter.
#include "cna/cna_features.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<CNA_UINT8>;
using namespace cna::wq;

// Reads four bytes in little-endian order whatever the host's own order. The top byte is cast
// before its shift, because a promoted int could overflow into the sign bit. There is no bounds
// check, so callers keep at + 4 within b.
CNA_UINT32 le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<CNA_UINT32>(b[at + 3]) << 24;
}
void put32(Bytes& b, size_t at, CNA_UINT32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<CNA_UINT8>(v >> (8 * i));
}
// Adds whole little-endian words modulo 2^32 and ignores up to three trailing bytes. A range that
// carries a correct checksum word adds up to 0. Nothing is checked against b.size(), so the range
// must lie inside the buffer.
CNA_UINT32 sum(const Bytes& b, size_t start, size_t bytes) {
    CNA_UINT32 s = 0;
    for (size_t i = 0; i < bytes / 4; ++i) s += le32(b, start + 4 * i);
    return s;
}

// A port-configuration region as the adapter ships it: header sizes covering
// both port blocks, each block checksummed over twice its DataSize.
Bytes mpi_region(size_t size = 0x2000) {
    Bytes r(size, 0);
    // The words at 8 and 12 are the two header sizes: 32 + 0xE00 = 0xE20 bytes, which reaches past
    // the DataSize of the port-1 block (0xB00 + 0x300 = 0xE00).
    put32(r, 8, 32);
    put32(r, 12, 0xE00);
    // With a DataSize of 0x300 each block's checksum covers 0x600 bytes, so the range of port 0
    // ends at 0xB00, exactly where that of port 1 begins.
    for (size_t block : {0x500u, 0xB00u}) {
        put32(r, block + 8, 16);
        put32(r, block + 12, 0x300);
        put32(r, block + 0x24, 0x3u << 5);  // both pauses
    }
    EXPECT_EQ(updateMPICheckSums(r.data(), static_cast<CNA_UINT32>(r.size())), 0u);
    return r;
}

TEST(WqRegion, PauseTransitions) {
    struct Case {
        bool priority;
        CNA_UINT32 from, setting, to;
    };
    // Setting 5 selects the tested kind alone: 1 for flow control, 2 for priority flow control,
    // even from 3. Setting 1 clears 3 or the kind's own value to 0 but leaves the other kind's
    // value standing, so flow control keeps 2 and priority flow control keeps 1.
    const Case cases[] = {
        // flow control
        {false, 3, 5, 1}, {false, 3, 1, 0}, {false, 2, 1, 2}, {false, 0, 5, 1}, {false, 2, 5, 1},
        {false, 1, 5, 1}, {false, 1, 1, 0}, {false, 0, 1, 0},
        {false, 3, 2, 3}, {false, 3, 3, 3}, {false, 0, 4, 0},  // other settings change nothing
        // priority flow control
        {true, 3, 5, 2}, {true, 3, 1, 0}, {true, 1, 1, 1}, {true, 1, 5, 2}, {true, 2, 5, 2},
        {true, 2, 1, 0}, {true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.priority ? "pfc " : "fc ") << c.from << " set " << c.setting);
        EXPECT_EQ(pause_after_set(c.from, c.setting, c.priority), c.to);
    }
}

TEST(WqRegion, FieldsKeepTheirNeighbours) {
    // All bits start as ones, so a write that spills into a neighbouring field shows up as a
    // cleared bit. Clearing the pause field must remove only 0x60, bits 5 and 6 of the word at
    // byte 4.
    Bytes cfg(WQ_MPI_PORT_CONFIG_SIZE, 0xFF);
    set_field(cfg.data(), kPauseConfiguration, 0);
    EXPECT_EQ(le32(cfg, 4), 0xFFFFFF9Fu);
    set_field(cfg.data(), kFCoEPctLinkBW, 200);  // only the low 7 bits fit
    // 200 is 0xC8, and 0xC8 & 0x7F = 0x48 = 72.
    EXPECT_EQ(get_field(cfg.data(), kFCoEPctLinkBW), 72u);
    EXPECT_EQ(get_field(cfg.data(), kFCoEStrictPriMode), 1u);
    set_field(cfg.data(), kCoSTagsInFCoEFIFO, 0);
    EXPECT_EQ(le32(cfg, 28), 0xFFFFFF00u);
}

TEST(WqRegion, ChecksumsSumToZeroAfterAChange) {
    Bytes r = mpi_region();
    set_field(r.data() + port_config_offset(1), kPauseConfiguration, 1);
    ASSERT_EQ(updateMPICheckSums(r.data(), static_cast<CNA_UINT32>(r.size())), 0u);
    // The header's range, 0 to 0x1C00, contains both port blocks and their checksum words. All
    // three sums therefore have to be zero together after one update; a change in port 1 that was
    // settled only in its own block or only in the header would show here.
    EXPECT_EQ(sum(r, 0, 2 * 0xE00), 0u);
    EXPECT_EQ(sum(r, 0x500, 2 * 0x300), 0u);
    EXPECT_EQ(sum(r, 0xB00, 2 * 0x300), 0u);
    // The used length is header size plus DataSize, 0xE20 here, and not the 0x2000 bytes of the
    // buffer.
    EXPECT_EQ(getMPIBufLen(r.data(), static_cast<CNA_UINT32>(r.size())), 32u + 0xE00);

    // The words add up to 2 after wrapping, and the checksum is the two's complement of that,
    // 0xFFFFFFFE, which brings the total back to 0.
    CNA_UINT32 words[3] = {1, 2, 0xFFFFFFFF};
    EXPECT_EQ(subCheckSum(words, 3), 0xFFFFFFFEu);
}

TEST(WqRegion, DamagedSizesAreRefusedWithoutReadingPastTheBuffer) {
    struct Case {
        const char* what;
        size_t size;
        size_t at;  // field changed, 0 for none
        CNA_UINT32 value;
    };
    // Each row gets past the simpler checks to reach one limit. 0xFFFFFFF0 + 0xE00 wraps to 0xDF0,
    // which looks small enough. 0x20 + 0xF00 fits in 0x1000, but the doubled range 0x1E00 does
    // not. With 0xB08 bytes the port-0 range still fits, while the port-1 DataSize at 0xB0C lies
    // outside.
    const Case cases[] = {
        {"region shorter than the port-1 block", 0xAFF, 0, 0},
        {"header sizes beyond the region", 0x2000, 12, 0x2000},
        {"header sizes wrap around 32 bits", 0x2000, 8, 0xFFFFFFF0},
        {"header checksum range past the end", 0x1000, 12, 0xF00},
        {"port-0 DataSize past the end", 0x2000, 0x500 + 12, 0xFFFFFFFF},
        {"port-1 DataSize past the end", 0x2000, 0xB00 + 12, 0x1000},
        {"port-1 header cut by the end", 0xB08, 12, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The region starts out valid and is damaged at full size, then cut, so the one changed
        // field or the cut is the sole reason for refusal.
        Bytes r = mpi_region();
        if (c.at) put32(r, c.at, c.value);
        // Exactly the bytes read: the sanitizers catch any read beyond them.
        Bytes exact(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(c.size, r.size())));
        const Bytes before = exact;
        EXPECT_EQ(updateMPICheckSums(exact.data(), static_cast<CNA_UINT32>(exact.size())), 26u);
        EXPECT_EQ(exact, before) << "nothing changes";
        // This length decides how many bytes a caller hands to write_region, so even for damaged
        // sizes it must stay within the buffer.
        EXPECT_LE(getMPIBufLen(exact.data(), static_cast<CNA_UINT32>(exact.size())), exact.size());
    }
}

TEST(WqRegion, MacEntries) {
    struct Case {
        const char* what;
        size_t size;
        CNA_UINT8 mac_type, clp_type;
        bool found;
    };
    // An entry starts at byte 16 and takes 24 bytes, hence the smallest region of 40. Byte 16
    // holds the MAC data type and byte 24 the CLP type; a CLP type of 1 is enough for the entry to
    // be found even when the first type is 0.
    const Case cases[] = {
        {"a MAC entry", 40, 1, 0, true},
        {"under 40 bytes", 39, 1, 0, false},
        {"another data type without a CLP address", 256, 2, 0, false},
        {"data type 0 with a CLP address", 256, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes r(c.size, 0);
        r[16] = c.mac_type;
        r[24] = c.clp_type;
        const CNA_UINT8* e = findRegionEntry(r.data(), static_cast<CNA_UINT32>(r.size()), WQ_REGION_ENTRY_MAC);
        EXPECT_EQ(e != nullptr, c.found);
        if (e) {
            EXPECT_EQ(e, r.data() + 16);
        }
    }
    Bytes r(40, 0);
    // The bytes form runs of type, length and data: six bytes of MAC address, six of CLP address,
    // then the VLAN as 0x34, 0x12, read in little-endian order as 0x1234.
    const CNA_UINT8 entry[24] = {1, 6, 0x02, 0x4C, 0x56, 1, 2, 3, 1, 6, 0x0A, 0, 0, 0, 0, 9, 2, 2, 0x34, 0x12, 0xFF, 0, 1, 0};
    std::memcpy(&r[16], entry, sizeof entry);
    regionEntry e = read_region_entry(findRegionEntry(r.data(), 40, WQ_REGION_ENTRY_MAC));
    EXPECT_EQ(e.macData[5], 3);
    EXPECT_EQ(e.clpMacData[0], 0x0A);
    EXPECT_EQ(e.vlanData, 0x1234);
    EXPECT_EQ(e.lastEntryData, 1);
}

// ---- on a simulated adapter ----

class WqRegionDevice : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "tazmir"});
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
        ASSERT_EQ(wqWQOpenDevice(0, &device_), 0u);
    }
    // The device is closed before the library it was opened through.
    void TearDown() override {
        wqWQCloseDevice(device_);
        wqCloseVNWQMLibrary();
    }
    int device_ = 0;
};

TEST_F(WqRegionDevice, RegionsAsShipped) {
    Bytes r;
    ASSERT_EQ(read_region(device_, WQ_REGION_MPI_PORT_CONFIG, r), 0u);
    // 0xB00 + 0x600 is the end of the port-1 checksum range for a DataSize of 0x300. The check has
    // to come first because sum() does not look at the buffer's size.
    ASSERT_GE(r.size(), 0xB00u + 0x600);
    EXPECT_EQ(sum(r, 0, 2 * le32(r, 12)), 0u);
    EXPECT_EQ(sum(r, 0xB00, 2 * le32(r, 0xB00 + 12)), 0u);

    CNA_MACADDR mac0{}, mac1{}, clp{};
    ASSERT_EQ(wqGetDeviceFlashMacAddrs(device_, 0, &mac0, &clp), 0u);
    ASSERT_EQ(wqGetDevicePhysMacAddr(device_, 1, &mac1), 0u);
    EXPECT_EQ(mac0.Data[0], 0x02);
    EXPECT_NE(std::memcmp(mac0.Data, mac1.Data, 6), 0);
    EXPECT_EQ(clp.Data[0] | clp.Data[5], 0);
    // The adapter has ports 0 and 1, so index 2 is refused with status 9; an unknown region code
    // gives status 5.
    EXPECT_EQ(wqGetDevicePhysMacAddr(device_, 2, &mac1), 9u);
    EXPECT_EQ(read_region(device_, 0x99, r), 5u);
}

TEST_F(WqRegionDevice, WrittenRegionReadsBack) {
    Bytes r;
    ASSERT_EQ(read_region(device_, WQ_REGION_MPI_PORT_CONFIG, r), 0u);
    set_field(r.data() + port_config_offset(0), kPauseConfiguration, 2);
    // The checksums follow the field change and precede the write, since write_region is handed
    // the bytes as they stand.
    ASSERT_EQ(updateMPICheckSums(r.data(), static_cast<CNA_UINT32>(r.size())), 0u);
    ASSERT_EQ(write_region(device_, WQ_REGION_MPI_PORT_CONFIG, r.data(), getMPIBufLen(r.data(), r.size())), 0u);
    Bytes back;
    ASSERT_EQ(read_region(device_, WQ_REGION_MPI_PORT_CONFIG, back), 0u);
    EXPECT_EQ(get_field(back.data() + port_config_offset(0), kPauseConfiguration), 2u);
    // The sum runs over twice the DataSize, further than the length written, so it also shows that
    // the tail of the region in flash still fits the new checksums.
    EXPECT_EQ(sum(back, 0, 2 * le32(back, 12)), 0u);
}

}  // namespace
