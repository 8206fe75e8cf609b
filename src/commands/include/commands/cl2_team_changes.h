// Word checks of the team change switches (delete, name, primary member,
// team parameters) and of the interface parameter switches beside them.
#pragma once

// Exactly one word, a team selection: 0, else 100.
int cl2_validate_port_args_for_team_inst(int argc, char** argv);
// A team and a new team name: 0, else 100.
int cl2_validate_port_args_for_set_team_name(int argc, char** argv);
// A team and a member's interface description: 0, else 100.
int cl2_validate_port_args_for_team_prim_set(int argc, char** argv);
int cl2_validate_port_args_for_vt_prim_set(int argc, char** argv);
// An optional team, then name and value pairs stored without their checks.
int cl2_validate_port_args_for_non_int_configure_vt_switch(int argc, char** argv);
// An optional port, then name and value pairs stored with their checks.
int cl2_validate_port_args_for_vtparconfig_switch(int argc, char** argv);
