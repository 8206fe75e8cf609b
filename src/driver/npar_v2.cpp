// The variable-size partitioning records: the size check that every entry
// point makes first, and the generic operations for any function count.
#include "driver/vn_flash.h"
#include "driver/vntools.h"
#include "npar_internal.h"
#include "vn_reply_parse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Serves the variable-size partitioning and eswitch records in two layers. The outer entry points
// ask the device for its function count, work out the record size and hand the needed size back
// when the buffer is missing or short, so a caller can ask once for the size and call again with a
// buffer. The generic operations check the size again, since they can be called directly, then
// move data between the driver's per-function records and the caller's record. In several records
// the caller's map fields choose the entries to act on. Adapter families 2 and 3 leave the common
// path for eswitch settings and statistics.
constexpr VN_UINT32 kEswitches = 2;

// Bytes needed for n functions, or 0 when the count is beyond any record
// the caller could hold.
using NeedFn = VN_UINT32 (*)(VN_UINT32);

// On false, need keeps its old value; size_check reports that case as not supported, record_check
// as a buffer that is too small.
bool need_of(NeedFn fn, VN_UINT32 n, VN_UINT32& need) {
    // 16 functions at most on today's adapters; a count past 0xFFFF would
    // overflow the size arithmetic.
    if (n == 0 || n > 0xFFFF) return false;
    need = fn(n);
    return true;
}

// The shared front of the size-checked entry points: 0 with n when the
// caller's buffer is large enough, otherwise the status to return.
VN_STATUS size_check(const char* device, NeedFn fn, VN_UINT32* count, VN_UINT32* size_buff, const void* buffer,
                     VN_UINT32& n) {
    // Null pointers are reported as VN_NPAR_NO_MEMORY. A null buffer is no error here: it is the
    // way to ask for the size.
    if (!device || !size_buff) return VN_NPAR_NO_MEMORY;
    VN_STATUS st = vn_npar_internal_get_max_func_count(device, &n);
    if (st != VN_NPAR_SUCCESS) return st;
    VN_UINT32 need = 0;
    if (!need_of(fn, n, need)) return VN_NPAR_NOT_SUPPORTED;
    // A null buffer takes this path whatever *size_buff says, so a stale size does no harm in a
    // size query.
    if (!buffer || *size_buff < need) {
        *size_buff = need;
        // The count is handed out on this path alone; after a success the caller's count variable
        // is unchanged.
        if (count) *count = n;
        return VN_NPAR_BUFFER_TOO_SMALL;
    }
    return VN_NPAR_SUCCESS;
}

// A size-checked entry point: the size check, then the operation on the
// functions the caller's buffer holds.
template <class Buf, class Op>
VN_STATUS checked(const char* device, NeedFn fn, VN_UINT32* count, VN_UINT32* size_buff, Buf* buffer, Op op) {
    VN_UINT32 n = 0;
    VN_STATUS st = size_check(device, fn, count, size_buff, buffer, n);
    // The operation gets the count read from the device, not the caller's, and the caller's whole
    // buffer size, which may be larger than the size needed.
    return st != VN_NPAR_SUCCESS ? st : op(device, n, *size_buff, buffer);
}

// The shared front of the generic operations: a record, large enough for n.
VN_STATUS record_check(const void* data, NeedFn fn, VN_UINT32 n, VN_UINT32 size) {
    if (!data) return VN_NPAR_NO_MEMORY;
    VN_UINT32 need = 0;
    // A count of 0 or above 0xFFFF ends in the same status as a short buffer, so need is compared
    // only after need_of has set it.
    if (!need_of(fn, n, need) || size < need) return VN_NPAR_BUFFER_TOO_SMALL;
    return VN_NPAR_SUCCESS;
}

// Turns a failed allocation into false, so that the exported functions answer with a status
// instead of letting the exception out. The elements start value-initialized.
template <class T>
bool alloc(std::vector<T>& v, VN_UINT32 n) {
    try {
        v.assign(n, T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// These wrappers share one signature, which lets size_check and record_check take the size formula
// as a NeedFn.
VN_UINT32 need_pci(VN_UINT32 n) { return vn_npar_pci_cfg_v2_size(n); }
VN_UINT32 need_npar(VN_UINT32 n) { return vn_npar_npar_cfg_v2_size(n); }
VN_UINT32 need_pstats(VN_UINT32 n) { return vn_npar_pstats_v2_size(n); }
VN_UINT32 need_esw(VN_UINT32 n) { return vn_npar_esw_cfg_v2_size(n); }
VN_UINT32 need_region(VN_UINT32 n) { return vn_npar_region_v2_size(n); }

// The ethtool counters of one interface.
VN_STATUS counters_of(const std::string& ifname, esw_statistics_v2& out) {
    // Cleared first, so that nothing from an earlier use of the record remains if the read fails.
    out = esw_statistics_v2{};
    return vn_get_eswitch_stats_v2(ifname.c_str(), &out);
}

// "0000:05:01.3" -> slot 1, function 3.
bool slot_func(const std::string& bdf, unsigned& slot, unsigned& func) {
    return vn::reply::bdf_slot_function(bdf, slot, func);
}

// The functions of the management interface's adapter, by serial number,
// with their physical port and counters.
struct AdapterFunction {
    std::string ifname;
    // Empty when the list entry holds nothing after the interface name; slot_func is then given an
    // empty text.
    std::string bdf;
    VN_UINT32 port = 0;
};

// Compares the serial number of each listed function with the device's own and keeps the equal
// ones in list order. Results are appended to out, which may hold a partial list when an error is
// returned.
VN_STATUS adapter_functions(const char* device, std::vector<AdapterFunction>& out) {
    char own_serial[VN_VPD_FIELD_SIZE] = {};
    VN_STATUS st = vn_napr_get_serial_id(const_cast<char*>(device), own_serial);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<std::string> list;
    st = npar::pci_functions(list);
    if (st != VN_NPAR_SUCCESS) return st;
    for (const auto& entry : list) {
        AdapterFunction f;
        f.ifname = npar::ifname_of(entry);
        // An entry is the interface name, one separator and the PCI address. For a name of 4
        // characters the address starts at index 5; the size test keeps substr within the text
        // when nothing follows the name.
        f.bdf = entry.size() > f.ifname.size() ? entry.substr(f.ifname.size() + 1) : "";
        // The serial and port calls are given a writable, zero-terminated copy of the name.
        std::vector<char> name(f.ifname.begin(), f.ifname.end());
        name.push_back('\0');
        char serial[VN_VPD_FIELD_SIZE] = {};
        st = vn_napr_get_serial_id(name.data(), serial);
        // A serial that can't be read ends the whole search, even if the function belongs to
        // another adapter, because it can't be told which adapter it is on.
        if (st != VN_NPAR_SUCCESS) return st;
        // The compare is bounded by the array size, so it stays inside the buffers even if a
        // serial fills its field completely.
        if (std::strncmp(serial, own_serial, sizeof serial) != 0) continue;
        st = vn_get_port_number(name.data(), &f.port);
        if (st != VN_NPAR_SUCCESS) return st;
        out.push_back(f);
    }
    return VN_NPAR_SUCCESS;
}

// The counters of physical ports 0 and 1: each from the first function of
// the adapter found on that port.
VN_STATUS port_counters(const char* device, esw_statistics_v2 ports[kEswitches]) {
    // Whatever the check's own status was, the caller sees VN_NPAR_SYSCALL_FAILED.
    if (vn_npar_check_mgmt_function(device) != VN_NPAR_SUCCESS) return VN_NPAR_SYSCALL_FAILED;
    // A port on which no function is found keeps these zeros and is not reported as an error.
    ports[0] = ports[1] = esw_statistics_v2{};
    std::vector<AdapterFunction> funcs;
    VN_STATUS st = adapter_functions(device, funcs);
    if (st != VN_NPAR_SUCCESS) return st;
    bool done[kEswitches] = {};
    for (const auto& f : funcs) {
        // The range test must come first, as it guards the index into done. Later functions on a
        // port already read are passed over, so its counters are not read twice.
        if (f.port >= kEswitches || done[f.port]) continue;
        st = counters_of(f.ifname, ports[f.port]);
        if (st != VN_NPAR_SUCCESS) return st;
        done[f.port] = true;
    }
    return VN_NPAR_SUCCESS;
}

}  // namespace

// ---- size-checked entry points -----------------------------------------------------------------

VN_STATUS vn_get_pci_function_config_v2(const char* device, VN_UINT32* max_pci_func, VN_UINT32* size_buff,
                                        vncnic_pci_cfg_v2* buffer) {
    return checked(device, need_pci, max_pci_func, size_buff, buffer, vn_generic_get_pci_function_config_v2);
}

VN_STATUS vn_get_npar_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                vncnic_npar_cfg_v2* buffer) {
    return checked(device, need_npar, max_func, size_buff, buffer, vn_generic_get_npar_config_v2);
}

VN_STATUS vn_set_npar_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                vncnic_npar_cfg_v2* buffer) {
    return checked(device, need_npar, max_func, size_buff, buffer, vn_generic_set_npar_config_v2);
}

VN_STATUS vn_get_eswitch_vport_stats_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                        vncnic_esw_pstats_v2* buffer) {
    return checked(device, need_pstats, max_func, size_buff, buffer, vn_generic_get_eswitch_vport_stats_v2);
}

VN_STATUS vn_get_eswitch_glb_stats_v2(const char* device, VN_UINT32* max_eswitch, VN_UINT32* size_buff,
                                      vncnic_esw_pstats_v2* buffer) {
    // The size here depends on the two eswitches and not on the function count, so the device is
    // not asked for anything before the size check.
    if (!device || !size_buff) return VN_NPAR_NO_MEMORY;
    const VN_UINT32 need = vn_npar_glb_stats_v2_size();
    if (!buffer || *size_buff < need) {
        *size_buff = need;
        if (max_eswitch) *max_eswitch = kEswitches;
        return VN_NPAR_BUFFER_TOO_SMALL;
    }
    return vn_generic_get_eswitch_global_stats_v2(device, kEswitches, *size_buff, buffer);
}

VN_STATUS vn_get_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                   vncnic_esw_cfg_v2* buffer) {
    return checked(device, need_esw, max_func, size_buff, buffer, vn_generic_get_eswitch_config_v2);
}

VN_STATUS vn_set_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                   vncnic_esw_cfg_v2* buffer) {
    VN_UINT32 n = 0;
    VN_STATUS st = size_check(device, need_esw, max_func, size_buff, buffer, n);
    if (st != VN_NPAR_SUCCESS) return st;
    VN_UINT32 fam = 0;
    // The family decides which writer is used, so a failure to read it stops the call before
    // anything is written.
    st = npar::family(device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    // Other families take the variable-size path with all n entries.
    if (fam != 2 && fam != 3) return vn_generic_set_eswitch_config_v2_lnx(device, n, *size_buff, buffer);

    // R4V and Kestra go through the eight-function writer.
    vncnic_esw_cfg_t fixed{};
    // Keeps the loop within the arrays of the fixed record. With fewer functions, the remaining
    // entries stay zero from the initializer.
    const VN_UINT32 m = std::min<VN_UINT32>(n, VN_NPAR_FIXED_FUNCS);
    for (VN_UINT32 i = 0; i < m; ++i) {
        const vncnic_esw_prop_policy_v2& e = buffer->eswitch_params[i];
        // Each function owns four bits of port_map and the lowest of them marks it. Functions 0
        // and 2 give 0x001 | 0x100 = 0x101. Either map is enough to mark the function; the fields
        // below are copied whether it is marked or not.
        if (e.port_prop.map == 1 || e.port_policy.map == 1) fixed.port_map |= 1u << (4 * i);
        fixed.port_prop[i].ivlan_id = e.port_prop.ivlan_id;
        fixed.port_prop[i].ovlan_id = e.port_prop.ovlan_id;
        fixed.port_prop[i].anti_spoof_chk = e.port_prop.anti_spoof_chk;
        fixed.port_prop[i].prop_data1 = e.port_prop.prop_data1;
        fixed.port_prop[i].prop_datap = e.port_prop.prop_datap;
        vncnic_esw_policy_t& q = fixed.port_policy[i];
        q.mac_addr_change = e.port_policy.mac_addr_change;
        q.tx_mcast_rep = e.port_policy.tx_mcast_rep;
        q.rx_mcast_rep = e.port_policy.rx_mcast_rep;
        q.host_vlan_tag = e.port_policy.host_vlan_tag;
        q.promisc_mode = e.port_policy.promisc_mode;
        q.vlan_filter = e.port_policy.vlan_filter;
        q.vlan_strip = e.port_policy.vlan_strip;
        q.offload_flags = e.port_policy.offload_flags;
        q.policy_data1 = e.port_policy.policy_data1;
        q.policy_datap = e.port_policy.policy_datap;
    }
    // Set here and not copied: the operation in the caller's record has no influence on this path.
    fixed.operation = 2;
    fixed.port_num = buffer->port_num;
    fixed.sub_cmd = buffer->sub_cmd;
    // The fixed record's array sizes bound both copies.
    std::memcpy(fixed.max_ucast_filter, buffer->max_ucast_filter, sizeof fixed.max_ucast_filter);
    std::memcpy(fixed.max_act_vlan, buffer->max_act_vlan, sizeof fixed.max_act_vlan);
    return vn_r4v_set_eswitch_config(device, &fixed);
}

// Goes straight to the per-function driver writer for every family, without the branch that
// vn_set_eswitch_config_v2 makes.
VN_STATUS vn_generic_set_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                           vncnic_esw_cfg_v2* buffer) {
    // The whole record of n entries is read, so the buffer must hold it.
    return checked(device, need_esw, max_func, size_buff, buffer, vn_generic_set_eswitch_config_v2_lnx);
}

VN_STATUS vn_r4v_read_active_npar_region_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                            void* buffer) {
    return checked(device, need_region, max_func, size_buff, buffer,
                   [](const char* dev, VN_UINT32, VN_UINT32 size, void* buf) {
                       // The count is dropped and the caller's full size is the read length, so a
                       // buffer larger than needed also asks for more bytes.
                       return vn_r4v_read_active_npar_region(dev, size, static_cast<VN_UINT32*>(buf));
                   });
}

VN_STATUS vn_r4v_write_active_npar_region_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                             void* buffer) {
    VN_UINT32 n = 0;
    VN_STATUS st = size_check(device, need_region, max_func, size_buff, buffer, n);
    if (st != VN_NPAR_SUCCESS) return st;
    auto* bytes = static_cast<VN_UINT8*>(buffer);
    // All records are checked before the first one is changed: a bad value in the last record
    // returns with the caller's buffer and the flash as they were.
    for (VN_UINT32 i = 0; i < n; ++i) {
        vn_npar_rom_settings rec;
        // Function i's record starts at byte 256 * i, so function 2 is at 512. The copy avoids
        // reading the fields through a pointer that may be misaligned.
        std::memcpy(&rec, bytes + 256u * i, sizeof rec);
        // The maximum may be 0 to 100, or 0xFFFF, which is exempt from the limit. So 101 is
        // refused, while 0xFFFF passes this test and the next one with any minimum.
        if (rec.max_bw != 0xFFFF && rec.max_bw > 100) return VN_NPAR_BAD_VALUE;
        // A minimum above the maximum is refused: 20 with 10 fails, equal values pass.
        if (rec.max_bw < rec.min_bw) return VN_NPAR_BAD_VALUE;
    }
    // The checksums are brought up to date in the caller's own buffer, and this must happen before
    // the write that follows, which sends those same bytes.
    for (VN_UINT32 i = 0; i < n; ++i) UpdateFunctionChecksum(bytes + 256u * i);
    // The write length is the caller's buffer size, not n times 256, so bytes after the last
    // record go along too.
    return vn_r4v_write_flash_region(const_cast<char*>(device), VN_NPAR_ACTIVE_REGION, *size_buff,
                                     static_cast<VN_UINT32*>(buffer));
}

// ---- generic operations ------------------------------------------------------------------------

VN_STATUS vn_generic_get_pci_function_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                vncnic_pci_cfg_v2* data) {
    VN_STATUS st = record_check(data, need_pci, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<vncnic_pci_func_cfg> raw;
    if (!alloc(raw, n)) return VN_NPAR_NO_MEMORY;
    // The driver's records go to a separate vector. The caller's record is touched only after this
    // read succeeds.
    st = vn_get_pci_function_config_lnx(device, raw.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    data->op_type = 1;
    data->npar_cap = 1;
    data->pcfg_datap = data->rsvdp = VN_NPAR_UNSET64;
    for (VN_UINT32 i = 0; i < n; ++i) npar::pci_entry_from_driver(data->func_cfg[i], raw[i]);
    data->max_pci_func_count = n;
    data->struct_size = static_cast<VN_UINT16>(size);
    data->struct_ver = 1;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_generic_get_npar_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_npar_cfg_v2* data) {
    VN_STATUS st = record_check(data, need_npar, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<vncnic_pci_func_cfg> pci;
    std::vector<vncnic_npar_func_cfg> raw;
    if (!alloc(pci, n) || !alloc(raw, n)) return VN_NPAR_NO_MEMORY;
    // The function types are read along with the partitioning data, because the loop below fills
    // entries of NIC functions only.
    st = vn_get_pci_function_config_lnx(device, pci.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    st = vn_get_npar_config_lnx(device, raw.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    data->op_type = 1;
    data->cfg_flag = 0;
    data->npar_map = 0xFFFFFFFFu;
    data->ncfg_datap = data->rsvdp = VN_NPAR_UNSET64;
    for (VN_UINT32 i = 0; i < n; ++i) {
        vncnic_npar_func_cfg_v2& e = data->np_cfg[i];
        // The map is input here: the caller sets it to 1 on the entries it wants. Entries skipped
        // by this test keep whatever the caller had in them.
        if (e.map != 1 || pci[i].func_type != VN_NPAR_FUNC_NIC) continue;
        npar::npar_entry_from_driver(e, raw[i]);
    }
    data->max_pci_func_count = n;
    data->struct_size = size;
    data->struct_ver = 1;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_generic_set_npar_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_npar_cfg_v2* data) {
    VN_STATUS st = record_check(data, need_npar, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    // Collects the marked entries first, so that one bad bandwidth pair refuses the request before
    // the driver has been given any of it.
    std::vector<vncnic_npar_func_cfg> recs;
    for (VN_UINT32 i = 0; i < n; ++i) {
        const vncnic_npar_func_cfg_v2& e = data->np_cfg[i];
        if (e.map != 1) continue;
        if (check_bw(e.min_bw, e.max_bw)) return VN_NPAR_BAD_VALUE;
        // The index goes into the call because the list is compact: if only functions 1 and 3 are
        // marked, their records sit at positions 0 and 1.
        recs.push_back(npar::npar_record(e, i));
    }
    // The header is filled in even though this is a set operation, so the caller's record changes
    // and can't be const.
    data->max_pci_func_count = n;
    data->struct_size = size;
    data->struct_ver = 1;
    // The count passed is the number of marked entries, which can be 0, and not n.
    return vn_set_npar_config_lnx(device, recs.data(), static_cast<VN_UINT32>(recs.size()));
}

VN_STATUS vn_generic_get_eswitch_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_esw_cfg_v2* data) {
    VN_STATUS st = record_check(data, need_esw, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<vncnic_pci_func_cfg> pci;
    std::vector<vncnic_esw_func_cfg> raw;
    if (!alloc(pci, n) || !alloc(raw, n)) return VN_NPAR_NO_MEMORY;
    st = vn_get_pci_function_config_lnx(device, pci.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    st = vn_get_eswitch_config_lnx(device, raw.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    data->operation = 1;
    // These header fields are given the unset value instead of being left with what the caller had
    // in them.
    data->port_num = data->sub_cmd = data->port_map = VN_NPAR_UNSET32;
    data->max_ucast_filter[0] = data->max_ucast_filter[1] = VN_NPAR_UNSET32;
    data->max_act_vlan[0] = data->max_act_vlan[1] = VN_NPAR_UNSET32;
    for (VN_UINT32 i = 0; i < n; ++i) {
        // Unlike the partitioning getter, this one doesn't look at the map: each NIC function is
        // filled in, and other entries are left alone.
        if (pci[i].func_type != VN_NPAR_FUNC_NIC) continue;
        npar::esw_entry_from_driver(data->eswitch_params[i].port_prop, data->eswitch_params[i].port_policy, raw[i]);
    }
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_generic_set_eswitch_config_v2_lnx(const char* device, VN_UINT32 n, VN_UINT32 size,
                                               const vncnic_esw_cfg_v2* data) {
    VN_STATUS st = record_check(data, need_esw, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<vncnic_pci_func_cfg> pci;
    if (!alloc(pci, n)) return VN_NPAR_NO_MEMORY;
    st = vn_get_pci_function_config_lnx(device, pci.data(), n);
    if (st != VN_NPAR_SUCCESS) return st;
    for (VN_UINT32 i = 0; i < n; ++i) {
        // A function that is not a NIC is skipped even when the caller marked it.
        if (pci[i].func_type != VN_NPAR_FUNC_NIC) continue;
        const vncnic_esw_prop_policy_v2& e = data->eswitch_params[i];
        vncnic_esw_func_cfg r{};
        r.pci_func = static_cast<VN_UINT8>(i);
        // The two halves of an entry are marked separately. Fields of an unmarked half stay zero
        // in r, and the record is sent with them.
        if (e.port_prop.map == 1) {
            r.vlan_id = static_cast<VN_UINT16>(e.port_prop.ivlan_id);
            r.anti_mac_spoof = static_cast<VN_UINT8>(e.port_prop.anti_spoof_chk);
        }
        if (e.port_policy.map == 1) {
            r.host_vlan_tag = static_cast<VN_UINT8>(e.port_policy.host_vlan_tag);
            r.promisc_mode = static_cast<VN_UINT8>(e.port_policy.promisc_mode);
            // The caller's record carries this setting in its general policy_data1 field.
            r.discard_tagged = static_cast<VN_UINT8>(e.port_policy.policy_data1);
            r.mac_override = static_cast<VN_UINT8>(e.port_policy.mac_addr_change);
        }
        // With neither half marked there is nothing to set, and the driver is not called for this
        // function.
        if (e.port_prop.map != 1 && e.port_policy.map != 1) continue;
        st = vn_set_eswitch_config_lnx(device, &r, 1);
        // An error stops here with the functions before i already written; nothing is rolled back.
        if (st != VN_NPAR_SUCCESS) return st;
        r.op_type = 1;
        // The same record is sent a second time as op_type 1, with the mode taken from the VLAN:
        // vlan_id 100 gives op_mode 1, vlan_id 0 gives op_mode 2.
        r.op_mode = r.vlan_id != 0 ? 1 : 2;
        st = vn_set_eswitch_config_lnx(device, &r, 1);
        if (st != VN_NPAR_SUCCESS) return st;
    }
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_generic_get_eswitch_vport_stats_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                vncnic_esw_pstats_v2* data) {
    VN_STATUS st = record_check(data, need_pstats, n, size);
    if (st != VN_NPAR_SUCCESS) return st;
    VN_UINT32 fam = 0;
    st = npar::family(device, 0, fam);
    if (st != VN_NPAR_SUCCESS) return st;

    // A clear request writes a zero record for each marked function and returns without reading
    // counters. Families 2 and up refuse it before anything is changed.
    if (data->clear_flag == 1) {
        if (fam >= 2) return VN_NPAR_CLEAR_NOT_SUPPORTED;
        const vncnic_esw_statistics zero{};
        for (VN_UINT32 i = 0; i < n; ++i) {
            if (data->port_stats[i].map != 1) continue;
            st = vn_clear_eswitch_vport_stats_lnx(device, &zero, i);
            if (st != VN_NPAR_SUCCESS) return st;
        }
        return VN_NPAR_SUCCESS;
    }

    // Families below 2 read each marked function through the management device, one call per
    // function. An error midway leaves the earlier entries already filled.
    if (fam < 2) {
        for (VN_UINT32 i = 0; i < n; ++i) {
            if (data->port_stats[i].map != 1) continue;
            vncnic_esw_statistics raw{};
            st = vn_get_eswitch_vport_stats_lnx(device, &raw, i);
            if (st != VN_NPAR_SUCCESS) return st;
            npar::from_driver(data->port_stats[i], raw);
        }
        data->op_type = VN_NPAR_UNSET32;
        return VN_NPAR_SUCCESS;
    }

    // Each function's counters come from its own interface; a function
    // without one (a storage personality) has none to give.
    if (vn_npar_check_mgmt_function(device) != VN_NPAR_SUCCESS) return VN_NPAR_SYSCALL_FAILED;
    std::vector<AdapterFunction> funcs;
    st = adapter_functions(device, funcs);
    if (st != VN_NPAR_SUCCESS) return st;
    // Starts at the largest value, so the first address that parses replaces it. If none parses,
    // the loop further down skips them all as well and the value is never used.
    unsigned base_slot = ~0u;
    for (const auto& f : funcs) {
        unsigned slot = 0, fn = 0;
        if (slot_func(f.bdf, slot, fn)) base_slot = std::min(base_slot, slot);
    }
    // Tells a function whose counters are all zero from one that had no interface to read.
    std::vector<bool> have(n, false);
    std::vector<esw_statistics_v2> per_func(n);
    for (const auto& f : funcs) {
        unsigned slot = 0, fn = 0;
        if (!slot_func(f.bdf, slot, fn)) continue;
        // Functions past the eighth sit in the following slots.
        const unsigned idx = (slot - base_slot) * 8 + fn;
        // With base slot 0, slot 1 function 3 has index 1 * 8 + 3 = 11, which is skipped when n is
        // 8. The range test must stay first because it guards the other two, and the first
        // interface found for an index is the one used.
        if (idx >= n || have[idx] || data->port_stats[idx].map != 1) continue;
        st = counters_of(f.ifname, per_func[idx]);
        if (st != VN_NPAR_SUCCESS) return st;
        have[idx] = true;
    }
    // The entries are filled only after all reads have succeeded, so an error above leaves the
    // caller's port_stats unchanged.
    for (VN_UINT32 i = 0; i < n; ++i) {
        if (data->port_stats[i].map != 1) continue;
        if (have[i]) npar::from_ethtool_v2(data->port_stats[i], per_func[i]);
        else npar::unsupplied(data->port_stats[i]);
    }
    data->op_type = VN_NPAR_UNSET32;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_generic_get_eswitch_global_stats_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                 vncnic_esw_pstats_v2* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    // The count must be exactly 2; the code below uses the constant and not n.
    if (n != kEswitches || size < vn_npar_glb_stats_v2_size()) return VN_NPAR_BUFFER_TOO_SMALL;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(device, 0, fam);
    if (st != VN_NPAR_SUCCESS) return st;

    // After a clear the function carries on and reads the counters, whereas the per-function
    // statistics return at once.
    if (data->clear_flag == 1) {
        if (fam >= 2) return VN_NPAR_CLEAR_NOT_SUPPORTED;
        const vncnic_esw_statistics zero{};
        for (VN_UINT32 e = 0; e < kEswitches; ++e) {
            if (data->port_stats[e].map != 1) continue;
            st = vn_clear_eswitch_glb_stats_lnx(device, &zero, e);
            if (st != VN_NPAR_SUCCESS) return st;
        }
    }

    if (fam < 2) {
        vncnic_esw_statistics raw{};
        st = vn_get_eswitch_glb_stats_lnx(device, &raw, 0);
        if (st != VN_NPAR_SUCCESS) return st;
        npar::from_driver(data->port_stats[0], raw);
    } else {
        esw_statistics_v2 ports[kEswitches];
        // Both ports are read whatever the maps say; the maps only decide which results are copied
        // out.
        st = port_counters(device, ports);
        if (st != VN_NPAR_SUCCESS) return st;
        for (VN_UINT32 e = 0; e < kEswitches; ++e)
            if (data->port_stats[e].map == 1) npar::from_ethtool_v2(data->port_stats[e], ports[e]);
    }
    data->op_type = VN_NPAR_UNSET32;
    return VN_NPAR_SUCCESS;
}
