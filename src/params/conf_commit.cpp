// The commit of a port's edited settings: every setting group whose edited
// value differs from the copy taken at the last load goes to the adapter,
// one set call per group in a fixed order; then the activation, then
// Wake-on-LAN and PXE, and the copies follow what the adapter took.
#include <platform/platform.h>
#include "params/conf_alias.h"
#include "params/conf_caps.h"
#include "params/conf_upper.h"

#include "conf_settings_port.h"
#include "params/menu_items.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

using Entry = NICADAPTER_PORT_ENTRY;

constexpr int kReboot = CLI_ERR_WQM_REBOOT_REQUIRED;
constexpr uint32_t kFrameBits = 0x1000 | 0x2000 | 0x4000;
constexpr uint32_t kAddressBit = 0x10000;
constexpr size_t kAddressBytes = 6;

// The running state of one commit, handed from step to step. The sends add to the counters,
// activate reads them to decide whether to run, and closing turns them into the message and the
// return code.
struct Commit {
    int instance = -1;
    CNA_PARAM_SUPPORT support{};
    // 1 sends unchanged values too; the support masks still decide which settings are sent at all.
    int saveAll = 0;
    // The outcome of the latest send only. Earlier failures show in total, so the two are not
    // interchangeable.
    int status = 0;
    uint64_t total = 0;  // wide: a sum of failure codes never wraps back to 0
    int32_t savedCount = 0;
    // Counts the calls that leave a setting waiting for the activation; at 0 no activation is
    // sent.
    int32_t v2Count = 0;
    int reboot = 0;
};

CNA_HANDLE handle(const Entry& e) { return static_cast<CNA_HANDLE>(e.info.port_handle); }

// Compares raw bytes, so T has to be plain data without pointers to owned content. It lets whole
// records such as ToeConfig be compared without naming their fields.
template <typename T>
bool differs(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) != 0;
}

// 50: the adapter took the value, a reboot puts it in force.
int settle(int rc, int& reboot) {
    // Other codes pass through unchanged. The flag is only ever set here, never cleared, so one
    // variable can collect the answer over many calls.
    if (rc != kReboot) return rc;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Reboot required ...\n");
    reboot = 1;
    return 0;
}

// Runs a VLAN/teaming step with user output sent to the trace only, unless
// the configuration asks to see it.
template <typename Step>
int redirected(Step step) {
    // The previous setting is put back instead of a fixed 0, so a caller that had already
    // redirected its output keeps it redirected.
    const int before = tracen_get_redirect_info_to_trace();
    const CFGN_BOOL& shown = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_01;
    if (!(shown.active && shown.value)) tracen_set_redirect_info_to_trace(1);
    const int rc = step();
    tracen_set_redirect_info_to_trace(before);
    return rc;
}

// One setting group of the walk. `send` makes the group's one set call with
// the edited value (need-reset 0 where the wrapper takes it); `keep` copies
// the edited value over its copy at refresh; `values` traces what is sent.
struct Group {
    const char* field;
    const char* wrapper;
    // One of these bits in the port's Set mask is enough for the group to be sent.
    uint32_t bits;
    int mask;  // 1: first Set mask, 2: second
    // These function pointers are null only in the JumboFrames slot, which the commit loop hands
    // to send_frame_and_address before it would use them.
    bool (*changed)(const Entry&);
    int (*send)(const Entry&);
    void (*keep)(Entry&);
    // True for a set call that needs the activation afterwards; send_group then raises v2Count.
    bool v2;
    int (*offered)();  // null: always offered
    int accepted;      // a status that counts as done without being a failure; 0: none
    void (*values)(const Entry&, const char* field);
};

void trace_value(const char* field, long long value) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->%s = %lld\n", field, value);
}
// Taking the field as a template argument makes each instance a plain function, which fits the
// pointer type in Group without captured state.
template <auto Field>
void port_value(const Entry& e, const char* field) {
    const std::string name = std::string("port.") + field;
    trace_value(name.c_str(), static_cast<long long>(e.port.*Field));
}
// The name parameter exists only to match Group::values. The record goes out in one call, so its
// fields are traced under their own names.
void toe_values(const Entry& e, const char*) {
    const CNA_TOE_CFG& t = e.port.ToeConfig;
    trace_value("port.ToeConfig.CheckSumOffload", t.CheckSumOffload);
    trace_value("port.ToeConfig.IPv4Offload", t.IPv4Offload);
    trace_value("port.ToeConfig.IPv4TCPOffload", t.IPv4TCPOffload);
    trace_value("port.ToeConfig.IPv6TCPOffload", t.IPv6TCPOffload);
    trace_value("port.ToeConfig.IPv4UDPOffload", t.IPv4UDPOffload);
    trace_value("port.ToeConfig.IPv6UDPOffload", t.IPv6UDPOffload);
}
void vlan_value(const Entry& e, const char*) { trace_value("VLANID_without_VT_driver", e.VLANID_without_VT_driver); }
void jumbo_values(const Entry& e) {
    const CNA_JUMBOFRAMES_CFG& j = e.port.JumboFrames;
    trace_value("port.JumboFrames.rxMaxSize", j.rxMaxSize);
    trace_value("port.JumboFrames.txMaxSize", j.txMaxSize);
    trace_value("port.JumboFrames.rxEnabled", j.rxEnabled);
    trace_value("port.JumboFrames.txEnabled", j.txEnabled);
    trace_value("port.JumboFrames.rxTxCombined", j.rxTxCombined);
}
void wol_values(const Entry& e) {
    trace_value("port.WolConfig.Enabled", e.port.WolConfig.Enabled);
    trace_value("port.WolConfig.WakeUpEvents", static_cast<long long>(e.port.WolConfig.WakeUpEvents));
}

template <auto Field>
bool port_changed(const Entry& e) {
    return differs(e.port.*Field, e.portAtRefresh.*Field);
}
// Runs only after the adapter accepted the value. After a failed send the copy keeps the old
// value, and the field still counts as changed.
template <auto Field>
void port_keep(Entry& e) {
    e.portAtRefresh.*Field = e.port.*Field;
}
// The VLAN id lies beside the port record, not inside it, so the port_changed and port_keep
// templates cannot reach it and it needs its own pair.
bool vlan_changed(const Entry& e) { return e.VLANID_without_VT_driver != e.VLANID_without_VT_driverAtRefresh; }
void vlan_keep(Entry& e) { e.VLANID_without_VT_driverAtRefresh = e.VLANID_without_VT_driver; }

// The variable arguments fill `offered` and `accepted`, in that order. The lambda captures
// nothing, which is what allows it to become a function pointer, and its final 0 is the need-reset
// argument.
#define V2_GROUP(bits, mask, field, wrapper, ...)                                                              \
    Group{#field, "cnainterface_" #wrapper, bits, mask, &port_changed<&CNA_PORT_PROPERTIES::field>,            \
          [](const Entry& e) { return cnainterface_##wrapper(handle(e), e.port.field, 0); },                   \
          &port_keep<&CNA_PORT_PROPERTIES::field>, true, __VA_ARGS__, &port_value<&CNA_PORT_PROPERTIES::field>}
// For wrappers without a need-reset argument. These groups leave v2Count alone, so a commit that
// sends nothing else has no activation.
#define PLAIN_GROUP(bits, mask, field, wrapper)                                                                \
    Group{#field, "cnainterface_" #wrapper, bits, mask, &port_changed<&CNA_PORT_PROPERTIES::field>,            \
          [](const Entry& e) { return cnainterface_##wrapper(handle(e), e.port.field); },                      \
          &port_keep<&CNA_PORT_PROPERTIES::field>, false, nullptr, 0, &port_value<&CNA_PORT_PROPERTIES::field>}

// The frame size and the address go together (group 6, its own step).
constexpr int kFrameAndAddress = 5;

// The order of the rows is the order of the sends. JumboFrames must stay at index 5, the value of
// kFrameAndAddress: if a row were inserted before it, the loop would treat the wrong row as the
// special step and call the null pointers of this one.
const Group kGroups[] = {
    Group{"ToeConfig", "cnainterface_setChecksumOffloadConfig_V2", 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40, 1,
          &port_changed<&CNA_PORT_PROPERTIES::ToeConfig>,
          [](const Entry& e) { return cnainterface_setChecksumOffloadConfig_V2(handle(e), e.port.ToeConfig, 0); },
          &port_keep<&CNA_PORT_PROPERTIES::ToeConfig>, true, nullptr, 0, &toe_values},
    V2_GROUP(0x2 | 0x80 | 0x100 | 0x200, 1, LSOEnabled, setLargeSendOffloadEnabled_V2, nullptr, 0),
    PLAIN_GROUP(0x800, 1, HeaderDataSplitEnabled, setHeaderDataSplitEnabled),
    V2_GROUP(0x400, 1, RSSModeEnabled, setRSSModeEnabled_V2, nullptr, 0),
    // With a VLAN/teaming driver the port's own VLAN id is the driver's to
    // keep: that answer is no failure.
    Group{"VLANID_without_VT_driver", "cnainterface_setPortVLANID_V2", 0x20000, 1, &vlan_changed,
          [](const Entry& e) { return cnainterface_setPortVLANID_V2(handle(e), e.VLANID_without_VT_driver, 0); },
          &vlan_keep, true, nullptr, CLI_ERR_CLI_VT_DRIVER_INSTALLED, &vlan_value},
    Group{"JumboFrames", "", kFrameBits | kAddressBit, 1, nullptr, nullptr, nullptr, true, nullptr, 0, nullptr},
    V2_GROUP(0x40000, 1, ChimneyMode, setChimneyMode_V2, nullptr, 0),
    V2_GROUP(0x80000, 1, LROEnabled, setLargeReceiveOffloadEnabled_V2, &conf_is_LARGE_RECEIVE_OFFLOAD_supported, 0),
    V2_GROUP(0x100000, 1, PriorityFlowControl, setPriorityFlowControl_V2, nullptr, 0),
    V2_GROUP(0x2, 2, FlowControl, setFlowControl_V2, nullptr, 0),
    V2_GROUP(0x200000, 1, VLANTaggingEnabled, setVLANTaggingEnabled_V2, nullptr, 0),
    V2_GROUP(0x400000, 1, RSSRingCount, setRSSRingCount_V2, nullptr, 0),
    V2_GROUP(0x800000, 1, HealthMonitoringEnabled, setHealthMonitoringEnabled_V2, nullptr, 0),
    V2_GROUP(0x1000000, 1, MaxJumboBuffers, setMaxJumboBuffers_V2, nullptr, 0),
    PLAIN_GROUP(0x2000000, 1, MaxOffloadConnections, setMaxOffloadConnections),
    V2_GROUP(0x4000000, 1, ReceiveBufferCount, setReceiveBufferCount_V2, nullptr, 0),
    V2_GROUP(0x8000000, 1, TransmitBufferCount, setTransmitBufferCount_V2, nullptr, 0),
    V2_GROUP(0x10000000, 1, PortOptimizationMode, setPortOptimizationMode_V2, nullptr, 0),
    PLAIN_GROUP(0x20000000, 1, TCPConnectionOffloadIPv4Enabled, setTCPConnectionOffloadIPv4Enabled),
    V2_GROUP(0x40000000, 1, RxCompletionQueueSize, setRxCompletionQueueSize_V2, nullptr, 0),
    V2_GROUP(0x80000000u, 1, InterruptModerationEnabled, setInterruptModerationEnabled_V2, nullptr, 0),
};
// Catches a row added or lost by accident. It does not notice reordering, so the position of the
// JumboFrames slot has to be checked by hand.
static_assert(std::size(kGroups) == 21);
#undef V2_GROUP
#undef PLAIN_GROUP

// Any mask number other than 2 reads the first Set mask. A support record left at zero offers
// nothing, so no group is sent.
bool any_bit(const Commit& c, uint32_t bits, int mask) {
    const CNA_UINT32 set = mask == 2 ? c.support.SetSupportedMask2 : c.support.SetSupportedMask;
    return (set & bits) != 0;
}

void trace_counts(const Commit& c, int rc) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "ret values: rc=%d  rct=%d savedCnt=%d cnt_v2=%d\n", rc,
               static_cast<int>(c.total), c.savedCount, c.v2Count);
}

// Returns the status unchanged so that it can wrap a call inside settle. The trace thus shows the
// adapter's raw answer, before a reboot status is turned into 0.
int call_traced(const char* wrapper, int rc) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s returned rc=%x (%d)\n", wrapper, static_cast<unsigned>(rc), rc);
    return rc;
}

// The status passes through three stages: settle turns a reboot request into success, the group's
// accepted code is cleared, and what remains is a real failure. Only then are the counters and the
// copy updated.
void send_group(const Group& g, Entry& e, Commit& c) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.%s ...\n", g.field);
    g.values(e, g.field);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "About to call %s ...\n", g.wrapper);
    int rc = settle(call_traced(g.wrapper, g.send(e)), c.reboot);
    // Cleared before the total is raised, so this answer neither fails the commit nor blocks the
    // activation, and the copy is updated as after a success.
    if (g.accepted != 0 && rc == g.accepted) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc == CLI_ERR_CLI_VT_DRIVER_INSTALLED\n");
        rc = 0;
    }
    c.status = rc;
    // The cast keeps failures from cancelling out. Codes -1 and 1 would add up to 0 as signed
    // numbers; here they add 4294967295 and 1, which gives 4294967296 in the 64-bit total.
    c.total += static_cast<uint32_t>(rc);
    // Counts attempts, failed ones included, so closing can tell "nothing sent" from "sent and
    // refused".
    ++c.savedCount;
    if (g.v2) ++c.v2Count;
    if (rc == 0) g.keep(e);
    trace_counts(c, rc);
}

// Group 6: the frame size (of the port and its team) and the locally
// administered address, between the VLAN/teaming hooks.
void send_frame_and_address(Entry& e, Commit& c) {
    // Either form of the frame size can trigger the step, the jumbo switches or the MTU number;
    // set_frame_size later picks the one that the port takes.
    const bool frame = any_bit(c, kFrameBits, 1) &&
                       (c.saveAll || differs(e.port.JumboFrames, e.portAtRefresh.JumboFrames) ||
                        e.mtu_value != e.mtu_valueAtRefresh);
    // Compares only the first six bytes of the address field, the same six that are copied after a
    // successful send.
    const bool address = any_bit(c, kAddressBit, 1) &&
                         (c.saveAll || std::memcmp(e.port.LocalAdminAddr.Data, e.portAtRefresh.LocalAdminAddr.Data,
                                                   kAddressBytes) != 0);
    // With nothing to send the hooks are not called either, so an ordinary commit leaves the
    // VLAN/teaming state alone.
    if (!frame && !address) return;
    const PARAMS_UPPER_SERVICES& upper = params_upper();
    int restoreNeeded = 0;
    int saved = redirected([&] { return upper.saveVtBeforeAddressChange(&restoreNeeded); });
    // A hook that is not implemented means there is nothing to save, so it counts as success.
    if (saved == CLI_ERR_CLI_FN_NOT_IMPLEMENTED) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc == CLI_ERR_CLI_FN_NOT_IMPLEMENTED\n");
        saved = 0;
    }
    // A failed save does not stop the sends below, but it makes the total non-zero. That holds
    // back the activation, and Wake-on-LAN and PXE with it.
    c.total += static_cast<uint32_t>(saved);
    if (frame && nicadapter_valid_instance(c.instance)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->mtu_value ...\n");
        trace_value("mtu_value", e.mtu_value);
        jumbo_values(e);
        // A separate 32-bit sum, because the function writes through a uint32_t pointer while the
        // commit's total is 64 bits wide.
        uint32_t total = 0;
        const int rc = update_MTU_for_all_team_members(c.instance, 1, &total, &c.savedCount, &c.v2Count);
        c.total += total;
        if (rc == kReboot) c.reboot = 1;
        // The returned status is that of the last port handled; failures of other team members
        // reach the commit only through the total added above.
        c.status = rc == kReboot ? 0 : rc;
        trace_counts(c, rc);
    }
    if (address) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.LocalAdminAddr ...\n");
        const CNA_UINT8* a = e.port.LocalAdminAddr.Data;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.LocalAdminAddr = %02x:%02x:%02x:%02x:%02x:%02x\n", a[0], a[1],
                   a[2], a[3], a[4], a[5]);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "About to call cnainterface_setLocalAdminAddress_V2 ...\n");
        const int rc = settle(call_traced("cnainterface_setLocalAdminAddress_V2",
                                          cnainterface_setLocalAdminAddress_V2(handle(e), e.port.LocalAdminAddr, 0)),
                              c.reboot);
        c.status = rc;
        c.total += static_cast<uint32_t>(rc);
        ++c.savedCount;
        ++c.v2Count;
        if (rc == 0)
            std::memcpy(e.portAtRefresh.LocalAdminAddr.Data, e.port.LocalAdminAddr.Data, kAddressBytes);
        trace_counts(c, rc);
    }
    // Restores only what was saved: the save must have succeeded and must have asked for it. A
    // failed restore counts towards the total as well.
    if (saved == 0 && restoreNeeded != 0)
        c.total += static_cast<uint32_t>(redirected([&] { return upper.restoreVtAfterAddressChange(); }));
}

// The activation puts the need-reset settings in force. A refused
// activation leaves them unapplied, so it fails the commit.
void activate(Entry& e, Commit& c) {
    // Runs only if no earlier step failed and at least one V2 call was made. After a partial
    // failure the accepted settings are therefore not activated.
    if (c.total != 0 || c.v2Count <= 0) return;
    // The longer wait applies only when more than one setting was saved; the three seconds after
    // the activation follow whatever its answer was.
    if (c.savedCount > 1) conf_sleep(10);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "About to call cnainterface_activateConfigParameters ...\n");
    const int rc = settle(call_traced("cnainterface_activateConfigParameters",
                                      cnainterface_activateConfigParameters(handle(e))),
                          c.reboot);
    c.status = rc;
    conf_sleep(3);
    // Added to the total so that send_wake_and_boot, which runs next, sees a failed activation.
    c.total += static_cast<uint32_t>(rc);
}

// Wake-on-LAN and PXE: counted in the total and the saved count only.
template <typename T, typename Send, typename Values>
void send_last(const char* field, const char* wrapper, Send send, Values values, const T& edited, T& copy, Commit& c) {
    // Leaves v2Count alone, because the activation has already run by now and would not see it.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Saving pport->port.%s ...\n", field);
    values();
    const int rc = settle(call_traced(wrapper, send()), c.reboot);
    c.status = rc;
    c.total += static_cast<uint32_t>(rc);
    ++c.savedCount;
    if (rc == 0) copy = edited;
}

void send_wake_and_boot(Entry& e, Commit& c) {
    // Any earlier failure, including a refused activation, keeps both settings from being sent.
    // The test is made once, before either of them.
    if (c.total != 0 || c.status != 0) return;
    if (any_bit(c, 0x8000, 1) && (c.saveAll || differs(e.port.WolConfig, e.portAtRefresh.WolConfig)))
        send_last("WolConfig", "cnainterface_setWOLConfig",
                  [&] { return cnainterface_setWOLConfig(handle(e), e.port.WolConfig); }, [&] { wol_values(e); },
                  e.port.WolConfig,
                  e.portAtRefresh.WolConfig, c);
    // PXE goes whatever Wake-on-LAN answered.
    if (any_bit(c, 0x1, 2) && (c.saveAll || e.port.PXEEnabled != e.portAtRefresh.PXEEnabled))
        send_last("PXEEnabled", "cnainterface_setPXEEnabled",
                  [&] { return cnainterface_setPXEEnabled(handle(e), e.port.PXEEnabled); },
                  [&] { trace_value("port.PXEEnabled", e.port.PXEEnabled); }, e.port.PXEEnabled,
                  e.portAtRefresh.PXEEnabled, c);
}

void reboot_lines(const Commit& c) {
    if (c.reboot == 0) return;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Reboot required to complete save operation.\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

// Returns 1 for any failure and 0 otherwise, also when nothing had to be sent. The reboot lines
// follow a failure too, since some settings may have been accepted before another was refused.
int closing(const Commit& c) {
    const bool interactive = cfi_in_interactive_mode() != 0;
    if (c.total != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s",
                   c.saveAll ? "Failed to save all values.\n" : "Failed to save configured values.\n");
        reboot_lines(c);
        return 1;
    }
    if (c.savedCount == 0) {
        if (interactive)
            TRACEN_LOG(TRACEN_LEVEL_USER,
                       "Nothing saved. The values are not changed since the last refresh or start of the application.\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved configured values.");
    if (interactive) TRACEN_LOG(TRACEN_LEVEL_USER, " Select refresh to update displayed information.");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    reboot_lines(c);
    return 0;
}

// The frame size of one port, from the edited port `from`: a Tazmir port
// takes its jumbo switches, any other its MTU.
int set_frame_size(int instance, Entry& port, const Entry& from, int updateCopies) {
    const bool jumbo = display_Jumbo_Frames_Config(instance) != 0;
    // Another team member first takes over the edited value in its own entry, and the send below
    // then reads it from there. For the edited port itself the two references are the same object
    // and no copy is needed.
    if (&port != &from) {
        if (jumbo)
            port.port.JumboFrames = from.port.JumboFrames;
        else
            port.mtu_value = from.mtu_value;
    }
    const int rc = jumbo ? call_traced("cnainterface_setJumboFramesConfig_V2",
                                       cnainterface_setJumboFramesConfig_V2(handle(port), port.port.JumboFrames, 0))
                         : cnainterface_setMTUConfig(handle(port), port.mtu_value, 0);
    // The copies follow only a status of 0. A reboot request is still a non-zero status at this
    // point, because settle runs in the caller.
    if (rc == 0 && updateCopies != 0) {
        if (jumbo)
            port.portAtRefresh.JumboFrames = port.port.JumboFrames;
        else
            port.mtu_valueAtRefresh = port.mtu_value;
    }
    return rc;
}

}  // namespace

// Sends the frame size to the members of each team in use that contains this port, or to the port
// alone if there is none. A whole call counts as one saved setting but as one V2 call per port:
// for one team of three ports, savedCount rises by 1 and v2Count by 3.
int update_MTU_for_all_team_members(int instance, int updateCopies, uint32_t* total, int32_t* savedCount,
                                    int32_t* v2Count) {
    Entry* edited = nicadapter_get_instance_port(instance);
    if (edited == nullptr || total == nullptr || savedCount == nullptr || v2Count == nullptr)
        return CLI_ERR_CLI_INV;
    const PARAMS_UPPER_SERVICES& upper = params_upper();
    int reboot = 0;
    int last = 0;
    // `last` is overwritten by each port, so a failure of an earlier one survives only in *total.
    // Callers must look at both.
    auto one = [&](int member, Entry& port) {
        last = settle(set_frame_size(member, port, *edited, updateCopies), reboot);
        *total += static_cast<uint32_t>(last);
        ++*v2Count;
    };
    bool inTeam = false;
    if (upper.teamsCount() > 0) {
        redirected([&] { return upper.showTeams(nullptr); });
        const TEAM_TABLE* table = upper.teamTable();
        for (int t = 0; table != nullptr && table->items != nullptr && t < table->count; ++t) {
            const TEAM_RECORD& team = table->items[t];
            // The member count is capped at TEAM_MAX_MEMBERS before it serves as an index bound;
            // zero or negative counts skip the team.
            const int members = std::min(team.MemberCount, TEAM_MAX_MEMBERS);
            if (team.InUse == 0 || members <= 0) continue;
            bool found = false;
            // A first pass only looks for the port, so nothing is sent to a team that does not
            // contain it.
            for (int m = 0; m < members && !found; ++m) found = upper.findPortIdxForMember(team.Members[m]) == instance;
            if (!found) continue;
            inTeam = true;
            for (int m = 0; m < members; ++m) {
                const int member = upper.findPortIdxForMember(team.Members[m]);
                // A member without a port index or a port entry is passed over; the others still
                // get the new size.
                Entry* port = member >= 0 ? nicadapter_get_instance_port(member) : nullptr;
                if (port != nullptr) one(member, *port);
            }
        }
        if (inTeam) {
            ++*savedCount;
            upper.beforeDisplayTeamsList();
        }
    }
    if (!inTeam) {
        one(instance, *edited);
        ++*savedCount;
    }
    // A reboot request from any port is reported only if the last port succeeded; otherwise the
    // caller gets that port's failure code.
    return last == 0 && reboot != 0 ? kReboot : last;
}

int conf_save_configured_port_for_inst(int instance) {
    Entry* port = nullptr;
    if (const int rc = conf_settings_port(instance, &port); rc != 0) return rc;
    Commit c;
    c.instance = instance;
    // The masks are read once, and any_bit judges the whole commit by them.
    cnainterface_getCNAParamSupportInfo(handle(*port), &c.support);
    const PARAMS_UPPER_SERVICES& upper = params_upper();
    // Both marks are set before anything is sent, so they stand even if the commit finds no change
    // or fails.
    upper.setInterfaceReloadNeeded(1);
    upper.setVlanRefreshNeeded(1);
    // Answering no sends unchanged values as well. Outside interactive mode there is no question,
    // and only modified settings go out.
    if (cfi_in_interactive_mode()) c.saveAll = nutils_ProceedQuestion("Only save parameters that were modified?") ? 0 : 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to save configured values ... Please wait ...\n");
    // One change from the first request to the activation: once begun, its
    // settle waits keep their length and the activation is sent.
    const plat::WriteSequence commit;

    // A failing group does not end the loop; the later ones are still sent, and the failure shows
    // in the total.
    for (size_t i = 0; i < std::size(kGroups); ++i) {
        const Group& g = kGroups[i];
        // This test must come first, because the slot's function pointers are null and its two
        // settings have separate mask bits.
        if (i == kFrameAndAddress) {
            send_frame_and_address(*port, c);
            continue;
        }
        // Support is tested before the change, so an edited value that the port cannot take is
        // skipped without an error.
        if (!any_bit(c, g.bits, g.mask)) continue;
        if (g.offered != nullptr && g.offered() == 0) continue;
        if (c.saveAll || g.changed(*port)) send_group(g, *port, c);
    }
    // This order is required: the activation adds its status to the counters, and the Wake-on-LAN
    // and PXE step reads them to decide whether it may run.
    activate(*port, c);
    send_wake_and_boot(*port, c);
    // The change marks are cleared after a failed commit too; what is still unsaved is found by
    // comparing values with their copies, not by these marks.
    std::fill(std::begin(port->changed), std::end(port->changed), 0);
    // Some groups may have landed and others not: show what the port holds.
    if (c.total != 0) nicadapter_read_back_port_settings(instance);
    const int rc = closing(c);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "savedCnt=%d\n", c.savedCount);
    return rc;
}

int conf_save_port_configuraton() {
    // The status is taken before the pause, so the user's key press cannot affect what is
    // returned.
    const int rc = conf_save_configured_port_for_inst(nicadapter_get_current_instance());
    nicadapter_pause();
    return rc;
}

int conf_SaveConfiguratonQuestion() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Save configured values? (yes, no) [yes]: ");
    // One byte more than the 128 passed to the reader, so the zeroed array keeps a terminator.
    char answer[129] = {};
    cfi_ui_readUserInput(answer, 128);
    // Just pressing Enter means yes, as the prompt's default says. "y" and "yes" count in any
    // letter case, and any other answer means no.
    return answer[0] == '\0' || strcasecmp(answer, "y") == 0 || strcasecmp(answer, "yes") == 0 ? 1 : 0;
}

// Leaving the settings menu never asks the save question: the menu's own
// save item commits.
int conf_need_to_save_current_pport() { return 0; }

void conf_sleep(unsigned seconds) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "sleeping %d secs\n", static_cast<int>(seconds));
    OSS_Sleep(seconds);
}
