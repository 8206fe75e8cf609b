// The PCI device IDs of the chip families, one row per ID.
//
// The layers do not agree on where a family ends (the port model counts
// 0x8023 and 0x8043 in, the API leaves them out; the update counts an FC ID
// with Kestra), so each layer's list is a column of this one table and every
// family test reads its own column.
#pragma once

#include <cstdint>

namespace vn::devid {

enum class Family : uint8_t { R4V, Kestra, Vintra, Tazmir };

// The column a family test reads.
enum class List : uint8_t {
    Api,     // the API's family tests
    Model,   // the port model's family tests
    Update,  // the flash update's family tests
};

struct Row {
    uint16_t id;
    Family family;
    bool api, model, update;
    // The family's NIC function: the one ID the driver library serves and
    // the update library takes images for.
    bool nic;
};

// The older R4 chip, counted with R4V by the API.
inline constexpr uint16_t kOlderR4 = 0x0100;

inline constexpr Row kRows[] = {
    // id     family            api    model  update nic
    {kOlderR4, Family::R4V,    true,  false, false, false},
    {0x2031,   Family::Kestra, false, false, true,  false},
    {0x8000,   Family::Tazmir, true,  true,  true,  false},
    {0x8001,   Family::Tazmir, true,  true,  true,  false},
    {0x8020,   Family::R4V,    true,  true,  true,  true},
    {0x8021,   Family::R4V,    true,  true,  true,  false},
    {0x8022,   Family::R4V,    true,  true,  true,  false},
    {0x8023,   Family::R4V,    false, true,  true,  false},
    {0x8030,   Family::Kestra, true,  true,  true,  true},
    {0x8031,   Family::Kestra, true,  true,  true,  false},
    {0x8032,   Family::Kestra, true,  true,  true,  false},
    {0x8033,   Family::Kestra, true,  true,  true,  false},
    {0x8040,   Family::Vintra, true,  true,  true,  true},
    {0x8041,   Family::Vintra, true,  true,  true,  false},
    {0x8042,   Family::Vintra, true,  true,  true,  false},
    {0x8043,   Family::Vintra, false, true,  true,  false},
    {0x8044,   Family::Vintra, true,  false, true,  false},
};

constexpr bool listed(const Row& r, List list) {
    switch (list) {
    case List::Api: return r.api;
    case List::Model: return r.model;
    case List::Update: return r.update;
    }
    return false;
}

// Whether `id` belongs to `family` in `list`. Takes any width, so that a
// negative or oversized ID is simply no member.
constexpr bool in_family(int64_t id, Family family, List list) {
    for (const Row& r : kRows)
        if (r.id == id && r.family == family) return listed(r, list);
    return false;
}

// The family's NIC function ID; 0 for a family without one.
constexpr uint16_t nic_id(Family family) {
    for (const Row& r : kRows)
        if (r.nic && r.family == family) return r.id;
    return 0;
}

}  // namespace vn::devid
