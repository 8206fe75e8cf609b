// Every item of every interactive menu, driven as a user at a terminal
// drives it: the built program runs on a pseudo-terminal of a simulated
// host, each item is reached from the main menu, given the answers it asks
// for, and left again. No item may answer "Function not supported." (131)
// or "Function not implemented." (190): each one has work to do. Only ping
// answers 131, as it must for a port that offers no ping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e_host.h"
#include "pty_conversation.h"
#include "testsupport.h"

namespace menu_pty {

using testsupport::count_of;

// One menu item: the selections that lead from the main menu to its menu,
// its number there, its text, and the answers it asks for (its pauses are
// answered without being listed). `allowed` is an answer of 131 that the
// item gives by design on this host, or 0.
struct Item {
    std::vector<const char*> path;
    int number;
    const char* text;
    std::vector<Step> answers;
    int allowed = 0;
};

std::string label(const Item& item) {
    std::string text;
    for (const char* p : item.path) text += std::string(p) + " > ";
    return text + std::to_string(item.number) + ". " + item.text;
}

// The conversation for `item`: down its path, the item and its answers,
// then out of every menu still open, main menu last.
std::vector<Step> steps_for(const Item& item, bool leaves_its_menu) {
    std::vector<Step> steps;
    for (const char* selection : item.path) steps.push_back({kMenuPrompt, selection});
    steps.push_back({kMenuPrompt, std::to_string(item.number)});
    steps.insert(steps.end(), item.answers.begin(), item.answers.end());
    const size_t open = item.path.size() + 1 - (leaves_its_menu ? 1 : 0);
    for (size_t i = 0; i < open; ++i) steps.push_back({kMenuPrompt, "E"});
    return steps;
}

// The closing items of a menu reached by `path` whose "Select CNA Port" has
// number `select`: select (port 1), refresh, exit.
std::vector<Item> closing(std::vector<const char*> path, int select) {
    return {{path, select, "Select CNA Port", {{"Select an CNA Port Index: ", "1"}}},
            {path, select + 1, "Refresh", {}},
            {path, select + 2, "Exit", {}}};
}

std::vector<Item> every_item() {
    const std::vector<Step> leave_submenu{{kMenuPrompt, "E"}};
    std::vector<Item> items{
        // Main menu.
        {{}, 1, "Display Program Version Information", {}},
        {{}, 2, "Host Level Info & Operations", leave_submenu},
        {{}, 3, "Configure Teams Menu", leave_submenu},
        {{}, 4, "Configure VLANs Menu", leave_submenu},
        {{}, 5, "CNA Level Info & Operations", leave_submenu},
        {{}, 6, "Port Level Info & Operations", leave_submenu},
        {{}, 7, "List All Velnor CNA Ports detected", {}},
        {{}, 8, "Help", {}},
        // Host level.
        {{"2"}, 1, "Display General System Information", {}},
        // Teams.
        {{"3"}, 1, "Display Teams List", {}},
        {{"3"}, 2, "Display Team Information", {}},
        {{"3"}, 3, "Allow 802.3ad Team over CNA", {}},
        {{"3"}, 4, "Configure New Team", {{"Select Team Type [1]: ", "9"}}},
        {{"3"}, 5, "Configure Team Parameters", {}},
        {{"3"}, 6, "Parameters Display - General Test", {}},
        {{"3"}, 7, "Display All Interfaces - General Test", {}},
        {{"3"}, 8, "Delete Team", {}},
        {{"3"}, 9, "Delete Member(s) from Team", {}},
        {{"3"}, 10, "Add Member(s) to Team", {}},
        {{"3"}, 11, "Set Primary Team Member", {}},
        {{"3"}, 12, "Clear Primary Team Member", {}},
        // VLANs.
        {{"4"}, 1, "Display VLAN List", {}},
        {{"4"}, 2, "Display VLAN Information", {}},
        {{"4"}, 3, "Add VLAN to Port or Team", {{"Select one or more ListIndices from the list", "e"}}},
        {{"4"}, 4, "Remove VLAN from Port or Team", {}},
        {{"4"}, 5, "Parameters Display - General Test", {}},
        {{"4"}, 6, "Display All Interfaces - General Test", {}},
        {{"4"}, 7, "Configure VLAN Parameters", {}},
        // CNA level.
        {{"5"}, 1, "CNA Information", {}},
        {{"5"}, 2, "Change CNA Alias Name", {{"CNA_Alias [", "rack-a"}}},
        {{"5"}, 3, "CNA Utilities Menu", leave_submenu},
        {{"5"}, 4, "Hardware Diagnostics", leave_submenu},
        {{"5"}, 5, "Display VPD Information", {}},
        // CNA utilities.
        {{"5", "3"}, 1, "Update Flash (Boot & Firmware images)", {{"Enter a file name or Hit <RETURN> to abort: ", ""}}},
        // Hardware diagnostics.
        {{"5", "4"}, 1, "Hardware Test", {}},
        {{"5", "4"}, 2, "Register Test", {}},
        {{"5", "4"}, 3, "Flash Test", {}},
        {{"5", "4"}, 4, "Interrupt Test", {}},
        {{"5", "4"}, 5, "LED Test", {}},
        {{"5", "4"}, 6, "Link Test", {}},
        {{"5", "4"}, 7, "Transceiver DMI Data Test", {}},
        // Port level.
        {{"6"}, 1, "SR-IOV TEST", {}},
        {{"6"}, 2, "Port Information", {}},
        {{"6"}, 3, "Port Link Status Menu", leave_submenu},
        {{"6"}, 4, "Port Settings Menu", leave_submenu},
        {{"6"}, 5, "Port Statistics Menu", leave_submenu},
        {{"6"}, 6, "Port Diagnostic Menu", leave_submenu},
        {{"6"},
         7,
         "Set MAC Aliases",
         {{"Enter Port_Physical_MAC_Alias [None]: ", "phys-a"}, {"Enter Port_LAA_MAC_Alias [None]: ", "laa-a"}}},
        {{"6"}, 8, "Data Center Bridging Menu", leave_submenu},
        // Port link status.
        {{"6", "3"}, 1, "Display Physical Link Status", {}},
        {{"6", "3"}, 2, "Display Transceiver DMI Data", {}},
        // Port settings.
        {{"6", "4"}, 1, "Display Configured Port Settings", {}},
        {{"6", "4"},
         2,
         "Configure Port Settings",
         port_settings_answers("")},
        {{"6", "4"}, 3, "Change Port Alias Name", {{"Port_Alias [None]: ", "port-a"}}},
        {{"6", "4"}, 4, "Port Restore Defaults", {}},
        {{"6", "4"}, 5, "Save Port Configuration", {{"Only save parameters that were modified? (yes, no) [yes]: ", ""}}},
        {{"6", "4"}, 6, "Display DCBX Port Configuration", {}},
        {{"6", "4"}, 7, "Configure DCBX Port Configuration", {}},
        {{"6", "4"}, 8, "Save DCBX Port Configuration", {}},
        {{"6", "4"}, 9, "Display IEEE DCBX Port Configuration", {}},
        {{"6", "4"}, 10, "Configure IEEE DCBX Port Configuration", {}},
        {{"6", "4"}, 11, "Save IEEE DCBX Port Configuration", {}},
        // Port statistics.
        {{"6", "5"}, 1, "Display Ethernet Port Statistics", {}},
        {{"6", "5"}, 2, "Reset Ethernet Statistics Counters", {}},
        {{"6", "5"}, 3, "Undo Reset Ethernet Statistics Counters", {}},
        // Port diagnostics.
        // The simulated ports offer no ping: "Ping test is not supported on
        // the selected port." and 131.
        {{"6", "6"},
         1,
         "Ping Target",
         {{"Hostname or IPv4 [", "192.0.2.1"}, {"Ping Count [", ""}, {"Packet Size [", ""}, {"Timeout (ms) [", ""},
          {"TTL [", ""}},
         131},
        {{"6", "6"}, 2, "Perform LoopBack Test Menu", leave_submenu},
        {{"6", "6"}, 3, "Display Port Beacon Status", {}},
        {{"6", "6"}, 4, "Enable Port Beacon", {}},
        {{"6", "6"}, 5, "Disable Port Beacon", {}},
        {{"6", "6"}, 6, "Command Port Beacon/LED", {}},
        {{"6", "6"}, 7, "FW Mini Dump", {{"Enter file name for FW Mini Dump: ", ""}}},
        // Loopback tests.
        {{"6", "6", "2"}, 1, "Display Test Parameters", {}},
        {{"6", "6", "2"}, 2, "Reset Test Parameters", {}},
        {{"6", "6", "2"},
         3,
         "Configure Test Parameters",
         {{"Number of test(s)(1-65535) [", ""}, {"Abort On Error (", ""}, {"LoopBack Type  (", ""}}},
        {{"6", "6", "2"}, 4, "Start Diagnostics Test", {}},
        // Data center bridging.
        {{"6", "8"}, 1, "Display Port DCBX Information", {}},
    };
    const std::pair<std::vector<const char*>, int> menus[] = {
        {{}, 9},          {{"2"}, 2},      {{"5"}, 6},      {{"5", "3"}, 2},      {{"5", "4"}, 8},
        {{"6"}, 9},       {{"6", "3"}, 3}, {{"6", "4"}, 12}, {{"6", "5"}, 4},     {{"6", "6"}, 8},
        {{"6", "6", "2"}, 5}, {{"6", "8"}, 2},
    };
    for (const auto& [path, select] : menus)
        for (Item& item : closing(path, select)) items.push_back(std::move(item));
    // The team and VLAN menus end in refresh and exit alone.
    items.push_back({{"3"}, 13, "Refresh", {}});
    items.push_back({{"3"}, 14, "Exit", {}});
    items.push_back({{"4"}, 8, "Refresh", {}});
    items.push_back({{"4"}, 9, "Exit", {}});
    return items;
}

// The team and VLAN menus open through the configuration's override (the
// host has no VLAN/teaming driver); the trace file, and not the terminal,
// records each item's answer. The host's properties file takes the aliases.
class MenuTerminal : public ::testing::Test {
protected:
    MenuTerminal() {
        testsupport::write_text(host_.root() + "/install/lanvora.cfg",
                                "net.cli.trace.generic.params.00 = true\n"
                                "net.cli.trace.level = 400\n"
                                "net.cli.trace.output.file = true\n"
                                "net.cli.trace.output.console = false\n"
                                "net.cli.trace.output.file.maxsize = 0\n"
                                "net.cli.trace.output.file.dir = " +
                                    work_.path() + "\n");
        testsupport::write_text(host_.root() + "/etc/agent.properties", "");
    }
    std::string trace_file() const { return work_.file("lanvora.trace.txt"); }
    std::string properties() const { return testsupport::read_text(host_.root() + "/etc/agent.properties"); }

    e2e::SimHost host_{{"--adapters", "kestra,r4v"}};
    testsupport::TempDir work_;
};

TEST_F(MenuTerminal, EveryItemRunsItsAction) {
    for (const Item& item : every_item()) {
        SCOPED_TRACE(label(item));
        const bool exit_item = std::string(item.text) == "Exit";
        std::remove(trace_file().c_str());
        const Conversation c = converse(host_.root(), work_.path(), steps_for(item, exit_item));
        const std::string trace = testsupport::read_text(trace_file());
        EXPECT_EQ(c.exit_code, 0) << c.out;
        EXPECT_EQ(c.unanswered, 0u) << c.out;
        EXPECT_EQ(count_of(c.out, "Invalid input."), 0) << c.out;
        EXPECT_EQ(count_of(trace, "End of input: leaving menu"), 0) << c.out;
        // The item's own answer is the first one traced under its number
        // and text: the items of its path answer only when left.
        const std::string mark = "Menu item " + std::to_string(item.number) + " (" + item.text + ") answered ";
        const size_t at = trace.find(mark);
        ASSERT_NE(at, std::string::npos) << trace;
        const int answer = std::atoi(trace.c_str() + at + mark.size());
        if (answer != item.allowed) {
            EXPECT_NE(answer, 131) << c.out;
        }
        EXPECT_NE(answer, 190) << c.out;
        EXPECT_EQ(count_of(c.out, "Function not implemented."), 0) << c.out;
    }
}

TEST_F(MenuTerminal, AliasItemsAskThenStore) {
    // Port 2 selected; its port alias set, then kept with an empty answer;
    // then its MAC aliases, the physical one kept and the LAA one set.
    const Conversation c = converse(host_.root(), work_.path(),
                                    {{kMenuPrompt, "9"},
                                     {"Select an CNA Port Index: ", "2"},
                                     {kMenuPrompt, "6"},
                                     {kMenuPrompt, "4"},
                                     {kMenuPrompt, "3"},
                                     {"Port_Alias [None]: ", "uplink-b"},
                                     {kMenuPrompt, "3"},
                                     {"Port_Alias [uplink-b]: ", ""},
                                     {kMenuPrompt, "E"},
                                     {kMenuPrompt, "7"},
                                     {"Enter Port_Physical_MAC_Alias [None]: ", ""},
                                     {"Enter Port_LAA_MAC_Alias [None]: ", "laa-b"},
                                     {kMenuPrompt, "E"},
                                     {kMenuPrompt, "E"}});
    EXPECT_EQ(c.exit_code, 0) << c.out;
    EXPECT_EQ(c.unanswered, 0u) << c.out;
    testsupport::expect_in_order(c.out, {"Port_Alias [None]: ", "Successfully saved Port Alias\n", kPause,
                                         "Port_Alias [uplink-b]: ", kPause,
                                         "Physical MAC Address        : 02:4c:56:11:00:01\n",
                                         "Enter Port_Physical_MAC_Alias [None]: ",
                                         "Active/LAA MAC Address      : 02:4c:56:11:00:01\n",
                                         "Enter Port_LAA_MAC_Alias [None]: ", "Successfully saved MAC Alias\n", kPause});
    EXPECT_EQ(count_of(c.out, "Successfully saved Port Alias"), 1) << c.out;
    EXPECT_EQ(count_of(c.out, "Successfully saved MAC Alias"), 1) << c.out;
    const std::string trace = testsupport::read_text(trace_file());
    // An empty answer keeps the value (44); the MAC aliases answer 1 when
    // either was not set.
    EXPECT_EQ(count_of(trace, "Menu item 3 (Change Port Alias Name) answered 0\n"), 1) << trace;
    EXPECT_EQ(count_of(trace, "Menu item 3 (Change Port Alias Name) answered 44\n"), 1) << trace;
    EXPECT_EQ(count_of(trace, "Menu item 7 (Set MAC Aliases) answered 1\n"), 1) << trace;
    const std::string stored = properties();
    EXPECT_EQ(count_of(stored, ".port.1.port.alias=uplink-b\n"), 1) << stored;
    EXPECT_EQ(count_of(stored, ".mac.laa.address.024c56110001.alias=laa-b\n"), 1) << stored;
    EXPECT_EQ(count_of(stored, ".mac.phy.address."), 0) << stored;
}

}  // namespace menu_pty
