// The flash switches end to end: the real lanvora on simulated hosts, with
// images from the flash tests' builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "image_host.h"
#include "testsupport.h"

namespace {

using e2e::joined;
using e2e::SimHost;
using testsupport::count_of;

// Runs the real program on simulated hosts and judges each switch by its exit code, the lines it
// prints and the resets counted per port. A test prepares the host first, by writing image, fault
// or configuration files under its folders, and then starts the program, which works on that
// state. Both ports of a card share one reset, so the tests add up the counts of the pair instead
// of expecting it on a particular port. Tests that flash or reset successfully take a fresh host
// where earlier work would disturb the result.
constexpr const char* kNotice = "!!! Reboot of Operating system is required to activate flash update. !!!\n";

using imagehost::Host;

TEST(FlashSwitchesE2E, UpdateImagesWords) {
    // The path is 300 characters long with a single component of 299, more than the 255 bytes
    // usual Linux file systems allow, so it cannot exist and must end like a missing file.
    const std::string long_path = "/" + std::string(299, 'a');
    const struct {
        std::vector<std::string> args;
        // Port 9 does not exist on this host: without a reset word the command gets 100, with one
        // it gets 103. A file that cannot be found gets 110.
        int code;
        int loads;  // "Loading file" lines
        // A run that resets the card activates the image itself, so only the NoReset row expects
        // the reboot notice.
        int notices;
    } cases[] = {
        {{"-updimages", "img.bin"}, 0, 1, 0},
        {{"-updimages", "1", "img.bin"}, 0, 1, 0},
        {{"-updimages", "NoReset", "img.bin"}, 0, 1, 1},
        {{"-updimages", "1", "reset"}, 100, 0, 0},
        {{"-updimages", "9", "img.bin"}, 100, 0, 0},
        {{"-updimages", "9", "reset", "img.bin"}, 103, 0, 0},
        {{"-updimages", "missing.bin"}, 110, 0, 0},
        {{"-updimages", long_path}, 110, 0, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each row, because a successful update changes the flash the next row
        // would start from.
        const Host host("r4v");
        const auto r = host.run(c.args);
        EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "Loading file img.bin, please wait ...\n"), c.loads) << joined(c.args) << r.out;
        EXPECT_EQ(count_of(r.out, kNotice), c.notices) << joined(c.args);
    }
}

TEST(FlashSwitchesE2E, FifosAndFoldersAreRefusedWithoutBlocking) {
    const Host host("r4v");
    const std::string fifo = host.file("fifo");
    // Nobody ever writes to this FIFO, so a plain blocking open for reading would hang the run
    // instead of returning an error.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An empty name yields the working folder itself, which is the folder case.
    for (const std::string& path : {fifo, host.file("")}) {
        auto r = host.run({"-updimages", "1", "reset", path});
        EXPECT_EQ(r.exit_code, 1) << path << r.out << r.err;
        EXPECT_EQ(count_of(r.err + r.out, "Unable to open file: "), 1) << r.out << r.err;
        r = host.run({"-validateflash", "1", path});
        EXPECT_EQ(r.exit_code, 1) << path << r.out << r.err;
        r = host.run({"-updimages_viewver", path});
        EXPECT_EQ(r.exit_code, 1) << path << r.out << r.err;
    }
}

TEST(FlashSwitchesE2E, AShortReadOfTheImageValidatesNothing) {
    const SimHost host({"--adapters", "r4v", "--fault", "* read /var/img.bin short"});
    const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
    // The program is given /var/img.bin, while the test has to write the file below the simulated
    // root.
    testsupport::write_text(host.root() + "/var/img.bin", std::string(bytes.begin(), bytes.end()));
    auto r = host.lanvora({"-validateflash", "1", "/var/img.bin"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    // The heading must be absent: a partly read image has to stop the run before validation
    // begins, not fail inside it.
    EXPECT_EQ(count_of(r.out, "About to validate flash"), 0) << r.out;
    // The whole file reaches the validation.
    testsupport::write_text(host.root() + "/sim/faults", "");
    r = host.lanvora({"-validateflash", "1", "/var/img.bin"});
    // Only the heading is checked here, since the point is that the same file gets that far once
    // the fault is gone.
    EXPECT_EQ(count_of(r.out, "About to validate flash"), 1) << r.out << r.err;
}

TEST(FlashSwitchesE2E, ImageVersionViewer) {
    const Host host("r4v");
    auto r = host.run({"-updimages_viewver", "img.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "File                : img.bin\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Flash Image Version : 4.10.12"), 1) << r.out;
    // This file opens without trouble but holds no version, so the failure has its own message,
    // which names the file.
    testsupport::write_text(host.file("junk.bin"), "not an image");
    r = host.run({"-updimages_viewver", "junk.bin"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(count_of(r.out + r.err, "Unable to determine Flash Image Version for file: junk.bin\n"), 1) << r.err;
}

// An image file past the reader's bound is refused before any of it is
// read; the same image at the bound reads (sparse files: no disk spent).
TEST(FlashSwitchesE2E, ImageFilesPastTheBoundAreRefused) {
    const Host host("r4v");
    const std::string image = testsupport::read_text(host.file("img.bin"));
    // 64 shifted left by 20 is 67108864 bytes; that size is accepted and 67108865 is refused.
    constexpr std::uintmax_t kBound = std::uintmax_t{64} << 20;
    for (const auto& [size, code] : {std::pair{kBound, 0}, std::pair{kBound + 1, 1}}) {
        testsupport::write_text(host.file("big.bin"), image);
        // Growing the file adds zeros behind the image, so the version in front can still be read
        // at the bound.
        std::filesystem::resize_file(host.file("big.bin"), size);
        const auto r = host.run({"-updimages_viewver", "big.bin"});
        EXPECT_EQ(r.exit_code, code) << size << r.out << r.err;
    }
}

// Flash update switched off for Vintra adapters by configuration: the
// adapter is named and nothing is loaded.
TEST(FlashSwitchesE2E, VintraFlashUpdateSuppressedByConfiguration) {
    const Host host("vintra");
    // Appended, so settings already in the file stay, and done before the run so that the program
    // starts with them.
    testsupport::append_text(host.sim.root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n"
                            "net.cli.trace.generic.params.35 = l\n");
    const auto r = host.run({"-updimages", "1", "img.bin"});
    EXPECT_EQ(r.exit_code, 168) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Flash Update not available for this adapter - "), 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Loading file"), 0) << r.out;
}

TEST(FlashSwitchesE2E, CardResetResetsEachCardOnce) {
    const Host host("r4v,r4v");
    const auto r = host.run({"-cardreset"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The sum is 1 whichever port carried the reset; a reset through each port of the card would
    // make it 2.
    EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 1) << r.out;
    EXPECT_EQ(host.resets("eth3") + host.resets("eth4"), 1);
    EXPECT_EQ(count_of(r.out, "Successfully reset card.\n"), 2);

    const Host one("r4v");
    // Naming the second port still resets the card it shares with the first, and only once.
    const auto single = one.run({"-cardreset", "2"});
    EXPECT_EQ(single.exit_code, 0) << single.out << single.err;
    EXPECT_EQ(count_of(single.out, "=== Card Reset for 2. CNA Port Index ===\n"), 1);
    EXPECT_EQ(one.resets("eth1") + one.resets("eth2"), 1);
}

// A reset command the attribute refused or took only in part reset
// nothing, and the switch says so.
TEST(FlashSwitchesE2E, CardResetWhoseCommandWriteFailsFails) {
    // One fault refuses the write with an error, the other accepts only part of it. Checking for
    // an error alone would miss the second.
    for (const char* fault : {"eth1 write fw_dump errno=EIO\n", "eth1 write fw_dump short\n"}) {
        const Host host("r4v");
        testsupport::write_text(host.sim.root() + "/sim/faults", fault);
        const auto r = host.run({"-cardreset", "1"});
        EXPECT_EQ(r.exit_code, 102) << fault << r.out << r.err;
        EXPECT_EQ(count_of(r.err, "Failed to reset card.\n"), 1) << fault << r.err;
        EXPECT_EQ(count_of(r.out, "Successfully reset card."), 0) << fault << r.out;
        EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0) << fault;
    }
}

TEST(FlashSwitchesE2E, ParityChangeResetsTheCardOnce) {
    const Host host("r4v");
    const auto r = host.run({"-parity", "1", "data=enable", "reset=yes"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Successfully reset card.\n"), 1) << r.out;
    EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 1);
}

TEST(FlashSwitchesE2E, CardResetOfACardBootingFromSanSaysWhy) {
    for (const char* boot : {"5,0", "ff,1"}) {
        const Host host("r4v", boot);
        const auto r = host.run({"-cardreset", "1"});
        // Leaving the card alone is a deliberate outcome, not a failure, so the exit code stays 0.
        EXPECT_EQ(r.exit_code, 0) << boot << r.out << r.err;
        EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0) << boot;
        EXPECT_EQ(count_of(r.out, "NOTE: Boot From SAN mode is enabled, so card reset must not happen.\n"), 1) << r.out;
        // Nothing was flashed: no reboot is asked for.
        EXPECT_EQ(count_of(r.out, kNotice), 0) << r.out;
        // The update leaves its image inactive the same way.
        const auto update = host.run({"-updimages", "1", "img.bin"});
        EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
        EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0) << boot;
        // The new image is in flash but not active without a reset, so here the notice is due, as
        // in the NoReset row of UpdateImagesWords.
        EXPECT_EQ(count_of(update.out, kNotice), 1);
    }
}

TEST(FlashSwitchesE2E, ValidateFlashWords) {
    const Host host("r4v,kestra");
    const struct {
        std::vector<std::string> args;
        // A missing or unreadable port word gives 100 and an unknown port 103. A missing file
        // gives 1 here, where -updimages gives 110.
        int code;
    } cases[] = {
        {{"-validateflash", "img.bin"}, 100},
        {{"-validateflash", "x", "img.bin"}, 100},
        {{"-validateflash", "9", "img.bin"}, 103},
        {{"-validateflash", "1", "missing.bin"}, 1},
    };
    for (const auto& c : cases) {
        const auto r = host.run(c.args);
        EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << r.out << r.err;
    }
    // An R4V image on the Kestra ports cannot validate: one failing port
    // makes the run fail.
    const auto all = host.run({"-validateflash", "all", "img.bin"});
    EXPECT_EQ(all.exit_code, 206) << all.out << all.err;
    // Four headings for two adapters with two ports each: a port that fails does not keep the
    // remaining ones from being tried.
    EXPECT_EQ(count_of(all.out, "=== Validating flash for "), 4);
}

TEST(FlashSwitchesE2E, PlaceholdersAndOfflineSwitches) {
    const Host host("tazmir,kestra");
    auto r = host.run({"-updmpi"});
    EXPECT_EQ(r.exit_code, 190) << r.out << r.err;
    const int mpi = count_of(r.out, "=== Updating MPI FW for ");
    const int active = count_of(r.out, "=== Updating Active FW for ");
    EXPECT_GE(mpi, 1) << r.out;
    EXPECT_GE(active, 1);
    // The test does not fix how many ports fall under each heading, only that every heading is
    // followed up by one placeholder line in the total.
    EXPECT_EQ(count_of(r.out, "***** Functionality not implemented yet ...\n"), mpi + active);
    r = host.run({"-upduefi", "1"});
    EXPECT_EQ(r.exit_code, 190);
    EXPECT_EQ(count_of(r.out, "***** Functionality not implemented yet ...\n"), 1);

    // The offline switch is tried on a host set up without adapters here and on the one with
    // adapters below; both must give the same kind of answer.
    const SimHost none({}, false);
    r = none.lanvora({"-offline_flash", "x"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "The switch -offline_flash is available for Windows only.\n"), 1) << r.out;
    r = host.run({"-offline_restore", "a", "b"});
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_EQ(count_of(r.out, "The switch -offline_restore is available for Windows only.\n"), 1) << r.out;
}

}  // namespace
