// The update-inventory tool in process: the rows "zvqtool.cfg" keeps, the
// arguments' results and fields, and the selection by the rows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/commands.h"
#include "portmodel/nicadapter.h"
#include "recorded_signals.h"
#include "test_program.h"
#include "simhost_fixture.h"
#include "testsupport.h"
#include "update/update.h"
#include "update/zvqtool.h"

namespace {

using namespace std::string_literals;

const xmltool_cfg_info& rows_of(const std::string& file) {
    testsupport::sim_write("install/zvqtool.cfg", file);
    xmltool_read_ZVQTOOL_CFG();
    return xmltools_get_xmltoolVars()->xmltool_cfg_info_holder;
}

// Comment lines that fill the file up to `size` bytes.
std::string comment_up_to(size_t size) {
    std::string text;
    while (size - text.size() > 256) text += "#" + std::string(254, '-') + "\n";
    return text + "#" + std::string(size - text.size() - 2, '-') + "\n";
}

std::string row_text(const xmltool_pci_data& r) {
    char text[128];
    std::snprintf(text, sizeof text, "%04x %04x %04x %04x %s", r.VendorID, r.SubVendorID, r.DeviceID, r.SubDeviceID,
                  r.version);
    return text;
}

int analyse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return xmltool_analyze_user_input(static_cast<int>(argv.size()), argv.data());
}

class Zvqtool : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host({"--adapters", "r4v"}); }
    void TearDown() override {
        testsupport::sim_write("install/zvqtool.cfg", "");
        xmltool_Initialize();
        xmltools_set_silent(0);
    }
};

TEST_F(Zvqtool, ConfigurationRows) {
    const struct {
        std::string file;
        std::vector<std::string> kept;
    } cases[] = {
        {"8020 1077 8020 1077 = 4.10.12 # R4V\n", {"8020 1077 8020 1077 4.10.12"}},
        {"8020\t1077 8020 1077=4.10.12\r\n", {"8020 1077 8020 1077 4.10.12"}},
        {"8020 1077 8020 = 4.10.12\n", {}},
        {"8020 1077 8020 1077 1 = 4.10.12\n", {}},
        {"  # comment\n\n   \n", {}},
        {"8020 1077 8020 1077\n", {}},
        {"= 4.10.12\n", {}},
        // Four tokens are a row: one too wide for the 16-bit ID, or no
        // hexadecimal number at all, reads as 0 (never as its low bits or
        // with its stray character taken for a 0 digit).
        {"10077 1077 8020 1077 = 4.10.12\n", {"0000 1077 8020 1077 4.10.12"}},
        {"1077 1077 8020 00013733 = 4.10.12\n", {"1077 1077 8020 0000 4.10.12"}},
        {"8020 zz 8020 1077 = 4.10.12\n", {"8020 0000 8020 1077 4.10.12"}},
        {"8020 1077 8g20 1077 = 4.10.12\n", {"8020 1077 0000 1077 4.10.12"}},
        {"8020 1077 8020 -1 = 4.10.12\n", {"8020 1077 8020 0000 4.10.12"}},
        {"0x 1077 8020 1077 = 1.2\n", {"0000 1077 8020 1077 1.2"}},
        {"0x8020 0XFFFF 8020 1077 = 1.2\n", {"8020 ffff 8020 1077 1.2"}},
        {"0x8020 1077 8020 1077 = 1.2\n", {"8020 1077 8020 1077 1.2"}},
        // Eight digits at most; a longer token reads as 0.
        {"000001077 1077 8020 1077 = 1.2\n", {"0000 1077 8020 1077 1.2"}},
        {"00001077 1077 8020 1077 = 1.2\n", {"1077 1077 8020 1077 1.2"}},
        {"0x000001077 1077 8020 1077 = 1.2\n", {"0000 1077 8020 1077 1.2"}},
        // Lines are read in pieces of 255 characters: a row followed by a
        // long comment is kept, and nothing of the comment becomes a row.
        {"8020 1077 8020 1077 = 4.10.12 #" + std::string(240, '-') + " 1 2 3 4 = 5\n",
         {"8020 1077 8020 1077 4.10.12"}},
        {"#" + std::string(254, '-') + "1 2 3 4 = 5\n", {}},
        {std::string(240, ' ') + "8020 1077 8020 1077 = 4.10.12\n", {}},
        {std::string(255, ' ') + "8020 1077 8020 1077 = 4.10.12\n", {"8020 1077 8020 1077 4.10.12"}},
        {"8020 1077 8020 1077 = 1.0\n" + std::string(300, '#') + "\n1 2 3 4 = 5\n",
         {"8020 1077 8020 1077 1.0", "0001 0002 0003 0004 5"}},
        // A NUL byte ends a line's text, as it ends a C string: the rest
        // up to the line end is not read, so the IDs of a cut line before
        // its "=" are no row, and a version is cut at the NUL.
        {"1077 1077 8020 3733\0 = 4.10.12\n"s, {}},
        {"8020 1077 8020 1077 = 4.10.12\0 # 9.9\n"s, {"8020 1077 8020 1077 4.10.12"}},
        {"\0"s + "8020 1077 8020 1077 = 1.0\n1 2 3 4 = 5\0\n"s, {"0001 0002 0003 0004 5"}},
        {std::string(300, '\0') + "\n8020 1077 8020 1077 = 1.0\n", {"8020 1077 8020 1077 1.0"}},
        // Rows far down the file count, up to its bound: after a megabyte
        // of comment lines, or after one comment line of two megabytes.
        // The last row crosses the 2 MiB mark, where reads of any
        // power-of-two size part it.
        {[] {
             std::string lines;
             while (lines.size() <= (1u << 20)) lines += "# " + std::string(253, '-') + "\n";
             return lines;
         }() + "8020 1077 8020 1077 = 4.10.12\n",
         {"8020 1077 8020 1077 4.10.12"}},
        {std::string((2u << 20) - 9, '#') + "\n8020 1077 8020 1077 = 4.10.12\n", {"8020 1077 8020 1077 4.10.12"}},
        // Past the bound nothing is read: a row that ends at the bound
        // counts, with or without its line end; one that crosses it (here
        // in its version, which would read "4."), or stands after it, does
        // not.
        {"1 2 3 4 = 1.0\n" + comment_up_to(XMLTOOL_MAX_CFG_BYTES - 44) + "8020 1077 8020 1077 = 4.10.12\n",
         {"0001 0002 0003 0004 1.0", "8020 1077 8020 1077 4.10.12"}},
        {comment_up_to(XMLTOOL_MAX_CFG_BYTES - 29) + "8020 1077 8020 1077 = 4.10.12", {"8020 1077 8020 1077 4.10.12"}},
        {"1 2 3 4 = 1.0\n" + comment_up_to(XMLTOOL_MAX_CFG_BYTES - 38) + "8020 1077 8020 1077 = 4.10.12\n" +
             "1 2 3 5 = 2.0\n",
         {"0001 0002 0003 0004 1.0"}},
        {comment_up_to(XMLTOOL_MAX_CFG_BYTES) + "1 2 3 5 = 2.0\n", {}},
    };
    for (const auto& c : cases) {
        const xmltool_cfg_info& holder = rows_of(c.file);
        std::vector<std::string> kept;
        for (int i = 0; i < holder.count; ++i) kept.push_back(row_text(holder.pci_data[i]));
        EXPECT_EQ(kept, c.kept) << c.file.size() << " bytes: " << c.file.substr(0, 400);
    }
}

// Once 250 rows are kept the file is read no further: three megabytes of
// comment after them cost no read (the calls are the open, the checks of
// the file's type, owner, mode and links, its reads and the close).
TEST_F(Zvqtool, AtMost250RowsAreKeptAndReadingStopsThere) {
    std::string file;
    for (int i = 0; i < 251; ++i) file += std::to_string(i + 1) + " 1077 8020 1077 = 4.10." + std::to_string(i) + "\n";
    testsupport::sim_write("install/zvqtool.cfg", file + comment_up_to(3u << 20));
    const uint64_t calls = plat::seam_counts().calls;
    xmltool_read_ZVQTOOL_CFG();
    EXPECT_LE(plat::seam_counts().calls - calls, 9u);
    const xmltool_cfg_info& holder = xmltools_get_xmltoolVars()->xmltool_cfg_info_holder;
    ASSERT_EQ(holder.count, 250);
    EXPECT_EQ(row_text(holder.pci_data[249]), "0250 1077 8020 1077 4.10.249");
}

// The file start-up reads for every command: a 64 GiB sparse one is read
// only up to the bound, in a few hundred reads.
TEST_F(Zvqtool, StartUpReadsALargeFileOnlyUpToTheBound) {
    const std::string path = testsupport::sim_host() + "/install/zvqtool.cfg";
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const int sized = ::ftruncate(fd, off_t{64} << 30);
    ::close(fd);
    if (sized != 0) GTEST_SKIP() << "the test folder's file system keeps no sparse file of 64 GiB";
    const uint64_t calls = plat::seam_counts().calls;
    xmltool_Initialize();
    EXPECT_LE(plat::seam_counts().calls - calls, XMLTOOL_MAX_CFG_BYTES / 16384 + 9);
    EXPECT_EQ(xmltools_get_xmltoolVars()->xmltool_cfg_info_holder.count, 0);
}

// A "-zvqtool" run reads the file twice: at start-up and in the switch's
// analysis. Start-up's own look at the words (is it only the version?)
// keeps the rows it has.
TEST_F(Zvqtool, TheSwitchReadsTheFileOnceMore) {
    rows_of("8020 1077 8020 1077 = 4.10.12\n");
    std::string word = "mode=inventory";
    char* words[] = {word.data()};
    const uint64_t opens = plat::seam_counts().opens;
    EXPECT_EQ(cl2_zvqtool_params_startup(1, words), 0);
    EXPECT_EQ(plat::seam_counts().opens, opens);
    EXPECT_EQ(xmltools_get_xmltoolVars()->xmltool_cfg_info_holder.count, 1);
    EXPECT_EQ(xmltools_get_xmltoolVars()->mode, XMLTOOL_MODE_INVENTORY);
    EXPECT_EQ(cl2_zvqtool_params(1, words), 0);
    EXPECT_EQ(plat::seam_counts().opens, opens + 1);
    EXPECT_EQ(xmltools_get_xmltoolVars()->xmltool_cfg_info_holder.count, 1);
}

uint64_t g_callsBefore = 0;

// A termination signal recorded while the file is read ends the run at the
// next piece: the shutdown finds no more of the file read, and the run ends
// by the signal.
TEST_F(Zvqtool, ASignalWhileTheFileIsReadEndsTheRun) {
    testsupport::sim_write("install/zvqtool.cfg", comment_up_to(2u << 20) + "8020 1077 8020 1077 = 4.10.12\n");
    const testsupport::ProgramRun run = testsupport::run_as_program([] {
        CFI_PROGRAM program = test_program();
        program.freeLibrary = [] {
            const std::string calls = std::to_string(plat::seam_counts().calls - g_callsBefore) + "\n";
            if (::write(testsupport::g_programLog, calls.data(), calls.size()) < 0) ::_exit(3);
            return 0;
        };
        bind_test_program(program);
        g_callsBefore = plat::seam_counts().calls;
        ::kill(::getpid(), SIGTERM);
        xmltool_Initialize();
    });
    EXPECT_TRUE(run.ended_by(SIGTERM)) << run.status;
    // Read to its end, the file would have cost some 130 calls.
    ASSERT_FALSE(run.log.empty());
    EXPECT_LE(std::strtoull(run.log.c_str(), nullptr, 10), 16u) << run.log;
}

TEST_F(Zvqtool, ArgumentResults) {
    testsupport::write_text(testsupport::sim_host() + "/img.bin", "image");
    const std::string image = testsupport::sim_host() + "/img.bin";
    const struct {
        std::vector<std::string> words;
        int code;
        int mode;
        int flags;
    } cases[] = {
        {{}, XMLTOOL_VERSION_SHOWN, XMLTOOL_MODE_VERSION, XMLTOOL_OUT_STDOUT},
        {{"mode=version", "output=stderr"}, XMLTOOL_VERSION_SHOWN, XMLTOOL_MODE_VERSION, XMLTOOL_OUT_STDOUT},
        {{"MODE=Ver", "foo"}, XMLTOOL_VERSION_SHOWN, XMLTOOL_MODE_VERSION, XMLTOOL_OUT_STDOUT},
        {{"mode=inventory"}, 0, XMLTOOL_MODE_INVENTORY, 0},
        // "=" after the key, once or more, is one separator.
        {{"mode==inventory"}, 0, XMLTOOL_MODE_INVENTORY, 0},
        {{"Output===stderr", "mode==update"}, 0, XMLTOOL_MODE_UPDATE, XMLTOOL_OUT_STDERR},
        {{"mode==="}, 100, XMLTOOL_MODE_NONE, 0},
        {{"mode=update", "output=stdout", "output=stderr"}, 0, XMLTOOL_MODE_UPDATE, 3},
        {{"mode=bogus"}, 100, XMLTOOL_MODE_NONE, 0},
        {{"foo"}, 100, XMLTOOL_MODE_NONE, 0},
        {{"mode="}, 100, XMLTOOL_MODE_NONE, 0},
        {{"fwup=" + image + ".missing"}, 110, XMLTOOL_MODE_NONE, 0},
        {{"mac=zz"}, 1, XMLTOOL_MODE_NONE, 0},
        {{"mac=zz", "fwup=" + image}, 0, XMLTOOL_MODE_NONE, 0},
        {{"fwup=" + image, "mac=zz"}, 1, XMLTOOL_MODE_NONE, 0},
        {{"mac=00:0e:1e:00:00:01", "unknown=1", "ALL"}, 0, XMLTOOL_MODE_NONE, 0},
        {{"output=" + std::string(261, 'a')}, 100, XMLTOOL_MODE_NONE, 0},
        {{"fwdump=/" + std::string(260, 'a')}, 100, XMLTOOL_MODE_NONE, 0},
        {{"dbgfile=" + std::string(1100, 'a')}, 100, XMLTOOL_MODE_NONE, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(analyse(c.words), c.code) << testing::PrintToString(c.words);
        const xmltools_globs& g = *xmltools_get_xmltoolVars();
        EXPECT_EQ(g.mode, c.mode) << testing::PrintToString(c.words);
        EXPECT_EQ(g.output_flags, c.flags) << testing::PrintToString(c.words);
    }
    // The switch answers "version shown" as success, anything else as is.
    EXPECT_EQ(cl2_zvqtool_params(0, nullptr), 0);
    std::string bogus = "mode=bogus";
    char* words[] = {bogus.data()};
    EXPECT_EQ(cl2_zvqtool_params(1, words), 100);
}

TEST_F(Zvqtool, ArgumentFields) {
    testsupport::write_text(testsupport::sim_host() + "/a=b.bin", "image");
    const std::string image = testsupport::sim_host() + "/a=b.bin";
    ASSERT_EQ(analyse({"fwup=" + image, "output=/tmp/x==y.xml", "comment=Yes", "discoverall=off", "-ALL",
                       "fwdump=d.bin", "mac=00:0e:1e:00:00:01"}),
              0);
    const xmltools_globs& g = *xmltools_get_xmltoolVars();
    EXPECT_EQ(std::string(g.update_image_path), image);
    EXPECT_EQ(std::string(g.output_file_path), "/tmp/x==y.xml");
    EXPECT_EQ(g.output_flags, XMLTOOL_OUT_FILE);
    EXPECT_EQ(g.comment, 1);
    EXPECT_EQ(g.discover_all, 1);
    EXPECT_EQ(std::string(g.dump_file_path), "d.bin");
    EXPECT_EQ(g.mac_given, 1);
    EXPECT_EQ(g.mac.Data[5], 1);
    // The silent flag goes only with "output=verbose".
    xmltools_set_silent(1);
    ASSERT_EQ(analyse({"output=verbose"}), 0);
    EXPECT_EQ(xmltools_is_silent(), 0);
    EXPECT_EQ(xmltools_get_xmltoolVars()->output_flags, XMLTOOL_OUT_STDOUT);
}

TEST_F(Zvqtool, SelectionByRows) {
    const struct {
        std::string file;
        const char* image;
        int mode;
        int selected;
    } cases[] = {
        {"8020 1077 8020 1077 = 4.10.12\n", "4.10.12", XMLTOOL_MODE_UPDATE, 1},
        {"8020 1077 8020 1077 = 4.10.12\n", "4.10.12.0", XMLTOOL_MODE_UPDATE, 1},
        {"8020 1077 8020 1077 = 4.10.12\n", "4.10.13", XMLTOOL_MODE_UPDATE, 0},
        {"8020 1077 8020 1077 = 4.10.12\n", "", XMLTOOL_MODE_UPDATE, 0},
        {"8020 1077 8020 1078 = 4.10.12\n", "4.10.12", XMLTOOL_MODE_UPDATE, 0},
        {"", "4.10.12", XMLTOOL_MODE_UPDATE, 0},
        // A row whose version does not parse leaves the rows after it.
        {"8020 1077 8020 1077 = x.y\n8020 1077 8020 1077 = 4.10.12\n", "4.10.12", XMLTOOL_MODE_UPDATE, 1},
        {"8020 1077 8020 1077 = 4..10\n8020 1077 8020 1077 = 4.10.12\n", "4.10.12", XMLTOOL_MODE_UPDATE, 1},
        {"8020 1077 8020 1077 = x.y\n", "4.10.12", XMLTOOL_MODE_UPDATE, 0},
        // The inventory asks for the IDs only.
        {"8020 1077 8020 1077 = 9.9\n", "", XMLTOOL_MODE_INVENTORY, 1},
    };
    for (const auto& c : cases) {
        rows_of(c.file);
        xmltools_get_xmltoolVars()->mode = c.mode;
        EXPECT_EQ(xmltool_flash_requires_update(0x8020, 0x1077, 0x8020, 0x1077, c.image), c.selected)
            << c.file << c.image;
    }
}

// An adapter's texts reach attributes as entities, so the document stays
// well-formed whatever the adapter reports.
TEST_F(Zvqtool, AdapterTextsAreEscaped) {
    nicadapter_initPortTable();
    ASSERT_EQ(nicadapter_get_number_of_adapters(), 1u);
    std::snprintf(nicadapter_get_adapters()[0].adapter.Model, 32, "%s", "A&B \"<x>'");
    const std::string out = testsupport::sim_host() + "/inventory.xml";
    ASSERT_EQ(analyse({"mode=inventory", "output=" + out}), 0);
    EXPECT_EQ(xmltool_process(), 0);
    nicadapter_unloadAdapters();
    const std::string xml = testsupport::read_text(out);
    EXPECT_EQ(testsupport::count_of(xml, "display=\"Velnor A&amp;B &quot;&lt;x&gt;&apos; Adapter\""), 4) << xml;
    EXPECT_EQ(testsupport::count_of(xml, "<x>"), 0);
}

TEST(ZvqtoolVersion, FormattedAsThreeNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"4.10.12", "04.10.12"}, {"4.10.12.3", "04.10.12"}, {"4", "04.00.00"}, {"", "00.00.00"}, {"1.2.3.4.5", "00.00.00"},
    };
    for (const auto& [text, formatted] : cases) EXPECT_STREQ(xmltool_format_version_string(text), formatted) << text;
    EXPECT_STREQ(xmltool_format_version_string(nullptr), "00.00.00");
}

}  // namespace
