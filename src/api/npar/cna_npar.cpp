// NIC-partitioning entry points: one wrapper shape around the partitioning
// library under the cross-process semaphore, and the calls with work of
// their own (table by serial number, NIC count, personality change,
// bandwidth save).
#include "cna/cna_npar.h"

#include "cna/cna_flash.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Runs partitioning library calls with the cross-process semaphore held and turns their VN status
// into a CNA status through one table. Plain entry points pass a lambda to wrapped(), which takes
// the semaphore, calls, logs and maps. The personality change and the bandwidth save are
// read-modify-write sequences on a flash region, and they hold the semaphore from before the read
// until after the write. Some functions take it and then call others that take it again, so it has
// to allow nested taking by one thread.
struct StatusRow {
    CNA_UINT32 vn;
    CNA_STATUS cna;
};
// Several library codes share one API code, for instance 2 and 12 both become 29, so the mapping
// cannot be reversed.
constexpr StatusRow kStatusMap[] = {
    {0, 0}, {1, 1}, {16, 1}, {17, 1}, {2, 29}, {12, 29}, {3, 44}, {10, 3},
    {11, 4}, {13, 31}, {15, 9}, {18, 45}, {26, 26}, {27, 27}, {60, 2},
};

// Takes the semaphore (21 without calling `call` when it cannot be had),
// calls the library, logs a failure with `message` and maps the status.
template <class Call>
CNA_STATUS wrapped(const char* message, const char* device, Call&& call) {
    // The guard lives until the return, so the failure is logged and mapped while the semaphore is
    // still held.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    const VN_STATUS vs = call();
    if (vs != 0) {
        // The format has to suit the branch: a message passed with a device needs %s and then %u,
        // one passed with nullptr only %u.
        if (device)
            LogError(__FILE__, __LINE__, message, device, vs);
        else
            LogError(__FILE__, __LINE__, message, vs);
    }
    return cnaNParVNStatusToCNAStatus(vs);
}


// This array and kRegion are parallel and have two entries, so NparMode must be checked to be 0 or
// 1 before it is used as an index.
constexpr CNA_UINT32 kRegionSize[] = {65536, 4096};  // by NparMode: active, default
constexpr CNA_UINT32 kRegion[] = {VN_NPAR_ACTIVE_REGION, VN_NPAR_DEFAULT_REGION};
// Records lie back to back from the start of the region: record k begins at byte k * kRecordSize.
constexpr CNA_UINT32 kRecordSize = sizeof(vn_npar_rom_settings);

// Stores the low byte first whatever the host's byte order, and needs no alignment: 100 becomes
// 0x64, 0x00.
void put16(CNA_UINT8* p, CNA_UINT16 v) {
    p[0] = static_cast<CNA_UINT8>(v);
    p[1] = static_cast<CNA_UINT8>(v >> 8);
}
// Low byte first as well: 0x80000002 is stored as 02 00 00 80.
void put32(CNA_UINT8* p, CNA_UINT32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<CNA_UINT8>(v >> (8 * i));
}

}  // namespace

namespace cna::npar {

// Changes the capability of one function's record in memory; the caller reads and writes the
// region. Operation 1 with command 3 or 4 addresses a record by a fixed base per family.
// Operations 1 and 2 with commands 9 to 12 address the record of nparNum itself. Other
// combinations change no settings and only renew a checksum.
void edit_personality(std::span<CNA_UINT8> region, CNA_UINT32 operation, CNA_UINT32 command, CNA_UINT32 nparNum,
                      Family family) {
    const bool paired = family != Family::Other;
    // For Kestra and R4V the number is split into a pair base and a position in the pair: 5
    // becomes base 4 and fnid 1. For other families fnid is the whole number and the base stays 0.
    const CNA_UINT32 fnid = paired ? (nparNum & 1) : nparNum;
    // The whole record has to fit in the region, hence index + 1 in the comparison. Callers test
    // for the null pointer given otherwise and skip the edit.
    auto record = [&](CNA_UINT32 index) -> CNA_UINT8* {
        return (index + 1) * kRecordSize <= region.size() ? region.data() + index * kRecordSize : nullptr;
    };
    // A new capability also resets the bandwidth to a minimum of 0 and a maximum of 100, so
    // earlier limits of that function are lost. The checksum is left to renew.
    auto set_bw = [](CNA_UINT8* r, CNA_UINT32 cap) {
        put16(r + offsetof(vn_npar_rom_settings, min_bw), 0);
        put16(r + offsetof(vn_npar_rom_settings, max_bw), 100);
        put32(r + offsetof(vn_npar_rom_settings, cap_mask), cap);
    };
    // Has to run after the last edit of the record, since the sum covers the edited fields.
    auto renew = [](CNA_UINT8* r) { put16(r + offsetof(vn_npar_rom_settings, chksum), Calculate16bCSum(r, kRecordSize)); };

    // Remembers the record edited for commands 3 and 4, because base is computed anew further down
    // and would no longer lead to it.
    CNA_UINT8* first = nullptr;
    CNA_UINT32 base = 0;
    if (operation == 1 && (command == 3 || command == 4)) {
        // With nparNum 1, command 3 edits record 7 on Kestra, record 3 on R4V and record 1 on
        // other families.
        base = family == Family::Kestra ? 6 : family == Family::R4V ? 2 : 0;
        if ((first = record(base + fnid))) set_bw(first, command == 3 ? 0x80000002u : 0x80000000u);
    }
    if (operation == 1 || operation == 2) {
        bool edit = true;
        if (paired) {
            // A base of 0 also comes back for numbers of 8 and above, so on paired families those
            // are left unedited like 0 and 1.
            base = getFuncMapBase(nparNum, family == Family::Kestra ? 1 : 0);
            edit = base != 0;  // functions 0 and 1 are the physical functions
        }
        struct Cmd {
            CNA_UINT32 command, cap, kestraCap;
        };
        // Kestra differs from the other families in command 11 only, where it takes 0x80000020
        // instead of 0x80000004.
        static constexpr Cmd kCommands[] = {
            {9, 0x80000000u, 0x80000000u},
            {10, 0x80000002u, 0x80000002u},
            {11, 0x80000004u, 0x80000020u},
            {12, 0x80000008u, 0x80000008u},
        };
        if (edit)
            for (const Cmd& c : kCommands)
                if (c.command == command)
                    if (CNA_UINT8* r = record(base + fnid)) set_bw(r, family == Family::Kestra ? c.kestraCap : c.cap);
    }
    // Both checksums are renewed last. For command 3 with nparNum 1 on Kestra, these are record 1,
    // whose settings did not change, and record 7, held in first.
    if (CNA_UINT8* r = record(base + fnid)) renew(r);
    if (first) renew(first);
}

}  // namespace cna::npar

// Looks the code up in kStatusMap; a code without a row, such as 99, becomes
// CNA_STATUS_SYSTEM_ERROR. A new library code therefore needs a row to be told apart by callers.
CNA_STATUS cnaNParVNStatusToCNAStatus(CNA_UINT32 vnstatus) {
    for (const StatusRow& r : kStatusMap)
        if (r.vn == vnstatus) return r.cna;
    return CNA_STATUS_SYSTEM_ERROR;
}

// Adds the buffer as 16-bit words, low byte first, and returns the negated sum, so that words and
// checksum add up to 0 modulo 65536. The last two bytes are left out. Six bytes holding the words
// 1 and 2 before those give 0xFFFD.
CNA_UINT16 Calculate16bCSum(const CNA_UINT8* cBuffer, CNA_UINT32 sBytes) {
    CNA_UINT16 sum = 0;
    // The test for 2 bytes stops sBytes - 2 from wrapping to a huge count; a shorter buffer gives
    // 0.
    for (CNA_UINT32 i = 0; sBytes >= 2 && i < (sBytes - 2) / 2; ++i)
        sum = static_cast<CNA_UINT16>(sum + (cBuffer[2 * i] | cBuffer[2 * i + 1] << 8));
    return static_cast<CNA_UINT16>(0u - sum);
}

// Rounds a function number down to the even number of its pair, so 5 gives 4. The second parameter
// is ignored: the one table serves both values edit_personality passes. Numbers from 8 give 0, the
// same answer as 0 and 1.
CNA_UINT32 getFuncMapBase(CNA_UINT32 funcID, CNA_UINT32) {
    static constexpr CNA_UINT32 r4v_map[8] = {0, 0, 2, 2, 4, 4, 6, 6};
    return funcID < 8 ? r4v_map[funcID] : 0;
}

// ---- the thin wrappers ----
#define NPAR_MSG(call, lib) call ": " lib "( %s ) failed with VN_STATUS: %u"

// NPAR_MSG joins its pieces at compile time, so both arguments have to be string literals. The
// result holds %s for the device and %u for the status, as wrapped() needs when a device is given.
CNA_STATUS cnaNparGetPCIFunctionConfig(char* d, CNA_NPAR_PCI_CFG_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetPCIFunctionConfig", "vn_get_pci_function_config"), d,
                   [&] { return vn_get_pci_function_config(d, data); });
}
CNA_STATUS cnaNparGetNparConfig(char* d, CNA_NPAR_CFG_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetNparConfig", "vn_get_npar_config"), d, [&] { return vn_get_npar_config(d, data); });
}
CNA_STATUS cnaNparSetNparConfig(char* d, CNA_NPAR_CFG_T* data) {
    // Declared before wrapped() runs, so it spans the wait for the semaphore as well as the
    // library call and ends after the semaphore is given back.
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparSetNparConfig", "vn_set_npar_config"), d, [&] { return vn_set_npar_config(d, data); });
}
CNA_STATUS cnaNparGetESwitchConfig(char* d, CNA_NPAR_ESW_CFG_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetESwitchConfig", "vn_get_eswitch_config"), d,
                   [&] { return vn_get_eswitch_config(d, data); });
}
// The failure names the setter that failed.
CNA_STATUS cnaNparSetESwitchConfig(char* d, CNA_NPAR_ESW_CFG_T* data) {
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparSetESwitchConfig", "vn_set_eswitch_config"), d,
                   [&] { return vn_set_eswitch_config(d, data); });
}
CNA_STATUS cnaNparGetPortMirrorConfig(char* d, CNA_NPAR_PM_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetPortMirrorConfig", "vn_get_port_mirror_config"), d,
                   [&] { return vn_get_port_mirror_config(d, data); });
}
CNA_STATUS cnaNparSetPortMirrorConfig(char* d, CNA_NPAR_PM_T* data) {
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparSetPortMirrorConfig", "vn_set_port_mirror_config"), d,
                   [&] { return vn_set_port_mirror_config(d, data); });
}
CNA_STATUS cnaNparGetInterfaceVersion(char* d, CNA_NPAR_IFVERS_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetInterfaceVersion", "vn_get_interface_version"), d,
                   [&] { return vn_get_interface_version(d, data); });
}
CNA_STATUS cnaNparR4VReadActiveNparRegion(char* d, CNA_SIZE size, CNA_UINT32* p) {
    // The library takes a 32-bit size, so size has to fit in 32 bits.
    return wrapped(NPAR_MSG("cnaNparR4VReadActiveNparRegion", "vn_r4v_read_active_npar_region"), d,
                   [&] { return vn_r4v_read_active_npar_region(d, static_cast<VN_UINT32>(size), p); });
}
CNA_STATUS cnaNparR4VWriteActiveNparRegion(char* d, CNA_SIZE size, CNA_UINT32* p) {
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparR4VWriteActiveNparRegion", "vn_r4v_write_active_npar_region"), d,
                   [&] { return vn_r4v_write_active_npar_region(d, static_cast<VN_UINT32>(size), p); });
}
CNA_STATUS cnaNparGetPCIBusID(char* d, char* busid) {
    return wrapped(NPAR_MSG("cnaNparGetPCIBusID", "vn_npar_get_pci_busid"), d, [&] { return vn_npar_get_pci_busid(d, busid); });
}
// buf has to hold VN_NPAR_LIST_SLOTS slots of VN_NPAR_SLOT bytes, since that capacity is what the
// library is told. The callers' arrays of 256 slots rely on VN_NPAR_LIST_SLOTS being no larger
// than 256.
CNA_STATUS cnaNparGetMgmtFunc(char* buf, CNA_UINT32* port, CNA_UINT32* count) {
    CNA_STATUS st = wrapped("cnaNparGetMgmtFunc: vn_npar_get_mgmt_func() failed with VN_STATUS: %u", nullptr,
                            [&] { return vn_npar_get_mgmt_func(buf, port, count, VN_NPAR_LIST_SLOTS); });
    // The null tests guard the log lines only; the library's status is returned either way.
    if (st == CNA_STATUS_SUCCESS && port && count) {
        CNA_LOG_DEBUG("cnaNparGetMgmtFunc: returned port=%d count=%u", static_cast<int>(*port), *count);
        // The precision in %.64s bounds the print for a name that fills its slot without a
        // terminator.
        for (CNA_UINT32 i = 0; i < *count && i < VN_NPAR_LIST_SLOTS; ++i)
            CNA_LOG_DEBUG("cnaNparGetMgmtFunc: found %.64s", buf + i * VN_NPAR_SLOT);
    }
    return st;
}
// The library gets no buffer size, so the caller must provide enough room for the longest serial
// number.
CNA_STATUS cnaNparGetSerialID(char* d, char* serial) {
    return wrapped(NPAR_MSG("cnaNparGetSerialID", "vn_napr_get_serial_id"), d, [&] { return vn_napr_get_serial_id(d, serial); });
}
CNA_STATUS cnaNparGetFeatureExclusivityMask(char* d, CNA_UINT32* m) {
    return wrapped(NPAR_MSG("cnaNparGetFeatureExclusivityMask", "vn_npar_get_feature_exclusivity_mask"), d,
                   [&] { return vn_npar_get_feature_exclusivity_mask(d, m); });
}
CNA_STATUS cnaNparGetFeatureMask(char* d, CNA_UINT32* m) {
    return wrapped(NPAR_MSG("cnaNparGetFeatureMask", "vn_npar_get_feature_mask"), d, [&] { return vn_npar_get_feature_mask(d, m); });
}
CNA_STATUS cnaNparGetCamRamMacAddr(char* d, CNA_UINT8* macs) {
    return wrapped(NPAR_MSG("cnaNparGetCamRamMacAddr", "vn_npar_get_camram_macaddr"), d,
                   [&] { return vn_npar_get_camram_macaddr(d, macs); });
}
CNA_STATUS cnaNparGetESwitchVPortStats(char* d, CNA_NPAR_ESW_PSTATS_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetESwitchVPortStats", "vn_get_eswitch_vport_stats"), d,
                   [&] { return vn_get_eswitch_vport_stats(d, data); });
}
CNA_STATUS cnaNparGetPCIFunctionCapabilityMasks(char* d, CNA_UINT32* pData, CNA_UINT32* pSize) {
    // Taken here so that the argument test below runs under the semaphore; wrapped() then takes it
    // a second time. When it cannot be had, that status comes back even for bad arguments.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    // A null pData is let through only with a size of 0; pSize itself is required.
    if (!pSize || (!pData && *pSize != 0)) {
        CNA_LOG_ERROR("cnaNparGetPCIFunctionCapabilityMasks: invalid param\n");
        return CNA_STATUS_INVALID_PARAM;
    }
    return wrapped(NPAR_MSG("cnaNparGetPCIFunctionCapabilityMasks", "vn_npar_get_func_cap_mask_array"), d,
                   [&] { return vn_npar_get_func_cap_mask_array(d, pSize, pData); });
}
CNA_STATUS cnaNparGetESwitchGLBStats(char* d, CNA_NPAR_ESW_GLB_STATS_T* data) {
    return wrapped(NPAR_MSG("cnaNparGetESwitchGLBStats", "vn_get_eswitch_glb_stats"), d,
                   [&] { return vn_get_eswitch_glb_stats(d, data); });
}
CNA_STATUS cnaNparGetBoardInfo(char* d, CNA_SIZE size, CNA_UINT32* p) {
    return wrapped(NPAR_MSG("cnaNparGetBoardInfo", "vn_npar_get_board_info"), d,
                   [&] { return vn_npar_get_board_info(d, static_cast<VN_UINT32>(size), p); });
}
CNA_STATUS cnaNparGetPCIFunctionConfig_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_PCI_CFG_V2* data) {
    return wrapped(NPAR_MSG("cnaNparGetPCIFunctionConfig_V2", "vn_get_pci_function_config_v2"), d,
                   [&] { return vn_get_pci_function_config_v2(d, n, size, data); });
}
CNA_STATUS cnaNparGetNparConfig_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_CFG_V2* data) {
    return wrapped(NPAR_MSG("cnaNparGetNparConfig_v2", "vn_get_npar_config_v2"), d,
                   [&] { return vn_get_npar_config_v2(d, n, size, data); });
}
CNA_STATUS cnaNparSetNparConfig_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_CFG_V2* data) {
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparSetNparConfig_v2", "vn_set_npar_config_v2"), d,
                   [&] { return vn_set_npar_config_v2(d, n, size, data); });
}
CNA_STATUS cnaNparR4VReadActiveNparRegion_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_UINT32* buffer) {
    return wrapped(NPAR_MSG("cnaNparR4VReadActiveNparRegion_v2", "vn_r4v_read_active_npar_region_v2"), d,
                   [&] { return vn_r4v_read_active_npar_region_v2(d, n, size, buffer); });
}
CNA_STATUS cnaNparR4VWriteActiveNparRegion_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_UINT32* buffer) {
    const cna::ChangeCall change;
    return wrapped(NPAR_MSG("cnaNparR4VWriteActiveNparRegion_v2", "vn_r4v_write_active_npar_region_v2"), d,
                   [&] { return vn_r4v_write_active_npar_region_v2(d, n, size, buffer); });
}
CNA_STATUS cnaNparGetESwitchVPortStats_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_STATS_V2* data) {
    return wrapped(NPAR_MSG("cnaNparGetESwitchVPortStats_V2", "vn_get_eswitch_vport_stats_v2"), d,
                   [&] { return vn_get_eswitch_vport_stats_v2(d, n, size, data); });
}
CNA_STATUS cnaNparGetESwitchGLBStats_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_STATS_V2* data) {
    return wrapped(NPAR_MSG("cnaNparGetESwitchGLBStats_V2", "vn_get_eswitch_glb_stats_v2"), d,
                   [&] { return vn_get_eswitch_glb_stats_v2(d, n, size, data); });
}
CNA_STATUS cnaNparGetESwitchConfig_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_ESW_CFG_T_V2* data) {
    return wrapped("cnaNparGetESwitchConfig_V2:vn_get_eswitch_config_v2( %s ) failed with VN_STATUS: %u", d,
                   [&] { return vn_get_eswitch_config_v2(d, n, size, data); });
}
CNA_STATUS cnaNparSetESwitchConfig_V2(char* d, CNA_UINT32* n, CNA_UINT32* size, CNA_NPAR_ESW_CFG_T_V2* data) {
    const cna::ChangeCall change;
    return wrapped("cnaNparSetESwitchConfig_V2:vn_set_eswitch_config_v2( %s ) failed with VN_STATUS: %u", d,
                   [&] { return vn_set_eswitch_config_v2(d, n, size, data); });
}
#undef NPAR_MSG

CNA_STATUS cnaNparGetAPIFeatures(CNA_NPAR_API_FEATURES* mask) {
    if (!mask) return CNA_STATUS_INVALID_PARAM;
    *mask = CNA_NPAR_API_FEATURES{};
    // The library fills a local copy, so after a failure the caller sees a cleared mask and not a
    // half-written one.
    CNA_NPAR_API_FEATURES got{};
    CNA_STATUS st = wrapped("cnaNparGetAPIFeatures: npar_nic_get_api_features() failed with VN_STATUS: %u", nullptr,
                            [&] { return npar_nic_get_api_features(&got); });
    if (st == CNA_STATUS_SUCCESS) *mask = got;
    return st;
}

CNA_STATUS cnaNparSetAPIFeatures(CNA_NPAR_API_FEATURES mask) {
    return wrapped("cnaNparSetAPIFeatures: npar_nic_set_api_features() failed with VN_STATUS: %u", nullptr,
                   [&] { return npar_nic_set_api_features(mask); });
}

CNA_STATUS cnaNparGetAdapterCapabilities(char*, CNA_NPAR_ADAPTERCAPABILITIES*) {
    // No library call follows, yet a semaphore that cannot be had is still reported ahead of
    // CNA_STATUS_NOT_SUPPORTED.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetSRIOVStatus(char* device, CNA_UINT32* info, CNA_UINT32* reserved) {
    const VN_STATUS vs = vn_check_sriov_status(device, info, reserved);
    if (vs != 0)
        CNA_LOG_ERROR("vn_check_sriov_status failed with VN_STATUS: %u", vs);
    else
        CNA_LOG_DEBUG("vn_check_sriov_status SRIOV status %u", info ? *info : 0);
    return cnaNParVNStatusToCNAStatus(vs);
}

CNA_STATUS cnaGetNPARCount(CNA_NPAR_PCI_CFG_T* pci_data, CNA_UINT32* npar_count) {
    if (!pci_data || !npar_count) return CNA_STATUS_INVALID_PARAM;
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    CNA_UINT32 n = 0;
    // Goes over the whole func_cfg array, not a number of valid entries, so the table must come
    // from a successful read or be cleared beforehand.
    for (const auto& f : pci_data->func_cfg) n += f.func_type == VN_NPAR_FUNC_NIC ? 1 : 0;
    *npar_count = n;
    return CNA_STATUS_SUCCESS;
}

// Walks the management functions until one has exactly this serial number, then returns that
// function's table with the status of reading it. Functions whose serial number cannot be read are
// skipped, so CNA_STATUS_NOT_FOUND can also mean that the right one did not answer.
CNA_STATUS cnaNparGetPCIFunctionConfigBySerialID(char* serialID, CNA_NPAR_PCI_CFG_T* data) {
    if (!serialID || !data) return CNA_STATUS_INVALID_PARAM;
    std::vector<char> functions(256 * VN_NPAR_SLOT, '\0');
    CNA_UINT32 port = 0, count = 0;
    if (CNA_STATUS st = cnaNparGetMgmtFunc(functions.data(), &port, &count)) {
        CNA_LOG_ERROR("cnaNparGetNparConfigBySerialID: call to cnaNparGetMgmtFunc() failed with %u", st);
        return st;
    }
    for (CNA_UINT32 i = 0; i < count && i < VN_NPAR_LIST_SLOTS; ++i) {
        char name[VN_NPAR_SLOT + 1] = {};
        std::memcpy(name, functions.data() + i * VN_NPAR_SLOT, VN_NPAR_SLOT);
        // Room for 32 characters and the terminator.
        char serial[33] = {};
        if (CNA_STATUS st = cnaNparGetSerialID(name, serial)) {
            CNA_LOG_ERROR("cnaNparGetNparConfigBySerialID: call to cnaNparGetSerialID( %s ) failed with %u", name, st);
            continue;
        }
        if (std::strcmp(serial, serialID) != 0) continue;
        CNA_LOG_DEBUG("cnaNparGetNparConfigBySerialID: SN [%s] found on ManagementFunction [%s]", serialID, name);
        return cnaNparGetPCIFunctionConfig(name, data);
    }
    CNA_LOG_INFO("cnaNparGetNparConfigBySerialID: SN [%s] not found", serialID);
    return CNA_STATUS_NOT_FOUND;
}

// nparEnable packs two values: the upper 16 bits are the operation, the lower 16 the command, so
// 0x0001000B is operation 1 with command 11. NparMode 0 works on the active region of 65536 bytes,
// 1 on the default region of 4096. The region is read whole, edited in memory and written back
// whole.
CNA_STATUS cnaNparEnableOrChangePersonality(char* device, CNA_UINT32 nparEnable, CNA_UINT32 nparNum,
                                            CNA_UINT32 NparMode) {
    if (!device) return CNA_STATUS_INVALID_PARAM;
    if (NparMode > 1) return CNA_STATUS_OUT_OF_RANGE;  // no region to work on
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    std::vector<CNA_UINT8> buffer(kRegionSize[NparMode], 0);
    CNA_HANDLE h = 0;
    CNA_STATUS st = cnaOpenPortByIfName(device, &h);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("cnaNparEnableOrChangePersonality: cnaOpenPortByIfName( %s ) failed with CNA_STATUS: %u", device, st);
        // The handle is tested separately from the status, so one that was set despite the failure
        // is still closed.
        if (h) cnaClosePort(h);
        return st;
    }
    CNA_BOOLEAN kestra = 0, r4v = 0;
    st = cnaGetIsKestraPort(h, &kestra);
    // Asked only when the Kestra query succeeded; the log line below covers a failure of either
    // query.
    if (st == CNA_STATUS_SUCCESS) st = cnaGetIsR4VPort(h, &r4v);
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_ERROR("cnaNparEnableOrChangePersonality: cnaGetIsKestraPort( ) failed with VN_STATUS: %u", st);
    // From here each step runs only if the one before succeeded, which leaves a single way out
    // through cnaClosePort. In particular, a buffer that was not filled by a read is never written
    // to flash.
    if (st == CNA_STATUS_SUCCESS) {
        st = cnaWQGetOptionRomRegion(h, kRegion[NparMode], kRegionSize[NparMode], buffer.data());
        if (st != CNA_STATUS_SUCCESS)
            CNA_LOG_ERROR("cnaNparEnableOrChangePersonality: cnaWQGetOptionRomRegion( %s ) failed with VN_STATUS: %u",
                          device, st);
    }
    if (st == CNA_STATUS_SUCCESS) {
        using cna::npar::Family;
        // Kestra is tested first and wins if both flags are set.
        const Family family = kestra ? Family::Kestra : r4v ? Family::R4V : Family::Other;
        cna::npar::edit_personality(buffer, nparEnable >> 16, nparEnable & 0xFFFF, nparNum, family);
        // The write follows even when the command matched nothing; the region then differs at most
        // in a renewed checksum.
        st = cnaWQSetOptionRomRegion(h, kRegion[NparMode], kRegionSize[NparMode], buffer.data());
        if (st != CNA_STATUS_SUCCESS)
            CNA_LOG_ERROR("cnaNparEnableOrChangePersonality: cnaWQSetOptionRomRegion( %s ) failed with VN_STATUS: %u",
                          device, st);
    }
    // st keeps the result of the last step that ran; the outcome of closing is not reported.
    cnaClosePort(h);
    return st;
}

// Copies the bandwidth limits of the functions marked in npar_map into the active region. The
// region is read first because the write replaces all 65536 bytes, and everything not touched here
// has to go back as it was.
CNA_STATUS cnaSaveNparSettings(char* device, CNA_NPAR_CFG_T* data) {
    if (!device || !data) return CNA_STATUS_INVALID_PARAM;
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    // The library takes a pointer to 32-bit words but a size in bytes: 16384 elements make the
    // 65536 bytes.
    std::vector<CNA_UINT32> region(65536 / 4, 0);
    VN_STATUS vs = vn_r4v_read_active_npar_region(device, 65536, region.data());
    if (vs != 0) {
        CNA_LOG_ERROR("cnaSaveNparSettings: vn_r4v_read_active_npar_region( %s ) failed with VN_STATUS: %u", device, vs);
        return cnaNParVNStatusToCNAStatus(vs);
    }
    // Record offsets count in bytes, so the words are viewed through a byte pointer.
    auto* bytes = reinterpret_cast<CNA_UINT8*>(region.data());
    for (CNA_UINT32 b = 0; b <= 28; ++b) {
        if (!((data->npar_map >> b) & 1)) continue;
        // The map gives each function a group of four bits: 0x10 sets bit 4 and selects k = 1, the
        // second record. Two bits in one group just store the same values twice. k reaches 7 at
        // most.
        const CNA_UINT32 k = b / 4;
        CNA_UINT8* r = bytes + k * kRecordSize;
        // The limits are stored as 16-bit fields, so wider values from the caller are cut to their
        // low 16 bits.
        put16(r + offsetof(vn_npar_rom_settings, max_bw), static_cast<CNA_UINT16>(data->np_cfg[k].max_bw));
        put16(r + offsetof(vn_npar_rom_settings, min_bw), static_cast<CNA_UINT16>(data->np_cfg[k].min_bw));
        // Through the console route, so it stays in order with the program's other output.
        plat::console_printf(1, "Saving in netwqm k=%d,min,max=%d,%d\n", static_cast<int>(k),
                             static_cast<int>(data->np_cfg[k].min_bw), static_cast<int>(data->np_cfg[k].max_bw));
    }
    vs = vn_r4v_write_active_npar_region(device, 65536, region.data());
    if (vs != 0)
        CNA_LOG_ERROR("cnaSaveNparSettings: vn_r4v_write_active_npar_region( %s ) failed with VN_STATUS: %u", device, vs);
    return cnaNParVNStatusToCNAStatus(vs);
}
