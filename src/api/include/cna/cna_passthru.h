// Pass-through port calls: transceiver diagnostic support, board
// temperature, SR-IOV, firmware mini-dump and VMQ. mk ports are served by
// the mk back end; wq ports get 29 except for the two capability calls, and
// demo ports 29 or success with nothing done.
#pragma once

#include "cna/cna_mk.h"
#include "cna/cna_types.h"

typedef struct CNA_DIAG_TEST_CAPS {
    CNA_UINT32 support;  // 1: the transceiver's diagnostic data can be read
    CNA_UINT32 rsvd1;
    CNA_UINT64 rsvd2;
} CNA_DIAG_TEST_CAPS;

// The six reserved bytes bring MaxVF to offset 8: 1 + 1 + 6 for the head, 4 for MaxVF and 28 for
// the tail make the 40 bytes asserted below. A new flag has to come out of reserved1, or MaxVF
// moves for callers already built.
typedef struct CNA_SRIOV_CAPS {
    CNA_BOOLEAN GetSRIOVStatus;
    CNA_BOOLEAN SetSRIOVStatus;
    CNA_UINT8 reserved1[6];
    CNA_UINT32 MaxVF;
    CNA_UINT32 reserved2[7];
} CNA_SRIOV_CAPS;

// Sits at offset 0 of the VMQ records below and takes 16 bytes, so a field added here shifts all
// that follows in them.
typedef struct cna_sriov_ioctl_ver_t {
    CNA_INT32 major, minor, rev, rsvd1;
} cna_sriov_ioctl_ver_t;

typedef struct cna_bw_t {
    CNA_UINT32 min_bw, max_bw;
} cna_bw_t;

typedef struct CNA_VMQ_STATUS {
    cna_sriov_ioctl_ver_t version;
    CNA_UINT8 vmq_support;
    CNA_UINT8 rsvd[7];
    CNA_UINT32 num_max_receive_queue;
    CNA_UINT32 rsvd1, rsvd2, rsvd3;
    CNA_UINT64 rsvd4;
} CNA_VMQ_STATUS, *PCNA_VMQ_STATUS;

typedef struct cna_vmq_info_t {
    cna_sriov_ioctl_ver_t version;
    CNA_INT8 vm_name[256];
    CNA_UINT32 vmq_state, vmq_id, num_filter, rsvd1, rsvd2, rsvd3;
    CNA_UINT64 rsvd4;
} cna_vmq_info_t;

typedef struct CNA_GET_VMQ_INFO {
    cna_sriov_ioctl_ver_t version;
    CNA_UINT32 vmq_id, num_vmq;
    // sizeof counts a single entry. A buffer for n entries takes 24 + n * 304 bytes, for example
    // 936 for three.
    cna_vmq_info_t vmq_info[1];
} CNA_GET_VMQ_INFO;

// The members of these records add up to the asserted sizes with no padding from the compiler. The
// checks catch a size change only: swapping two CNA_UINT32 fields still compiles and silently
// changes the layout.
static_assert(sizeof(CNA_DIAG_TEST_CAPS) == 16);
static_assert(sizeof(CNA_SRIOV_CAPS) == 40);
static_assert(sizeof(cna_sriov_ioctl_ver_t) == 16);
static_assert(sizeof(CNA_VMQ_STATUS) == 48);
static_assert(sizeof(cna_vmq_info_t) == 304);
static_assert(sizeof(CNA_GET_VMQ_INFO) == 328);

CNA_STATUS cnaGetDMIDiagTestCaps(CNA_HANDLE portHandle, CNA_DIAG_TEST_CAPS* caps);
CNA_STATUS cnaGetBoardTemperature(CNA_HANDLE portHandle, CNA_UINT32* Temperature, CNA_UINT32* reserved);
// Both capabilities and 64 functions when the port's SR-IOV status can be
// read; both records zero when the port has no SR-IOV; the failure when the
// status read fails.
CNA_STATUS cnaGetSRIOVCapabilities(CNA_HANDLE portHandle, CNA_SRIOV_CAPS* caps1, CNA_SRIOV_CAPS* caps2);
CNA_STATUS cnaGetSRIOVStatus_v2(CNA_HANDLE portHandle, CNA_UINT32* cna_sriov_status, CNA_UINT32* cna_vf1,
                                CNA_UINT32* cna_vf2, CNA_UINT32* cna_reserved);
// Has the same parameter types as cnaGetSRIOVStatus_v2, so mixing up the two compiles without a
// warning although this one changes the port.
CNA_STATUS cnaSetSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* cna_sriov_status, CNA_UINT32* cna_vf1,
                             CNA_UINT32* cna_vf2, CNA_UINT32* cna_reserved);
CNA_STATUS cnaSRIOVGetPfInfo(CNA_HANDLE portHandle, CNA_SRIOV_PF_INFO* cna_pfinfo, CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVGetVfInfo(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_SRIOV_VF_INFO* cna_vfinfo,
                             CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVCreateVfs(CNA_HANDLE portHandle, CNA_UINT32 vf_count, CNA_UINT64* cna_reserved);
// cna_mac_t goes by value and is 8 bytes, the address in the first six and two of padding.
CNA_STATUS cnaSRIOVSetVfMacAddress(CNA_HANDLE portHandle, CNA_UINT32 vf_num, cna_mac_t mac_address,
                                   CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVSetVfPortVlanId(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 vlanId,
                                   CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVSetVfAntiMacSpoofChk(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 mac_spoof_status,
                                        CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVSetVfBandwidth(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 min_bw, CNA_UINT32 max_bw,
                                  CNA_UINT64* cna_reserved);
CNA_STATUS cnaSRIOVGetVPortInfo(CNA_HANDLE portHandle, CNA_SRIOV_GET_VPORT_INFO* cna_vport, CNA_UINT64* cna_reserved);
// The mk counterparts of the two phase 2 capability calls take a cna_port_data record instead of
// the handle, so the handle has to be resolved before they can be called.
CNA_STATUS cnaGetSriovPhase2Caps(CNA_HANDLE portHandle, CNA_SRIOV_PHASE2_CAPS* caps);
CNA_STATUS cnaGetMiniDumpPhase2Caps(CNA_HANDLE portHandle, CNA_MINIDUMP_PHASE2_CAPS* caps);
CNA_STATUS cnaSetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32 cna_state);
CNA_STATUS cnaSetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32 cna_mask);
// Check the status before using *cna_mask: an mk port that reports an unlisted mask gives 9 and
// leaves the caller's old value there.
CNA_STATUS cnaGetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32* cna_mask);
CNA_STATUS cnaGetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32* cna_state);
// No back end fills the VMQ records: mk and wq ports answer 29, and a demo port's success comes
// with nothing done. The mk versions take void*, so the compiler does not check the record type
// passed on.
CNA_STATUS cnaGetVMQStatus(CNA_HANDLE portHandle, PCNA_VMQ_STATUS vmqStatus, CNA_UINT64* reserved);
CNA_STATUS cnaGetVMQInfo(CNA_HANDLE portHandle, CNA_GET_VMQ_INFO* vmqInfo, CNA_UINT64* reserved);
