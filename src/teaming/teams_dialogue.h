// Steps the team-change dialogues share.
#pragma once

#include <string>
#include <vector>

// The team chosen at the prompt or by the TEAM_INST row: 0 and its table
// index; 101 without the port model, 1 for a failed rebuild or a missing
// row, 100 for no teams or a choice outside the table. `removal` prints the
// removal dialogue's own refusal.
int TEAMS_select_team(bool removal, int& index);
// The TEAM_INST row's text; false when the row holds none.
bool TEAMS_team_row_text(std::string& text);
// In a dialogue the team list and the answer to `prompt`, else the
// TEAM_INST row's text: 0, 1 when the list cannot be shown, 2 when the row
// holds none.
int TEAMS_team_answer(const char* prompt, std::string& answer);
// The numbers of a text split at ";", ",", blanks, tabs and line ends;
// words that are no number within int are left out.
std::vector<int> TEAMS_split_numbers(const std::string& text);
// Gate (refused: pause, 183), the dialogue, pause; the dialogue's result.
int TEAMS_gated_dialogue(int (*dialogue)());
