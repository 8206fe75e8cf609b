// The card operations and the image support check of the flash-support mode,
// end to end: the real lanvora on simulated hosts, images from the flash
// tests' builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "flashsupport_host.h"
#include "image_builder.h"
#include "testsupport.h"

namespace {

using e2e::joined;
using testsupport::count_of;
using testsupport::expect_in_order;

using flashsupport::Host;

// This fragment is common to the port header lines, such as " 3. CNA: 2 CNA Port index: 3", and
// holds no port or adapter number, so counting it gives the number of headers printed whichever
// ports were chosen.
const char* const kHeader = ". CNA: ";

// Two R4V adapters (ports 1-4) and a Kestra adapter (ports 5-6); the R4V
// image does not fit the Kestra adapter.
TEST(CardOperationsE2E, SetAndSinglePortOperations) {
    // Exit code and header count are compared exactly, while the texts need only appear in the
    // given order. With "ALL" and "-a", three cards at two headers each give 6, and the one card
    // that fails turns the whole run into 194 although two cards were written. A subsystem pair
    // that fits no card gives 201 with no header at all. The faked switches end in 0 with one
    // header for each card chosen.
    const struct Case {
        std::vector<std::string> tokens;
        int code;
        std::vector<std::string> shown;  // in this order
        int headers;
        bool writes;  // some flash changes
    } cases[] = {
        {{"-i", "ALL", "-a", "img.bin"},
         194,
         {"    Done with flash update(s).\n",
          "        Total number of processed cards             : 3\n",
          "        Number of successfully flash updated cards : 2\n",
          "        Number of cards with failed flash update   : 1\n",
          "    Failed to update flash operation.\n"},
         6,  // each card's header before the update's own
         true},
        {{"-i", "1077:0207", "-a", "img.bin"},
         201,
         {"        Total number of processed cards             : 0\n", "        No card found matching 1077:0207\n",
          "    Failed to update flash operation.\n"},
         0,
         false},
        {{"-i", "ALL", "-noa", "img.bin"},
         0,
         {"    Faking flash update for testing only ...\n", "    Successfully updated flash.\n",
          "        Number of successfully flash updated cards : 3\n",
          "    Successfully completed flash update operation.\n"},
         3,
         false},
        {{"-i", "3", "-noa", "img.bin"},
         0,
         {" 3. CNA: 2 CNA Port index: 3", "    Faking board update for testing only ...\n"},
         1,
         false},
        {{"-i", "3", "-noval", "img.bin"}, 0, {"    Faking board validation for testing only ...\n"}, 1, false},
        {{"-i", "1077:3733", "-nob", "img.bin"},
         0,
         {"    About to update board cfg.\n", "    Faking board update for testing only ...\n",
          "        Number of successfully updated cards : 2\n", "    Successfully completed update cfg operation.\n"},
         2,
         false},
        {{"-i", "5", "-nobr", "img.bin"},
         0,
         {" 5. CNA: 3", "    About to repair board cfg.\n", "    Faking board repair for testing only ...\n",
          "    Successfully repaired board cfg.\n", "        Number of successfully repaired cards : 1\n"},
         1,
         false},
    };
    for (const Case& c : cases) {
        // A new host for each case keeps the real write of the first case from reaching the flash
        // contents the later cases compare.
        const Host host("r4v,r4v,kestra");
        const std::string before = host.flashes();
        const auto r = host.flashsupport(c.tokens);
        // Both streams are joined because the expected texts may be on either one. All of standard
        // output then comes before standard error, so the order check cannot tell how the two were
        // interleaved.
        const std::string out = r.out + r.err;
        EXPECT_EQ(r.exit_code, c.code) << joined(c.tokens) << "\n" << out;
        expect_in_order(out, c.shown);
        EXPECT_EQ(count_of(out, kHeader), c.headers) << joined(c.tokens) << "\n" << out;
        EXPECT_EQ(host.flashes() != before, c.writes) << joined(c.tokens);
        // The cases that end in 0 all use a faking switch, and such a run must not go on to the
        // validation step of a real update either.
        if (c.code == 0) {
            EXPECT_EQ(count_of(out, "About to validate flash"), 0) << out;
        }
    }
}

// Only the first R4V card holds the image; the Kestra card cannot be
// compared with an R4V image at all.
TEST(CardOperationsE2E, ValidationOfAllCards) {
    // Both runs share this host, since the second validates what the first wrote: after the update
    // of port 1 only the first R4V card holds the image, and the second R4V card is the one that
    // must fail.
    const Host host("r4v,r4v,kestra");
    auto r = host.flashsupport({"-i", "1", "-a", "img.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The snapshot is taken after the update and before the validation, so the comparison at the
    // end shows that validating writes nothing, not even to the card that failed.
    const std::string flashed = host.flashes();
    r = host.flashsupport({"-i", "ALL", "-val", "img.bin"});
    EXPECT_EQ(r.exit_code, 206) << r.out << r.err;
    // A skipped card is left out of the processed total: of three cards, one passes and one fails,
    // which makes 2 processed, and the Kestra card is counted only as skipped. The single failure
    // is enough for 206.
    expect_in_order(r.out, {" 1. CNA: 1", "    Successfully validated flash.\n", " 3. CNA: 2",
                            "    Failed to validate flash. ", " 5. CNA: 3", "    Skipping flash validation(s).\n",
                            "        Total number of processed cards               : 2\n",
                            "        Number of successfully flash validated cards  : 1\n",
                            "        Number of cards with failed flash validation  : 1\n",
                            "        Number of skipped cards                       : 1\n",
                            "    Failed to validate flash operation.\n"});
    EXPECT_EQ(host.flashes(), flashed);
}

// The first port of an adapter stands for it: without an instance for it
// the adapter is left out of the set, though its second port is there.
TEST(CardOperationsE2E, AnAdapterWhoseFirstPortIsMissingIsSkipped) {
    // The all-zero MAC address on eth1 is what leaves port 1 without an instance, while eth2 on
    // the same adapter stays as it was.
    const Host host("r4v,r4v,kestra", {"--set", "eth1:mac=00:00:00:00:00:00"});
    const auto r = host.flashsupport({"-i", "ALL", "-noa", "img.bin"});
    // The adapter left out is no failure. The exit code stays 0, and the totals speak of 2 cards
    // where the same command on the full host gives 3.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "    Faking flash update for testing only ...\n"), 2) << r.out;
    EXPECT_EQ(count_of(r.out, " 1. CNA: 1"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, "        Total number of processed cards             : 2\n"), 1) << r.out;
}

TEST(CardOperationsE2E, BoardSwitchesSuppressedByConfiguration) {
    const Host host("r4v,kestra");
    // The flash-support mode reads a configuration file of its own.
    const std::string cfg = host.sim.root() + "/install/vnflash.cfg";
    // Each board switch is tied to its own bit of the mask entry: this line takes away "-b" only,
    // so the repair must still run until its bit is configured too.
    testsupport::write_text(cfg, "net.cli.trace.param.lanvora.mask.1.bit.3 = ALL-1\n");
    auto r = host.flashsupport({"-i", "3", "-b", "img.bin"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "This release does not suppor -b switch\n"), 1) << r.out;
    // The refusal comes before any card is handled, so not even the opening line of the board
    // update may be printed.
    EXPECT_EQ(count_of(r.out, "About to update board cfg"), 0);
    // Bit 5 belongs to the repair; it is still there.
    r = host.flashsupport({"-i", "3", "-NOBR", "img.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The old text is read back and the new line added to it, which leaves the bit 3 line in force
    // beside the one for bit 5.
    testsupport::write_text(cfg, testsupport::read_text(cfg) + "net.cli.trace.param.lanvora.mask.1.bit.5 = ALL-1\n");
    r = host.flashsupport({"-i", "3", "-NOBR", "img.bin"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    // The message quotes the switch as it was typed, in capitals here. Other cases use "-nobr" in
    // small letters for the same operation.
    EXPECT_EQ(count_of(r.out, "This release does not suppor -NOBR switch\n"), 1) << r.out;
}

TEST(CardOperationsE2E, CardReset) {
    {
        // On a host with Kestra cards alone, "ALL" tells of each card that it does not support a
        // reset and still ends in 0, so an unsupported card does not count as a failed one.
        const Host host("kestra,kestra");
        const auto r = host.flashsupport({"-asn", "ALL"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        expect_in_order(r.out, {"Adapter with serial number SIM301000000 does not support reset.\n",
                                "Adapter with serial number SIM301001001 does not support reset.\n"});
    }
    {
        // With the Kestra adapter first, the R4V adapter owns eth3 and eth4, so the reset has to
        // find a card that is not the first in the host.
        const Host host("kestra,r4v");
        // The serial number is given in small letters and must still find the card, whose own
        // spelling in capitals is what the messages show.
        auto r = host.flashsupport({"-asn", "sim201001001"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        expect_in_order(r.out, {"About to reset card with serial number: SIM201001001\n",
                                "Successful reset for card with serial number: SIM201001001\n"});
        // The reset may be asked through either port of the card, so the counts of both are added.
        // A sum of 1 means one reset for the card, not one for each port.
        EXPECT_EQ(host.resets("eth3") + host.resets("eth4"), 1);
        r = host.flashsupport({"-asn", "NOSUCHSERIAL"});
        EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "No Adapter found with Serial Number: NOSUCHSERIAL\n"), 1) << r.out;
        // The request counts carry over between runs on the same host, so an unchanged 1 means
        // that the unknown serial number caused no further reset.
        EXPECT_EQ(host.resets("eth3") + host.resets("eth4"), 1);
    }
}

// A card whose boot settings forbid the reset was not reset, and says so.
TEST(CardOperationsE2E, CardResetRefusedByBootFromSanIsAFailure) {
    // The third argument sets the boot settings of the host, and "5,0" is the value under which
    // the R4V card refuses the reset. The refusal itself is checked by one serial number first and
    // then for all cards.
    const Host host("r4v,kestra", {}, "5,0");
    auto r = host.flashsupport({"-asn", "SIM201000000"});
    EXPECT_EQ(r.exit_code, 106) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Card with serial number SIM201000000 was not reset because its boot settings do not "
                              "allow it.\n"),
              1)
        << r.out;
    EXPECT_EQ(count_of(r.out, "Successful reset"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Flash update was successful"), 0) << r.out;
    EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0);
    r = host.flashsupport({"-asn", "all"});
    // A refusal for one named card ends in 106, but in a run over all cards it becomes the general
    // 197. The run does not stop at the refusal: the message for the Kestra card, which comes
    // after it, must still appear before the closing line.
    EXPECT_EQ(r.exit_code, 197) << r.out << r.err;
    expect_in_order(r.out, {"was not reset", "Adapter with serial number SIM301001001 does not support reset.\n",
                            "One or more adapters failed to be reset.\n"});
}

// An adapter without a reachable first port does not hide the ones after it.
TEST(CardOperationsE2E, CardResetReachesAdaptersAfterOneWithoutPorts) {
    // Both ports of the first adapter lose their address here, so nothing of it can be reached.
    // The serial number asked for belongs to the second adapter, on eth3 and eth4, and the search
    // has to go past the first to find it.
    const Host host("r4v,r4v", {"--set", "eth1:mac=00:00:00:00:00:00", "--set", "eth2:mac=00:00:00:00:00:00"});
    const auto r = host.flashsupport({"-asn", "SIM201001001"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Successful reset for card with serial number: SIM201001001\n"), 1) << r.out;
    EXPECT_EQ(host.resets("eth3") + host.resets("eth4"), 1);
}

TEST(CardOperationsE2E, ImageSupportCheck) {
    const Host host("r4v,kestra");
    // The check reports on ports, not cards. The image names device 8020 with ffff for both
    // subsystem IDs, which the R4V ports meet, while the Kestra ports fail on the device ID alone
    // because their chip version is in the image's list.
    auto r = host.flashsupport({"-s", "img.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_in_order(r.out, {"Using File              : img.bin\n", "Flash Image Version     : 4.10.12\n",
                            "NIC/CNA Firmware Version: 4.10.12\n", "Supported Chip Versions : B0\n",
                            "Found 1 entries for supported card types in file : img.bin \n",
                            "* devid=8020 venid=1077 subdevid=ffff subvenid=ffff\n",
                            "Searching for match between image file and detected devices ...\n", " 1. CNA: 1",
                            "    NIC/CNA Firmware Version: ", "    Flash Package Version   : ",
                            "    PXE Boot Version        : ", "    FCoE Firmware Version   : ",
                            "    Interface IDs: ***** MATCH with image file.\n", " 3. CNA: 2",
                            "    Interface IDs: NO MATCH with image file (Device IDs match: no; Chip version match: "
                            "yes).\n"});
    // Two matches are the two ports of the R4V adapter. The "NO MATCH" lines are not counted,
    // since they lack the asterisks and go on with the reasons in brackets.
    EXPECT_EQ(count_of(r.out, "***** MATCH with image file.\n"), 2) << r.out;
    EXPECT_EQ(count_of(r.out, "The -i is ignored"), 0);

    // The Kestra image names the Kestra card but no chip revision it has.
    r = host.flashsupport({"-i", "1", "-s", "kestra.bin"});
    // An image that fits no port is a finding and not an error, so the exit code remains 0.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_in_order(r.out, {"The -i is ignored for option -s\n", "Supported Chip Versions : UNKNOWN\n", " 1. CNA: 1",
                            " 2. CNA: 1", " 3. CNA: 2",
                            "    Interface IDs: NO MATCH with image file (Device IDs match: yes; Chip version match: "
                            "no).\n",
                            " 4. CNA: 2"});

    // A file that exists but cannot be read as an image must end before any port is listed. A
    // missing file ends earlier still, with exit code 1 and without the "Using File" line.
    testsupport::write_text(host.file("junk.bin"), "not an image at all, not even close to one");
    r = host.flashsupport({"-s", "junk.bin"});
    EXPECT_NE(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Failed to read file: \"junk.bin\" with error "), 1) << r.out;
    EXPECT_EQ(count_of(r.out, kHeader), 0) << r.out;
    r = host.flashsupport({"-s", "missing.bin"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Using File"), 0) << r.out;
}

// An update killed while the adapter was quiescent leaves it so, and
// entering quiescent mode then fails: the next update still writes the
// image and leaves the adapter out of quiescent mode.
TEST(CardOperationsE2E, AnAdapterLeftQuiescentIsUpdatedAndLeftOutOfIt) {
    // Each row ties together the names one adapter goes by on the "r4v,kestra" host: its first
    // port number, its folder among the simulated adapters, the interface of that port, and an
    // image with its device ID. The Kestra adapter is second, hence port 3 and eth3.
    const struct {
        const char* family;
        const char* port;
        const char* folder;
        const char* ifname;
        const char* image;
        uint16_t device;
    } families[] = {{"r4v", "1", "r4v0", "eth1", "img.bin", 0x8020},
                    {"kestra", "3", "kestra0", "eth3", "kestra.bin", 0x8030}};
    for (const auto& f : families) {
        // Three ways into an update are tried: with the image named, without a name, and driven by
        // an inventory. The second relies on the vn_romimage file written below for the family's
        // device.
        const std::vector<std::vector<std::string>> runs = {
            {"-i", f.port, "-a", f.image}, {"-i", f.port, "-a"}, {"-u", f.image, "d.xml", "u.xml"}};
        for (const auto& args : runs) {
            const std::string where = std::string(f.family) + ": " + joined(args);
            const Host host("r4v,kestra");
            host.write_image("vn_romimage", f.device);
            // The inventory has to be made before the quiescent state is planted and the flash
            // contents are noted, so that only the update itself runs against the stuck adapter.
            if (args[0] == "-u") {
                const auto d = host.flashsupport({"-d", f.image, "d.xml"});
                ASSERT_EQ(d.exit_code, 0) << d.out << d.err;
            }
            const std::string state = host.sim.root() + "/sim/adapters/" + f.folder + "/fwdump";
            // Writing the state file by hand stands in for the killed update: the adapter is
            // already quiescent when the run starts.
            testsupport::write_text(state, "quiescent=1\n");
            const std::string before = host.flashes();
            const auto r = host.flashsupport(args);
            EXPECT_EQ(r.exit_code, 0) << where << "\n" << r.out << r.err;
            EXPECT_NE(host.flashes(), before) << where;
            EXPECT_EQ(count_of(testsupport::read_text(state), "quiescent=0\n"), 1) << where;
            // The final state alone would not show how the adapter got there, so the log of
            // requests on the first port is read too, and the request must be in it exactly once.
            const std::string asked = testsupport::read_text(host.sim.root() + "/sim/if/" + f.ifname + "/requests");
            EXPECT_EQ(count_of(asked, "fw_dump 0xadd00020\n"), 1) << where << ": left after the write";
        }
    }
}

// An update whose report names a folder flashes nothing: the report could
// not record what it flashed.
TEST(CardOperationsE2E, AnUpdateWhoseReportNamesAFolderFlashesNothing) {
    const Host host("r4v,kestra");
    // A valid inventory is made first, which leaves the report path as the only thing wrong with
    // the update that follows.
    const auto d = host.flashsupport({"-d", "img.bin", "d.xml"});
    ASSERT_EQ(d.exit_code, 0) << d.out << d.err;
    const std::string before = host.flashes();
    const auto r = host.flashsupport({"-u", "img.bin", "d.xml", "sub/"});
    EXPECT_EQ(r.exit_code, 125) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Unable to open file for writing: sub/\n"), 1) << r.out << r.err;
    // Comparing inside EXPECT_TRUE keeps a failure short, as EXPECT_EQ would print both flash
    // contents.
    EXPECT_TRUE(host.flashes() == before);
    // The path must not be made usable by creating the folder it names.
    EXPECT_FALSE(std::filesystem::exists(host.file("sub")));
}

TEST(CardOperationsE2E, ImageSupportCheckWithoutAdapters) {
    const e2e::SimHost empty({}, false);
    const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
    // The image goes into the parent of the host's root, and the command then names it without a
    // path, so the run has to find it from its own working folder.
    const std::string image = (std::filesystem::path(empty.root()).parent_path() / "img.bin").string();
    testsupport::write_text(image, std::string(bytes.begin(), bytes.end()));
    const auto r = empty.lanvora({"-flashsupport", "-s", "img.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_in_order(r.out, {"Using File              : img.bin\n", "* devid=8020 "});
    // With no adapter there is nothing to compare: the image's details are still printed and the
    // exit code is 0, but the search is not even announced.
    EXPECT_EQ(count_of(r.out, "Searching for match"), 0) << r.out;
}

}  // namespace
