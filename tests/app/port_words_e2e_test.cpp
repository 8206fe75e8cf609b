// Port words of every validator form end to end on a two-port host: numbers
// too large for any integer name no port instead of wrapping into range,
// signs and trailing letters are no number, and blanks around a number are
// only blanks. Also the words -zvt refuses and the VLAN/teaming gate it
// shares with the menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::joined;
using e2e::SimHost;

const SimHost& two_ports() {
    static const SimHost host({"--adapters", "r4v"});
    return host;
}

// A switch's words with the port word left open ("@").
struct Form {
    std::vector<std::string> words;
    int too_large;  // the code of a number past the last port
    int not_number;
};

std::vector<std::string> with_port(const Form& f, const std::string& port) {
    std::vector<std::string> args;
    for (const auto& w : f.words) args.push_back(w == "@" ? port : w);
    return args;
}

TEST(PortWordsE2E, LargeSignedAndMixedWordsInEveryValidatorForm) {
    const std::string image = two_ports().root() + "/no-such-image.bin";
    const Form forms[] = {
        {{"-i", "@"}, 103, 113},
        {{"-allowedvalues", "@", "Frame_Size"}, 103, 113},
        {{"-rd", "@"}, 103, 113},
        {{"-updimages", "@", image}, 100, 100},  // two words: a port that is none is no word at all
        {{"-updimages", "@", "reset", image}, 103, 100},
        // The port's own frame size: every run sends nothing and prints the same.
        {{"-n", "@", "Frame_Size", "1500"}, 103, 113},
        {{"-nh", "@", "CNA_Alias", "words"}, 103, 113},
    };
    const char* const too_large[] = {"4294967297", "4294967298", "18446744073709551617",
                                      "99999999999999999999999", "3"};
    const char* const not_number[] = {"-1", "+1", "1x", ""};
    for (const Form& f : forms) {
        for (const char* word : too_large) {
            const auto args = with_port(f, word);
            const auto r = two_ports().lanvora(args);
            EXPECT_EQ(r.exit_code, f.too_large) << joined(args) << "\n" << r.out << r.err;
        }
        for (const char* word : not_number) {
            const auto args = with_port(f, word);
            const auto r = two_ports().lanvora(args);
            EXPECT_EQ(r.exit_code, f.not_number) << joined(args) << "\n" << r.out << r.err;
        }
        // Blanks around the number: the same run as the bare number.
        const auto plain = two_ports().lanvora(with_port(f, "2"));
        for (const char* word : {" 2", "2 ", "\t2"}) {
            const auto args = with_port(f, word);
            const auto r = two_ports().lanvora(args);
            EXPECT_EQ(r.exit_code, plain.exit_code) << joined(args) << "\n" << r.out << r.err;
            EXPECT_EQ(r.out, plain.out) << joined(args);
        }
    }
}

TEST(PortWordsE2E, ARefusedPortChangesNoPort) {
    // The adapter settings before and after a run whose port would wrap to
    // port 1 when cut to 32 bits.
    const SimHost host({"--adapters", "r4v"});
    const auto before = host.lanvora({"-ch"});
    const auto r = host.lanvora({"-nh", "4294967297", "CNA_Alias", "wrapped"});
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("CNA instance specified is invalid or no CNAs."), std::string::npos) << r.out;
    EXPECT_EQ(host.lanvora({"-ch"}).out, before.out);
    const auto listed = host.lanvora({"-allowedvalues", "4294967297", "Frame_Size"});
    EXPECT_EQ(listed.exit_code, 103);
    EXPECT_EQ(listed.out.find("Frame_Size"), std::string::npos) << listed.out;
}

TEST(ZvtE2E, TakesNoWordsAndSharesTheMenusGate) {
    for (const char* word : {"1", "x", "ALL"}) {
        const auto r = two_ports().lanvora({"-zvt", word});
        EXPECT_EQ(r.exit_code, 100) << word << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("Unexpected argument.\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("VT driver"), std::string::npos) << r.out;
    }
    // No VLAN/teaming driver: the report refuses and so does the teams menu.
    auto r = two_ports().lanvora({"-zvt"});
    EXPECT_EQ(r.exit_code, 183) << r.out << r.err;
    r = two_ports().lanvora({}, "3\n\nE\n");
    EXPECT_EQ(testsupport::count_of(r.out, " 1. Display Teams List\n"), 0) << r.out;
    // The configuration's override opens both.
    const SimHost host({"--adapters", "r4v"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    r = host.lanvora({"-zvt"});
    EXPECT_NE(r.out.find("*** Displaying VLAN & Teaming Information ***\n"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("VT driver is not installed"), std::string::npos) << r.out;
    r = host.lanvora({}, "3\nE\nE\n");
    EXPECT_EQ(testsupport::count_of(r.out, " 1. Display Teams List\n"), 1) << r.out;
}

}  // namespace
