// The flash-support and net-utilities mode of the real binary on a host with
// an R4V and a Kestra adapter: the switch grammar, the help texts, the port
// views and the WOL and PXE settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;
using testsupport::split_lines;

// Runs the real binary as a child process on one simulated host, then checks its exit code and the
// text it printed. The host is written once for the suite and shared by its tests, so a setting or
// fault line that one run leaves behind is still there for the next. The helper run() covers the
// flash-support mode, while tests of the net-utilities mode call the host directly. The last test
// stands outside the fixture because it needs a host without adapters.
class FlashSupport : public ::testing::Test {
protected:
    // The order of the adapters fixes the port numbers the tests rely on: r4v holds ports 1 and 2,
    // kestra ports 3 and 4, so "-i 3" selects eth3.
    static void SetUpTestSuite() { host_ = new e2e::SimHost({"--adapters", "r4v,kestra"}); }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    // The list is taken by value, so the mode switch can go in front without touching the caller's
    // words: {"-i", "3", "-vi"} runs as "lanvora -flashsupport -i 3 -vi".
    static testsupport::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "-flashsupport");
        return host_->lanvora(args);
    }
    // Faults reach the binary through a file under the host's root, so they must be written before
    // the run they are meant for. An empty string clears them.
    static void set_faults(const std::string& lines) { testsupport::write_text(host_->root() + "/sim/faults", lines); }
    static e2e::SimHost* host_;
};

e2e::SimHost* FlashSupport::host_ = nullptr;

// Occurs once in a port's header, as in " 3. CNA: 2 CNA Port index: 3", so counting it counts the
// ports shown.
const char* const kHeaderLine = ". CNA: ";
// Both a refused command line and "-h" print this title; the exit code, 100 or 0, tells them
// apart.
const char* const kHelpLine = " -flashsupport/vnflash options:";

TEST_F(FlashSupport, SwitchGrammar) {
    testsupport::write_text(host_->root() + "/img.bin", "image");
    // An absolute path is needed because the runs work in the folder above the host's root, where
    // a bare "img.bin" would not be found.
    const std::string image = host_->root() + "/img.bin";
    // An empty `shown` leaves just the exit code and the header count to check. The count tells
    // how far a run got: "-i 3" without a command prints port 3's header before it fails, while a
    // refused order of switches prints none.
    struct Case {
        std::vector<std::string> tokens;
        int code;
        std::vector<std::string> shown;  // in this order
        int headers;                     // port headers in the output
    } cases[] = {
        {{"-vi"}, 0, {" 1. CNA: 1", " 2. CNA: 1", " 3. CNA: 2", " 4. CNA: 2"}, 4},
        {{"-i", "3", "-vi"}, 0, {" 3. CNA: 2 CNA Port index: 3"}, 1},
        {{"/VI"}, 0, {" 1. CNA: 1"}, 4},
        {{"--View-All-Interfaces"}, 0, {" 4. CNA: 2"}, 4},
        {{"-vi", "-i", "3"}, 100, {"When -vi and -i switches are used concurrently, then -i must procede -vi\n"}, 0},
        {{"-info", "-i", "3"}, 100, {"When -info and -i switches are used concurrently, then -i must procede -info\n"}, 0},
        {{"-i", "3"}, 100, {"Error: Expecting command following 3\n", kHelpLine}, 1},
        {{"-ai", "-i", "3", "-w0"}, 100, {"Switch \"-i\" and -ai/--all-interfaces are exclusive\n"}, 0},
        {{"-i", "3", "-ai", "-w0"}, 100, {"Switch \"-ai\" and -i/--interface are exclusive\n"}, 0},
        {{"-ai", "-a", image}, 100, {"No interface specified.\n"}, 0},
        {{"-w1"}, 100, {"No interface specified.\n"}, 0},
        {{"-i", "3", "-a", host_->root() + "/no-such.bin"}, 100, {"Unable to find/read file: "}, 0},
        {{"-i", "3", "-b"}, 100, {"Config file must be specified.\n"}, 0},
        {{"-b", image}, 100, {"No interface specified prior to -b/--boardcfg switch.\n"}, 0},
        {{"-d", image, "-r4"}, 100, {kHelpLine}, 0},
        {{"-d"}, 100, {kHelpLine}, 0},
        {{"-dbg", "-vi"}, 100, {kHelpLine}, 0},
        {{"-s"}, 100, {kHelpLine}, 0},
        {{"-s", "-vi"}, 100, {kHelpLine}, 0},
        {{"-i", "-vi"}, 100, {kHelpLine}, 0},
        {{"-ei"}, 0, {"Return Codes"}, 0},
        {{"-h"}, 0, {kHelpLine}, 0},
        {{"/H"}, 0, {kHelpLine}, 0},
        {{"-bogus"}, 100, {kHelpLine}, 0},
        // A selection that names no port leaves nothing for the command.
        {{"-i", "99", "-w1"}, 100, {"Suspected value following -i switch: 99\n"}, 0},
        {{"-i", "6g:0.3", "-vi"}, 100, {"Suspected value following -i switch: 6g:0.3\n"}, 0},
        // The card operations, once their words are right ("image" is no image).
        {{"-i", "3", "-a", image}, 32, {"    About to update flash ...\n"}, 1},
        {{"-i", "3", "-noval", image}, 0, {"    Faking board validation for testing only ...\n"}, 1},
        {{"-asn", "ALL"}, 197, {"One or more adapters failed to be reset.\n"}, 0},
        {{"-s", image}, 67, {"Using File              : ", "Failed to read file: "}, 0},
        // Reports against a file that fits no adapter.
        {{"-d", image}, 0, {"<zr_rom_discovery version=", "<action value=\"skip\" />"}, 0},
        {{"-d", image, "out.xml", "/R4"}, 0, {}, 0},
        {{"-u", image, "in.xml"}, 100, {"Unable to open file for reading: in.xml\n"}, 0},
    };
    for (const Case& c : cases) {
        const auto r = run(c.tokens);
        // Standard output comes first, then the error stream, so the expected order of texts holds
        // across both, wherever a message was written.
        const std::string out = r.out + r.err;
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.tokens) << "\n" << out;
        expect_in_order(out, c.shown);
        EXPECT_EQ(count_of(out, kHeaderLine), c.headers) << e2e::joined(c.tokens) << "\n" << out;
    }
}

TEST_F(FlashSupport, HelpTextsOfBothVariants) {
    auto r = run({"-h"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 79u) << r.out;
    // Called on the host itself, since run() would put "-flashsupport" in front.
    r = host_->lanvora({"-netutils", "-h"});
    EXPECT_EQ(r.exit_code, 0);
    const auto lines = split_lines(r.out);
    // This has to stop the test on a mismatch, as the next check indexes the second line.
    ASSERT_EQ(lines.size(), 27u) << r.out;
    EXPECT_EQ(lines[1], " -netutils options:");
}

TEST_F(FlashSupport, NetutilsIsNeverSilentAndShowsWolAndPxeInItsHeader) {
    const auto r = host_->lanvora({"-netutils", "-i", "1", "-vi"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Not silent: the loading progress shows.
    EXPECT_NE(r.out.find("Loading CNA Data"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    PXE status: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; WOL status: "), std::string::npos) << r.out;
    // The two modes differ in this header line: net-utilities leaves it out, and the same view
    // under "-flashsupport" below must have it.
    EXPECT_EQ(r.out.find("SSVID:SSDID"), std::string::npos) << r.out;
    const auto quiet = run({"-i", "1", "-vi"});
    EXPECT_EQ(quiet.out.find("Loading CNA Data"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("    SSVID:SSDID (SubVendorID:SubSystemID): "), std::string::npos) << quiet.out;
}

TEST_F(FlashSupport, DebugWordAfterTheOperationOpensTheConsoleTrace) {
    // The place of the word matters: the grammar table has "-dbg" ahead of "-vi" refused with 100,
    // whereas here the debug word follows the operation.
    const auto r = run({"-vi", "-dbg1000"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, kHeaderLine), 4);
    // Just the presence of trace lines is checked, so adding or removing one does not break the
    // test.
    EXPECT_GT(count_of(r.out + r.err, "Debug: "), 0) << r.out << r.err;
}

TEST_F(FlashSupport, InfoOfOnePortInThePluginsLayout) {
    const auto r = run({"-i", "3", "-info"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, kHeaderLine), 1);
    // The same IDs appear in several layouts. From devid=8030, venid=1077, subdevid=3346 and
    // subvenid=1077 the dotted form is 1077.8030.1077.3346, vendor first, and the SSVID:SSDID pair
    // is 1077:3346.
    expect_in_order(r.out, {" 3. CNA: 2 CNA Port index: 3 (CNA Physical Port: 1) CNA Model: ",
                            "    Interface: MAC: 02:4c:56:11:00:00 Description: \"eth3\"\n",
                            "    Interface ID : \"eth3\"\n",
                            "    Interface IDs: devid=8030 venid=1077 subdevid=3346 subvenid=1077\n",
                            "    device_id (VendorID.DeviceID.SubVendorID.SubSystemID): 1077.8030.1077.3346\n",
                            "    SSVID:SSDID (SubVendorID:SubSystemID): 1077:3346\n",
                            "    Bus:Device.Function: 6:0.0\n",
                            "CNA Information:\n",
                            "Port Information:\n",
                            "Physical MAC Address        : 02:4c:56:11:00:00\n",
                            "Interface ID                : \"eth3\"\n",
                            "WOL Information:\n",
                            "WOL status: ",
                            "PXE Information:\n",
                            "PXE status: ",
                            "Device & Vendor ID Information:\n",
                            "Device ID         : 8030\n",
                            "SubVender ID      : 1077\n",
                            "SSVID:SSDID       : 1077:3346\n",
                            "Bus:Device.Function    : 6:0.0\n"});
}

TEST_F(FlashSupport, WolAndPxeOnTheSelection) {
    // Starts from a host without faults, whatever ran before on it.
    set_faults("");
    auto r = run({"-ai", "-w1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Successfully set WOL as Wake on Magic Frame \n"), 4) << r.out;
    // Enables PXE on all four ports first, so that a port whose later disabling fails can be
    // recognised by still being enabled.
    r = run({"-ai", "-p1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

    // The Kestra port's board data refuses the write; the others are still set.
    set_faults("eth3 write flash errno=EIO\n");
    r = run({"-ai", "-p0"});
    // One failed port is enough for 202, although the other three of the four were set.
    EXPECT_EQ(r.exit_code, 202) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Successfully set PXE as Disabled \n"), 3) << r.out;
    // Port 4 succeeding after port 3's failure shows that the run goes on through the selection
    // instead of stopping at the first error.
    expect_in_order(r.out, {" 3. CNA: 2", "Failed to set PXE as Disabled (", " 4. CNA: 2", "Successfully"});
    set_faults("");
    r = run({"-i", "3", "-info"});
    // Read back by a new run: the refused write left the value from "-p1" in place.
    EXPECT_NE(r.out.find("PXE status: Enabled\n"), std::string::npos) << r.out;

    // A port that offers no WOL setting is no failure.
    set_faults("eth1 ethtool GWOL unsupported\n");
    r = run({"-i", "1", "-w0"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("WOL setting not supported for this adapter/port/OS\n"), std::string::npos) << r.out;
    // The host outlives this test, so a fault left here would reach the tests that follow.
    set_faults("");
}

TEST(FlashSupportWithoutAdapters, OnlyTheImageQueryGoesOn) {
    // With `adapters` false the option list is not used and the host is an empty folder.
    const e2e::SimHost empty({}, false);
    auto r = empty.lanvora({"-flashsupport", "-vi"});
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, kHeaderLine), 0);
    // "-s" needs no adapter: its own word check answers.
    r = empty.lanvora({"-flashsupport", "-s"});
    // The same code and help as "-s" without a file gives on a host with adapters, not the 103 of
    // the view above.
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_NE(r.out.find(kHelpLine), std::string::npos) << r.out;
}

}  // namespace
