// The port views of the flash-support mode ("-vi", "-info") and its WOL and
// PXE switches. The "-info" lines are read back by the update plug-in, so
// their texts must not change.
#include "update/update.h"
#include "update/zrtool.h"
#include "zrtool_internal.h"

#include "display/dsp_ports.h"
#include "display/dsp_reports.h"
#include "display/dsp_words.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

#include <cstring>

using namespace zrtool;

namespace {

// Prints the header and detail views of CNA ports, and reads and changes their WOL and PXE
// settings. The walks over all ports skip the inactive ones and hand each remaining port to the
// same functions that serve a single port. A setting change goes through a SettingRow: the new
// state is stored in the port model, written to the adapter from there, and put back in the model
// if the write fails. WOL is read from the model, while PXE is asked from the adapter interface
// each time. Instances are counted from 0 inside and shown from 1.
CNA_HANDLE handle_of(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

// The caller supplies the rule, which is printed above and below the title, so its length is not
// derived from the title.
void banner(const char* title, const char* rule) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", title);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule);
}

// The checks every single-port getter and setter makes: 113 for a port the
// model does not know or whose records are gone, 103 without adapters.
int single_port(int instance, PortRecords* r) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (model_state() == CLI_ERR_CLI_NO_PORT) return CLI_ERR_CLI_NO_PORT;
    if (!port_records(instance, r)) return CLI_ERR_CLI_PORTINV;
    return 0;
}

// The WOL and PXE setters differ only in the support bit, the field of the
// port model, the API call and their texts.
struct SettingRow {
    const char* name;  // "WOL" or "PXE"
    // A pointer to member, because the two support bits live in different mask fields of
    // CNA_PARAM_SUPPORT.
    CNA_UINT32 CNA_PARAM_SUPPORT::*mask;
    CNA_UINT32 bit;
    int issue;  // the selection's result when a port failed
    CNA_UINT8 (*get)(const NICADAPTER_PORT_ENTRY* port);
    void (*put)(NICADAPTER_PORT_ENTRY* port, CNA_UINT8 state);
    // Takes no state argument: it sends what the port model holds, so put must have run first.
    int (*write)(NICADAPTER_PORT_ENTRY* port);
    const char* (*state_text)(CNA_UINT8 state);
};

const char* wol_text(CNA_UINT8 state) { return dsp_display_port_wol_state(state); }
const char* pxe_text(CNA_UINT8 state) { return dsp_display_port_pxe_state_2(state); }

// Changes Enabled alone. WakeUpEvents keeps its value and is sent along, since the API call takes
// the whole WolConfig.
void put_wol(NICADAPTER_PORT_ENTRY* port, CNA_UINT8 state) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.WolConfig ...\n");
    port->port.WolConfig.Enabled = state;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.WolConfig.Enabled = %lld\n",
               static_cast<long long>(port->port.WolConfig.Enabled));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.WolConfig.WakeUpEvents = %lld\n",
               static_cast<long long>(port->port.WolConfig.WakeUpEvents));
}

void put_pxe(NICADAPTER_PORT_ENTRY* port, CNA_UINT8 state) {
    port->port.PXEEnabled = state;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.PXEEnabled  (%lld)...\n",
               static_cast<long long>(port->port.PXEEnabled));
}

// The lambdas capture nothing, so they convert to plain function pointers and the row can be a
// constant. The support test picks out a single bit: a mask of 0x8001 passes with 0x8000, a mask
// of 0x7fff does not.
constexpr SettingRow kWol = {
    "WOL", &CNA_PARAM_SUPPORT::SetSupportedMask, 0x8000u, CLI_ERR_CLI_WOL_SETTING_ISSUE,
    [](const NICADAPTER_PORT_ENTRY* p) -> CNA_UINT8 { return p->port.WolConfig.Enabled; }, &put_wol,
    [](NICADAPTER_PORT_ENTRY* p) { return cnainterface_setWOLConfig(handle_of(p), p->port.WolConfig); },
    &wol_text,
};
constexpr SettingRow kPxe = {
    "PXE", &CNA_PARAM_SUPPORT::SetSupportedMask2, 0x1u, CLI_ERR_CLI_PXE_SETTING_ISSUE,
    [](const NICADAPTER_PORT_ENTRY* p) -> CNA_UINT8 { return p->port.PXEEnabled; }, &put_pxe,
    [](NICADAPTER_PORT_ENTRY* p) { return cnainterface_setPXEEnabled(handle_of(p), p->port.PXEEnabled); },
    &pxe_text,
};

// Changes one setting on one port and keeps model and adapter in step. The support check comes
// before the model is touched, so an unsupported port needs no undoing.
int set_one(const SettingRow& row, CNA_UINT8 state, int instance) {
    PortRecords r;
    if (const int rc = single_port(instance, &r); rc != 0) return rc;
    CNA_PARAM_SUPPORT support{};
    const int supportRc = cnainterface_getCNAParamSupportInfo(handle_of(r.port), &support);
    // A failed support query is treated like a missing support bit. Both return 0, so set_selected
    // does not count such a port as failed.
    if (supportRc != 0 || (support.*row.mask & row.bit) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s setting not supported for this adapter/port/OS\n", row.name);
        return 0;
    }
    // Must be read before put overwrites it, as it is the only copy of the old state for the
    // failure path.
    const CNA_UINT8 previous = row.get(r.port);
    row.put(r.port, state);
    const int rc = row.write(r.port);
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully set %s as %s \n", row.name, row.state_text(state));
        return 0;
    }
    // The adapter kept its old state, so the model must too.
    row.put(r.port, previous);
    // With netutils support the message leaves out the API's description of the error; the code is
    // returned either way.
    if (zrtool_get_netutilssupport())
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set %s as %s \n", row.name, row.state_text(state));
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set %s as %s (%s)\n", row.name, row.state_text(state),
                   cnainterface_getNETWQMAPIErrorDescription(rc));
    return rc;
}

// Applies one state to each active port and goes on after a failure. The single errors are printed
// as they occur, and the caller gets only the setting's general issue code.
int set_selected(const SettingRow& row, CNA_UINT8 state) {
    if (const int rc = model_state(); rc != 0) return rc;
    int failed = 0;
    // Holds the outcome of the latest lookup, so a later reachable port replaces an earlier
    // missing-records code. It stays 0 when no port is active.
    int last = 0;
    nicadapter_each_port([&](int i) {
        // Inside the lambda a return ends the work for this port only, and the walk moves on to
        // the next.
        if (!zrtool_isPortActive(i)) return;
        PortRecords r;
        if (!port_records(i, &r)) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n%s\n\n", kNoCNAs);
            last = CLI_ERR_CLI_NO_PORT;
            return;
        }
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%2lld. CNA: %lld CNA Port index: %lld (CNA Physical Port: %lld) CNA Model: %s\n",
                   static_cast<long long>(i + 1), static_cast<long long>(r.active->adapter_idx + 1),
                   static_cast<long long>(i + 1), static_cast<long long>(r.port->port.PhysPortNo + 1),
                   fixed_text(r.adapter->adapter.Model, sizeof r.adapter->adapter.Model).c_str());
        if (const CNA_INTERFACE_ATTR* host = host_interface(r.port))
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "    Interface: MAC: %17s Description: \"%s\"\n",
                       get_CNA_MACADDR_string(&host->MacAddr),
                       fixed_text(host->Description, sizeof host->Description).c_str());
        CNA_INTERFACE_ATTR attr{};
        // Called for its result alone, as a test that the port can be reached; the attributes it
        // fills are not read.
        last = cnainterface_getInterface(r.port->port.IfName, &attr);
        if (last != 0) {
            // A port that cannot be reached was not set: it counts as failed.
            TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set %s as %s \n", row.name, row.state_text(state));
            ++failed;
            return;
        }
        zrtool_display_header_info(i);
        // With three ports where the second write fails, failed ends at 1, the third port is still
        // set, and the result is row.issue.
        if (set_one(row, state, i) != 0) ++failed;
    });
    return failed != 0 ? row.issue : last;
}

int walk_selected(bool withInfo) {
    if (const int rc = model_state(); rc != 0) {
        // Only the lack of adapters gets a message; a missing model is reported through the return
        // code alone.
        if (rc == CLI_ERR_CLI_NO_PORT) TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
        return rc;
    }
    nicadapter_each_port([&](int i) {
        if (!zrtool_isPortActive(i)) return;
        zrtool_display_header_info(i);
        if (withInfo) show_port_info(i);
    });
    return 0;
}

}  // namespace

// Prints the identifying block for one port. The result is that of the interface query, so it can
// be an error although most of the lines were printed; lines whose data is missing are left out.
int zrtool_display_header_info(int instance) {
    if (const int rc = model_state(); rc != 0) return rc;
    PortRecords r;
    if (!port_records(instance, &r)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
        return CLI_ERR_CLI_NO_PORT;
    }
    const CNA_ADAPTER_PROPERTIES& a = r.adapter->adapter;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%2lld. CNA: %lld CNA Port index: %lld (CNA Physical Port: %lld) CNA Model: %s\n",
               static_cast<long long>(instance + 1), static_cast<long long>(r.active->adapter_idx + 1),
               static_cast<long long>(instance + 1), static_cast<long long>(r.port->port.PhysPortNo + 1),
               fixed_text(a.Model, sizeof a.Model).c_str());
    if (const CNA_INTERFACE_ATTR* host = host_interface(r.port))
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface: MAC: %17s Description: \"%s\"\n",
                   get_CNA_MACADDR_string(&host->MacAddr),
                   fixed_text(host->Description, sizeof host->Description).c_str());
    CNA_INTERFACE_ATTR attr{};
    const int status = cnainterface_getInterface(r.port->port.IfName, &attr);
    // The alias comes from the query just made, so this line depends on its success, whereas the
    // MAC and description above come from the host interface list.
    if (status == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface ID : \"%s\"\n", fixed_text(attr.Alias, sizeof attr.Alias).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Serial Number: %s\n", fixed_text(a.SerialNumber, sizeof a.SerialNumber).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface IDs: devid=%4.4x venid=%4.4x subdevid=%4.4x subvenid=%4.4x\n",
               a.DeviceID, a.VendorID, a.SubSystemID, a.SubVendorID);
    const bool netutils = zrtool_get_netutilssupport() != 0;
    if (netutils) {
        // Both start at 0 and the getters' results are not tested, so a failed read is shown as
        // state 0.
        uint8_t wol = 0, pxe = 0;
        zrtool_get_wol(&wol, instance);
        zrtool_get_pxe(&pxe, instance);
        TRACEN_LOG(TRACEN_LEVEL_USER, "    PXE status: %s", dsp_display_port_pxe_state_2(pxe));
        TRACEN_LOG(TRACEN_LEVEL_USER, "; WOL status: %s", dsp_display_port_wol_state(wol));
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Chip Revision: %s\n", fixed_text(a.ChipVersion, sizeof a.ChipVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "    device_id (VendorID.DeviceID.SubVendorID.SubSystemID): %s\n",
               zrtool_get_device_id_value(instance));
    // The subsystem ID pair is printed only without netutils support, the opposite condition to
    // the PXE and WOL line.
    if (!netutils)
        TRACEN_LOG(TRACEN_LEVEL_USER, "    SSVID:SSDID (SubVendorID:SubSystemID): %s\n", zrtool_get_SSVID_SSDID(instance));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Bus:Device.Function: %s\n", zrtool_get_bus_device_function(instance));
    return status;
}

int zrtool_display_port_simple_Header(int instance) { return zrtool_display_header_info(instance); }

int zrtool_view_all_available_interfaces() { return walk_selected(false); }

int zrtool_display_info_For_all_available_interfaces() { return walk_selected(true); }

// Makes the given port the current one and does not restore the previous one, so callers must not
// expect the current instance to survive this call.
int show_port_info(int instance) {
    // The display blocks work on the current port.
    nicadapter_set_current_instance(instance);
    banner("CNA Information:", "================");
    dsp_dispaly_CNA_by_instance(instance);
    banner("Port Information:", "=================");
    dsp_display_port_info_for_current_instance(instance);
    dsp_display_additional_port_info_for_current_instance(instance);
    banner("WOL Information:", "================");
    uint8_t wol = 0;
    // A port whose WOL state cannot be read is shown as "Disabled" instead of dropping the line.
    const char* wolText = zrtool_get_wol(&wol, instance) == 0 ? dsp_display_port_wol_state(wol) : "Disabled";
    TRACEN_LOG(TRACEN_LEVEL_USER, "WOL status: %s\n", wolText);
    banner("PXE Information:", "================");
    uint8_t pxe = 0;
    zrtool_get_pxe(&pxe, instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "PXE status: %s\n", dsp_display_port_pxe_state_2(pxe));
    banner("Device & Vendor ID Information:", "===============================");
    // Cleared first, so an ID that the call does not fill prints as 0000. The format pads to four
    // digits: 0x1f is shown as 001f.
    uint16_t device = 0, vendor = 0, subSystem = 0, subVendor = 0;
    zrtool_get_sub_ven_etc_info(instance, &device, &vendor, &subSystem, &subVendor);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Device ID         : %4.4x\n", device);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Vendor ID         : %4.4x\n", vendor);
    TRACEN_LOG(TRACEN_LEVEL_USER, "SubDevice ID      : %4.4x\n", subSystem);
    TRACEN_LOG(TRACEN_LEVEL_USER, "SubVender ID      : %4.4x\n", subVendor);
    if (zrtool_get_netutilssupport() == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "SSVID:SSDID       : %s\n", zrtool_get_SSVID_SSDID(instance));
    banner("Bus:Device.Function:", "===============================");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Bus:Device.Function    : %s\n", zrtool_get_bus_device_function(instance));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return 0;
}

// Reads the state held in the model and makes no adapter call. A null state pointer is allowed and
// leaves only the port check and the trace.
int zrtool_get_wol(uint8_t* state, int instance) {
    PortRecords r;
    if (const int rc = single_port(instance, &r); rc != 0) return rc;
    const CNA_UINT8 enabled = r.port->port.WolConfig.Enabled;
    if (state != nullptr) *state = enabled;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "WOL: %s\n", dsp_display_port_wol_state(enabled));
    return 0;
}

int zrtool_get_pxe(uint8_t* state, int instance) {
    PortRecords r;
    if (const int rc = single_port(instance, &r); rc != 0) return rc;
    // With no place for the answer, the call ends as a pure port check and the adapter is not
    // asked. Otherwise the output is cleared before the query, so a failed query leaves 0 in it.
    if (state == nullptr) return 0;
    *state = 0;
    CNA_BOOLEAN enabled = 0;
    const int rc = cnainterface_getPXEEnabled(handle_of(r.port), &enabled, 1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to get Wake On LAN config info for %lld. CNA Port\n",
                   static_cast<long long>(instance + 1));
        return rc;
    }
    *state = enabled;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "WOL: %s\n", dsp_display_port_pxe_state_2(enabled));
    return rc;
}

int zrtool_set_wol(uint8_t state, int instance) { return set_one(kWol, state, instance); }
int zrtool_set_pxe(uint8_t state, int instance) { return set_one(kPxe, state, instance); }
// Works on the active ports and returns the setting's issue code if any of them failed, while the
// single-port setters return the error of their one write.
int zrtool_set_wol_selected(uint8_t state) { return set_selected(kWol, state); }
int zrtool_set_pxe_selected(uint8_t state) { return set_selected(kPxe, state); }
