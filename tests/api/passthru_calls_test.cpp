// Pass-through port calls over the mk (Kestra), wq and demo ports of a
// simulated host: the answers by kind of port, the NULL checks before the
// handle, and the SR-IOV capabilities when the status read fails.
#include "cna/cna_passthru.h"
#include "portcalls_support.h"

#include <cstring>

namespace {

using Passthru = porttest::PortHost;
using porttest::kUnknownHandle;

TEST_F(Passthru, SriovCapabilitiesFollowTheStatusRead) {
    CNA_SRIOV_CAPS a, b;
    ASSERT_EQ(cnaGetSRIOVCapabilities(mk_, &a, &b), 0u);
    EXPECT_EQ(a.GetSRIOVStatus, 1);
    EXPECT_EQ(b.SetSRIOVStatus, 1);
    EXPECT_EQ(a.MaxVF, 64u);
    // A failing status read is the answer; nothing is claimed.
    testsupport::sim_set_faults("eth1 read flash errno=EIO\n");
    std::memset(&a, 0xEE, sizeof a);
    const CNA_STATUS st = cnaGetSRIOVCapabilities(mk_, &a, &b);
    EXPECT_NE(st, 0u);
    EXPECT_NE(st, CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(a.GetSRIOVStatus, 0);
    EXPECT_EQ(a.MaxVF, 0u);
    testsupport::sim_set_faults("");
    // Ports without SR-IOV: both records zero, status 0.
    for (CNA_HANDLE h : {wq_, demo_}) {
        std::memset(&a, 0xEE, sizeof a);
        EXPECT_EQ(cnaGetSRIOVCapabilities(h, &a, &b), 0u);
        EXPECT_EQ(a.MaxVF, 0u);
    }
    std::memset(&a, 0xEE, sizeof a);
    EXPECT_EQ(cnaGetSRIOVCapabilities(mk_, &a, nullptr), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(a.MaxVF, 0xEEEEEEEEu) << "nothing written";
}

TEST_F(Passthru, AnswersByKindOfPort) {
    CNA_VMQ_STATUS vmq;
    std::memset(&vmq, 0xEE, sizeof vmq);
    EXPECT_EQ(cnaGetVMQStatus(demo_, &vmq, nullptr), 0u);
    EXPECT_EQ(vmq.vmq_support, 0xEE) << "untouched";
    EXPECT_EQ(cnaGetVMQStatus(wq_, &vmq, nullptr), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaGetVMQStatus(mk_, &vmq, nullptr), CNA_STATUS_NOT_SUPPORTED);

    CNA_UINT32 temp = 55;
    EXPECT_EQ(cnaGetBoardTemperature(wq_, &temp, nullptr), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(temp, 0u);
    EXPECT_EQ(cnaGetBoardTemperature(mk_, nullptr, nullptr), CNA_STATUS_INVALID_PARAM);

    CNA_DIAG_TEST_CAPS diag;
    std::memset(&diag, 0xEE, sizeof diag);
    EXPECT_EQ(cnaGetDMIDiagTestCaps(demo_, &diag), 0u);
    EXPECT_EQ(diag.support, 0u);
    EXPECT_EQ(diag.rsvd2, 0u);
    EXPECT_EQ(cnaGetDMIDiagTestCaps(wq_, &diag), 0u);
    EXPECT_EQ(diag.support, 1u);
    EXPECT_EQ(cnaGetDMIDiagTestCaps(mk_, &diag), 0u);
    EXPECT_EQ(diag.support, 0u);

    CNA_INT32 mask = 0;
    EXPECT_EQ(cnaGetFwMiniDumpCaptureMask(demo_, &mask), 0u);
    EXPECT_EQ(cnaGetFwMiniDumpCaptureMask(wq_, &mask), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaGetFwMiniDumpCaptureMask(mk_, nullptr), CNA_STATUS_INVALID_PARAM);
    CNA_UINT32 s = 0, vf1 = 0, vf2 = 0;
    EXPECT_EQ(cnaGetSRIOVStatus_v2(demo_, &s, &vf1, &vf2, nullptr), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaGetSRIOVStatus_v2(mk_, &s, &vf1, &vf2, nullptr), 0u);
    EXPECT_EQ(cnaGetSRIOVStatus_v2(mk_, nullptr, &vf1, &vf2, nullptr), CNA_STATUS_INVALID_PARAM) << "the mk check";

    EXPECT_EQ(cnaSRIOVCreateVfs(kUnknownHandle, 2, nullptr), CNA_STATUS_INVALID_HANDLE);
    EXPECT_NE(log_text().find("cnaSRIOVCreateVfs() invalid port handle - error 10:"), std::string::npos);
    EXPECT_NE(log_text().find("cnaGetSRIOVStatus_v2() 3"), std::string::npos) << "the debug line with the mode";
}

}  // namespace
