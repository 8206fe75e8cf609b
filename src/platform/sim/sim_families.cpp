// The simulated adapter families, one row each.
#include "generate.h"

#include <iterator>

namespace plat::sim {

namespace {

// Flash layout tables, in the order the table lists them. 0x82 is the
// feature region; 0x84 the flash test's scratch region; 0x93, the active
// partitioning settings, holds 64 KiB as the partitioning calls read it.
constexpr FlashRegion kR4vLayout[] = {
    {0x71, 0x004000, 0x1000}, {0x74, 0x020000, 0x30000}, {0x97, 0x100000, 0x80000}, {0x91, 0x3B0000, 0x1000},
    {0x93, 0x390000, 0x10000}, {0x76, 0x3C0000, 0x1000},  {0x85, 0x3C1000, 0x1000},  {0x82, 0x3C4000, 0x1000},
    {0x84, 0x3C8000, 0x1000}, {0x81, 0x3E0000, 0x1000},  {0x80, 0x3E8000, 0x8000},
};
// Regions stand in table order, not by offset: 0x91 at 0x3B0000 comes before 0x93 at 0x390000.
// Regions must not overlap; 0x97 ends at 0x180000, just where 0x98 begins.
constexpr FlashRegion kKestraLayout[] = {
    {0x71, 0x010000, 0x8000}, {0x97, 0x100000, 0x80000}, {0x98, 0x180000, 0x80000}, {0x91, 0x3B0000, 0x1000},
    {0x93, 0x390000, 0x10000}, {0x76, 0x3C0000, 0x1000},  {0x85, 0x3C1000, 0x1000},  {0xA7, 0x3C2000, 0x1000},
    {0xA8, 0x3C3000, 0x1000}, {0x82, 0x3C4000, 0x1000},  {0x84, 0x3C8000, 0x1000},  {0x81, 0x3E0000, 0x1000},
};
// The kestra regions at the same offsets, plus 0x95 and 0x96 in the gap below 0x3B0000.
constexpr FlashRegion kVintraLayout[] = {
    {0x71, 0x010000, 0x8000}, {0x97, 0x100000, 0x80000}, {0x98, 0x180000, 0x80000}, {0x95, 0x3A0000, 0x1000},
    {0x96, 0x3A8000, 0x1000}, {0x91, 0x3B0000, 0x1000},  {0x93, 0x390000, 0x10000},  {0x76, 0x3C0000, 0x1000},
    {0x85, 0x3C1000, 0x1000}, {0xA7, 0x3C2000, 0x1000},  {0xA8, 0x3C3000, 0x1000},  {0x82, 0x3C4000, 0x1000},
    {0x84, 0x3C8000, 0x1000}, {0x81, 0x3E0000, 0x1000},
};

// Rows are filled by position, so a new SimFamily field must be added at the same place in each
// row; two swapped flags would still compile. The driver name does not tell families apart, as r4v
// and vintra both use vncnic. The tazmir row has no layout and no flash function, so check for
// null before using either.
const SimFamily kFamilies[] = {
    {"r4v", 0x8020, "vncnic", "5.3.57", "4.9.15", 0x3733, 0x54, 2, true, true, false, false, false, false,
     kR4vLayout, std::size(kR4vLayout), r4v_flash, 0x00000005, 8, 8, 2, true, false, TempNode::BoardRecord},
    {"kestra", 0x8030, "kestra_nic", "2.1.12", "5.4.12", 0x3346, 0x02, 2, true, false, true, false, true, false,
     kKestraLayout, std::size(kKestraLayout), kestra_flash, 0x00000007, 12, 8, 2, false, true, TempNode::Attribute},
    {"vintra", 0x8040, "vncnic", "5.3.57", "6.1.4", 0x0240, 0x10, 8, true, true, true, true, false, false,
     kVintraLayout, std::size(kVintraLayout), vintra_flash, 0x0000000F, 12, 16, 3, true, true, TempNode::Hwmon},
    {"tazmir", 0x8000, "vnge", "1.1.20", "5.2.4", 0x0300, 0x02, 2, false, false, false, false, false, true,
     nullptr, 0, nullptr, 0, 0, 0, 0, false, false, TempNode::Hwmon},
};

}  // namespace

// The match is exact, case included. The result points into the constant table: it stays valid for
// the whole run and is not to be freed.
const SimFamily* sim_family(const std::string& name) {
    for (const auto& f : kFamilies)
        if (name == f.name) return &f;
    return nullptr;
}

// Only the listed ID matches: 0x8040 gives the vintra row, while 0x8001 gives nullptr although
// 0x8000 is tazmir's.
const SimFamily* sim_family(uint16_t nic_device_id) {
    for (const auto& f : kFamilies)
        if (f.nic_device_id == nic_device_id) return &f;
    return nullptr;
}

}  // namespace plat::sim
