// Which ports may form or join a team, and the new-team wizard: the
// VLAN/teaming-capable adapters, port availability, NIC partitions of one
// physical port, the primary-family rule, jumbo-frame consistency, the
// 802.3ad-over-CNA permission, the team-mode and team-name rules, and the
// dialogues that choose ports, primary and non-maker members.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_team.h"

// Result of the partition checks when two NIC partitions of one physical
// port were selected.
constexpr int TEAMS_SAME_PHYSICAL_PORT = -1000;
constexpr int TEAMS_MAX_SELECTED_PORTS = 256;

struct TEAM_PORT_CANDIDATE {
    char IfName[128];
    CNA_MACADDR MacAddr;
    CNA_UINT32 ListPosition;
    char Description[256];
};

struct TEAM_PORT_CANDIDATES {
    CNA_UINT32 Count;
    TEAM_PORT_CANDIDATE foreignPorts[8];
};

// The one-byte permission for 802.3ad teams over converged ports.
extern unsigned char global_allowCNAsIn802_3Teams;

// Adapters and availability.
int TEAMS_is_vt_supported_adapter(int instance);
int TEAMS_is_vt_primary_supported_adapter(int instance);
int is_member_from_primary_supported_adapter(int instance);
int TEAMS_get_vt_primary_adapters_count(int* count);
int TEAMS_re_enable_Kestra_support_for_VLALN_Teaming();
int TEAMS_is_port_available_for_a_new_team(int instance);
int TEAMS_check_available_ports();
int TEAM_get_number_of_available_ports_for_teaming();

// NIC partitions of one physical port: 0, 100 or TEAMS_SAME_PHYSICAL_PORT.
int TEAMS_collect_info(int instance, char* serial, int size, CNA_UINT32* physPort);
int TEAMS_validate_if_can_be_teamed(int count, const int* numbers);
int TEAMS_validate_if_can_be_teamed_with_existing_members(int count, const int* numbers, int teamIndex);

// Jumbo frames.
int get_port_supported_mask_for_jumbo_sig(int instance, int* signature, CNA_JUMBOFRAMES_CFG* jumbo);
int are_jambo_compatible(int instanceA, int instanceB, int* compatible);

// 802.3ad over converged ports, team mode and team name.
int TEAMS_isSupported_b8023adOverCNA(int force);
// Writes the permission into the API's teaming settings (the action of the
// permission switch and the end of the menu item's dialogue).
int TEAMS_write_allow_flag_to_settings();
int TEAMS_Allow802_3OnNewTeam();
int TEAMS_is_port_CNA(int instance, int* isCNA);
int TEAMS_can_change_team_MODE(int newLocalType, int teamIndex);
int TEAMS_isValidTeamName(const char* name);

// Dialogues and the wizard.
int TEAMS_getSelectPortInstance(int* numbers, int max, int* count, int teamType, int* shown);
int TEAMS_get_primary_from_user(const int* numbers, int count, char* primary, int size);
int fteam_display_all_foreign_ports(TEAM_PORT_CANDIDATES* chosen);
int TEAMS_ConfigureNewTeam();
// The ports preview switch: the check, then the list of available ports.
int TEAMS_new_team_ports_preview();
