// DCBX, FCoE, bandwidth and parity calls over the mk, wq and demo ports of
// a simulated host: the argument checks that come before the handle, who
// serves which port, and the presets a caller finds.
#include "cna/cna_library.h"
#include "cna/cna_mk.h"
#include "cna/cna_port_api.h"
#include "portcalls_support.h"

#include <cstring>

namespace {

using Dcbx = porttest::PortHost;
using wqtest::Bytes;
using porttest::kUnknownHandle;

// Calls the port API on wq, mk and demo ports and on an unknown handle, and compares the statuses
// and output buffers. A bad argument passed with the unknown handle shows which check comes first,
// and buffers filled with 0xEE show what a call wrote. The helper here makes a configuration valid
// but for what the caller asks: the NIC share is the remainder, so 40 percent for FCoE gives 60
// for the NIC, and a share above 100 gives 100.
CNA_BANDWIDTH_CONFIG bandwidth(CNA_UINT8 percent, CNA_UINT8 cos) {
    CNA_BANDWIDTH_CONFIG c{};
    c.FCoEBandwidthPercent = percent;
    c.FCoEStrictCOS = cos;
    c.NICBandwidthPercent = static_cast<CNA_UINT8>(100 - (percent > 100 ? 0 : percent));
    return c;
}

TEST_F(Dcbx, BandwidthSetRefusesEveryFieldOutsideItsRange) {
    struct Row {
        const char* what;
        void (*change)(CNA_BANDWIDTH_CONFIG&);
    } rows[] = {
        {"FCoE share 101", [](CNA_BANDWIDTH_CONFIG& c) { c.FCoEBandwidthPercent = 101; }},
        {"strict class 8", [](CNA_BANDWIDTH_CONFIG& c) { c.FCoEStrictCOS = 8; }},
        {"NIC share 101", [](CNA_BANDWIDTH_CONFIG& c) { c.NICBandwidthPercent = 101; }},
        {"FCoE group 8", [](CNA_BANDWIDTH_CONFIG& c) { c.FCoEGroupID = 8; }},
        {"NIC group 8", [](CNA_BANDWIDTH_CONFIG& c) { c.NICGroupID = 8; }},
        {"strict flag 2", [](CNA_BANDWIDTH_CONFIG& c) { c.StrictPriority = 2; }},
        {"FCoE refresh 2", [](CNA_BANDWIDTH_CONFIG& c) { c.FCoEBandwidthRefresh = 2; }},
        {"PFC flag 2", [](CNA_BANDWIDTH_CONFIG& c) { c.FCoEPFCEnabled = 2; }},
        {"NIC refresh 255", [](CNA_BANDWIDTH_CONFIG& c) { c.NICBandwidthRefresh = 255; }},
    };
    // The flash region is taken before the refused calls, so a check that came after a partial
    // write would show as a difference.
    const Bytes before = region();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from valid values and spoils one field, so the refusal can be put down
        // to that field.
        CNA_BANDWIDTH_CONFIG c = bandwidth(40, 3);
        r.change(c);
        // The range error comes back even for an unknown handle, so the fields are checked before
        // the handle is looked up.
        EXPECT_EQ(cnaSetBandwidthConfig(kUnknownHandle, c), CNA_STATUS_OUT_OF_RANGE);
        EXPECT_EQ(cnaSetBandwidthConfig(wq_, c), CNA_STATUS_OUT_OF_RANGE);
    }
    EXPECT_EQ(region(), before) << "nothing reached the flash";
    EXPECT_NE(log_text().find("FCoEBandwidthPercent (101) is out of range (0..100)"), std::string::npos);
    EXPECT_NE(log_text().find("FCoEStrictCOS (8) is out of range (0..7)"), std::string::npos);

    // In range: the wq port takes it, an mk port is not served, an unknown handle is 10.
    EXPECT_EQ(cnaSetBandwidthConfig(mk_, bandwidth(100, 7)), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaSetBandwidthConfig(kUnknownHandle, bandwidth(100, 7)), CNA_STATUS_INVALID_HANDLE);
    ASSERT_EQ(cnaSetBandwidthConfig(wq_, bandwidth(60, 3)), 0u);
    CNA_BANDWIDTH_CONFIG got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(cnaGetBandwidthConfig(wq_, &got), 0u);
    EXPECT_EQ(got.FCoEBandwidthPercent, 60);
    EXPECT_EQ(got.FCoEStrictCOS, 3);
}

TEST_F(Dcbx, CapabilitiesAndTheReadOnlyConfiguration) {
    CNA_DCBX_CAPABILITIES caps;
    std::memset(&caps, 0xEE, sizeof caps);
    EXPECT_EQ(cnaGetDCBXCapabilities(kUnknownHandle, &caps), CNA_STATUS_INVALID_HANDLE);
    // This call leaves the buffer alone when the handle is unknown, unlike the presetting calls in
    // the last test.
    EXPECT_EQ(caps.GetDCBXEnabled, 0xEE) << "untouched";
    for (CNA_HANDLE h : {demo_, wq_}) {
        std::memset(&caps, 0xEE, sizeof caps);
        ASSERT_EQ(cnaGetDCBXCapabilities(h, &caps), 0u);
        const CNA_BOOLEAN want[] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
        // Compares just the ten flags; the reserved bytes behind them are checked separately.
        EXPECT_EQ(std::memcmp(&caps, want, sizeof want), 0);
        EXPECT_EQ(caps.reserved1[0], 0xEE) << "reserved stays the caller's";
    }
    CNA_DCBX_PORT_CONFIG cfg{};
    for (CNA_HANDLE h : {demo_, wq_, mk_}) EXPECT_EQ(cnaSetDCBXConfig(h, &cfg), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaSetDCBXConfig(kUnknownHandle, &cfg), CNA_STATUS_INVALID_HANDLE);
    // The missing configuration is reported before the port's lack of support, which is what a
    // valid pointer gets on the same port.
    EXPECT_EQ(cnaSetDCBXConfig(mk_, nullptr), CNA_STATUS_INVALID_PARAM);
}

TEST_F(Dcbx, ParityFCoEAndPresets) {
    // 4 is out of range and refused before the handle is examined; 3 is in range, so the answer
    // then depends on the port or handle.
    EXPECT_EQ(cnaSetParityControl(kUnknownHandle, 4), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(cnaSetParityControl(wq_, 3), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaSetParityControl(kUnknownHandle, 3), CNA_STATUS_INVALID_HANDLE);

    // Both outputs start with junk, so the null pointer and zero count below prove that they are
    // reset even on a port that is not served.
    CNA_FCOE_LINKAGE* records = reinterpret_cast<CNA_FCOE_LINKAGE*>(0x1);
    CNA_UINT32 count = 9;
    EXPECT_EQ(cnaGetFCoELinkage(mk_, &records, &count), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(cnaGetFCoELinkage(wq_, &records, &count), 0u);
    EXPECT_EQ(count, 1u);
    // The list was allocated by the API and belongs to the caller, who returns it through
    // cnaFreeMem.
    cnaFreeMem(records);

    CNA_BANDWIDTH_CONFIG oper;
    std::memset(&oper, 0xEE, sizeof oper);
    EXPECT_EQ(cnaGetOperBandwidthConfig(mk_, &oper), CNA_STATUS_NOT_SUPPORTED);
    // The call fills in its presets before it finds the port unsupported, so the caller reads
    // "None" and zeros instead of its own bytes.
    EXPECT_STREQ(reinterpret_cast<char*>(oper.FCoEPriorityList), "None");
    EXPECT_STREQ(reinterpret_cast<char*>(oper.NICPriorityList), "None");
    EXPECT_EQ(oper.FCoEBandwidthPercent, 0);

    // Only the size must be given: a NULL buffer reaches the mk back end.
    CNA_UINT32 tlvSize = 0;
    EXPECT_EQ(cnaGetRawDCBXTLVParams(mk_, nullptr, nullptr, nullptr), CNA_STATUS_INVALID_PARAM);
    const CNA_STATUS raw = cnaGetRawDCBXTLVParams(mk_, nullptr, &tlvSize, nullptr);
    cna_port_data pd = identity(mk_);
    CNA_UINT32 direct = 0;
    // The expected status and size are taken from the mk back end called directly, so the test
    // holds whatever that back end answers for this port.
    EXPECT_EQ(raw, mkGetRawDCBXTLVParams(&pd, nullptr, &direct, nullptr));
    EXPECT_EQ(tlvSize, direct);
    EXPECT_EQ(cnaGetRawDCBXTLVParams(wq_, nullptr, &tlvSize, nullptr), CNA_STATUS_NOT_SUPPORTED);

    // Presets made before the handle is looked at stay with an unknown handle.
    CNA_BOOLEAN enabled = 7;
    EXPECT_EQ(cnaGetDCBXEnabled(kUnknownHandle, &enabled), CNA_STATUS_INVALID_HANDLE);
    // The 7 became 0 although the call failed, so a caller must go by the status and not by the
    // value.
    EXPECT_EQ(enabled, 0);
    CNA_PORT_PARITY parity;
    std::memset(&parity, 0xEE, sizeof parity);
    EXPECT_EQ(cnaGetParityInfo(kUnknownHandle, &parity), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(parity.ErrorCount, 0u);
    // The three calls that check with a log line name themselves.
    CNA_UINT32 portNo = 0;
    EXPECT_EQ(cnaGetPortNo(kUnknownHandle, &portNo), CNA_STATUS_INVALID_HANDLE);
    EXPECT_NE(log_text().find("cnaGetPortNo() invalid port handle - error 10:"), std::string::npos);
    EXPECT_EQ(cnaGetPortNo(demo_, &portNo), 0u);
}

}  // namespace
