// The update-inventory tool end to end: the real lanvora with "-zvqtool" on
// simulated hosts, its rows in the host's install/zvqtool.cfg and images
// from the flash tests' builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "image_host.h"
#include "testsupport.h"

namespace {

using e2e::joined;
using testsupport::count_of;

// The rows that select the simulated R4V adapter for the image below.
constexpr const char* kR4vRow = "1077 1077 8020 3733 = 4.10.12 # R4V\n";

// The flash runs' host with the tool's rows and what its flash went through.
struct Host : imagehost::Host {
    using imagehost::Host::Host;
    void rows(const std::string& text) const { testsupport::write_text(sim.root() + "/install/zvqtool.cfg", text); }
    // What the adapter's flash was asked to erase and program so far.
    std::string flash_work(const std::string& adapter) const {
        const std::string path = sim.root() + "/sim/adapters/" + adapter + "/flash_counters";
        return std::filesystem::exists(path) ? testsupport::read_text(path) : "";
    }
    testsupport::RunResult tool(std::vector<std::string> words) const {
        words.insert(words.begin(), "-zvqtool");
        return sim.lanvora(words);
    }
};

TEST(ZvqtoolE2E, Arguments) {
    const Host host("r4v");
    const struct {
        std::vector<std::string> words;
        int code;
        bool version;  // the version line alone on standard output
    } cases[] = {
        {{}, 0, true},
        {{"mode=version", "output=stderr"}, 0, true},
        {{"mode=inventory"}, 0, false},
        {{"mode=update", "fwup=img.bin"}, 0, false},
        {{"mode=bogus"}, 100, false},
        {{"foo"}, 100, false},
        {{"mode=update"}, 100, false},
        {{"output=stdout"}, 100, false},
        {{"fwup=missing.bin", "mode=inventory"}, 110, false},
        {{"mode=inventory", "mac=zz"}, 1, false},
        {{"mode=inventory", "mac=zz", "fwup=img.bin"}, 0, false},
    };
    for (const auto& c : cases) {
        const auto r = host.tool(c.words);
        EXPECT_EQ(r.exit_code, c.code) << joined(c.words) << r.out << r.err;
        if (c.version) {
            const auto lines = testsupport::split_lines(r.out);
            ASSERT_EQ(lines.size(), 1u) << joined(c.words) << r.out;
            EXPECT_NE(lines[0], "") << joined(c.words);
        }
        // The mode is silent: nothing but the XML (here none) is written.
        if (!c.version) {
            EXPECT_EQ(r.out, "") << joined(c.words);
        }
        EXPECT_EQ(r.err, "") << joined(c.words);
    }
}

TEST(ZvqtoolE2E, OutputFileAndStandardOutputGetTheSameXml) {
    const Host host("r4v");
    const auto r = host.tool({"mode=inventory", "output=" + host.file("inv.xml"), "output=stdout"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "<ZVQInventory lang=\"en\">\n"), 1) << r.out;
    EXPECT_EQ(testsupport::read_text(host.file("inv.xml")), r.out);
    const auto err = host.tool({"mode=inventory", "output=stderr"});
    EXPECT_EQ(err.out, "");
    EXPECT_EQ(err.err, r.out);
}

// One four-port adapter listed in the rows: a Device element per port, the
// MAC comments on the first two; the same list without rows.
TEST(ZvqtoolE2E, InventoryOfAFourPortAdapter) {
    const Host host("vintra");
    testsupport::append_text(host.sim.root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
    host.rows("1077 1077 8040 0240 = 6.1.4\n");
    const auto r = host.tool({"mode=inventory", "output=stdout", "comment=yes"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    e2e::expect_golden("zvqtool/inventory_four_ports.txt", r.out);
    EXPECT_EQ(count_of(r.out, "\t<Device "), 4) << r.out;
    EXPECT_EQ(count_of(r.out, "\t<!-- Active_FW_Version=\""), 4);
    EXPECT_EQ(count_of(r.out, "\t\t<!-- MAC: "), 2);
    EXPECT_EQ(count_of(r.out, "<!-- Quillon (zvqtool) version=\""), 1);
    EXPECT_EQ(count_of(r.out, "componentType=\"FRMW\" version=\"06.01.04\""), 4) << r.out;
    // A row for other IDs lists nothing; no row at all lists every port.
    host.rows("1077 1077 8020 3733 = 4.10.12\n");
    EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout"}).out, "\t<Device "), 0);
    // However far down the file the row stands.
    host.rows(std::string(2u << 20, '#') + "\n1077 1077 8020 3733 = 4.10.12\n");
    EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout"}).out, "\t<Device "), 0);
    EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout", "all"}).out, "\t<Device "), 4);
    // A row with a token that names no 16-bit ID is still a row: it selects
    // no adapter and leaves the listing to the rows, even when its low bits
    // would name this one.
    for (const char* row : {"1077 1077 8040 00010240 = 6.1.4\n", "1077 1077 8040 024g = 6.1.4\n",
                            "0x 1077 8040 0240 = 6.1.4\n"}) {
        host.rows(row);
        EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout"}).out, "\t<Device "), 0) << row;
    }
    host.rows("");
    const auto unlisted = host.tool({"mode=inventory", "output=stdout"});
    EXPECT_EQ(count_of(unlisted.out, "\t<Device "), 4) << unlisted.out;
    EXPECT_EQ(count_of(unlisted.out, "<!--"), 0);
}

TEST(ZvqtoolE2E, InventoryWithoutAdapters) {
    const Host host("none");
    const auto r = host.tool({"mode=inventory", "output=stdout"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZVQInventory lang=\"en\" />\n");
}

// An image whose version a row names for a two-port R4V adapter: one flash
// run, both ports reported with its result.
TEST(ZvqtoolE2E, ExecutionFlashesEachSelectedAdapterOnce) {
    const Host host("r4v");
    host.rows(kR4vRow);
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout", "comment=on"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    e2e::expect_golden("zvqtool/execution_r4v.txt", r.out);
    EXPECT_EQ(count_of(r.out, "\t\t\t<!-- Updating flash ... -->\n"), 1);
    EXPECT_EQ(count_of(r.out, "\t<Device "), 2);
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"true\">\n"), 2);
    EXPECT_EQ(count_of(r.out, "\t<RebootRequired>1</RebootRequired>\n"), 1);
    EXPECT_NE(host.flash_work("r4v0"), "");
    EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 1);
}

// An adapter a killed update left quiescent is flashed all the same and
// left out of quiescent mode.
TEST(ZvqtoolE2E, ExecutionFlashesAnAdapterLeftQuiescent) {
    const Host host("r4v");
    host.rows(kR4vRow);
    const std::string state = host.sim.root() + "/sim/adapters/r4v0/fwdump";
    testsupport::write_text(state, "quiescent=1\n");
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"true\">\n"), 2) << r.out;
    EXPECT_NE(host.flash_work("r4v0"), "");
    EXPECT_EQ(count_of(testsupport::read_text(state), "quiescent=1"), 0);
}

TEST(ZvqtoolE2E, ExecutionWithoutASelectingRow) {
    const Host host("r4v");
    host.rows("1077 1077 8020 3733 = 4.10.13\n");
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZVQExecution lang=\"en\">\n</ZVQExecution>\n");
    EXPECT_EQ(host.flash_work("r4v0"), "");
}

TEST(ZvqtoolE2E, ExecutionForTheAdapterOfOneMac) {
    const Host host("r4v,r4v");
    host.rows(kR4vRow);
    const auto inventory = host.tool({"mode=inventory", "output=stdout", "comment=1"});
    // The MACs of the MAC comments, two per adapter.
    std::vector<std::string> macs;
    for (size_t p = inventory.out.find("<!-- MAC: "); p != std::string::npos; p = inventory.out.find("<!-- MAC: ", p + 1))
        macs.push_back(inventory.out.substr(p + 10, 17));
    ASSERT_EQ(macs.size(), 4u) << inventory.out;
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout", "mac=" + macs[3], "comment=y"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t<Device "), 2) << r.out;
    // Each port of the first adapter is compared in full, of the second up
    // to the port that carries the address.
    EXPECT_EQ(count_of(r.out, " (NOT equal) -->\n"), 2 * 2 + 2 * 1) << r.out;
    EXPECT_EQ(count_of(r.out, "\t<!-- comparing " + macs[3] + " with " + macs[3] + " (equal) -->\n"), 2) << r.out;
    EXPECT_EQ(host.flash_work("r4v0"), "");
    EXPECT_NE(host.flash_work("r4v1"), "");
    EXPECT_EQ(host.resets("eth3") + host.resets("eth4"), 1);
}

// The first adapter fails to flash and the second succeeds: the run gives
// the failure's code, not the last port's.
TEST(ZvqtoolE2E, AnEarlierFailureIsNotHiddenByALaterSuccess) {
    constexpr const char* kFault = "fail_program 0\n";
    // The code of the failing update, as the flash switch gives it.
    const Host alone("r4v");
    testsupport::write_text(alone.sim.root() + "/sim/adapters/r4v0/flash_faults", kFault);
    const auto failed = alone.sim.lanvora({"-updimages", "1", "img.bin"});
    ASSERT_NE(failed.exit_code, 0) << failed.out;

    const Host host("r4v,r4v");
    host.rows(kR4vRow);
    testsupport::write_text(host.sim.root() + "/sim/adapters/r4v0/flash_faults", kFault);
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout"});
    EXPECT_EQ(r.exit_code, failed.exit_code) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"false\">\n"), 2) << r.out;
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"true\">\n"), 2) << r.out;
    testsupport::expect_in_order(r.out, {"result=\"false\"", "result=\"false\"", "result=\"true\""});
}

// Rows after one whose version does not parse still select.
TEST(ZvqtoolE2E, ARowThatDoesNotParseLeavesTheRowsAfterIt) {
    const Host host("r4v");
    host.rows("1077 1077 8020 3733 = x.y\n" + std::string(kR4vRow));
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t<Device "), 2) << r.out;
}

// A NUL byte ends a line's text: the line below holds no "=" before it and
// is no row, so with no other row every port is listed; a row after it
// still decides.
TEST(ZvqtoolE2E, ALineEndsAtANulByte) {
    using namespace std::string_literals;
    const Host host("r4v");
    const std::string cut = "1077 1077 8020 3733\0 = 4.10.12\n"s;
    host.rows(cut);
    const auto all = host.tool({"mode=inventory", "output=stdout"});
    EXPECT_EQ(all.exit_code, 0) << all.out << all.err;
    EXPECT_EQ(count_of(all.out, "\t<Device "), 2) << all.out;
    host.rows(cut + "1077 1077 8020 3734 = 4.10.12\n");
    EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout"}).out, "\t<Device "), 0);
    host.rows(cut + kR4vRow);
    EXPECT_EQ(count_of(host.tool({"mode=inventory", "output=stdout"}).out, "\t<Device "), 2);
}

TEST(ZvqtoolE2E, ImagePathsMayHoldAnEqualsSign) {
    const Host host("r4v");
    host.rows(kR4vRow);
    std::filesystem::rename(host.file("img.bin"), host.file("a=b.bin"));
    const auto r = host.tool({"mode=update", "fwup=" + host.file("a=b.bin"), "output=stdout"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"true\">\n"), 2) << r.out;
    EXPECT_NE(host.flash_work("r4v0"), "");
}

// The dump file is made new; a file already at its name is neither emptied
// nor followed, and the run does not start.
TEST(ZvqtoolE2E, DumpFileIsCreatedOnlyWhenAbsent) {
    const Host host("r4v");
    host.rows(kR4vRow);
    testsupport::write_text(host.file("kept.txt"), "precious\n");
    ::symlink(host.file("kept.txt").c_str(), host.file("link.txt").c_str());
    for (const char* name : {"kept.txt", "link.txt"}) {
        const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout", "fwdump=" + host.file(name)});
        EXPECT_EQ(r.exit_code, 110) << name << r.out << r.err;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(testsupport::read_text(host.file("kept.txt")), "precious\n");
    }
    EXPECT_EQ(host.flash_work("r4v0"), "");
    const auto r = host.tool({"mode=inventory", "fwdump=" + host.file("new.dmp")});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(::lstat(host.file("new.dmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An output or dump file that cannot be made stops the run before any
// flash: an output in a missing folder or one the rename could not replace,
// a dump in a missing folder.
TEST(ZvqtoolE2E, UnwritableOutputFlashesNothing) {
    struct Case {
        const char* what;
        bool immutable;
    };
    for (const Case c : {Case{"output", false}, Case{"output", true}, Case{"fwdump", false}}) {
        SCOPED_TRACE(std::string(c.what) + (c.immutable ? " immutable" : " in a missing folder"));
        if (c.immutable && ::geteuid() != 0) continue;  // needs root to set the attribute
        const Host host("r4v");
        host.rows(kR4vRow);
        const std::string file = host.file(c.immutable ? "out.xml" : "missing/out.xml");
        if (c.immutable) testsupport::write_text(file, "old report\n");
        testsupport::FileAttribute attribute(file, FS_IMMUTABLE_FL);
        if (c.immutable && !attribute.set()) GTEST_SKIP() << "the test folder's file system keeps no attributes";
        const std::string out = std::string(c.what) == "output" ? file : host.file("out.xml");
        std::vector<std::string> args{"mode=update", "fwup=img.bin", "output=" + out};
        if (std::string(c.what) == "fwdump") args.push_back("fwdump=" + file);
        const auto r = host.tool(args);
        EXPECT_EQ(r.exit_code, 125) << r.out << r.err;
        EXPECT_EQ(host.flash_work("r4v0"), "");
        EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0);
        if (!c.immutable) {
            EXPECT_FALSE(std::filesystem::exists(host.file("out.xml"))) << "no output put in place";
        }
    }
}

// The mode asks nothing: boot settings that forbid a reset leave the card
// flashed and not reset.
TEST(ZvqtoolE2E, ExecutionOnACardBootingFromSanDoesNotResetIt) {
    const Host host("r4v", "5,0");
    host.rows(kR4vRow);
    const auto r = host.tool({"mode=update", "fwup=img.bin", "output=stdout"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\t\t\t<SPStatus result=\"true\">\n"), 2) << r.out;
    EXPECT_NE(host.flash_work("r4v0"), "");
    EXPECT_EQ(host.resets("eth1") + host.resets("eth2"), 0);
}

}  // namespace
