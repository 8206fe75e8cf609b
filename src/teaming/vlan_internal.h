// Shared inside the VLAN module.
#pragma once

#include "cna/cna_team.h"
#include "framework/tracen.h"

#include "teaming/vlans.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vlan {

// While it lives, user output goes to the trace only; the remembered
// setting comes back when it goes.
class InfoToTrace {
public:
    InfoToTrace() { tracen_set_redirect_info_to_trace(1); }
    ~InfoToTrace() { tracen_set_redirect_info_to_trace(saved_); }
    InfoToTrace(const InfoToTrace&) = delete;
    InfoToTrace& operator=(const InfoToTrace&) = delete;

private:
    int saved_ = tracen_get_redirect_info_to_trace();
};

// A VLAN list read from the API, released when it goes.
struct VlanList {
    CNA_VLAN_SETTINGS* list = nullptr;
    CNA_UINT32 count = 0;
    VlanList() = default;
    VlanList(const VlanList&) = delete;
    VlanList& operator=(const VlanList&) = delete;
    VlanList& operator=(VlanList&& o) noexcept {
        std::swap(list, o.list);
        std::swap(count, o.count);
        return *this;
    }
    ~VlanList();
};

// Reads the interface's VLAN list against the cache: the API's status.
int read_list(const char* name, VlanList& out);

// The standard pause of a dialogue.
void pause();
// 1 in the interactive mode.
int interactive();

// Zeroes the filled rows of the VLAN interface table and its count. Rows
// from the count on are kept zero, so the table ends all zero.
inline void clear_rows(VLANS_GLOBS& g) {
    const int used = std::clamp(g.vlan_interface_count, 0, VLAN_LIST_MAX_ROWS);
    std::memset(g.vlan_interfaces, 0, static_cast<size_t>(used) * sizeof g.vlan_interfaces[0]);
    g.vlan_interface_count = 0;
}

}  // namespace vlan

int vlan_reload_interfaces_for_dialogue();
