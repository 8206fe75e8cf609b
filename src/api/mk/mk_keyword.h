// How the mk back end turns the tool library's keyword answers into API
// values. Each takes the whole answer line (the value is the text in its
// first brackets) and gives 0, or 9 for a value the keyword cannot hold,
// including an empty or non-numeric one.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"
#include "mk_tables.h"

namespace mk {

// An index into a choice map; *out 0 when it fails.
CNA_STATUS answer_choice(const char* answer, Choice c, CNA_UINT32* out);
// 0 FALSE, 1 TRUE.
CNA_STATUS answer_flag(const char* answer, CNA_BOOLEAN* out);
// The frame size into both sizes; jumbo frames on above 1500.
CNA_STATUS answer_jumbo(const char* answer, CNA_JUMBOFRAMES_CFG* out);
// The driver's checksum index as IPv4Offload.
CNA_STATUS answer_checksum(const char* answer, CNA_TOE_CFG* out);
// "1" gives the IPv4 large-send bit (2).
CNA_STATUS answer_lso(const char* answer, CNA_UINT32* out);
CNA_STATUS answer_mac(const char* answer, CNA_MACADDR* out);
CNA_STATUS answer_number(const char* answer, CNA_UINT32* out);
// The shared "PriorityVLANTag" index: priority tagging (1 off, 5 on) and
// VLAN tagging.
CNA_STATUS answer_priority(const char* answer, CNA_UINT32* out);
CNA_STATUS answer_vlan_tagging(const char* answer, CNA_BOOLEAN* out);

}  // namespace mk
