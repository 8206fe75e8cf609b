// Settings of converged-adapter ports in the adapter's port-configuration
// region, read and changed through the simulated storage library.
#include "cna/cna_status.h"
#include "wq_support.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace wqtest;
using namespace cna::wq;

// Supports the tests with direct access to the region in flash, bypassing the calls under test:
// set_flash prepares a port's field, flash reads one back and expect_checksums verifies the three
// summed ranges.
class WqPortConfig : public WqHost {
protected:
    // Sets one field of a port's block in flash, checksums renewed.
    void set_flash(CNA_UINT32 port, MpiField f, CNA_UINT32 value) {
        Bytes r = region();
        set_field(r.data() + port_config_offset(port), f, value);
        // A changed field alters the sum of its block, so the checksums are renewed before the
        // write; otherwise the region would already be inconsistent before the call under test.
        ASSERT_EQ(updateMPICheckSums(r.data(), static_cast<CNA_UINT32>(r.size())), 0u);
        write(r);
    }
    CNA_UINT32 flash(CNA_UINT32 port, MpiField f) { return get_field(region().data() + port_config_offset(port), f); }
    // Each range stores its size 12 bytes in, and the sum runs over twice that many words: a
    // stored 0x300 means 0x600 words. The checksum is chosen so that the sum comes to zero.
    void expect_checksums(const Bytes& r) {
        EXPECT_EQ(word_sum(r, 0, 2 * le32(r, 12)), 0u) << "header range";
        EXPECT_EQ(word_sum(r, 0x500, 2 * le32(r, 0x500 + 12)), 0u) << "port 0 block";
        EXPECT_EQ(word_sum(r, 0xB00, 2 * le32(r, 0xB00 + 12)), 0u) << "port 1 block";
    }
};

// The field holds one value for both kinds of pause: 0 none, 1 standard, 2 priority, 3 both. A
// setter gets 5 for on and 1 for off, and may write only if the value changes.
TEST_F(WqPortConfig, PauseSettingsAsStateTransitions) {
    using Set = CNA_STATUS (*)(CNA_HANDLE, CNA_UINT32);
    struct Case {
        const char* what;
        Set set;
        CNA_UINT32 from, setting, to;
    };
    // Enabling one kind replaces the value, so priority pause is lost when flow control goes on (2
    // to 1). Disabling touches only its own kind: flow control off leaves 2 alone, but takes 3 to
    // 0 and not to 2. A setting other than 1 or 5 is accepted without effect.
    const Case cases[] = {
        {"enable flow control from both", wqSetFlowControl, 3, 5, 1},
        {"disable flow control from both", wqSetFlowControl, 3, 1, 0},
        {"disable flow control from priority pause", wqSetFlowControl, 2, 1, 2},
        {"enable flow control from priority pause", wqSetFlowControl, 2, 5, 1},
        {"enable flow control again", wqSetFlowControl, 1, 5, 1},
        {"flow control 3 changes nothing", wqSetFlowControl, 0, 3, 0},
        {"enable priority pause from both", wqSetPriorityFlowControl, 3, 5, 2},
        {"disable priority pause from both", wqSetPriorityFlowControl, 3, 1, 0},
        {"disable priority pause from standard", wqSetPriorityFlowControl, 1, 1, 1},
        {"enable priority pause from standard", wqSetPriorityFlowControl, 1, 5, 2},
    };
    // Both ports start at 3 so that the check of the other port has a known value to compare with.
    set_flash(0, kPauseConfiguration, 3);
    set_flash(1, kPauseConfiguration, 3);
    for (CNA_UINT32 port : {0u, 1u}) {
        const CNA_HANDLE h = open(port ? "eth2" : "eth1");
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on port " << port);
            set_flash(port, kPauseConfiguration, c.from);
            // Taken after the starting value is set, so it is the state that a failed or needless
            // write has to leave behind.
            const Bytes before = region();
            // With writes failing, only a change reaches the library.
            fail_writes(true);
            // From 3 with setting 5 the value must become 1, so the write is tried and fails with
            // 27; from 2 with setting 1 it stays 2 and the call returns 0 without reaching the
            // library.
            EXPECT_EQ(c.set(h, c.setting), c.from == c.to ? 0u : 27u);
            fail_writes(false);
            EXPECT_EQ(region(), before) << "nothing written";
            ASSERT_EQ(c.set(h, c.setting), 0u);
            const Bytes after = region();
            EXPECT_EQ(get_field(after.data() + port_config_offset(port), kPauseConfiguration), c.to);
            EXPECT_EQ(get_field(after.data() + port_config_offset(1 - port), kPauseConfiguration), 3u)
                << "the other port keeps its setting";
            expect_checksums(after);
            // Puts 3 back, so that this port is again the unchanged neighbour when the loop moves
            // on to the other one.
            set_flash(port, kPauseConfiguration, 3);
        }
    }
}

TEST_F(WqPortConfig, PauseSettingsRead) {
    const CNA_HANDLE h = open("eth2");
    struct Case {
        CNA_UINT32 pause, flow, priority;
    };
    // Value 3 reads as off (1) from both getters, although it stands for both kinds; each getter
    // reports 5 only for its own single value.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 5, 1}, Case{2, 1, 5}, Case{3, 1, 1}}) {
        SCOPED_TRACE(c.pause);
        set_flash(1, kPauseConfiguration, c.pause);
        CNA_UINT32 setting = 0, oper = 0;
        ASSERT_EQ(wqGetFlowControl(h, &setting, &oper), 0u);
        EXPECT_EQ(setting, c.flow);
        // The operating value equals the stored setting, and the call below shows that callers may
        // pass null when they don't want it.
        EXPECT_EQ(oper, c.flow);
        ASSERT_EQ(wqGetPriorityFlowControl(h, &setting, nullptr), 0u);
        EXPECT_EQ(setting, c.priority);
    }
}

// Sizes are checked against what each port needs, so a region too short for port 1 can still serve
// port 0.
TEST_F(WqPortConfig, ShortOrDamagedRegionsAreRefused) {
    const CNA_HANDLE h0 = open("eth1"), h1 = open("eth2");
    CNA_UINT32 setting = 0;
    CNA_BOOLEAN enabled = 0;

    // 2,880 bytes end before port 1's configuration (0xB20 + 40).
    resize_region(WQ_REGION_MPI_PORT_CONFIG, 2880);
    EXPECT_EQ(wqGetFlowControl(h1, &setting, nullptr), 26u);
    EXPECT_EQ(wqSetFlowControl(h1, 1), 26u);
    // 2,890 bytes hold port 1's configuration but not its 48-byte read.
    resize_region(WQ_REGION_MPI_PORT_CONFIG, 2890);
    EXPECT_EQ(wqGetDCBXEnabled(h1, &enabled), 26u);
    EXPECT_EQ(wqGetFlowControl(h0, &setting, nullptr), 0u);
    resize_region(WQ_REGION_MPI_PORT_CONFIG, 0x2000);

    // A stored DataSize that carries a checksum range past the region.
    Bytes r = region();
    // Doubled in 32 bits this size becomes 0xFFFFFFE0, and adding 0xB00 wraps to 0xAE0, which
    // would look like an offset inside the region. The bounds check must not be misled by that.
    put32(r, 0xB00 + 12, 0xFFFFFFF0);
    write(r);
    const Bytes damaged = region();
    // The damage is in port 1's block while the change is for port 0. It is refused all the same,
    // because the checksums of the whole region are renewed with any change.
    EXPECT_EQ(wqSetFlowControl(h0, 1), 26u);
    EXPECT_EQ(region(), damaged) << "nothing written";
    // Port 1's size is made valid again first, so that the header's size is the one reason left
    // for the next refusal.
    put32(r, 0xB00 + 12, 0x300);
    put32(r, 12, 0x2000);  // header sizes beyond the region
    write(r);
    EXPECT_EQ(wqSetFlowControl(h0, 1), 26u);
    EXPECT_EQ(wqGetFlowControl(0x7777, &setting, nullptr), 10u);
}

// The FCoE classes are kept as a bit mask while callers deal in class numbers, so getter and
// setter convert between them.
TEST_F(WqPortConfig, ClassOfServiceBandwidthAndDcbx) {
    const CNA_HANDLE h = open("eth2");
    CNA_UINT8 cos = 0xAA;

    // 0x28 has bits 3 and 5 set; the getter reports the lowest one, 3.
    set_flash(1, kCoSTagsInFCoEFIFO, 0x28);
    ASSERT_EQ(wqGetFCTrafficCOS(h, &cos), 0u);
    EXPECT_EQ(cos, 3);
    ASSERT_EQ(wqSetFCTrafficCOS(h, 8), 0u);
    EXPECT_EQ(flash(1, kCoSTagsInFCoEFIFO), 0u) << "COS 8 clears every class";
    cos = 0xAA;
    // With no bit set there is no class to return, so the call fails and leaves the caller's 0xAA
    // in place.
    EXPECT_EQ(wqGetFCTrafficCOS(h, &cos), 19u) << "no class carries FCoE";
    EXPECT_EQ(cos, 0xAA);
    fail_writes(true);
    EXPECT_EQ(wqSetFCTrafficCOS(h, 9), 0u) << "already clear: nothing written";
    fail_writes(false);
    ASSERT_EQ(wqSetFCTrafficCOS(h, 5), 0u);
    // Class 5 becomes the single bit 1 << 5, or 0x20, replacing the earlier mask and not adding to
    // it.
    EXPECT_EQ(flash(1, kCoSTagsInFCoEFIFO), 0x20u);

    CNA_BANDWIDTH_CONFIG bw{};
    bw.StrictPriority = 1;
    bw.FCoEStrictCOS = 5;
    bw.FCoEBandwidthPercent = 60;
    // The flags are stored as one bit, so 7 comes back as 1.
    bw.NICBandwidthRefresh = 7;  // any non-zero is on
    ASSERT_EQ(wqSetBandwidthConfig(h, bw), 0u);
    CNA_BANDWIDTH_CONFIG back{};
    ASSERT_EQ(wqGetBandwidthConfig(h, &back), 0u);
    EXPECT_EQ(back.StrictPriority, 1);
    EXPECT_EQ(back.FCoEStrictCOS, 5);
    EXPECT_EQ(back.FCoEBandwidthPercent, 60);
    EXPECT_EQ(back.FCoEBandwidthRefresh, 0);
    EXPECT_EQ(back.NICBandwidthRefresh, 1);
    expect_checksums(region());

    const Bytes before = region();
    // A percentage above 100 is refused before anything is written, while exactly 100 is accepted
    // below.
    bw.FCoEBandwidthPercent = 200;
    EXPECT_EQ(wqSetBandwidthConfig(h, bw), 9u);
    EXPECT_EQ(region(), before) << "nothing written";
    bw.FCoEBandwidthPercent = 100;
    EXPECT_EQ(wqSetBandwidthConfig(h, bw), 0u);
    EXPECT_EQ(flash(1, kFCoEPctLinkBW), 100u);
    EXPECT_EQ(wqGetOperBandwidthConfig(h, &back), 29u);

    CNA_BOOLEAN enabled = 0;
    ASSERT_EQ(wqSetDCBXEnabled(h, 0), 0u);
    ASSERT_EQ(wqGetDCBXEnabled(h, &enabled), 0u);
    EXPECT_EQ(enabled, 0);
    // 0 was stored just before, so reading back 1 shows that any non-zero value switches it on,
    // and that the 9 itself is not kept.
    ASSERT_EQ(wqSetDCBXEnabled(h, 9), 0u);
    ASSERT_EQ(wqGetDCBXEnabled(h, &enabled), 0u);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(wqGetOperDCBXEnabled(h, &enabled), 29u);

    Bytes r = region();
    // word[2] covers bytes 8 to 11 with the lowest byte first: 40 is 0x28 at the bottom and 10 is
    // 0x0A at the top, giving 0x0A000028.
    r[0xDF0 + 8] = 40;
    r[0xDF0 + 11] = 10;
    write(r);
    mpi_dcbx_flash_config dcbx{};
    ASSERT_EQ(wqGetDCBXFlashParams(h, &dcbx), 0u);
    EXPECT_EQ(dcbx.word[2], 0x0A000028u);

    // 9 is not a port of this adapter, so the 1 below must come from the call.
    CNA_UINT32 port = 9;
    ASSERT_EQ(wqGetPortNo(h, &port), 0u);
    EXPECT_EQ(port, 1u);
}

TEST_F(WqPortConfig, FirmwareVersionAndLinkage) {
    const CNA_HANDLE h = open("eth1");
    char version[12];
    ASSERT_EQ(wqGetMPIFWVersion(h, version, sizeof version), 0u);
    EXPECT_STREQ(version, "1.40.16");
    // "1.40.16" needs only 8 bytes, yet 11 are refused: the size is checked against a fixed
    // minimum of 12, enough for three parts of three digits, two dots and the terminator.
    EXPECT_EQ(wqGetMPIFWVersion(h, version, 11), 1u);

    CNA_FCOE_LINKAGE* records = nullptr;
    CNA_UINT32 count = 0;
    // The call allocates the records and the caller releases them with cnaFreeMem, once for each
    // successful call.
    ASSERT_EQ(wqGetFCoELinkage(h, &records, &count), 0u);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(records->COS, 0x08) << "the class-of-service mask";
    EXPECT_EQ(records->IsTagged, 1);
    EXPECT_EQ(records->VLAN_ID, 0);
    EXPECT_STREQ(records->Alias, "");
    CNA_MACADDR enode = mac_of("eth1");
    // The expected FCoE address is derived from the port's own MAC by flipping the top bit of its
    // fourth byte; the other five bytes stay the same.
    enode.Data[3] ^= 0x80;
    EXPECT_EQ(std::memcmp(records->MACAddr.Data, enode.Data, 6), 0);
    const cna_port_data id = identity(h);
    EXPECT_EQ(std::memcmp(records->FCPortWWN.Data, id.wwpn.Data, 8), 0);

    // The alias is kept under the WWNs' upper-case property texts.
    char wwnn[32], wwpn[32];
    // Both texts are made before the record is freed, since they are built from the WWNs inside
    // it.
    cnaWWNToPropertyStr(records->FCNodeWWN, wwnn, sizeof wwnn);
    cnaWWNToPropertyStr(records->FCPortWWN, wwpn, sizeof wwpn);
    // Upper and lower case can only be told apart if the WWN contains a letter digit, so a WWN of
    // plain decimal digits would make the alias check prove nothing.
    ASSERT_NE(std::string(wwnn).find_first_of("ABCDEF"), std::string::npos) << wwnn;
    cnaFreeMem(records);
    testsupport::sim_write("/etc/agent.properties",
                           std::string("adapter.wwnn.") + wwnn + ".wwpn." + wwpn + ".name=storage-a\n");
    ASSERT_EQ(wqGetFCoELinkage(h, &records, &count), 0u);
    EXPECT_STREQ(records->Alias, "storage-a");
    cnaFreeMem(records);
    testsupport::sim_write("/etc/agent.properties",
                           std::string("adapter.wwnn.") + wwnn + ".wwpn." + wwpn + ".name=" + std::string(32, 'x') + "\n");
    // An alias that doesn't fit is no reason to lose the linkage: the call still succeeds and the
    // record arrives with an empty alias, not a shortened one.
    ASSERT_EQ(wqGetFCoELinkage(h, &records, &count), 0u);
    EXPECT_STREQ(records->Alias, "") << "too long for the record: no alias";
    cnaFreeMem(records);
}

}  // namespace
