// The display switches end to end on a simulated host with all four adapter
// families: parity words to exit codes, transceiver data, the Wake-on-LAN
// table, VPD with and without a port, allowed parameter values and the per-port
// choice of the DCBX/TLV forms.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e_host.h"

namespace {

using e2e::expect_golden;
using e2e::expect_goldens;
using e2e::joined;
using e2e::SimHost;

// Ports 1-2 Tazmir, 3-4 R4V, 5-6 Kestra.
const SimHost& four_families() {
    static const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    return host;
}

struct WordsCase {
    std::vector<std::string> args;
    int code;
    const char* shows;      // a text the output must hold, or empty
    const char* never;      // a text it must not hold, or empty
};

TEST(SwitchesE2E, ParityWordsToExitCodes) {
    const WordsCase cases[] = {
        {{"-parity", "1", "reset=yes"}, 100, "One of the arguments: instruct or data must be used.\n", ""},
        {{"-parity", "1", "data=on"}, 100, "Invalid value on following data switch\n", ""},
        {{"-parity", "1", "data"}, 100, "Suspected arg: data\n", ""},
        {{"-parity", "x"}, 113, "Invalid port instance: x; Expecting digits.\n", ""},
        // An empty value: the parser says nothing itself, only the usage follows.
        {{"-parity", "1", "data="}, 100, "Parity Usage: \n", "Suspected"},
        {{"-parity", "1", "data=enable"}, 29, "Parity not supported for this port.\n", "Successfully"},
        {{"-parity", "9", "data=enable"}, 113, "", "Processing port instance"},
        // The simulated adapters boot from SAN unless told otherwise.
        {{"-parity", "3", "data=enable", "reset=yes"}, 0, "Boot settings do not allow to reset this card.", "About to reset"},
    };
    for (const auto& c : cases) {
        const auto r = four_families().lanvora(c.args);
        const std::string out = r.out + r.err;
        EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << out;
        if (*c.shows) {
            EXPECT_NE(out.find(c.shows), std::string::npos) << joined(c.args) << "\n" << out;
        }
        if (*c.never) {
            EXPECT_EQ(out.find(c.never), std::string::npos) << joined(c.args) << "\n" << out;
        }
    }
}

TEST(SwitchesE2E, ParityInfoOfEveryPort) {
    // Ports without parity count as success; the words are ignored.
    const auto r = four_families().lanvora({"-parityinfo", "ignored", "words"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_golden("switches/parityinfo.txt", r.out + r.err);
}

TEST(SwitchesE2E, TransceiverData) {
    auto r = four_families().lanvora({"-trans", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_golden("switches/trans_1.txt", r.out + r.err);
    // An R4V port has no transceiver data here: the error line and its code.
    r = four_families().lanvora({"-trans", "3"});
    EXPECT_EQ(r.exit_code, 29) << r.out << r.err;
    EXPECT_NE(r.out.find("Error: Failed with error 29 ("), std::string::npos) << r.out;
    // Every port: the last port's code (a Kestra port, 29).
    r = four_families().lanvora({"-trans"});
    EXPECT_EQ(r.exit_code, 29) << r.out << r.err;
    EXPECT_NE(r.out.find("=== Displaying Transceiver DMI Data for 6. CNA Port Index ===\n"), std::string::npos);
}

TEST(SwitchesE2E, WakeOnLanFiltersNotAvailable) {
    auto r = four_families().lanvora({"-iwol", "2"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Wake On LAN filters are not available for 2. CNA Port\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WOL Filter"), std::string::npos) << "no table of zeros\n" << r.out;
    r = four_families().lanvora({"-iwol"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    for (int port = 1; port <= 6; ++port) {
        const std::string banner = "\n=== Displaying Port WOL Config for " + std::to_string(port) + ". CNA Port Index ===\n\n";
        EXPECT_NE(r.out.find(banner), std::string::npos) << banner << r.out;
    }
}

TEST(SwitchesE2E, VpdNeedsAPort) {
    const auto r = four_families().lanvora({"-vpd"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_NE(r.out.find("A CNA port is needed: -vpd <cna_port_inst>\n"), std::string::npos) << r.out;
}

TEST(SwitchesE2E, VpdOfThePortsAdapter) {
    for (const auto& [port, golden] : {std::pair{"1", "switches/vpd_1.txt"}, std::pair{"3", "switches/vpd_3.txt"}}) {
        const auto r = four_families().lanvora({"-vpd", port});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        expect_golden(golden, r.out + r.err);
    }
}

TEST(SwitchesE2E, AllowedValues) {
    const e2e::GoldenCase cases[] = {
        {{"-allowedvalues", "3", "Frame_Size"}, 0, "switches/allowedvalues_3_frame_size.txt"},
        // The Tazmir family keeps jumbo frames as flags, not as a frame size.
        {{"-allowedvalues", "1", "Frame_Size"}, 0, "switches/allowedvalues_1_frame_size.txt"},
        {{"-allowedvalues", "5", "No_Such_Name"}, 0, "switches/allowedvalues_5_unknown.txt"},
        {{"-allowedvalues"}, 0, "switches/allowedvalues_all.txt"},
        {{"-allowedvalues", "3"}, 113, "switches/allowedvalues_one_word.txt"},
        {{"-allowedvalues", "9", "Frame_Size"}, 103, "switches/allowedvalues_no_port.txt"},
    };
    expect_goldens(four_families(), cases);
}

TEST(SwitchesE2E, TlvFormsArePickedPerPort) {
    // Tazmir ports have no TLV display; the R4V generation has.
    auto r = four_families().lanvora({"-tlvdetails", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* sw : {"-tlvdetails", "-tlvraw"}) {
        r = four_families().lanvora({sw});
        for (int port = 1; port <= 6; ++port) {
            const std::string banner =
                "=== Display Port DCBX TLV Information for " + std::to_string(port) + ". CNA Port Index ===\n";
            EXPECT_EQ(r.out.find(banner) != std::string::npos, port >= 3) << sw << " port " << port << "\n" << r.out;
        }
    }
    // The DCBX forms: the run-time form on the Tazmir ports 1-2 (no blank line
    // before their banner), the configuration form on the others.
    r = four_families().lanvora({"-idcbx"});
    expect_golden("switches/idcbx_all.txt", r.out + r.err);
}

}  // namespace
