// "-sriov" end to end: the real program on simulated hosts, whose Kestra
// adapters keep their SR-IOV counts in flash (R4V and Tazmir adapters have
// no SR-IOV).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_cache.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;
using testsupport::RunResult;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// One simulated host in its own temporary directory. Successive runs on the same object work on
// the same host root, so what one run saves the next run reads back; the tests on stored counts
// depend on that. A fresh object starts from the state its options describe.
class Host {
public:
    explicit Host(const std::vector<std::string>& options) : host_(dir_.file("host"), options) {}
    // The empty fourth argument is the input text, the place where the menu test passes its
    // answers, so a run with a switch has nothing typed to it.
    RunResult run(const std::vector<std::string>& words) const {
        return testsupport::run_program("lanvora", words, host_.root(), "", dir_.path());
    }
    // Standard output and error as one text.
    RunResult sriov(std::vector<std::string> words) const {
        // The words come by value, so the switch goes in front of a copy and the caller's table
        // row stays as it was.
        words.insert(words.begin(), "-sriov");
        RunResult r = run(words);
        // The error text is put after all of the output. An order check on the joined text
        // therefore says nothing about how the two streams were interleaved.
        r.out += r.err;
        return r;
    }
    const std::string& root() const { return host_.root(); }

private:
    // Must stay above host_: members are built in the order of declaration and host_ takes its
    // path from dir_. Destruction runs the other way, so the directory object outlives the host.
    testsupport::TempDir dir_;
    testsupport::hostcache::Host host_;
};

// Gives the word directly behind the first occurrence of the label, or an empty string when the
// label is missing. The label has to include the padding and the blank after the colon, since a
// search that starts on a blank would stop at once and give an empty word.
std::string word_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const size_t start = at + label.size();
    // If neither a blank nor a line end follows, the length computed from npos is far too large
    // and substr cuts it to the rest of the text. For "MAC: 02:00\n" and the label "MAC: " the
    // result is "02:00".
    return text.substr(start, text.find_first_of(" \n", start) - start);
}

// Words a switch refuses with 100 before it shows any adapter.
struct Refused {
    // The words behind the switch, without the switch itself; expect_refused puts that in front,
    // so one table can serve "-sriov", "-vfsriov" or "-vpsriov".
    std::vector<std::string> words;
    const char* message;  // null: none of its own
};
// Runs one refused command and checks three things: the exit code 100, the message, and that no
// adapter header was printed, which shows that the words are judged before the adapters are
// listed.
void expect_refused(const Host& host, const char* word, const Refused& c) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), word);
    std::string named;
    // The whole command becomes the trace text, so a failure inside a table loop names the row it
    // came from.
    for (const std::string& w : words) named += w + " ";
    SCOPED_TRACE(named);
    const RunResult r = host.run(words);
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    if (c.message) {
        // This run does not go through sriov(), so the streams are still apart and the message has
        // to be on standard output.
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
    } else {
        // A row without a message also demands that no "Suspected" line appears on either stream;
        // the exit code alone reports the refusal.
        EXPECT_FALSE(has(r.out + r.err, "Suspected")) << r.out << r.err;
    }
    EXPECT_FALSE(has(r.out + r.err, "Adapter Serial Number")) << r.out;
}

// The round brackets matter: with braces the string would be built from a list of two characters
// instead of 64 stars.
const std::string kStars(64, '*');
// Built from kStars, so it has to stay below it: globals of one source file are initialised from
// top to bottom.
const std::string kReboot = "\n" + kStars + "\n***\n*** The system must be rebooted for the change to take effect.\n***\n" +
                            kStars + "\n\n";

TEST(SriovSwitch, UsageAtStartUp) {
    const Host host({"--adapters", "kestra"});
    // No words at all and "status" without a target both end in the usage text with exit code 0,
    // not in a refusal. The first element spells out its type because the element type of the list
    // is deduced from it.
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"status"}}) {
        const RunResult r = host.sriov(words);
        EXPECT_EQ(r.exit_code, 0);
        // Searching backwards from position 0 can only match at the very start, so a single
        // character printed before the usage text fails the test.
        EXPECT_EQ(r.out.rfind("\nUsage for tessix -pr nic -sriov\n", 0), 0u) << r.out;  // before any adapter is loaded
    }
}

TEST(SriovSwitch, RefusedWords) {
    const Host host({"--adapters", "kestra"});
    // 4294967304 is 2^32 + 8. Cut to 32 bits it would turn into 8, a count the switch accepts, so
    // these rows fail if a number is narrowed before its range is checked.
    const Refused cases[] = {
        {{"0", "status"}, "Suspected cna_port_inst: 0\n"},
        {{"1", "maybe"}, "Suspected value following -sriov switch: maybe\n"},
        {{"1", "status", "x"}, "Suspected value following -sriov switch: x\n"},
        {{"1", "status", "ports", "x"}, nullptr},
        {{"a:b", "status"}, "Suspected value following -sriov switch: a:b\n"},
        // Numbers beyond the integer range are refused, not wrapped.
        {{"99999999999", "status"}, "Suspected value following -sriov switch: 99999999999\n"},
        {{"all", "4294967304"}, "Suspected value following -sriov switch: 4294967304\n"},
        {{"all", "8,4294967304"}, "Suspected value following -sriov switch: 8,4294967304\n"},
        {{"all", "-8"}, "Suspected value following -sriov switch: -8\n"},
    };
    for (const Refused& c : cases) expect_refused(host, "-sriov", c);
}

TEST(SriovSwitch, NoAdapters) {
    const Host host({"--adapters", "none"});
    const RunResult r = host.sriov({"all", "status"});
    // The words are valid here, so the code differs from the 100 of a refused word.
    EXPECT_EQ(r.exit_code, 103) << r.out;
    EXPECT_TRUE(has(r.out, "No CNAs Detected in system\n")) << r.out;
}

TEST(SriovSwitch, AdaptersWithoutSriovAreSkippedUnlessAllAll) {
    const Host host({"--adapters", "r4v,tazmir"});
    RunResult r = host.sriov({"all", "status"});
    // With "all", adapters that have no SR-IOV do not count as found, and a host with nothing else
    // ends like one whose target does not exist.
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_TRUE(has(r.out, "Adapter not found.\n")) << r.out;

    r = host.sriov({"allall", "status"});
    // "allall" does list both adapters, yet neither can answer the status request, so the run as a
    // whole still reports failure.
    EXPECT_EQ(r.exit_code, 195) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 2) << r.out;
    // An adapter may answer with either of the two texts. The counts are added so that the test
    // asks for one answer per adapter without fixing which adapter gives which.
    EXPECT_EQ(count_of(r.out, "Adapter supports SR-IOV                   : No\n") + count_of(r.out, "\nUnknown\n"), 2);
    EXPECT_EQ(count_of(r.out, "Not supported for this CNA/port/OS.\n"), 2);
    EXPECT_FALSE(has(r.out, "Adapter not found."));
}

TEST(SriovSwitch, CountsStoredInFlashAndShownByStatus) {
    const Host host({"--adapters", "kestra"});
    // The state before anything is saved: both counts are 0 and the adapter reads as disabled. The
    // maximum of 64 shown here is the limit that the range tests below rely on.
    RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {" " + std::string(87, '-') + "\n", " 1. Adapter Serial Number: ",
                            "Adapter supports SR-IOV                   : Yes\n",
                            "SR-IOV Adapter Status                     : Disabled\n",
                            "Number of VFs on Port 1                   : 0\n",
                            "Number of VFs on Port 2                   : 0\n",
                            "Maximum Virtual Functions per Port        : 64\n", "Successfully got SR-IOV info.\n"});
    // The driver line is left out while the adapter is disabled; the loop below checks that it
    // appears together with the enabled state.
    EXPECT_FALSE(has(r.out, "SR-IOV Driver Status"));

    // The trailing "ports" adds a line for each physical port. Those lines count the physical port
    // from 0 but the port index, which is what a target word names, from 1.
    r = host.sriov({"all", "8", "ports"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {"      Physical Port: 0 (Port index: 1) MAC: ", "      Physical Port: 1 (Port index: 2) MAC: ",
                            "About to save VF values ...\n", "The VFs value to be set for Port 1 is 8\n",
                            "The VFs value to be set for Port 2 is 8\n", kReboot, "Successfully saved SR-IOV info.\n"});

    // The rows run one after another on the same host, so each one overwrites the counts of the
    // row before. One count goes to both ports, a pair goes to port 1 and port 2, "on" means 8 on
    // both and "off" means 0 on both. A single count above 0 is enough for the adapter to be
    // enabled, as "0,5" and "64,0" show.
    const struct {
        std::vector<std::string> words;
        const char* vf1;
        const char* vf2;
        bool enabled;
    } cases[] = {
        {{"all", "8"}, "8", "8", true},   {{"all", "8,16"}, "8", "16", true}, {{"all", "0,5"}, "0", "5", true},
        {{"all", "off"}, "0", "0", false}, {{"all", "on"}, "8", "8", true},   {{"all", "64,0"}, "64", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        r = host.sriov(c.words);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "Successfully saved SR-IOV info.\n")) << r.out;
        // The values are read back by a second run of the program, so they must have been stored
        // on the host and not just held in memory by the run that saved them.
        r = host.sriov({"all", "status"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(word_after(r.out, "Number of VFs on Port 1                   : "), c.vf1);
        EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), c.vf2);
        EXPECT_EQ(has(r.out, "SR-IOV Adapter Status                     : Enabled\n"), c.enabled) << r.out;
        EXPECT_EQ(has(r.out, "SR-IOV Driver Status                      : Enabled\n"), c.enabled);
    }
}

TEST(SriovSwitch, CountsOutOfRangeStoreNothing) {
    const Host host({"--adapters", "kestra"});
    // Stores two different counts that are neither 0 nor the 8 tried below, so the last check can
    // tell untouched values from cleared, overwritten or swapped ones. If this step fails the rest
    // proves nothing, hence the ASSERT.
    ASSERT_EQ(host.sriov({"all", "4,6"}).exit_code, 0);
    RunResult r = host.sriov({"all", "65"});
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"The VFs value to be set for Port 1 is 65\n",
                            "VFs (65) value is out of range. Expected values: 0 ... 64\n", "Configuration abondoned.\n",
                            "Failed/unable to save SR-IOV values.\n"});
    // The first bad count ends the work on the adapter, so port 2 is never mentioned.
    EXPECT_FALSE(has(r.out, "for Port 2"));

    // Here port 1 gets a valid 8 and only port 2 is out of range. The 8 must not be stored either:
    // both counts are saved together or not at all.
    r = host.sriov({"all", "8,65"});
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"The VFs value to be set for Port 1 is 8\n", "The VFs value to be set for Port 2 is 65\n",
                            "VFs (65) value is out of range. Expected values: 0 ... 64\n", "Configuration abondoned.\n"});
    // The reboot notice belongs to a saved change, so it must not appear after a refused one.
    EXPECT_FALSE(has(r.out, "rebooted"));

    // Still 4 and 6 after both failed attempts; a saved half of "8,65" would show as 8 on port 1.
    r = host.sriov({"all", "status"});
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 1                   : "), "4");
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), "6");
}

TEST(SriovSwitch, Ranges) {
    const Host host({"--adapters", "kestra,r4v"});
    const RunResult r = host.sriov({"all", "ranges"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The R4V adapter is passed over and does not spoil the exit code, because the Kestra adapter
    // could answer.
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1);
    expect_in_order(r.out, {"Port 1 VFs allowed values: 0 ... 64\n", "Port 2 VFs allowed values: 0 ... 64\n"});
}

TEST(SriovSwitch, TargetsByPortMacAndSerialNumber) {
    // Two adapters with two ports each: port indexes 1 and 2 belong to the first, 3 and 4 to the
    // second.
    const Host host({"--adapters", "kestra,kestra"});
    const RunResult all = host.sriov({"all", "status", "ports"});
    ASSERT_EQ(all.exit_code, 0) << all.out;
    ASSERT_EQ(count_of(all.out, "Adapter Serial Number: "), 2);
    // Cuts off everything before the second adapter, since word_after takes the first match and
    // would otherwise return the serial number of the first adapter.
    const std::string second = all.out.substr(all.out.find(" 2. Adapter Serial Number: "));
    const std::string serial = word_after(second, "Adapter Serial Number: ");
    const std::string mac = word_after(second.substr(second.find("(Port index: 4)")), "MAC: ");
    ASSERT_FALSE(serial.empty());
    // Six pairs of digits and five colons make 17 characters; another length means that the wrong
    // word was cut out.
    ASSERT_EQ(mac.size(), 17u);
    // The same address without colons. It is taken for a MAC address only if it contains a
    // hexadecimal letter, because twelve plain digits are read as a port number.
    std::string bare_mac;
    for (char c : mac)
        if (c != ':') bare_mac += c;
    std::string lower_serial = serial;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : lower_serial) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // Either port, either spelling of the MAC address and the serial number all lead to the same
    // adapter. The last two rows are well formed but match nothing: "5" is one past the four
    // ports, and the address is on neither adapter.
    const struct {
        std::string target;
        int code;  // 0: the second adapter alone
    } cases[] = {
        {"3", 0}, {"4", 0}, {mac, 0}, {bare_mac, 0}, {serial, 0}, {"5", 100}, {"0a0b0c0d0e0f", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const RunResult r = host.sriov({c.target, "status"});
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        if (c.code == 0) {
            EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1) << r.out;
            // The adapter keeps its number 2 although it is the only one listed; the numbering
            // does not restart for the selection.
            EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: " + serial)) << r.out;
        } else {
            EXPECT_TRUE(has(r.out, "Adapter not found.\n")) << r.out;
        }
    }
    // A serial number is compared with case.
    if (lower_serial != serial) {
        EXPECT_EQ(host.sriov({lower_serial, "status"}).exit_code, 100);
    }
}

TEST(SriovSwitch, DisabledAdapterDoesNotEndThePhysicalFunctionWalk) {
    const Host host({"--adapters", "kestra,kestra"});
    // Port 3 belongs to the second adapter, so that one is enabled and the first stays disabled.
    // The walk thus meets the disabled adapter before the enabled one.
    ASSERT_EQ(host.sriov({"3", "on"}).exit_code, 0);
    const RunResult r = host.sriov({"all", "pfinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {" 1. Adapter Serial Number: ", "SR-IOV is disabled on this adapter (",
                            " 2. Adapter Serial Number: ", "\nPhysical Port 1 Physical Function 0\n",
                            "   Number of VFs                     : NA\n", "\nPhysical Port 2 Physical Function 1\n",
                            "Successfully got SR-IOV info.\n"});
    // Exactly one such line: the first adapter is reported as disabled, and the second gets its
    // physical functions listed.
    EXPECT_EQ(count_of(r.out, "SR-IOV is disabled on this adapter"), 1);
}

TEST(SriovSwitch, AdapterWithoutShownPortsHidesNoLaterAdapter) {
    // Zero MAC addresses on eth1 and eth2 take both ports of the first adapter out of the listing,
    // which leaves that adapter with nothing to show.
    const Host host({"--adapters", "kestra,kestra", "--set", "eth1:mac=00:00:00:00:00:00", "--set",
                     "eth2:mac=00:00:00:00:00:00"});
    RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1) << r.out;
    // The hidden adapter still uses up number 1, so the visible one is listed as 2.
    EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: ")) << r.out;
    // Port indexes behave differently from adapter numbers: hidden ports take none, so index 1 now
    // selects the second adapter.
    r = host.sriov({"1", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: ")) << r.out;
}

// Of the sixteen functions of this adapter the model shows eight ports; the
// others are passed over, not taken for the end of the adapter.
TEST(SriovSwitch, FunctionsTheModelDoesNotShowArePassedOver) {
    const Host host({"--adapters", "vintra16"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
    RunResult r = host.sriov({"all", "8,4", "ports"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Eight lines, with indexes from 1 to 8, prove that the walk went on past the functions that
    // are not shown and neither stopped early nor listed them.
    EXPECT_EQ(count_of(r.out, "      Physical Port: "), 8) << r.out;
    expect_in_order(r.out, {"(Port index: 1)", "(Port index: 8)", "Successfully saved SR-IOV info.\n"});
    r = host.sriov({"8", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The pair "8,4" gives the second port of an adapter 4, and the status reached through port
    // index 8 shows that this value was stored.
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), "4") << r.out;
}

}  // namespace

namespace {

// A Kestra host with SR-IOV enabled and three VFs on its first port, their
// state as the host's `ip` tool reports it.
class VfHost : public Host {
public:
    // The counts are enabled first and the state of the VFs is written afterwards. EXPECT is used
    // because ASSERT returns from the function, which a constructor does not allow; a failure is
    // recorded and the test goes on.
    VfHost() : Host({"--adapters", "kestra"}) {
        EXPECT_EQ(sriov({"all", "3"}).exit_code, 0);
        // One line for each VF: MAC address, VLAN ID, minimum bandwidth and the spoof check flag.
        // The three lines differ so that a mixed-up row or field shows.
        testsupport::write_text(root() + "/sim/if/eth1/vfs",
                                "02:00:00:00:00:01 0 0 1\n00:00:00:00:00:00 0 0 0\n02:00:00:00:00:03 5 0 0\n");
    }
    // Reads the file anew on each call, so it shows what the last run of the program left there.
    std::string vfs() const { return testsupport::read_text(root() + "/sim/if/eth1/vfs"); }
};

// The number in brackets counts from 1 and is the one the user types; the function ID counts from
// 0.
const std::string kVfLine1 =
    " (  1) VF Function ID   0  MAC Address: 02:00:00:00:00:01  VLAN ID:   0  Bandwidth(min-max):   0-  0 Name: NA\n";
// A zero MAC address is shown as "None", padded to the width of a real address so that the columns
// stay aligned.
const std::string kVfLine2 =
    " (  2) VF Function ID   1  MAC Address: None               VLAN ID:   0  Bandwidth(min-max):   0-  0 Name: NA\n";
const std::string kVfLine3 =
    " (  3) VF Function ID   2  MAC Address: 02:00:00:00:00:03  VLAN ID:   5  Bandwidth(min-max):   0-  0 Name: NA\n";

}  // namespace

TEST(SriovVfSwitch, ListsAndDetails) {
    const VfHost host;
    RunResult r = host.sriov({"1", "all", "vflist"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {"Virtual Function List for CNA Model: VN8342    SN: SIM301000000      Physical Port 0 "
                            "Physical Function   0 (CNA Port Instance 1)\n\n",
                            kVfLine1, kVfLine2, kVfLine3});

    // One selected VF: shown, and the walk ends there.
    r = host.sriov({"1", "2", "VFLIST"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, kVfLine2)) << r.out;
    EXPECT_FALSE(has(r.out, kVfLine1) || has(r.out, kVfLine3)) << r.out;

    r = host.sriov({"1", "5", "vflist"});
    // 5 passes the check of the words, since numbers up to 63 are accepted, but this port has
    // three VFs. The failure comes from the lookup, hence 195 and not 100.
    EXPECT_EQ(r.exit_code, 195) << r.out;
    EXPECT_TRUE(has(r.out, "VF num 5 not found.\n")) << r.out;

    r = host.sriov({"1", "1", "vfinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "\nVirtual Function Info for CNA Model: VN8342    SN: SIM301000000      Physical Port 0 "
                           "Physical Function   0 CNA Port Instance 1\n\nVirtual Function ID: 0\n"
                           "     Name                      : NA\n"
                           "     VPort ID                  : 0\n"
                           "     Minimum bandwidth         : 0\n"
                           "     Maximum bandwidth         : 0\n"
                           "     VF MAC address            : 02:00:00:00:00:01\n"
                           "     RSS Support               : disabled\n"
                           "     Anti MAC spoofing support : enabled\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "VLAN Support")) << r.out;  // the PF reports none

    // "vfstatus" gives the same detailed blocks as "vfinfo", and "all" repeats the block for each
    // of the three VFs.
    r = host.sriov({"1", "all", "vfstatus"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Virtual Function ID: "), 3) << r.out;
    EXPECT_TRUE(has(r.out, "     VF MAC address            : None\n")) << r.out;

    // The target is port 1, yet the answer covers both physical functions of its adapter. The 3 is
    // the number of VFs described for eth1.
    r = host.sriov({"1", "pfinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {"\nPhysical Port 1 Physical Function 0\n", "   Number of VFs                     : 3\n",
                            "   Number of VFs Assigned to VMs     : NA\n", "   Number of PF VPs                  : NA\n",
                            "   Number of VPs used by VFs         : NA\n", "   Total VPs used                    : NA\n",
                            "\nPhysical Port 2 Physical Function 1\n", "Successfully got SR-IOV info.\n"});
}

TEST(SriovVfSwitch, SettingsReachTheAdapter) {
    const VfHost host;
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> out;
    } cases[] = {
        {{"1", "1", "vfset_vlanid", "256"},
         {"About to set VLAN ID to 256 for Virtual Function 1\n", "Successfully saved VLAN ID\n"}},
        {{"1", "1", "vfset_bandwidth", "40"},
         {"About to set Minimum (40) and Maximum (40) Bandwidth for Virtual Function 1\n",
          "Successfully saved Minimum and Maximum Bandwidth\n"}},
        {{"1", "3", "vfset_bandwidth", "10,80"},
         {"About to set Minimum (10) and Maximum (80) Bandwidth for Virtual Function 3\n"}},
        {{"1", "2", "vfset_mac", "02:11:22:33:44:55"},
         {"About to set SR-IOV VF MAC Address to 02:11:22:33:44:55 for Virtual Function 2\n",
          "Successfully saved MAC Adress\n"}},
        {{"1", "1", "vfset_spoof", "0"},
         {"About to set Anti MAC Spoof Check to 0 for Virtual Function 1\n", "Successfully set Anti MAC Spoof Check\n"}},
    };
    // The settings build up on one host and touch different VFs and fields, so the single
    // comparison after the loop also shows that no command disturbed the result of another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[2]);
        const RunResult r = host.sriov(c.words);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "\nVirtual Function Info for CNA Model: ")) << r.out;
        expect_in_order(r.out, c.out);
    }
    // VF 1 has VLAN 256, bandwidth 40 and its spoof flag cleared, VF 2 has its new address, and VF
    // 3 keeps VLAN 5. From "10,80" only the minimum, 10, appears in this file.
    EXPECT_EQ(host.vfs(), "02:00:00:00:00:01 256 40 0\n02:11:22:33:44:55 0 0 0\n02:00:00:00:00:03 5 10 0\n");

    // "all" is VF number -1, which the API refuses.
    const RunResult r = host.sriov({"1", "all", "vfset_spoof", "1"});
    // The words are accepted, so this is a failed call and not a refusal. The message prints the
    // number plus one, which turns -1 into 0.
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"About to set Anti MAC Spoof Check to 1 for Virtual Function 0\n",
                            "Failed to set Anti MAC Spoof Check\n"});
}

TEST(SriovVfSwitch, RefusedWords) {
    const Host host({"--adapters", "kestra"});
    // Several rows sit just past a limit: VLAN 257 follows the accepted 256, and VF 64 follows the
    // accepted 63. "60,40" is refused because the minimum is above the maximum, although each
    // number alone is in range.
    const Refused cases[] = {
        {{"1", "1", "vfset_vlanid", "257"}, "Suspected value following -sriov switch: 257\n"},
        {{"1", "1", "vfset_bandwidth", "150"}, "Suspected value following -sriov switch: 150\n"},
        {{"1", "1", "vfset_bandwidth", "60,40"}, "Suspected value following -sriov switch: 60,40\n"},
        {{"1", "1", "vfset_bandwidth", "abc"}, "Suspected value following -sriov switch: abc\n"},
        {{"1", "1", "vfset_spoof", "2"}, "Suspected value following -sriov switch: 2\n"},
        {{"1", "1", "vfset_mac", "zz"}, nullptr},
        {{"1", "1", "vfset_vlanid"}, nullptr},
        {{"1", "64", "vflist"}, "Suspected vf_inst: 64\n"},
        {{"1", "0", "vflist"}, "Suspected vf_inst: 0\n"},
        {{"0", "1", "vflist"}, "Suspected cna_port_inst: 0\n"},
        {{"AB-12", "1", "vflist"}, "Suspected value following -sriov switch: AB-12\n"},  // no serial numbers
        {{"1", "x", "vflist"}, "Suspected value following -vfsriov switch: x\n"},
        {{"1", "99999999999", "vflist"}, "Suspected value following -vfsriov switch: 99999999999\n"},
        {{"1", "1", "vfset_vlanid", "99999999999"}, "Suspected value following -sriov switch: 99999999999\n"},
        {{"all", "status"}, "Suspected value following -vfsriov switch: status\n"},
        // A word count other than 3 or 4 names the last word given.
        {{"1", "2"}, "Suspected value following -sriov switch: 2\n"},
        {{"1", "2", "vflist", "x", "y"}, "Suspected value following -sriov switch: y\n"},
    };
    for (const Refused& c : cases) expect_refused(host, "-vfsriov", c);
    // The same words through "-sriov".
    const Refused through_sriov[] = {
        {{"1", "64", "vflist"}, "Suspected vf_inst: 64\n"},
        {{"1", "all", "vmqlist"}, "Suspected value following -sriov switch: all\n"},
        {{"1", "0", "vmqinfo"}, "Suspected vmq_inst: 0\n"},
    };
    for (const Refused& c : through_sriov) expect_refused(host, "-sriov", c);
    // The highest VF number that is let through. It ends with 0 even though this host never had
    // SR-IOV turned on.
    EXPECT_EQ(host.sriov({"1", "63", "vflist"}).exit_code, 0);
}

TEST(SriovVpSwitch, VirtualPortsOfTheVfs) {
    // The first run below calls run_program directly, because sriov() would put "-sriov" in front
    // of "-vpsriov".
    const VfHost host;
    // The API refuses the physical function's virtual port: the VFs' are
    // numbered from (1).
    RunResult r = testsupport::run_program("lanvora", {"-vpsriov", "1", "all", "vplist"}, host.root());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {"\nVirtual Port List for CNA Model: VN8342    SN: SIM301000000      Physical Port 0 "
                            "Physical Function   0 CNA Port Instance 1\n\n",
                            "  (  1) VF Port ID       0 Attached Function ID:   0 State: Unknown\n",
                            "  (  2) VF Port ID       1 Attached Function ID:   0 State: Unknown\n",
                            "  (  3) VF Port ID       2 Attached Function ID:   0 State: Unknown\n"});

    // For one port the list line comes first and the detail block after it. The port typed as 2
    // has ID 1, since IDs count from 0.
    r = host.sriov({"1", "2", "vpinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "\n\n  (  2) VF Port ID       1 Attached Function ID:   0 State: Unknown\n"
                           "\nVirtual Port ID: 1\n"
                           "    Type Virtual Port        : Non-default\n"
                           "    Attached Function ID     : 0\n"
                           "    Number of Queue Pairs    : 0\n"
                           "    State                    : Unknown\n"
                           "    Number of VLAN Filters   : 0\n"
                           "    VLAN Filter List         : NA\n"
                           "    Number of MAC Filters    : 0\n"
                           "    MAC Filter List          : NA\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "(  1)")) << r.out;

    const Refused cases[] = {
        {{"1", "0", "vplist"}, "Suspected vp_inst: 0\n"},
        {{"1", "all", "vflist"}, "Suspected value following -vpsriov switch: vflist\n"},
        {{"1", "all"}, nullptr},
    };
    for (const Refused& c : cases) expect_refused(host, "-vpsriov", c);
}

TEST(SriovVmqSwitch, NoQueuesOnThisPlatform) {
    const Host host({"--adapters", "kestra"});
    const RunResult r = host.sriov({"1", "all", "vmqinfo"});
    // The words are valid and the heading is printed, so the missing queues count as a failed
    // request with 195.
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"\nVirtual Machine Queue for CNA Model: VN8342 ", "No VMQ support for this port/adapter\n"});
}

// The menu item on an R4V port, whose adapter offers no VF setting: nothing
// is asked, one pause, and no placeholder answer.
TEST(SriovMenu, TestItemOnAPortWithoutVfSettings) {
    const Host host({});
    // The numbers choose the menu entries, the empty line answers the pause, and the E lines bring
    // the program to its end. An extra question would swallow one of these answers and shift the
    // rest.
    const RunResult r = testsupport::run_program("lanvora", {}, host.root(), "6\n9\n1\n1\n\nE\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The pause has to follow the selection prompt directly and the menu has to follow the pause,
    // so any text in between breaks the match.
    EXPECT_EQ(count_of(r.out, "enter selection: Press the Enter key to continue.\nPORT Level Info & Operations Menu\n"),
              1)
        << r.out;
    for (const char* prompt : {"Set VLAN ID", "Set Minimum Bandwidth", "Set MAC Address", "Set Anti MAC"})
        EXPECT_FALSE(has(r.out, prompt)) << prompt;
    EXPECT_FALSE(has(r.out + r.err, "Function not implemented")) << r.out;
}
