// The eight-function partitioning records: getters by chip family, the
// bandwidth and VLAN tests, the settings writers with the multi-pass eSwitch
// write, port mirroring and the two counter readers.
#include "driver/vntools.h"
#include "npar_internal.h"
#include "vn_reply_parse.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kFuncs = VN_NPAR_FIXED_FUNCS;
// Sixteen addresses of six bytes, indexed by func_id and not by the position of a record.
constexpr size_t kCamramBytes = 16 * 6;

// Families 3 and 4 go to the first getter and family 2 to the second; a failed family read is
// returned as it is. The data pointer is not checked here but in the getters, so on an unsupported
// device a null pointer gives the not-supported status instead.
template <class Rec, class Kestra, class R4v>
VN_STATUS dispatch(const char* dev, Rec* data, Kestra kestra, R4v r4v) {
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(dev, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    if (fam == 3 || fam == 4) return kestra(dev, data);
    if (fam == 2) return r4v(dev, data);
    // A device without a chip family has no partitioning records.
    return VN_NPAR_NOT_SUPPORTED;
}

// Fills the records from the driver first, then overlays the adapter's addresses. Nothing is
// written to data if the driver read fails. The returned status is that of the address read, so on
// an error there the records are already filled.
VN_STATUS get_pci(const char* dev, vncnic_pci_cfg_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    vncnic_pci_func_cfg raw[kFuncs] = {};
    VN_STATUS st = vn_get_pci_function_config_lnx(dev, raw, kFuncs);
    if (st != VN_NPAR_SUCCESS) return st;
    data->op_type = 1;
    data->npar_cap = 1;
    for (unsigned i = 0; i < kFuncs; ++i) npar::pci_entry_from_driver(data->func_cfg[i], raw[i]);
    data->pcfg_datap = VN_NPAR_UNSET64;
    data->rsvdp = VN_NPAR_UNSET64;

    // The adapter's programmed addresses take precedence over the driver's.
    VN_UINT8 macs[kCamramBytes] = {};
    st = vn_npar_get_camram_macaddr(const_cast<char*>(dev), macs);
    static const VN_UINT8 kZero[6] = {};
    for (unsigned i = 0; i < kFuncs; ++i) {
        VN_UINT32 f = data->func_cfg[i].func_id;
        // The range test has to come first, as it keeps the comparison inside the 96 bytes.
        // Function 9 has its address at bytes 54 to 59. An all-zero slot means no programmed
        // address, and the driver's value stays.
        if (f > 15 || std::memcmp(macs + 6 * f, kZero, 6) == 0) continue;
        std::memcpy(data->func_cfg[i].def_mac_addr, macs + 6 * f, 6);
    }
    return st;
}

VN_STATUS get_npar(const char* dev, vncnic_npar_cfg_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    vncnic_npar_func_cfg raw[kFuncs] = {};
    VN_STATUS st = vn_get_npar_config_lnx(dev, raw, kFuncs);
    if (st != VN_NPAR_SUCCESS) return st;
    data->op_type = 1;
    data->cfg_flag = 0;
    // Marks all functions as selected, so the result covers the whole set if it is handed on as a
    // request.
    data->npar_map = 0xFFFFFFFFu;
    for (unsigned i = 0; i < kFuncs; ++i) npar::npar_entry_from_driver(data->np_cfg[i], raw[i]);
    data->ncfg_datap = data->rsvdp = VN_NPAR_UNSET64;
    return VN_NPAR_SUCCESS;
}

// Each driver record is split over two arrays, port_prop and port_policy, under the same index;
// esw_record joins the two again for writing. The fields the driver read does not supply are set
// to the unset marker.
VN_STATUS get_esw(const char* dev, vncnic_esw_cfg_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    vncnic_esw_func_cfg raw[kFuncs] = {};
    VN_STATUS st = vn_get_eswitch_config_lnx(dev, raw, kFuncs);
    if (st != VN_NPAR_SUCCESS) return st;
    data->operation = 1;
    data->port_num = data->sub_cmd = data->port_map = VN_NPAR_UNSET32;
    data->max_ucast_filter[0] = data->max_ucast_filter[1] = VN_NPAR_UNSET32;
    data->max_act_vlan[0] = data->max_act_vlan[1] = VN_NPAR_UNSET32;
    for (unsigned i = 0; i < kFuncs; ++i) {
        npar::esw_entry_from_driver(data->port_prop[i], data->port_policy[i], raw[i]);
        data->port_prop[i].rsvdp = VN_NPAR_UNSET64;
    }
    return VN_NPAR_SUCCESS;
}

VN_STATUS get_pm(const char* dev, vncnic_npar_pm_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    vncnic_pm_func_cfg raw[kFuncs] = {};
    VN_STATUS st = vn_get_port_mirror_config_lnx(dev, raw, kFuncs);
    if (st != VN_NPAR_SUCCESS) return st;
    for (unsigned i = 0; i < kFuncs; ++i) {
        if (raw[i].action != 1) continue;
        // A function takes four bits in a map and is marked by the lowest of them: function 3 is
        // bit 12, or 0x1000. Bits are added to what the caller passed in, so the maps should be
        // zero before the call.
        data->dest_npar |= 1u << (4 * i);
        data->src_npar |= 1u << (4 * i);
    }
    data->op_type = 1;
    data->action = data->port_num = data->pm_data1 = VN_NPAR_UNSET32;
    data->pm_datap = VN_NPAR_UNSET64;
    return VN_NPAR_SUCCESS;
}

// The driver's eSwitch record of function i from the request.
vncnic_esw_func_cfg esw_record(const vncnic_esw_cfg_t& req, unsigned i) {
    // op_mode and op_type stay 0 here; the caller sets them for the pass it is in. The request
    // fields are cut down to the driver's narrower types, so range checks have to be made on the
    // request and not on this record.
    vncnic_esw_func_cfg r{};
    r.pci_func = static_cast<VN_UINT8>(i);
    r.host_vlan_tag = static_cast<VN_UINT8>(req.port_policy[i].host_vlan_tag);
    r.vlan_id = static_cast<VN_UINT16>(req.port_prop[i].ivlan_id);
    r.anti_mac_spoof = static_cast<VN_UINT8>(req.port_prop[i].anti_spoof_chk);
    r.offloads_flags = static_cast<VN_UINT8>(req.port_policy[i].offload_flags);
    r.promisc_mode = static_cast<VN_UINT8>(req.port_policy[i].promisc_mode);
    r.discard_tagged = static_cast<VN_UINT8>(req.port_policy[i].policy_data1);
    r.mac_override = static_cast<VN_UINT8>(req.port_policy[i].mac_addr_change);
    return r;
}

// The interface of PCI function f of the management function's device, or "".
std::string function_ifname(const std::string& mgmt_bdf, unsigned f, const std::vector<char>& db) {
    // The lookup is given a writable copy of the address with its own terminator.
    std::vector<char> id(mgmt_bdf.begin(), mgmt_bdf.end());
    id.push_back('\0');
    char bdf[VN_NPAR_SLOT] = {};
    if (vn_get_pf_bdf(id.data(), static_cast<int>(f), bdf) != VN_NPAR_SUCCESS) return "";
    // The result of the name lookup is not checked; the zeroed buffer makes a lookup that writes
    // nothing come back as an empty name, which callers take as a reason to skip the function.
    char ifname[VN_NPAR_SLOT] = {};
    vn_get_pf_ifname(db.data(), bdf, ifname);
    return ifname;
}

// The ethtool counters of an interface.
VN_STATUS ethtool_counters(const std::string& ifname, esw_statistics_v2& out) {
    // Cleared first so that a counter the reader does not fill is 0; callers may pass an
    // uninitialised struct.
    out = esw_statistics_v2{};
    return vn_get_eswitch_stats_v2(ifname.c_str(), &out);
}

}  // namespace

// ---- getters -----------------------------------------------------------------------------------

VN_STATUS vn_r4v_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data) { return get_pci(device, data); }
VN_STATUS vn_kestra_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data) { return get_pci(device, data); }
// Both family variants end in the same reader, so dispatch here decides only whether the device is
// supported. The direct variants skip that check.
VN_STATUS vn_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data) {
    return dispatch(device, data, vn_kestra_get_pci_function_config, vn_r4v_get_pci_function_config);
}

VN_STATUS vn_r4v_get_npar_config(const char* interface, vncnic_npar_cfg_t* data) { return get_npar(interface, data); }
VN_STATUS vn_kestra_get_npar_config(const char* interface, vncnic_npar_cfg_t* data) { return get_npar(interface, data); }
VN_STATUS vn_get_npar_config(const char* interface, vncnic_npar_cfg_t* data) {
    return dispatch(interface, data, vn_kestra_get_npar_config, vn_r4v_get_npar_config);
}

VN_STATUS vn_r4v_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data) { return get_esw(interface, data); }
VN_STATUS vn_kestra_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data) { return get_esw(interface, data); }
VN_STATUS vn_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data) {
    return dispatch(interface, data, vn_kestra_get_eswitch_config, vn_r4v_get_eswitch_config);
}

VN_STATUS vn_r4v_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data) { return get_pm(interface, data); }
VN_STATUS vn_kestra_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data) { return get_pm(interface, data); }
VN_STATUS vn_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data) {
    return dispatch(interface, data, vn_kestra_get_port_mirror_config, vn_r4v_get_port_mirror_config);
}

// ---- tests -------------------------------------------------------------------------------------

VN_UINT32 check_bw(VN_UINT32 min_bw, VN_UINT32 max_bw) { return (max_bw < min_bw || max_bw > 100) ? 1 : 0; }
// Returns 0 for an accepted ID and 1 for a refused one, so callers can use the result as an error
// test. Both 0 and 4096 are refused.
VN_UINT32 check_vlan_id(VN_UINT32 vlan) { return (vlan >= 1 && vlan <= 4095) ? 0 : 1; }

// ---- setters -----------------------------------------------------------------------------------

VN_STATUS vn_set_npar_config(const char* interface, const vncnic_npar_cfg_t* data) {
    return vn_r4v_set_npar_config(interface, data);
}

// All selected entries are checked before the single write, so one bad bandwidth pair leaves the
// device unchanged. For example, a minimum of 30 with a maximum of 20 is refused, as is a maximum
// of 101. With nothing selected the driver is still called, with a count of 0.
VN_STATUS vn_r4v_set_npar_config(const char* interface, const vncnic_npar_cfg_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    std::vector<vncnic_npar_func_cfg> recs;
    for (unsigned i = 0; i < kFuncs; ++i) {
        if (!npar::selected(data->npar_map, i)) continue;
        const vncnic_npar_func_cfg_t& e = data->np_cfg[i];
        if (check_bw(e.min_bw, e.max_bw)) return VN_NPAR_BAD_VALUE;
        recs.push_back(npar::npar_record(e, i));
    }
    return vn_set_npar_config_lnx(interface, recs.data(), static_cast<VN_UINT32>(recs.size()));
}

VN_STATUS vn_set_eswitch_config(const char* interface, const vncnic_esw_cfg_t* data) {
    return vn_r4v_set_eswitch_config(interface, data);
}

// Checks and lookups all come before the first write, so a failure in them changes nothing.
// Writing then takes three passes over the selected functions and a last one that resets offloads.
// A write that fails later returns at once and does not undo the earlier ones.
VN_STATUS vn_r4v_set_eswitch_config(const char* interface, const vncnic_esw_cfg_t* data) {
    if (!data || !interface) return VN_NPAR_NO_MEMORY;
    vncnic_pci_cfg_t pci{};
    // This read goes through the family dispatch, so a device outside families 2 to 4 is turned
    // away here.
    VN_STATUS st = vn_get_pci_function_config(interface, &pci);
    if (st != VN_NPAR_SUCCESS) return st;

    // NIC functions of the requested physical port get their offloads reset.
    VN_UINT32 offload_map = 0;
    // Any other port number leaves the map empty, and the offload loop at the end then does
    // nothing. The map uses func_id modulo 8: function 10 is marked as function 2, with bit 8.
    if (data->port_num == 0 || data->port_num == 1)
        for (unsigned i = 0; i < kFuncs; ++i)
            if (pci.func_cfg[i].func_type == VN_NPAR_FUNC_NIC && pci.func_cfg[i].port_num == data->port_num)
                offload_map |= 1u << (4 * (pci.func_cfg[i].func_id % 8));

    std::vector<vncnic_esw_func_cfg> recs;
    for (unsigned i = 0; i < kFuncs; ++i) {
        if (!npar::selected(data->port_map, i)) continue;
        // The VLAN ID is checked only when host tagging is asked for. An ID of 0 without tagging
        // is allowed and gets its own handling in the passes below.
        if (data->port_policy[i].host_vlan_tag == 1 && check_vlan_id(data->port_prop[i].ivlan_id))
            return VN_NPAR_BAD_VALUE;
        recs.push_back(esw_record(*data, i));
    }

    // One flat buffer of fixed-size name slots, which function_ifname searches later, so the
    // host's functions are listed only once.
    std::vector<char> db(static_cast<size_t>(VN_NPAR_LIST_SLOTS) * VN_NPAR_SLOT, '\0');
    VN_UINT32 count = 0;
    st = vn_npar_get_vnc_pci_funcs(db.data(), &count, VN_NPAR_LIST_SLOTS);
    // A host with more functions than slots still lists the first ones.
    if (st != VN_NPAR_SUCCESS && st != VN_NPAR_BUFFER_TOO_SMALL) return st;
    std::string mgmt_bdf;
    st = npar::bus_address(interface, mgmt_bdf);
    if (st != VN_NPAR_SUCCESS) return st;
    // The current partitioning settings decide how each function is reached: op_mode 1 means a
    // write through its own interface as well.
    vncnic_npar_cfg_t npar_cfg{};
    npar_cfg.npar_map = 0xFFFFFFFFu;
    st = vn_get_npar_config(interface, &npar_cfg);
    if (st != VN_NPAR_SUCCESS) return st;

    // Pass 0 clears, passes 1 and 2 apply; functions in mode 1 also hear it
    // through their own interface.
    static const VN_UINT8 kPassMode[3] = {0, 2, 1};
    for (VN_UINT8 mode : kPassMode) {
        // The records are changed in place and carry over to the next pass. The mode is set anew
        // each time, while a cleared host_vlan_tag stays cleared.
        for (auto& r : recs) {
            r.op_mode = mode;
            r.op_type = 1;
            // A record without a VLAN ID uses mode 2 in both applying passes, so its modes run 0,
            // 2, 2 where a record with an ID has 0, 2, 1.
            if (mode != 0 && r.vlan_id == 0) {
                r.op_mode = 2;
                r.host_vlan_tag = 0;
            }
        }
        st = vn_set_eswitch_config_lnx(interface, recs.data(), static_cast<VN_UINT32>(recs.size()));
        if (st != VN_NPAR_SUCCESS) return st;
        for (const auto& r : recs) {
            unsigned f = r.pci_func;
            if (f >= kFuncs || npar_cfg.np_cfg[f].op_mode != 1) continue;
            std::string own = function_ifname(mgmt_bdf, f, db);
            // A function with no interface on this host is left out without an error; the write
            // through the management interface has already been made.
            if (own.empty()) continue;
            st = vn_set_eswitch_config_lnx(own.c_str(), &r, 1);
            if (st != VN_NPAR_SUCCESS) return st;
        }
    }

    // Runs after the passes and takes its functions from the physical port, so it can reach
    // functions that port_map did not select. Their records are still built from the entries in
    // the request.
    for (unsigned f = 0; f < kFuncs; ++f) {
        if (!npar::selected(offload_map, f)) continue;
        vncnic_esw_func_cfg r = esw_record(*data, f);
        r.op_mode = 0;
        st = vn_set_eswitch_config_lnx(interface, &r, 1);
        if (st != VN_NPAR_SUCCESS) return st;
        const VN_UINT32 mode = npar_cfg.np_cfg[f].op_mode;
        if (mode == 1) {
            std::string own = function_ifname(mgmt_bdf, f, db);
            if (own.empty()) continue;
            st = vn_set_eswitch_config_lnx(own.c_str(), &r, 1);
        } else if (mode == 2) {
            st = vn_set_eswitch_config_lnx(interface, &r, 1);
        }
        if (st != VN_NPAR_SUCCESS) return st;
    }
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_set_port_mirror_config(const char* interface, const vncnic_npar_pm_t* data) {
    if (!data) return VN_NPAR_NO_MEMORY;
    // Equal maps can never pass the checks below, which need one destination that is not also a
    // source.
    if (data->src_npar == data->dest_npar) return VN_NPAR_BAD_VALUE;
    // The maps name functions; the driver's record takes their numbers: one
    // destination, and one record per mirrored source.
    int dest = -1;
    // Finds the only destination; a second marked function is an error. With dest_npar 0x10 and
    // src_npar 0x101, function 1 becomes the destination and functions 0 and 2 each get a record.
    for (unsigned i = 0; i < kFuncs; ++i) {
        if (!npar::selected(data->dest_npar, i)) continue;
        if (dest >= 0) return VN_NPAR_BAD_VALUE;
        dest = static_cast<int>(i);
    }
    if (dest < 0) return VN_NPAR_BAD_VALUE;
    std::vector<vncnic_pm_func_cfg> recs;
    for (unsigned i = 0; i < kFuncs; ++i) {
        if (!npar::selected(data->src_npar, i)) continue;
        if (static_cast<int>(i) == dest) return VN_NPAR_BAD_VALUE;
        vncnic_pm_func_cfg r{};
        r.pci_func = static_cast<VN_UINT8>(i);
        r.action = static_cast<VN_UINT8>(data->action);
        r.dest_npar = static_cast<VN_UINT8>(dest);
        recs.push_back(r);
    }
    if (recs.empty()) return VN_NPAR_BAD_VALUE;
    // The driver takes one record per call. The records were all built and checked before, but a
    // failed call leaves the ones already sent in force.
    for (const auto& r : recs) {
        VN_STATUS st = vn_set_port_mirror_config_lnx(interface, &r);
        if (st != VN_NPAR_SUCCESS) return st;
    }
    return VN_NPAR_SUCCESS;
}

// ---- counters ----------------------------------------------------------------------------------

VN_STATUS vn_get_eswitch_glb_stats(const char* interface, vncnic_esw_glb_stats_t* data) {
    if (!data || !interface) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(interface, 0, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    // 0 or 1 names one eSwitch and 2 stands for both. The loops below turn this into a range: 2
    // runs over 0 and 1, while 1 runs over 1 alone.
    const VN_UINT32 sel = data->esw_map;
    if (sel > 2) return VN_NPAR_BAD_VALUE;
    const bool both = sel == 2;

    if (data->clear_flag == 1) {
        if (fam >= 2) return VN_NPAR_CLEAR_NOT_SUPPORTED;
        // Clearing hands the driver a zeroed record for each chosen eSwitch; the caller's counters
        // are not touched.
        const vncnic_esw_statistics zero{};
        for (VN_UINT32 e = both ? 0 : sel; e <= (both ? 1u : sel); ++e) {
            st = vn_clear_eswitch_glb_stats_lnx(interface, &zero, e);
            if (st != VN_NPAR_SUCCESS) return st;
        }
        return VN_NPAR_SUCCESS;
    }

    if (fam < 2) {
        for (VN_UINT32 e = both ? 0 : sel; e <= (both ? 1u : sel); ++e) {
            vncnic_esw_statistics raw{};
            st = vn_get_eswitch_glb_stats_lnx(interface, &raw, e);
            if (st != VN_NPAR_SUCCESS) return st;
            npar::from_driver(data->esw_stats[e], raw);
        }
    } else {
        if (vn_npar_check_mgmt_function(interface) != VN_NPAR_SUCCESS) return VN_NPAR_SYSCALL_FAILED;
        esw_statistics_v2 esw[2];
        // Read even when only eSwitch 1 is wanted, so a failure here ends that request too.
        st = ethtool_counters(interface, esw[0]);
        if (st != VN_NPAR_SUCCESS) return st;
        if (sel != 0) {
            // eSwitch 1 is the one of the port whose function 1 shares this device.
            std::vector<std::string> list;
            st = npar::pci_functions(list);
            if (st != VN_NPAR_SUCCESS) return st;
            std::string own;
            st = npar::bus_address(interface, own);
            if (st != VN_NPAR_SUCCESS) return st;
            // Replaces the function number: 0000:3b:00.0 gives 0000:3b:00.1.
            const std::string want = own.substr(0, own.find('.')) + ".1";
            bool found = false;
            for (const auto& entry : list) {
                std::string ifname = npar::ifname_of(entry), bdf;
                // Entries are resolved one by one up to the match, so a failed lookup on an
                // unrelated interface ahead of it ends the whole call.
                st = npar::bus_address(ifname.c_str(), bdf);
                if (st != VN_NPAR_SUCCESS) return st;
                if (bdf != want) continue;
                st = ethtool_counters(ifname, esw[1]);
                if (st != VN_NPAR_SUCCESS) return st;
                found = true;
                break;
            }
            // Without this check the copy below would read esw[1] before anything had been stored
            // in it.
            if (!found) return VN_NPAR_NO_ATTRIBUTE;
        }
        for (VN_UINT32 e = both ? 0 : sel; e <= (both ? 1u : sel); ++e) npar::from_ethtool(data->esw_stats[e], esw[e]);
    }
    data->op_type = VN_NPAR_UNSET32;
    data->esw_map = sel;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_get_eswitch_vport_stats(const char* interface, vncnic_esw_pstats_t* data) {
    return vn_r4v_get_eswitch_vport_stats(interface, data);
}

// Works per function, chosen by func_map, with the same split by family as the global counters.
// Entries of functions that are not selected keep what the caller had in them.
VN_STATUS vn_r4v_get_eswitch_vport_stats(const char* interface, vncnic_esw_pstats_t* data) {
    if (!data || !interface) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(interface, 0, fam);
    if (st != VN_NPAR_SUCCESS) return st;

    if (data->clear_flag == 1) {
        if (fam >= 2) return VN_NPAR_CLEAR_NOT_SUPPORTED;
        const vncnic_esw_statistics zero{};
        for (unsigned i = 0; i < kFuncs; ++i) {
            if (!npar::selected(data->func_map, i)) continue;
            st = vn_clear_eswitch_vport_stats_lnx(interface, &zero, i);
            if (st != VN_NPAR_SUCCESS) return st;
        }
        return VN_NPAR_SUCCESS;
    }

    if (fam < 2) {
        for (unsigned i = 0; i < kFuncs; ++i) {
            if (!npar::selected(data->func_map, i)) continue;
            vncnic_esw_statistics raw{};
            st = vn_get_eswitch_vport_stats_lnx(interface, &raw, i);
            if (st != VN_NPAR_SUCCESS) return st;
            npar::from_driver(data->port_stats[i], raw);
        }
        data->op_type = VN_NPAR_UNSET32;
        return VN_NPAR_SUCCESS;
    }

    if (vn_npar_check_mgmt_function(interface) != VN_NPAR_SUCCESS) return VN_NPAR_SYSCALL_FAILED;
    // Zeroed, so a selected function with no matching interface reports zero counters instead of
    // an error.
    esw_statistics_v2 per_func[kFuncs] = {};
    std::string own;
    st = npar::bus_address(interface, own);
    if (st != VN_NPAR_SUCCESS) return st;
    // The address without its function number, shared by the functions of one device: 0000:3b:00.0
    // gives 0000:3b:00.
    const std::string prefix = own.substr(0, own.find('.'));
    std::vector<std::string> list;
    st = npar::pci_functions(list);
    if (st != VN_NPAR_SUCCESS) return st;
    for (const auto& entry : list) {
        // An empty prefix would be found in every entry and mix in other adapters, so it matches
        // nothing here.
        if (prefix.empty() || entry.find(prefix) == std::string::npos) continue;
        unsigned f = 0;
        // Entries without a readable function number are skipped; the bound keeps f inside
        // per_func.
        if (!vn::reply::entry_function(entry, f) || f >= kFuncs) continue;
        // Matching functions are read whether or not func_map selects them, so an error on an
        // unselected one also fails the call. The map is applied only when the results are copied
        // out.
        st = ethtool_counters(npar::ifname_of(entry), per_func[f]);
        if (st != VN_NPAR_SUCCESS) return st;
    }
    for (unsigned i = 0; i < kFuncs; ++i)
        if (npar::selected(data->func_map, i)) npar::from_ethtool(data->port_stats[i], per_func[i]);
    data->op_type = VN_NPAR_UNSET32;
    return VN_NPAR_SUCCESS;
}
