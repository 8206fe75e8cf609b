// Helpers shared by the files of the interface-property record.
#pragma once

#include "cna/cna_defaults.h"

#include <string>

namespace conf_vt {

// A whole text of decimal digits (blanks around allowed) within 32 bits; a
// text without digits is no number.
bool parse_u32(const char* text, CNA_UINT32* value);
// The list's and a property's counts, bounded by the room the records have.
int property_count(const CNA_IF_PROPERTY_LIST& list);
int option_count(const CNA_IF_PROPERTY& property);
// "%u-%s " per option with its description, at most 255 characters.
std::string options_text(CNA_UINT32 ifType, const CNA_IF_PROPERTY& property);

// Position in the port parameter table of the row of interface property id
// (1..11) and of the team rows.
constexpr int ifp_row(CNA_UINT32 id) { return 49 + static_cast<int>(id); }
constexpr int kRowName = 61;
constexpr int kRowDistribution = 62;
constexpr int kRowMac = 63;
constexpr int kRowMode = 64;
constexpr int kRowFailbackMode = 65;
constexpr int kRowFailbackDelay = 66;
constexpr int kFailbackDelayMaxSeconds = 299;

// Stores a text into a row's value cell through the row's set handler.
void seed_row(int row, const char* text);
void clear_row(int row);

}  // namespace conf_vt
