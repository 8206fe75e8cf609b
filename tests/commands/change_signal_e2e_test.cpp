// A change told to end just before its first write never begins: the host's
// state stays as it was and the run ends by the signal. One told just after
// its first write runs to its end and tells its result, then the run ends by
// the signal; nothing further (a next port or card, a reset that was to
// follow) begins. The simulated host sends the signal at those two exact
// points of the run's first change.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e_host.h"
#include "image_builder.h"
#include "pty_conversation.h"
#include "testsupport.h"

namespace change_signal {

namespace fs = std::filesystem;

// Every state file of a host, by its path in the host. What a read or a lock
// leaves (registers, the clock, logs of the simulator) is no change.
std::map<std::string, std::string> state_of(const std::string& root) {
    static const std::set<std::string> kNoState = {"clock",       "faults",        "counters",   "sem_keys",
                                                   "crb_regs",    "diag_mode_log", "flash_ops",  "flash_counters",
                                                   "flash_write_open", "flash_sem", "fault_log", "clock.lock"};
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || kNoState.count(e.path().filename().string()) != 0) continue;
        files[fs::relative(e.path(), root).string()] = testsupport::read_text(e.path().string());
    }
    return files;
}

std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    for (const auto& [name, text] : a)
        if (auto it = b.find(name); it == b.end() || it->second != text) out.push_back(name);
    for (const auto& [name, text] : b)
        if (a.find(name) == a.end()) out.push_back(name);
    return out;
}

// A fresh host whose run's first change is signalled just before its first
// write or just after it; its state as it was when armed.
struct SignalledHost {
    explicit SignalledHost(const std::vector<std::string>& adapters = {"--adapters", "r4v,kestra", "--boot", "0,0"})
        : host(adapters), folder(fs::path(host.root()).parent_path().string()) {}
    void image(uint16_t device, const std::string& name) const {
        const auto bytes = flashtest::host_image(device, 4, 10, 12);
        testsupport::write_text(folder + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void arm(bool begun) {
        testsupport::write_text(host.root() + "/sim/faults",
                                std::string("* change ") + (begun ? "after" : "before") + " signal=15\n");
        old_state = state_of(host.root());
    }
    std::string old_text(const std::string& name) const {
        const auto it = old_state.find(name);
        return it == old_state.end() ? std::string() : it->second;
    }
    // The run ended by the signal; told before the first write, nothing of
    // the host changed and `result` was not told; told after it, `changed`
    // is new, `result` told, and no reset followed when `no_reset`.
    void expect_ended(bool begun, int exit_code, const std::string& told, const std::string& said, const char* result,
                      const std::vector<std::string>& changed, bool no_reset) const {
        EXPECT_EQ(exit_code, 128 + SIGTERM) << said;
        const auto new_state = state_of(host.root());
        if (!begun) {
            EXPECT_EQ(differences(old_state, new_state), std::vector<std::string>{}) << said;
            EXPECT_EQ(told.find(result), std::string::npos) << said;
            return;
        }
        EXPECT_NE(told.find(result), std::string::npos) << told << "\n" << said;
        for (const auto& name : changed) EXPECT_TRUE(new_state.at(name) != old_text(name)) << name << "\n" << said;
        if (no_reset) {
            EXPECT_EQ(new_state.at("sim/adapters/r4v0/fwdump").find("resets="), std::string::npos) << said;
        }
    }
    e2e::SimHost host;
    std::string folder;
    std::map<std::string, std::string> old_state;
};

using Files = std::vector<std::pair<std::string, std::string>>;

struct ChangeCase {
    const char* what;
    std::vector<std::string> args;  // "IMG" names the image written beside the host
    uint16_t image_device;          // 0: no image
    const char* image_name;
    const char* result;                     // the line that tells the change's result
    std::vector<std::string> changed;       // state the whole change leaves new
    std::vector<std::string> untouched;     // state of what was not to begin after the signal
    std::vector<std::string> never_after;   // texts of what was not to begin
    bool no_reset = false;                  // the card reset that was to follow does not begin
    Files files = {};                       // written beside the host (name, text) before the run
    Files host_files = {};                  // written in the host (path, text) before the run
    std::vector<std::string> prepare = {};  // a run before the signalled one ("IMG" as above)
    const char* report = nullptr;           // a report beside the host that tells `result`; when
                                            // the change was not begun, the old one stays
};

// A board description that sets one byte of the R4V adapter's board data.
const char* const kBoardFile =
    "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x37331077\n"
    "DEVICE_ID_0 [0-FFFFh] = 8020\n"
    "BYTE [0-FFh] = 7\n"
    "PAD [0-FFh] = 0\n"
    "CHECKSUM [0-FFFFFFFFh] = 0\n";

// The update-inventory tool's row that selects the R4V adapter for its image.
const Files kToolRow = {{"install/zvqtool.cfg", "1077 1077 8020 3733 = 4.10.12\n"}};

const ChangeCase kCases[] = {
    {"beacon of one port", {"-beacon", "1", "on"}, 0, "", "Successfully set Beacon to: Enabled",
     {"sim/if/eth1/requests"}, {}, {}},
    {"beacon of every port", {"-beacon", "on"}, 0, "", "Successfully set Beacon to: Enabled",
     {"sim/if/eth1/requests"}, {"sim/if/eth2/driver", "sim/if/eth3/driver"}, {"2. CNA Port Index"}},
    {"frame size of one port", {"-n", "1", "Frame_Size", "9000"}, 0, "",
     "Successfully saved configured value(s) for 1. CNA Port Index", {"sys/class/net/eth1/mtu"}, {}, {}},
    {"frame size of every port", {"-n", "Frame_Size", "9000"}, 0, "",
     "Successfully saved configured value(s) for 1. CNA Port Index", {"sys/class/net/eth1/mtu"},
     {"sys/class/net/eth2/mtu", "sys/class/net/eth3/mtu", "sys/class/net/eth4/mtu"}, {"2. CNA Port Index"}},
    {"port defaults", {"-rd", "1"}, 0, "", "Successfully restored port default values.",
     {"sim/adapters/r4v0/flash.bin"}, {}, {}},
    {"SR-IOV counts", {"-sriov", "3", "4"}, 0, "", "Successfully saved SR-IOV info.",
     {"sim/adapters/kestra0/flash.bin"}, {}, {}},
    {"parity with the reset after it", {"-parity", "1", "data=enable", "reset=yes"}, 0, "",
     "Successfully set parity for port instance 1.", {"sim/adapters/r4v0/flash.bin"},
     {}, {"About to reset card"}, true},
    {"firmware dump taken", {"-minidump", "1", "md.bin", "force"}, 0, "", "Successfully created FW minidump file",
     {"sim/adapters/r4v0/fwdump"}, {}, {}},
    {"card reset of one card", {"-cardreset", "1"}, 0, "", "Successfully reset card.",
     {"sim/adapters/r4v0/fwdump"}, {}, {}},
    {"card reset of every card", {"-cardreset"}, 0, "", "Successfully reset card.", {"sim/adapters/r4v0/fwdump"},
     {"sim/adapters/kestra0/fwdump"}, {"3. CNA Port Index"}},
    // The resets that were to follow do not begin: a reboot activates the flash.
    {"R4V update, default image, with its reset", {"-flashsupport", "-i", "1", "-a"}, 0x8020, "vn_romimage",
     "a reboot is required to activate this flash update", {"sim/adapters/r4v0/flash.bin"}, {}, {"reset card"},
     true},
    {"R4V update, named image, with its reset", {"-updimages", "1", "reset", "IMG"}, 0x8020, "img.bin",
     "a reboot is required to activate this flash update", {"sim/adapters/r4v0/flash.bin"}, {}, {"reset card"},
     true},
    {"Kestra update, named image", {"-updimages", "3", "noreset", "IMG"}, 0x8030, "img.bin",
     "Updating Adapter VPD... Success", {"sim/adapters/kestra0/flash.bin"}, {}, {}},
    {"update of every adapter", {"-updimages", "noreset", "IMG"}, 0x8020, "img.bin",
     "Updating Adapter VPD... Success", {"sim/adapters/r4v0/flash.bin"}, {"sim/adapters/kestra0/flash.bin"},
     {"3. CNA Port Index"}},
    {"wake-on-LAN of one port", {"-n", "1", "Port_Wake_On_LAN_Option", "1"}, 0, "",
     "Successfully saved configured value(s) for 1. CNA Port Index", {"sim/adapters/r4v0/flash.bin"}, {}, {}},
    {"PXE of one port", {"-n", "1", "Port_PXE_Enable", "off"}, 0, "",
     "Successfully saved configured value(s) for 1. CNA Port Index", {"sim/adapters/r4v0/flash.bin"}, {}, {}},
    {"board data of one card", {"-flashsupport", "-i", "1", "-b", "board.txt"}, 0, "",
     "Successfully updated board cfg.", {"sim/adapters/r4v0/flash.bin"}, {}, {}, false,
     {{"board.txt", kBoardFile}}},
    {"board data of every card", {"-flashsupport", "-i", "ALL", "-b", "board.txt"}, 0, "",
     "Number of cards with failed updates  : 1", {"sim/adapters/r4v0/flash.bin"}, {"sim/adapters/kestra0/flash.bin"},
     {" 3. CNA: 2"}, false, {{"board.txt", kBoardFile}}},
    {"flash-support update of every card", {"-flashsupport", "-i", "ALL", "-a", "IMG"}, 0x8020, "img.bin",
     "Number of cards with failed flash update   : 1", {"sim/adapters/r4v0/flash.bin"},
     {"sim/adapters/kestra0/flash.bin"}, {" 3. CNA: 2"}},
    {"flash-support update of one adapter from its discovery", {"-flashsupport", "-u", "IMG", "in.xml", "out.xml"},
     0x8020, "img.bin", "<action value=\"upgrade\"", {"sim/adapters/r4v0/flash.bin"}, {}, {}, true, {}, {},
     {"-flashsupport", "-d", "IMG", "in.xml"}, "out.xml"},
    {"update-inventory tool on one adapter", {"-zvqtool", "mode=update", "fwup=IMG", "output=stdout"}, 0x8020,
     "img.bin", "<SPStatus result=\"true\">", {"sim/adapters/r4v0/flash.bin"}, {}, {}, true, {}, kToolRow},
};

TEST(ChangeSignalE2E, ToldBeforeItsFirstWriteNoChangeBeginsAndOnceBegunItEndsWhole) {
    for (const ChangeCase& c : kCases) {
        for (const bool begun : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (begun ? ": signal after the first write" : ": signal before it"));
            SignalledHost h;
            std::vector<std::string> args = c.args, prepare = c.prepare;
            if (c.image_device != 0) {
                h.image(c.image_device, c.image_name);
                for (auto* words : {&args, &prepare})
                    for (auto& a : *words)
                        if (a == "IMG" || a == "fwup=IMG") a.replace(a.size() - 3, 3, c.image_name);
            }
            for (const auto& [name, text] : c.files) testsupport::write_text(h.folder + "/" + name, text);
            for (const auto& [path, text] : c.host_files) testsupport::write_text(h.host.root() + "/" + path, text);
            if (!prepare.empty()) {
                const auto p = h.host.lanvora(prepare);
                ASSERT_EQ(p.exit_code, 0) << p.out << p.err;
            }
            const std::string report = c.report != nullptr ? h.folder + "/" + c.report : "";
            if (c.report != nullptr) testsupport::write_text(report, "old report\n");
            h.arm(begun);
            const auto r = h.host.lanvora(args);
            const std::string said = r.out + r.err;
            const std::string told = c.report != nullptr ? testsupport::read_text(report) : said;
            h.expect_ended(begun, r.exit_code, told, said, c.result, c.changed, c.no_reset);
            if (!begun) {
                if (c.report != nullptr) {
                    EXPECT_EQ(told, "old report\n");
                }
                continue;
            }
            const auto new_state = state_of(h.host.root());
            for (const auto& name : c.untouched)
                EXPECT_TRUE(new_state.at(name) == h.old_text(name)) << name << "\n" << said;
            for (const auto& text : c.never_after)
                EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
        }
    }
}

// A change that follows another asks the gate at its own first write: a card
// reset after an update or a parity change, another card's reset, the next
// adapter or card of a set. Signalled just before that write, the first
// change is whole and told, the second never begins and tells nothing, and
// the run ends by the signal.
TEST(ChangeSignalE2E, TheChangeThatFollowsAnotherAsksTheGateAtItsOwnFirstWrite) {
    const std::vector<std::string> kTwoR4v = {"--adapters", "r4v,r4v", "--boot", "0,0"};
    const std::vector<std::string> kTwoKestra = {"--adapters", "kestra,kestra", "--boot", "0,0"};
    const std::vector<std::string> kTwoTazmir = {"--adapters", "tazmir,tazmir"};
    const struct FollowCase {
        const char* what;
        std::vector<std::string> adapters;  // empty: R4V and Kestra
        std::vector<std::string> args;      // "IMG" names the image written beside the host
        uint16_t image_device;              // 0: no image
        const char* image_name;
        const char* fault;
        std::vector<std::string> told;   // lines of the first change, and about it
        std::vector<std::string> never;  // texts of what never began
        std::vector<std::string> changed;
        std::vector<std::string> untouched;
        Files files = {};
    } cases[] = {
        {"R4V update, default image, just before its reset's write", {}, {"-flashsupport", "-i", "1", "-a"}, 0x8020,
         "vn_romimage", "* change before signal=15 after=1\n",
         {"a reboot is required to activate this flash update"}, {"Successfully reset card", "Failed"},
         {"sim/adapters/r4v0/flash.bin"}, {}},
        {"R4V update, named image, just before its reset's write", {}, {"-updimages", "1", "reset", "IMG"}, 0x8020,
         "img.bin", "* change before signal=15 after=1\n", {"a reboot is required to activate this flash update"},
         {"Successfully reset card", "Failed"}, {"sim/adapters/r4v0/flash.bin"}, {}},
        {"parity, just before its reset's write", {}, {"-parity", "1", "data=enable", "reset=yes"}, 0, "",
         "* change before signal=15 after=1\n",
         {"Successfully set parity for port instance 1.", "Reboot is required for the changes to take effect."},
         {"Successfully reset card.", "Flash update", "Failed"}, {"sim/adapters/r4v0/flash.bin"},
         {"sim/adapters/r4v0/fwdump"}},
        {"parity, told during its write", {}, {"-parity", "1", "data=enable", "reset=yes"}, 0, "",
         "* change after signal=15\n",
         {"Successfully set parity for port instance 1.", "Reboot is required for the changes to take effect."},
         {"About to reset card", "Flash update", "Failed"}, {"sim/adapters/r4v0/flash.bin"},
         {"sim/adapters/r4v0/fwdump"}},
        {"card reset of every card, told during the first", kTwoR4v, {"-flashsupport", "-asn", "ALL"}, 0, "",
         "* change after signal=15\n", {"Successful reset for card with serial number: SIM201000000"},
         {"SIM201001001", "Flash update", "adapters failed"}, {"sim/adapters/r4v0/fwdump"},
         {"sim/adapters/r4v1/fwdump"}},
        {"card reset of every card, just before the second's write", kTwoR4v, {"-flashsupport", "-asn", "ALL"}, 0, "",
         "* change before signal=15 after=1\n", {"Successful reset for card with serial number: SIM201000000"},
         {"Successful reset for card with serial number: SIM201001001", "Flash update", "Failed", "adapters failed"},
         {"sim/adapters/r4v0/fwdump"}, {"sim/adapters/r4v1/fwdump"}},
        {"SR-IOV of every adapter, told during the first", kTwoKestra, {"-sriov", "all", "4"}, 0, "",
         "* change after signal=15\n", {"Successfully saved SR-IOV info."},
         {"2. Adapter Serial Number", "Failed/unable"}, {"sim/adapters/kestra0/flash.bin"},
         {"sim/adapters/kestra1/flash.bin"}},
        {"SR-IOV of every adapter, just before the second's write", kTwoKestra, {"-sriov", "all", "4"}, 0, "",
         "* change before signal=15 after=1\n", {"Successfully saved SR-IOV info."}, {"Failed/unable"},
         {"sim/adapters/kestra0/flash.bin"}, {"sim/adapters/kestra1/flash.bin"}},
        {"flash-support update of every card, just before the second's write", kTwoR4v,
         {"-flashsupport", "-i", "ALL", "-a", "IMG"}, 0x8020, "img.bin", "* change before signal=15 after=1\n",
         {"Number of cards with failed flash update   : 1"}, {"Failed to update flash."},
         {"sim/adapters/r4v0/flash.bin"}, {"sim/adapters/r4v1/flash.bin"}},
        {"flash-support PXE of every port, just before the second's write", kTwoR4v,
         {"-flashsupport", "-i", "ALL", "-p1"}, 0, "", "* change before signal=15 after=1\n",
         {"Successfully set PXE as Enabled"}, {"Failed to set PXE"}, {"sim/adapters/r4v0/flash.bin"},
         {"sim/adapters/r4v1/flash.bin"}},
        {"board data of every card, just before the second's write", kTwoR4v,
         {"-flashsupport", "-i", "ALL", "-b", "board.txt"}, 0, "", "* change before signal=15 after=1\n",
         {"Successfully updated board cfg."}, {"Failed to update board cfg."}, {"sim/adapters/r4v0/flash.bin"},
         {"sim/adapters/r4v1/flash.bin"}, {{"board.txt", kBoardFile}}},
        {"DCBX of every port, told during the first", kTwoTazmir, {"-offdcbx"}, 0, "", "* change after signal=15\n",
         {"Successful DCBX disable for 1. CNA Port"}, {"for 2. CNA Port"}, {"sim/adapters/tazmir0/wqm/flash.bin"},
         {"sim/adapters/tazmir1/wqm/flash.bin"}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SignalledHost h = c.adapters.empty() ? SignalledHost() : SignalledHost(c.adapters);
        std::vector<std::string> args = c.args;
        if (c.image_device != 0) {
            h.image(c.image_device, c.image_name);
            for (auto& a : args)
                if (a == "IMG") a = c.image_name;
        }
        for (const auto& [name, text] : c.files) testsupport::write_text(h.folder + "/" + name, text);
        const auto old_state = state_of(h.host.root());
        testsupport::write_text(h.host.root() + "/sim/faults", c.fault);
        const auto r = h.host.lanvora(args);
        const std::string said = r.out + r.err;
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << said;
        for (const auto& line : c.told) EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
        for (const auto& text : c.never) EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
        const auto new_state = state_of(h.host.root());
        for (const auto& name : c.changed) EXPECT_TRUE(new_state.at(name) != old_state.at(name)) << name << "\n" << said;
        for (const auto& name : c.untouched)
            EXPECT_TRUE(new_state.at(name) == old_state.at(name)) << name << "\n" << said;
        // No card was reset but the ones the case resets.
        for (const char* card : {"r4v0", "r4v1"}) {
            const std::string dump = std::string("sim/adapters/") + card + "/fwdump";
            if (old_state.count(dump) == 0 || std::count(c.changed.begin(), c.changed.end(), dump) != 0) continue;
            EXPECT_EQ(new_state.at(dump).find("resets="), std::string::npos) << dump << "\n" << said;
        }
    }
}

}  // namespace change_signal

namespace change_signal {

// An update of two adapters: told before the first one's first write,
// nothing is written and the old report stays; told after it, or just
// before the second one's first write, the first ends new, the second is
// reported as not begun, and the report is whole.
TEST(ChangeSignalE2E, AMultiAdapterUpdateTellsWhatItWroteAndBeginsNoOther) {
    const e2e::SimHost host({"--adapters", "r4v,r4v"});
    const std::string folder = fs::path(host.root()).parent_path().string();
    const auto file = [&folder](const char* name) { return folder + "/" + name; };
    const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
    testsupport::write_text(file("img.bin"), std::string(bytes.begin(), bytes.end()));
    testsupport::write_text(host.root() + "/install/zvqtool.cfg", "1077 1077 8020 3733 = 4.10.12\n");
    const auto d = host.lanvora({"-flashsupport", "-d", file("img.bin"), file("in.xml")});
    ASSERT_EQ(d.exit_code, 0) << d.out << d.err;
    const std::string flash0 = host.root() + "/sim/adapters/r4v0/flash.bin";
    const std::string flash1 = host.root() + "/sim/adapters/r4v1/flash.bin";
    const std::string old0 = testsupport::read_text(flash0), old1 = testsupport::read_text(flash1);

    const auto tool_told = [](const std::string& xml) {
        EXPECT_NE(xml.find("</ZVQExecution>"), std::string::npos) << xml;
        EXPECT_EQ(testsupport::count_of(xml, "<SPStatus result=\"true\">"), 2) << xml;
        EXPECT_EQ(testsupport::count_of(xml, "<SPStatus result=\"false\">"), 2) << xml;
    };
    const struct Mode {
        const char* what;
        std::vector<std::string> args;
        bool to_stdout;
        std::function<void(const std::string&)> told;
    } modes[] = {
        {"flash-support update", {"-flashsupport", "-u", file("img.bin"), file("in.xml"), file("out.xml")}, false,
         [](const std::string& xml) {
             EXPECT_NE(xml.find("</zr_rom_discovery>"), std::string::npos) << xml;
             EXPECT_EQ(testsupport::count_of(xml, "<action value=\"upgrade\""), 1) << xml;
             EXPECT_NE(xml.find("Flash update Error: User Canceled."), std::string::npos) << xml;
         }},
        {"update-inventory tool on one adapter", {"-zvqtool", "mode=update", "fwup=" + file("img.bin"), "output=" + file("out.xml")},
         false, tool_told},
        {"update-inventory tool on standard output",
         {"-zvqtool", "mode=update", "fwup=" + file("img.bin"), "output=stdout"}, true, tool_told},
    };
    const struct Point {
        const char* what;
        const char* fault;
        bool first_written;
    } points[] = {
        {"before the first adapter's first write", "* change before signal=15\n", false},
        {"after the first adapter's first write", "* change after signal=15\n", true},
        {"before the second adapter's first write", "* change before signal=15 after=1\n", true},
    };
    for (const Mode& m : modes) {
        for (const Point& p : points) {
            SCOPED_TRACE(std::string(m.what) + ", signal " + p.what);
            testsupport::write_text(flash0, old0);
            testsupport::write_text(flash1, old1);
            testsupport::write_text(file("out.xml"), "old report\n");
            testsupport::write_text(host.root() + "/sim/faults", p.fault);
            const auto r = host.lanvora(m.args);
            EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
            EXPECT_TRUE(testsupport::read_text(flash1) == old1) << "the second adapter was begun";
            const std::string report = m.to_stdout ? r.out : testsupport::read_text(file("out.xml"));
            if (!p.first_written) {
                EXPECT_TRUE(testsupport::read_text(flash0) == old0) << "the first adapter was written";
                EXPECT_EQ(report.find("</Z"), std::string::npos) << report;
                if (!m.to_stdout) {
                    EXPECT_EQ(report, "old report\n");
                }
                continue;
            }
            EXPECT_TRUE(testsupport::read_text(flash0) != old0) << "the first adapter was not written";
            m.told(report);
        }
    }
}

}  // namespace change_signal

namespace change_signal {

using menu_pty::kMenuPrompt;

// Port level, settings menu: the frame size configured, then saved.
std::vector<menu_pty::Step> settings_saved() {
    std::vector<menu_pty::Step> steps{{kMenuPrompt, "6"}, {kMenuPrompt, "4"}, {kMenuPrompt, "2"}};
    for (const auto& step : menu_pty::port_settings_answers("9000")) steps.push_back(step);
    steps.push_back({kMenuPrompt, "5"});
    steps.push_back({"Only save parameters that were modified? (yes, no) [yes]: ", ""});
    return steps;
}

// A VF setting over every port of two adapters, told during a port's change:
// that change is told and the run ends by the signal; nothing follows it,
// the next adapter's header included. What shows is what an undisturbed run
// shows up to that port's result.
TEST(ChangeSignalE2E, AVfSettingOverEveryPortEndsAtThePortsResult) {
    const std::vector<std::string> kHost = {"--adapters", "kestra:2", "--vfs", "eth1:2", "--vfs", "eth2:2",
                                            "--vfs",      "eth3:2"};
    const std::vector<std::string> kArgs = {"-vfsriov", "all", "1", "vfset_vlanid", "6"};
    const char* const kTold = "Successfully saved VLAN ID\n";
    const auto run = [&](const char* fault) {
        const e2e::SimHost host(kHost);
        const std::string cfg = host.root() + "/install/lanvora.cfg";
        testsupport::write_text(cfg, testsupport::read_text(cfg) + "net.cli.trace.param.lanvora.mask.1.bit.22 = L64-1\n");
        if (fault != nullptr) testsupport::write_text(host.root() + "/sim/faults", fault);
        return host.lanvora(kArgs);
    };
    const auto undisturbed = run(nullptr);
    ASSERT_NE(undisturbed.out.find(" 2. Adapter Serial Number"), std::string::npos) << undisturbed.out;
    const struct {
        const char* what;
        const char* fault;
        int told;  // the changes told
    } cases[] = {
        {"the first port's", "* change after signal=15 times=1\n", 1},
        {"the first adapter's last port's", "* change after signal=15 after=1 times=1\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run(c.fault);
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
        EXPECT_EQ(undisturbed.out.compare(0, r.out.size(), r.out), 0) << r.out << "\n----\n" << undisturbed.out;
        EXPECT_EQ(testsupport::count_of(r.out, kTold), c.told) << r.out;
        const std::string end = kTold;
        EXPECT_TRUE(r.out.size() >= end.size() && r.out.compare(r.out.size() - end.size(), end.size(), end) == 0)
            << r.out;
        EXPECT_EQ(r.out.find(" 2. Adapter Serial Number"), std::string::npos) << r.out;
    }
}

// The menus' update and settings actions at a terminal, told just before
// and just after the first write of their change: as on the command line,
// and the menu is not shown again.
TEST(ChangeSignalE2E, MenuActionsAtATerminal) {
    const struct MenuCase {
        const char* what;
        std::vector<menu_pty::Step> steps;
        const char* result;
        std::vector<std::string> changed;
        bool no_reset;  // the card reset that was to follow does not begin
    } cases[] = {
        {"update of the selected adapter",
         {{kMenuPrompt, "5"},
          {kMenuPrompt, "3"},
          {kMenuPrompt, "1"},
          {"Enter a file name or Hit <RETURN> to abort: ", "img.bin"},
          {"Load Flash (Boot & Firmware images)? (yes, no) [yes]: ", ""},
          {"Activate flash update when update complete (card reset) (yes, no, cancel) [yes]: ", ""}},
         "a reboot is required to activate this flash update",
         {"sim/adapters/r4v0/flash.bin"},
         true},
        {"port settings configured and saved",
         settings_saved(),
         "Successfully saved configured values.",
         {"sys/class/net/eth1/mtu"},
         false},
    };
    for (const MenuCase& c : cases) {
        for (const bool begun : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (begun ? ": signal after the first write" : ": signal before it"));
            SignalledHost h;
            h.image(0x8020, "img.bin");
            h.arm(begun);
            const menu_pty::Conversation r = menu_pty::converse(h.host.root(), h.folder, c.steps);
            h.expect_ended(begun, r.exit_code, r.out, r.out, c.result, c.changed, c.no_reset);
            const size_t told = r.out.find(c.result);
            if (!begun || told == std::string::npos) continue;
            // Neither a pause nor the menu after the result.
            EXPECT_EQ(r.out.find(menu_pty::kPause, told), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(kMenuPrompt, told), std::string::npos) << r.out;
        }
    }
}

}  // namespace change_signal

namespace change_signal {

// An alias is kept in the properties store: the host's shared file, or the
// demo file in the working folder. Its save is a change like any other:
// told before the store's write, nothing is saved and nothing is told;
// told as the write begins or at its sync and rename, the alias is saved
// and its result shows. Either way the run ends by the signal.
TEST(ChangeSignalE2E, AnAliasIsSavedWholeOrNotAtAll) {
    using menu_pty::Step;
    const struct AliasForm {
        const char* what;
        std::vector<std::string> args;  // on the command line, else in the menus
        std::vector<Step> steps;
        const char* value;   // the alias set
        const char* result;  // the line that tells it was saved
    } forms[] = {
        {"CNA alias", {"-nh", "1", "CNA_Alias", "sig-a"}, {}, "sig-a", "CNA_Alias                 : sig-a"},
        {"port alias", {"-n", "1", "Port_Alias", "sig-p"}, {}, "sig-p",
         "Successfully saved configured value(s) for 1. CNA Port Index"},
        {"physical MAC alias", {"-n", "1", "Port_Physical_MAC_Alias", "sig-ph"}, {}, "sig-ph",
         "Successfully saved configured value(s) for 1. CNA Port Index"},
        {"LAA MAC alias", {"-n", "1", "Port_LAA_MAC_Alias", "sig-la"}, {}, "sig-la",
         "Successfully saved configured value(s) for 1. CNA Port Index"},
        {"menu: Change CNA Alias Name",
         {},
         {{kMenuPrompt, "5"}, {kMenuPrompt, "2"}, {"CNA_Alias [", "sig-a"}},
         "sig-a",
         "Successfully saved CNA Alias"},
        {"menu: Change Port Alias Name",
         {},
         {{kMenuPrompt, "6"}, {kMenuPrompt, "4"}, {kMenuPrompt, "3"}, {"Port_Alias [", "sig-p"}},
         "sig-p",
         "Successfully saved Port Alias"},
        {"menu: Set MAC Aliases",
         {},
         {{kMenuPrompt, "6"},
          {kMenuPrompt, "7"},
          {"Enter Port_Physical_MAC_Alias [", "sig-ph"},
          {"Enter Port_LAA_MAC_Alias [", "sig-la"}},
         "sig-ph",
         "Successfully saved MAC Alias"},
    };
    const struct Point {
        const char* what;
        const char* fault;
        bool begun;
    } points[] = {
        {"just before the store's write", "* change before signal=15\n", false},
        {"as the store's write begins", "* change after signal=15\n", true},
        {"at the store's sync and rename", "* commit agent.properties signal=15\n", true},
    };
    for (const bool demo : {false, true}) {
        for (const AliasForm& f : forms) {
            for (const Point& p : points) {
                SCOPED_TRACE(std::string(demo ? "demo file, " : "host's file, ") + f.what + ", signal " + p.what);
                SignalledHost h;
                const std::string store =
                    demo ? h.folder + "/agent.properties" : h.host.root() + "/etc/agent.properties";
                testsupport::write_text(
                    store, demo ? testsupport::read_text(LANVORA_SOURCE_DIR "/demo/agent.properties") : "");
                // The ports are registered in the store before the signalled run.
                const auto prepared = h.host.lanvora({"-n", "1", "Port_Alias", "old"});
                ASSERT_EQ(prepared.exit_code, 0) << prepared.out << prepared.err;
                const std::string old_store = testsupport::read_text(store);
                testsupport::write_text(h.host.root() + "/sim/faults", p.fault);
                const auto host_before = state_of(h.host.root());
                std::string said;
                int exit_code = -1;
                if (f.steps.empty()) {
                    const auto r = h.host.lanvora(f.args);
                    said = r.out + r.err;
                    exit_code = r.exit_code;
                } else {
                    const menu_pty::Conversation c = menu_pty::converse(h.host.root(), h.folder, f.steps);
                    said = c.out;
                    exit_code = c.exit_code;
                }
                EXPECT_EQ(exit_code, 128 + SIGTERM) << said;
                const std::string new_store = testsupport::read_text(store);
                // No failure is told, whether or not the alias was saved.
                for (const char* failure : {"Failed", "Unable", "Error"})
                    EXPECT_EQ(said.find(failure), std::string::npos) << failure << "\n" << said;
                std::vector<std::string> host_changed = differences(host_before, state_of(h.host.root()));
                if (!p.begun) {
                    EXPECT_TRUE(new_store == old_store) << "the alias was saved";
                    EXPECT_EQ(host_changed, std::vector<std::string>{});
                    EXPECT_EQ(said.find(f.result), std::string::npos) << said;
                    continue;
                }
                EXPECT_EQ(testsupport::count_of(new_store, std::string("=") + f.value + "\n"), 1) << new_store;
                EXPECT_EQ(testsupport::count_of(said, f.result), 1) << said;
                EXPECT_EQ(host_changed, demo ? std::vector<std::string>{}
                                             : std::vector<std::string>{"etc/agent.properties"});
                // Nothing after the result: no further alias (the menu's LAA
                // one after the physical one), pause or menu.
                if (!f.steps.empty()) {
                    EXPECT_EQ(new_store.find("=sig-la\n"), std::string::npos) << new_store;
                }
                const size_t told = said.find(f.result);
                if (told == std::string::npos) continue;
                const size_t rest = said.find('\n', told);
                EXPECT_EQ(rest == std::string::npos ? rest : said.find_first_not_of(" \r\n", rest), std::string::npos)
                    << said;
            }
        }
    }
}

}  // namespace change_signal

namespace change_signal {

// What one command line asks of one port or adapter (an alias and the
// settings, two aliases, a capture state and its level) is one change. The
// run is signalled just before each of its change calls' first writes in
// turn (K = 0, 1, ...) and just after the first: every item whose first
// write came before the signal ends whole, exactly as the one-item form of
// the command leaves it, and tells its result; the item the signal met
// before its first write, and every item after it, is untouched and tells
// nothing. Nothing is printed that an undisturbed run would not print.
TEST(ChangeSignalE2E, EveryWriteOfOneItemsRequestOrNone) {
    const std::vector<std::string> kKestra = {"--adapters", "kestra"};
    const std::vector<std::string> kR4v = {"--adapters", "r4v", "--boot", "0,0"};
    const std::vector<std::string> kVfs = {"--adapters", "kestra", "--vfs", "eth1:3"};
    std::string vf_bits;
    for (int bit = 20; bit <= 23; ++bit)
        vf_bits += "net.cli.trace.param.lanvora.mask.1.bit." + std::to_string(bit) + " = L64-1\n";
    // The menus: port 1's "SR-IOV TEST" (VLAN, bandwidth bounds, MAC, spoof
    // checking, saved), and its settings with a new frame size, saved.
    const std::string kVfDialogue = "6\n9\n1\n1\n256\n10\n40\n02:00:00:00:00:09\n0\nyes\n\nE\nE\nE\n";
    std::string settings_saved = "6\n4\n2\n9000\n";
    for (int answer = 0; answer < 9; ++answer) settings_saved += "\n";  // eight settings, the pause
    settings_saved += "5\n\n\nE\nE\nE\n";
    const Files kDumpMask = {{"install/lanvora.cfg", "net.cli.trace.param.lanvora.mask.1.bit.27 = L64-1\n"}};
    const Files kStore = {{"etc/agent.properties", "host.x=1\n"}};
    // The store's registration of the ports, made before the signalled run.
    const std::vector<std::string> kRegistered = {"-n", "1", "Port_Alias", "old"};
    struct Item {
        int calls;                      // change calls it makes
        std::vector<std::string> args;  // the command for this item alone
        std::string input = {};         // with no words: the menus' answers
    };
    const struct ItemCase {
        const char* what;
        std::vector<std::string> adapters;
        Files host_files;
        std::vector<std::string> prepare;
        std::vector<std::string> args;
        const char* result;  // told once by each item made whole
        std::vector<Item> items;
    } cases[] = {
        {"dump capture state and level of one port", kKestra, kDumpMask, {"-minidump_mask", "set", "1", "off", "2"},
         {"-minidump_mask", "set", "1", "on", "5"}, "Dump Level         : 5 (0x3f)",
         {{2, {"-minidump_mask", "set", "1", "on", "5"}}}},
        {"dump capture state and level of every port", kKestra, kDumpMask, {"-minidump_mask", "set", "all", "off", "2"},
         {"-minidump_mask", "set", "all", "on", "5"}, "Dump Level         : 5 (0x3f)",
         {{2, {"-minidump_mask", "set", "1", "on", "5"}}, {2, {"-minidump_mask", "set", "2", "on", "5"}}}},
        {"port alias and frame size", kR4v, kStore, kRegistered, {"-n", "1", "Port_Alias", "abc", "Frame_Size", "9000"},
         "Successfully saved configured value(s) for 1. CNA Port Index",
         {{2, {"-n", "1", "Port_Alias", "abc", "Frame_Size", "9000"}}}},
        {"both MAC aliases", kR4v, kStore, kRegistered,
         {"-n", "1", "Port_Physical_MAC_Alias", "ph1", "Port_LAA_MAC_Alias", "la1"},
         "Successfully saved configured value(s) for 1. CNA Port Index",
         {{2, {"-n", "1", "Port_Physical_MAC_Alias", "ph1", "Port_LAA_MAC_Alias", "la1"}}}},
        {"three aliases and frame size", kR4v, kStore, kRegistered,
         {"-n", "1", "Port_Alias", "abc", "Port_Physical_MAC_Alias", "ph1", "Port_LAA_MAC_Alias", "la1", "Frame_Size",
          "9000"},
         "Successfully saved configured value(s) for 1. CNA Port Index",
         {{4,
           {"-n", "1", "Port_Alias", "abc", "Port_Physical_MAC_Alias", "ph1", "Port_LAA_MAC_Alias", "la1", "Frame_Size",
            "9000"}}}},
        {"port alias and frame size of every port", kR4v, kStore, kRegistered,
         {"-n", "Port_Alias", "abc", "Frame_Size", "9000"},
         "Successfully saved configured value(s) for ",
         {{2, {"-n", "1", "Port_Alias", "abc", "Frame_Size", "9000"}},
          {2, {"-n", "2", "Port_Alias", "abc", "Frame_Size", "9000"}}}},
        {"adapter alias", kR4v, kStore, kRegistered, {"-nh", "1", "CNA_Alias", "lab1"},
         "CNA_Alias                 : lab1", {{1, {"-nh", "1", "CNA_Alias", "lab1"}}}},
        {"SR-IOV counts", kKestra, {}, {}, {"-sriov", "1", "4"}, "Successfully saved SR-IOV info.",
         {{1, {"-sriov", "1", "4"}}}},
        {"parity, both kinds", kR4v, {}, {}, {"-parity", "1", "data=enable", "instruct=enable"},
         "Successfully set parity for port instance 1.", {{1, {"-parity", "1", "data=enable", "instruct=enable"}}}},
        {"port defaults", kR4v, {}, {}, {"-rd", "1"}, "Successfully restored port default values.",
         {{1, {"-rd", "1"}}}},
        {"menu: a VF's four settings", kVfs, {{"install/lanvora.cfg", vf_bits}}, {}, {},
         "Successfully saved value(s)", {{4, {}, kVfDialogue}}},
        {"menu: port settings saved", kR4v, {}, {}, {}, "Successfully saved configured values.",
         {{1, {}, settings_saved}}},
        {"VF bandwidth", kKestra, {{"sim/if/eth1/vfs", "02:00:00:00:00:01 0 0 1\n00:00:00:00:00:00 0 0 0\n"}},
         {"-sriov", "all", "2"}, {"-sriov", "1", "1", "vfset_bandwidth", "10,80"},
         "Successfully saved Minimum and Maximum Bandwidth",
         {{1, {"-sriov", "1", "1", "vfset_bandwidth", "10,80"}}}},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A host as the case needs it, then the runs of `runs` on it.
        const auto host_after = [&c](const std::vector<const Item*>& runs, const char* fault) {
            auto h = std::make_unique<SignalledHost>(c.adapters);
            for (const auto& [path, text] : c.host_files) {
                const std::string name = h->host.root() + "/" + path;
                testsupport::write_text(name, (path == "install/lanvora.cfg" ? testsupport::read_text(name) : "") + text);
            }
            if (!c.prepare.empty()) {
                const auto p = h->host.lanvora(c.prepare);
                EXPECT_EQ(p.exit_code, 0) << p.out << p.err;
            }
            for (const Item* item : runs) {
                const auto r = h->host.lanvora(item->args, item->input);
                EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            }
            h->old_state = state_of(h->host.root());
            if (fault != nullptr) testsupport::write_text(h->host.root() + "/sim/faults", fault);
            return h;
        };
        // What the host holds once the first `whole` items were made, each alone.
        std::vector<std::map<std::string, std::string>> made;
        std::vector<const Item*> item_runs;
        for (size_t whole = 0; whole <= c.items.size(); ++whole) {
            made.push_back(host_after(item_runs, nullptr)->old_state);
            if (whole < c.items.size()) item_runs.push_back(&c.items[whole]);
        }
        // The menus are answered as their one item is.
        const std::string input = c.args.empty() ? c.items.front().input : "";
        const auto undisturbed_host = host_after({}, nullptr);
        const auto undisturbed = undisturbed_host->host.lanvora(c.args, input);
        ASSERT_EQ(undisturbed.exit_code, 0) << undisturbed.out << undisturbed.err;
        EXPECT_EQ(differences(state_of(undisturbed_host->host.root()), made.back()), std::vector<std::string>{});

        int calls = 0;
        for (const Item& item : c.items) calls += item.calls;
        for (int k = -1; k <= calls; ++k) {
            // -1: just after the first write; `calls`: no change call is left
            // to signal, the run ends undisturbed.
            const std::string fault = k < 0 ? std::string("* change after signal=15\n")
                                            : "* change before signal=15 after=" + std::to_string(k) + "\n";
            SCOPED_TRACE(fault);
            const auto h = host_after({}, fault.c_str());
            const auto r = h->host.lanvora(c.args, input);
            const std::string said = r.out + r.err;
            if (k == calls) {
                EXPECT_EQ(r.exit_code, 0) << "more change calls than the table says\n" << said;
                continue;
            }
            EXPECT_EQ(r.exit_code, 128 + SIGTERM) << said;
            EXPECT_EQ(undisturbed.out.compare(0, r.out.size(), r.out), 0) << r.out;
            EXPECT_EQ(undisturbed.err.compare(0, r.err.size(), r.err), 0) << r.err;
            size_t whole = 0;
            for (int first = 0; whole < c.items.size() && (k < 0 ? whole == 0 : first < k); ++whole)
                first += c.items[whole].calls;
            EXPECT_EQ(differences(state_of(h->host.root()), made[whole]), std::vector<std::string>{}) << said;
            EXPECT_EQ(testsupport::count_of(said, c.result), static_cast<int>(whole)) << said;
        }
    }
}

}  // namespace change_signal
