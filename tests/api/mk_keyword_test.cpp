// The mk back end's driver parameters by keyword: answers to values, values
// to writes, the fixed capability records.
#include "../../src/api/mk/mk_keyword.h"
#include "cna/cna_mk.h"

#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace mktest;

// Returns the text the simulated host keeps about requests sent to an interface. Tests compare the
// whole string before and after a call, so a single extra write makes the two differ.
std::string requests(const char* ifName) { return testsupport::sim_read(std::string("sim/if/") + ifName + "/requests"); }

// One row per driver answer and the getter that reads it.
enum class Kind { Frame, RxBuffers, RssRings, FlowControl, Flag, Checksum, Lso, Mac, Priority, VlanTag };

// The value and extra columns are checked on failing rows too, so a row with status 9 also fixes
// what the converter leaves in its output.
struct AnswerRow {
    Kind kind;
    const char* answer;
    CNA_STATUS status;
    CNA_UINT32 value;  // the converted value (rxMaxSize, IPv4Offload, first MAC byte, ...)
    CNA_UINT32 extra;  // jumbo frames on; 0 elsewhere
};

TEST(MkKeyword, AnswersToValues) {
    // The number in brackets is an index for most kinds and is looked up, not returned. For
    // receive buffers the ends of the list fit 64 shifted left by the index: 7 gives 64 << 7 =
    // 8192, and 8 falls off the list and gives status 9. For frames the number is the size itself,
    // and jumbo turns on just above 1500, hence the pair 1500 and 1501.
    const AnswerRow rows[] = {
        {Kind::Frame, "Max Ethernet Frame Size [1500] { 576 - 9600 }", 0, 1500, 0},
        {Kind::Frame, "Max Ethernet Frame Size [1501] { 576 - 9600 }", 0, 1501, 1},
        {Kind::Frame, "Max Ethernet Frame Size 9000", 9, 0, 0},  // no brackets
        {Kind::Frame, "Max Ethernet Frame Size []", 9, 0, 0},      // empty
        {Kind::Frame, "Max Ethernet Frame Size [big]", 9, 0, 0},   // non-numeric
        {Kind::RxBuffers, "Number of Receive Buffers  [7] { 0=64 ... 7=8192 }", 0, 8192, 0},
        {Kind::RxBuffers, "Number of Receive Buffers  [8] { 0=64 ... 7=8192 }", 9, 0, 0},  // index out of range
        {Kind::RssRings, "Receive Side Scaling Rings [2] { 0=2, 1=4, 2=8 }", 0, 4, 0},
        {Kind::RssRings, "Receive Side Scaling Rings [9]", 9, 0, 0},
        {Kind::FlowControl, "FlowControl [1] {0=Disabled, 1=Tx, 2=Rx, 3=Rx & Tx}", 0, 4, 0},
        {Kind::FlowControl, "FlowControl [2]", 0, 3, 0},
        {Kind::FlowControl, "FlowControl [4]", 9, 0, 0},
        {Kind::Flag, "Large Receive Offload [1] {0=Disabled, 1=Enabled}", 0, 1, 0},
        {Kind::Flag, "Large Receive Offload [0]", 0, 0, 0},
        {Kind::Flag, "Large Receive Offload [2]", 9, 0, 0},
        {Kind::Flag, "Large Receive Offload []", 9, 0, 0},
        {Kind::Checksum, "IPv4ChecksumOffload [1]", 0, 4, 0},
        {Kind::Checksum, "IPv4ChecksumOffload [2]", 0, 3, 0},
        {Kind::Checksum, "IPv4ChecksumOffload [3]", 0, 5, 0},
        {Kind::Checksum, "IPv4ChecksumOffload [7]", 0, 1, 0},
        {Kind::Checksum, "IPv4ChecksumOffload [x]", 9, 0, 0},
        {Kind::Lso, "Large Send Offload V1 IPv4 [1]", 0, 2, 0},
        {Kind::Lso, "Large Send Offload V1 IPv4 [0]", 0, 0, 0},
        {Kind::Lso, "Large Send Offload V1 IPv4 [on]", 9, 0, 0},
        {Kind::Mac, "LocallyAdministeredAddress [024C56100000]", 0, 0x02, 0},
        {Kind::Mac, "LocallyAdministeredAddress [02:4c:56:10:00:00]", 0, 0x02, 0},
        {Kind::Mac, "LocallyAdministeredAddress [02-4c]", 9, 0, 0},  // no MAC: not a zero address with 0
        {Kind::Priority, "PriorityVLANTag [3]", 0, 5, 0},
        {Kind::Priority, "PriorityVLANTag [2]", 0, 1, 0},
        {Kind::Priority, "PriorityVLANTag [4]", 9, 2, 0},
        {Kind::VlanTag, "PriorityVLANTag [2]", 0, 1, 0},
        {Kind::VlanTag, "PriorityVLANTag [1]", 0, 0, 0},
        {Kind::VlanTag, "PriorityVLANTag [5]", 9, 0, 0},
    };
    for (const AnswerRow& r : rows) {
        CNA_STATUS st = 0;
        // Both start at 0 for each row, so kinds that have no extra output still meet the 0 in
        // their column.
        CNA_UINT32 value = 0, extra = 0;
        switch (r.kind) {
        case Kind::Frame: {
            // Not initialised on purpose of the check below: the failing rows expect size 0 and
            // enabled 0, so the converter has to fill the record even when it finds no number.
            CNA_JUMBOFRAMES_CFG j;
            st = mk::answer_jumbo(r.answer, &j);
            value = j.rxMaxSize;
            extra = j.rxEnabled;
            // One bracketed number supplies both sizes, so they agree on success and are both 0 on
            // failure.
            EXPECT_EQ(j.txMaxSize, j.rxMaxSize);
            EXPECT_EQ(j.rxTxCombined, st == 0 ? 1 : 0) << r.answer;
            break;
        }
        case Kind::RxBuffers: st = mk::answer_choice(r.answer, mk::Choice::RxBuffers, &value); break;
        // The legend in braces does not supply the result. Index 2 is labelled 2=8 in the answer,
        // yet the expected count is 4, so the mapping belongs to the converter.
        case Kind::RssRings: st = mk::answer_choice(r.answer, mk::Choice::RssRings, &value); break;
        // The index and the library value run on different scales: driver index 1 becomes 4 and
        // driver index 2 becomes 3. Index 4 has no counterpart and gives 9.
        case Kind::FlowControl: st = mk::answer_choice(r.answer, mk::Choice::FlowControl, &value); break;
        case Kind::Flag: {
            CNA_BOOLEAN b = 0;
            st = mk::answer_flag(r.answer, &b);
            value = b;
            break;
        }
        case Kind::Checksum: {
            CNA_TOE_CFG t;
            // Index 1 becomes 4, 2 becomes 3, 3 becomes 5 and 7 becomes 1. An unreadable index
            // gives 9 and must still set IPv4Offload to 0.
            st = mk::answer_checksum(r.answer, &t);
            value = t.IPv4Offload;
            break;
        }
        case Kind::Lso: st = mk::answer_lso(r.answer, &value); break;
        case Kind::Mac: {
            CNA_MACADDR m;
            // The fill makes the failing row meaningful: after "[02-4c]" the first byte must be 0,
            // not 0x55, so the converter clears the address when it refuses it.
            std::memset(&m, 0x55, sizeof m);
            st = mk::answer_mac(r.answer, &m);
            value = m.Data[0];
            break;
        }
        // The failing row expects 2 here rather than 0, so a caller that ignores the status still
        // sees the default for this setting.
        case Kind::Priority: st = mk::answer_priority(r.answer, &value); break;
        case Kind::VlanTag: {
            CNA_BOOLEAN b = 0;
            // The same PriorityVLANTag answer is read in two ways. Index 2 means tagging on here
            // and priority value 1 in the case above; index 1 means tagging off.
            st = mk::answer_vlan_tagging(r.answer, &b);
            value = b;
            break;
        }
        }
        // The answer text is attached to each check because a bare number would not tell which row
        // failed.
        EXPECT_EQ(st, r.status) << r.answer;
        EXPECT_EQ(value, r.value) << r.answer;
        EXPECT_EQ(extra, r.extra) << r.answer;
    }
}

// Resetting the host before each test keeps settings written by one test out of the defaults that
// another one expects.
class MkKeywordSim : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host(); }  // eth1 R4V, eth3 Kestra
};

TEST_F(MkKeywordSim, GettersReadTheDriver) {
    cna_port_data p = mk_port("eth3", 0x8030);
    CNA_JUMBOFRAMES_CFG j{};
    // This getter takes the interface name from the port record, while the other getters here take
    // the record itself.
    EXPECT_EQ(mkGetJumboFramesConfig(p.netCfgGuid, &j), 0u);
    EXPECT_EQ(j.rxMaxSize, 1500u);
    EXPECT_EQ(j.rxEnabled, 0);
    CNA_UINT32 n = 0;
    EXPECT_EQ(mkGetReceiveBufferCount(&p, &n), 0u);
    EXPECT_EQ(n, 1024u);
    CNA_UINT32 fc = 0, oper = 0;
    // The configured and the operating value come back through separate outputs on the same scale;
    // on a freshly reset host they agree.
    EXPECT_EQ(mkGetFlowControl(&p, &fc, &oper), 0u);
    EXPECT_EQ(fc, 5u);
    EXPECT_EQ(oper, 5u);
    CNA_MACADDR mac{};
    EXPECT_EQ(mkGetConfigLocalAdminAddress(&p, &mac), 0u);
    EXPECT_EQ(mac.Data[0], 0x02);
    // Served nowhere: the tool library's status passes through.
    CNA_BOOLEAN b = 1;
    EXPECT_EQ(mkGetRSSModeEnabled(&p, &b), 29u);
    EXPECT_EQ(b, 0);
    // Starts at a value the getter would not be expected to return, so the 0 shows that a failure
    // overwrites it.
    CNA_UINT32 size = 7;
    EXPECT_EQ(mkGetRxCompletionQueueSize(&p, &size), 3u);
    EXPECT_EQ(size, 0u);
    // The output still holds 0 from the previous call, so the 2 must come from this one. It is the
    // same fallback as in the failing PriorityVLANTag row.
    EXPECT_EQ(mkGetPriorityFlowControl(&p, &size), 29u);
    EXPECT_EQ(size, 2u);  // its own default
}

TEST_F(MkKeywordSim, UnreadableOffloadIsNotReportedOn) {
    cna_port_data p = mk_port("eth3", 0x8030);
    // The star makes each ethtool request on eth3 fail, so the offload state cannot be learned
    // from the driver.
    testsupport::sim_set_faults("eth3 ethtool * errno=EIO\n");
    // 7 is neither on nor off, which separates a flag written as 0 from one left alone. A caller
    // must not take an unread offload for an enabled one.
    CNA_BOOLEAN lro = 7, toe = 7;
    EXPECT_NE(mkGetLargeReceiveOffloadEnabled(&p, &lro), 0u);
    EXPECT_EQ(lro, 0);
    EXPECT_EQ(mkGetTCPConnectionOffloadIPv4Enabled(&p, &toe), 3u);
    EXPECT_EQ(toe, 0);
}

TEST_F(MkKeywordSim, SettersRefuseUnmappedValuesWithoutWriting) {
    cna_port_data r4v = mk_port("eth1", 0x8020);
    cna_port_data kestra = mk_port("eth3", 0x8030);
    // Taken before the first setter and for both ports, because the rows below mix the two chip
    // families.
    const std::string before1 = requests("eth1"), before3 = requests("eth3");
    struct Row {
        const char* what;
        // The setters have different parameter lists. Lambdas without captures convert to this
        // plain function pointer and pass 0 for the remaining argument, so one loop can run them.
        // Flow control 1 and 4 are refused for the R4V port but accepted for the Kestra port in
        // the next test, so the accepted set depends on the family.
        CNA_STATUS (*set)(cna_port_data*, CNA_UINT32);
        cna_port_data* port;
        CNA_UINT32 value;
    } rows[] = {
        {"rss 3", [](cna_port_data* p, CNA_UINT32 v) { return mkSetRSSRingCount(p, v, 0); }, &kestra, 3},
        {"rx buffers 100", [](cna_port_data* p, CNA_UINT32 v) { return mkSetReceiveBufferCount(p, v, 0); }, &kestra, 100},
        {"r4v flow 1", [](cna_port_data* p, CNA_UINT32 v) { return mkSetFlowControl(p, v, 0); }, &r4v, 1},
        {"r4v flow 4", [](cna_port_data* p, CNA_UINT32 v) { return mkSetFlowControl(p, v, 0); }, &r4v, 4},
        {"flow 2", [](cna_port_data* p, CNA_UINT32 v) { return mkSetFlowControl(p, v, 0); }, &kestra, 2},
        {"optimization 3", [](cna_port_data* p, CNA_UINT32 v) { return mkSetPortOptimizationMode(p, v, 0); }, &kestra, 3},
        {"checksum 2", [](cna_port_data* p, CNA_UINT32 v) {
             // Zeroed first so that IPv4Offload is the single field that asks for a change.
             CNA_TOE_CFG t{};
             t.IPv4Offload = v;
             return mkSetChecksumOffloadConfig(p, t, 0);
         }, &kestra, 2},
        {"checksum 6", [](cna_port_data* p, CNA_UINT32 v) {
             CNA_TOE_CFG t{};
             t.IPv4Offload = v;
             return mkSetChecksumOffloadConfig(p, t, 0);
         }, &kestra, 6},
    };
    for (const Row& r : rows) EXPECT_EQ(r.set(r.port, r.value), 9u) << r.what;
    // Compared after the whole loop: a refused value must be caught before the first request goes
    // out, not rolled back afterwards.
    EXPECT_EQ(requests("eth1"), before1);
    EXPECT_EQ(requests("eth3"), before3);

    // 0 keeps the current checksum setting: nothing written, success.
    CNA_TOE_CFG keep{};
    EXPECT_EQ(mkSetChecksumOffloadConfig(&kestra, keep, 1), 0u);
    EXPECT_EQ(requests("eth3"), before3);
}

TEST_F(MkKeywordSim, SettersWriteTheDriver) {
    cna_port_data r4v = mk_port("eth1", 0x8020);
    cna_port_data kestra = mk_port("eth3", 0x8030);
    // These four values match the four entries of the Kestra flow control record in FixedRecords;
    // 2 is missing from both.
    for (CNA_UINT32 fc : {1u, 3u, 4u, 5u}) EXPECT_EQ(mkSetFlowControl(&kestra, fc, 0), 0u) << fc;
    EXPECT_EQ(mkSetFlowControl(&r4v, 3, 0), 0u);
    CNA_UINT32 got = 0;
    // The second output may be null when the caller wants the configured value alone.
    EXPECT_EQ(mkGetFlowControl(&r4v, &got, nullptr), 0u);
    EXPECT_EQ(got, 3u);

    // Jumbo frames on always writes 9600, whatever the sizes say.
    CNA_JUMBOFRAMES_CFG j{};
    j.rxEnabled = 1;
    // 4000 differs from both the default 1500 and the written 9600, so the value read back shows
    // which one the setter used.
    j.rxMaxSize = 4000;
    EXPECT_EQ(mkSetJumboFramesConfig(&kestra, j, 0), 0u);
    // The same record is reused as output, so the 4000 set above must be replaced by what the
    // driver now holds.
    EXPECT_EQ(mkGetJumboFramesConfig(kestra.netCfgGuid, &j), 0u);
    EXPECT_EQ(j.rxMaxSize, 9600u);

    // Counts written through the back end read back unchanged.
    for (CNA_UINT32 rings : {1u, 2u, 4u}) {
        // Fatal, because reading a count back proves nothing when the write before it failed.
        ASSERT_EQ(mkSetRSSRingCount(&r4v, rings, 0), 0u);
        ASSERT_EQ(mkGetRSSRingCount(&r4v, &got), 0u);
        EXPECT_EQ(got, rings);
    }
    // 256 must survive two conversions, from count to driver form on the write and back on the
    // read.
    EXPECT_EQ(mkSetTransmitBufferCount(&kestra, 256, 1), 0u);
    EXPECT_EQ(mkGetTransmitBufferCount(&kestra, &got), 0u);
    EXPECT_EQ(got, 256u);

    CNA_TOE_CFG t{};
    // In driver terms this is index 2, which the answer table converts back to 3, so the round
    // trip passes through both mappings.
    t.IPv4Offload = 3;  // receive only
    EXPECT_EQ(mkSetChecksumOffloadConfig(&kestra, t, 1), 0u);
    EXPECT_EQ(mkGetChecksumOffloadConfig(&kestra, &t, nullptr), 0u);
    EXPECT_EQ(t.IPv4Offload, 3u);
}

TEST_F(MkKeywordSim, FailedReceiveChecksumWriteLeavesTransmitAlone) {
    cna_port_data p = mk_port("eth3", 0x8030);
    // Breaks just the receive half. The setter has to write receive before transmit and stop at
    // the first error, or the port would end up with half of the new setting.
    testsupport::sim_set_faults("eth3 ethtool SRXCSUM errno=EIO\n");
    const std::string before = requests("eth3");
    CNA_TOE_CFG t{};
    t.IPv4Offload = 4;
    EXPECT_NE(mkSetChecksumOffloadConfig(&p, t, 0), 0u);
    // An unchanged text also means the failed receive request left no entry of its own.
    EXPECT_EQ(requests("eth3"), before);  // no STXCSUM either
}

TEST_F(MkKeywordSim, ActivationRewritesJumboBuffersAndWaits) {
    cna_port_data p = mk_port("eth3", 0x8030);
    const std::string clock_before = testsupport::sim_read("sim/clock");
    EXPECT_EQ(mkActivateConfigParameters(&p), 0u);
    // The wait shows on the simulated clock, which must advance by at least 10000. An empty clock
    // text counts as 0, since std::stoull throws on an empty string.
    EXPECT_GE(std::stoull(testsupport::sim_read("sim/clock")), std::stoull(clock_before.empty() ? "0" : clock_before) + 10000);
    // The buffer rewrite reaches the driver as a ring parameter request, so its name must appear
    // among the requests.
    EXPECT_NE(requests("eth3").find("SRINGPARAM"), std::string::npos);
}

// Needs no host reset: the records depend on the chip family at most, not on driver state.
TEST(MkCaps, FixedRecords) {
    cna_port_data r4v = mk_port("eth1", 0x8020);
    cna_port_data kestra = mk_port("eth3", 0x8030);
    CNA_PROPERTY_CAPS c;
    // The fill exposes fields a getter forgets. The last option slot must read 0 after the call
    // although the MTU record has no options.
    std::memset(&c, 0x5A, sizeof c);
    EXPECT_EQ(mkGetMTUCaps(&kestra, &c), 0u);
    // Type 2 describes a range through min and max and has no options; type 3, used for large send
    // offload below, lists its values in options.
    EXPECT_EQ(c.type, 2u);
    EXPECT_EQ(c.min, 68u);
    EXPECT_EQ(c.max, 9600u);
    EXPECT_EQ(c.optionCount, 0u);
    EXPECT_EQ(c.options[31], 0u);
    EXPECT_EQ(mkGetLargeSendOffloadCaps(&kestra, &c), 0u);
    EXPECT_EQ(c.type, 3u);
    EXPECT_EQ(c.optionCount, 2u);
    // The same 2 that the Lso answer "[1]" converts to.
    EXPECT_EQ(c.options[1], 2u);
    EXPECT_EQ(mkGetRSSRingCountCaps(&kestra, &c), 0u);
    EXPECT_EQ(c.optionCount, 3u);
    EXPECT_EQ(c.options[2], 4u);
    EXPECT_EQ(mkGetMaxJumboBufferCaps(&kestra, &c), 0u);
    EXPECT_EQ(c.optionCount, 6u);
    EXPECT_EQ(mkGetTransmitBufferCountCaps(&kestra, &c), 0u);
    EXPECT_EQ(c.optionCount, 5u);
    EXPECT_EQ(c.options[4], 1024u);

    CNA_FLOWCONTROL_CAPABILITIES f;
    // R4V offers two values, the first being 3, which fits the refusal of 1 and 4 on that port in
    // the setter test.
    EXPECT_EQ(mkGetFlowControlCapabilities(&r4v, &f), 0u);
    EXPECT_EQ(f.GenericFlowControlValueCnt, 2u);
    EXPECT_EQ(f.GenericFlowControlValues[0], 3u);
    EXPECT_EQ(f.PriorityFlowControlValueCnt, 0u);
    EXPECT_EQ(mkGetFlowControlCapabilities(&kestra, &f), 0u);
    EXPECT_EQ(f.GenericFlowControlValueCnt, 4u);
    EXPECT_EQ(f.GenericFlowControlValues[3], 5u);

    CNA_TOE_CAPABILITIES t;
    // The first argument is 0 and the record is still filled, so this query needs no open port.
    EXPECT_EQ(mkGetChecksumOffloadCapabilities(0, &t), 0u);
    EXPECT_EQ(t.IPv4OffloadValueCnt, 4u);
    EXPECT_EQ(t.CheckSumOffloadValueCnt, 0u);
}

}  // namespace
