// Configuration file reader, record mapping and key update.
#include "framework/cfgn.h"
#include "framework/cfi_list.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testsupport.h"
#include "test_program.h"

namespace {

struct NameValue {
    std::string name, value;
    uint64_t line;
};

// Copies each element into strings before the list is freed, so the result outlives it. The
// reader's status goes to rc only if asked for; a failed read still returns whatever the list
// holds, which for a missing file is nothing.
std::vector<NameValue> read_list(const std::string& path, int* rc = nullptr) {
    CFI_LISTM list;
    cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
    int r = cfgn_read_config_file(path.c_str(), &list);
    if (rc) *rc = r;
    std::vector<NameValue> out;
    CFGN_NAME_VALUE e;
    for (uint64_t i = 0; i < cfi_nlistm_get_size(&list); ++i) {
        cfi_listm_get_node_at_idx(&list, &e, i);
        out.push_back({e.name, e.value, e.line});
    }
    cfi_listm_free(&list);
    return out;
}

// Reads a file and lays its settings over the trace record as it stands. Nothing is reset first,
// so a test that maps two files must call cfgn_init_trace_cfg_values() between them if the second
// is to start from defaults. ASSERT_EQ returns from the enclosing function and therefore needs a
// void one.
void map_file(const std::string& path) {
    CFI_LISTM list;
    cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
    ASSERT_EQ(cfgn_read_config_file(path.c_str(), &list), 0);
    cfgn_set_trace_cfg_values(&list);
    cfi_listm_free(&list);
}

// The trace state and the configuration record are global to the process. Both are reset before
// each test and again after it, so values that a test maps or writes directly into the record do
// not reach the next one.
class CoreConfig : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
    }
    void TearDown() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
    }
    testsupport::TempDir dir;
};

// Blanks, tabs, CR LF ends, comments, '=' inside a value, duplicates and
// suspect values, as an administrator's file may hold them.
const char kFixture[] =
    "# lanvora settings\r\n"
    "\r\n"
    " \t \r\n"
    "  net.cli.trace.level = 400  # debug while testing\r\n"
    "\t net.cli.trace.output.file\t=\tTRUE\r\n"
    "net.cli.trace.output.buffered = yes\r\n"
    "net.cli.trace.output.file.dir = ignored = /var/log/lanvora\r\n"
    "net.cli.clear.screen = false\n"
    "net.cli.clear.screen = 1\n"
    "net.cli.trace.output.file.maxsize = 12ab\n"
    "net.wqm.trace.output.file.maxsize = 0\n"
    "net.wqm.trace.level =\n"
    "net.cli.result.output.console = true\n"
    "net.cli.result.output.console = maybe\n"
    "= orphan value\n"
    "just.a.name\n"
    "#net.cli.menu.output.console = false\n"
    "unknown.key = 5\n"
    "net.cli.trace.generic.params.25 = wL\n"
    "net.cli.trace.output.file.archive.filename.extension =\n"
    "net.cli.trace.param.lanvora.mask.1.bit.3 = L64-1 ALL-0";

TEST_F(CoreConfig, FixtureGivesTheRecord) {
    testsupport::write_text(dir.file("lanvora.cfg"), kFixture);
    map_file(dir.file("lanvora.cfg"));
    const CFGN_TRACE_CONFIG& c = *cfgn_get_trace_cfg_values();

    // active tells a value taken from the file from a default: it is 1 as soon as the file names
    // the key, even with a suspect or empty value, and 0 when the key is absent or commented out.
    struct Row {
        const char* what;
        int value, active;
        std::function<std::pair<int, int>()> get;
    };
// Builds a getter for one field of the record. It captures c by reference, so the value is read
// when the loop calls get(), not when the table is built.
#define NUM(f) [&] { return std::make_pair(c.f.value, c.f.active); }
    const Row rows[] = {
        {"trace level", 400, 1, NUM(net_cli_trace_level)},
        {"file switch, any case", 1, 1, NUM(net_cli_trace_output_file)},
        {"boolean 'yes' is suspect: false", 0, 1, NUM(net_cli_trace_output_buffered)},
        {"later duplicate wins", 1, 1, NUM(net_cli_clear_screen)},
        {"suspect number keeps its leading digits", 12, 1, NUM(net_cli_trace_output_file_maxsize)},
        {"API log maxsize 0 means never", 2147000000, 1, NUM(net_wqm_trace_output_file_maxsize)},
        {"empty number", 0, 1, NUM(net_wqm_trace_level)},
        {"suspect later line overwrites a valid one", 0, 1, NUM(net_cli_result_output_console)},
        {"commented-out key keeps its default", 1, 0, NUM(net_cli_menu_output_console)},
        {"absent key keeps its default", 1, 0, NUM(net_cli_trace_output_file_datetimeprefix)},
    };
#undef NUM
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.get(), std::make_pair(r.value, r.active));
    }
    EXPECT_EQ(c.net_cli_cfg_active, 1);
    // The fixture line holds two equals signs, and the value is what follows the last one, so
    // "ignored" is dropped.
    EXPECT_STREQ(c.net_cli_trace_output_file_dir.value, "/var/log/lanvora");
    // The fixture names no trace file. The path comes from joining the configured folder with the
    // default file name.
    EXPECT_STREQ(c.net_cli_trace_output_file_filename.value, "/var/log/lanvora/lanvora.trace.txt");
    EXPECT_STREQ(c.net_cli_trace_generic_params_25.value, "wL");
    EXPECT_TRUE(cfgn_feature_switch_in_force(&c.net_cli_trace_generic_params_25));
    EXPECT_FALSE(cfgn_feature_switch_in_force(&c.net_cli_trace_generic_params_22));
    // An empty text value counts as set: the text is "" while active is 1, which keeps it distinct
    // from a key the file leaves out.
    EXPECT_STREQ(c.net_cli_trace_output_file_archive_filename_extension.value, "");
    EXPECT_EQ(c.net_cli_trace_output_file_archive_filename_extension.active, 1);
    EXPECT_STREQ(c.net_cli_trace_param_lanvora_mask_1_bit_3.value, "L64-1 ALL-0");
    EXPECT_EQ(cfgn_get_cli_trace_level(), 400);
}

TEST_F(CoreConfig, ReaderKeepsSettingLinesInOrder) {
    testsupport::write_text(dir.file("a.cfg"), kFixture);
    std::vector<NameValue> list = read_list(dir.file("a.cfg"));
    // Of the 21 lines in the fixture, six give no element: two comments, two blank lines, the line
    // without a name and the line without an equals sign. Duplicates and unknown keys stay in the
    // list, since they are sorted out only when the record is mapped.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].name, "net.cli.trace.level");
    EXPECT_EQ(list[0].value, "400");
    EXPECT_EQ(list[0].line, 4u);
    EXPECT_EQ(list[3].value, "/var/log/lanvora");
    EXPECT_EQ(list[8].name, "net.wqm.trace.level");
    EXPECT_EQ(list[8].value, "");
    EXPECT_EQ(list[11].name, "unknown.key");
}

TEST_F(CoreConfig, CrLfAndLfFilesReadAlike) {
    std::string lf = kFixture;
    // p points at the CR, so erasing one character leaves the LF in place. Each pass removes one
    // pair, and the loop ends when find() meets none.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    testsupport::write_text(dir.file("crlf.cfg"), kFixture);
    testsupport::write_text(dir.file("lf.cfg"), lf);
    std::vector<NameValue> a = read_list(dir.file("crlf.cfg")), b = read_list(dir.file("lf.cfg"));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].value, b[i].value);
    }
}

TEST_F(CoreConfig, LongLineIsReadInChunksOf255) {
    // The key with its " = " takes 32 characters, and 32 + 223 = 255 fills the first chunk
    // exactly. The next chunk therefore starts at "b=" and is parsed as a setting of its own.
    std::string line = "net.cli.trace.output.file.dir = " + std::string(223, 'a');  // 255 chars
    line += "b=" + std::string(43, 'c');                                          // 45 more
    ASSERT_EQ(line.size(), 300u);
    testsupport::write_text(dir.file("long.cfg"), line + "\nnext = 1\n");
    std::vector<NameValue> list = read_list(dir.file("long.cfg"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].value, std::string(223, 'a'));
    EXPECT_EQ(list[1].name, "b");
    EXPECT_EQ(list[1].value, std::string(43, 'c'));
    // The line number counts chunks rather than line ends: "b" still stands on the first line of
    // the file but gets 2, and "next", on the second line, gets 3.
    EXPECT_EQ(list[1].line, 2u);
    EXPECT_EQ(list[2].line, 3u);
}

TEST_F(CoreConfig, MissingFileGives100AndLeavesTheList) {
    // Starts at 0, the success status, so the 100 below must come from the reader.
    int rc = 0;
    EXPECT_TRUE(read_list(dir.file("none.cfg"), &rc).empty());
    EXPECT_EQ(rc, 100);
}

TEST_F(CoreConfig, NameAndValueHelpersAreBounded) {
    char out[8];
    // The size passed includes the terminating zero: a buffer of 8 keeps seven characters. The
    // leading blanks are skipped and do not count towards them.
    cfgn_get_name("  a.very.long.name = v", out, sizeof out);
    EXPECT_STREQ(out, "a.very.");
    // Without an equals sign the output buffer is left untouched, so a caller has to preset it if
    // it wants a defined result. The marker text shows that nothing was written.
    std::strcpy(out, "keep");
    cfgn_get_value("no equals sign", out, sizeof out);
    EXPECT_STREQ(out, "keep");
    // The value starts after the last equals sign and its leading blank, then is cut to seven
    // characters.
    cfgn_get_value("a = b = value-is-long", out, sizeof out);
    EXPECT_STREQ(out, "value-i");
    // A writable array, because both trims change the text in place. The blank between x and y is
    // inside the text and stays.
    char t[] = " \t\r\nx y \n";
    cfgn_trim_left(t);
    cfgn_trim_right(t);
    EXPECT_STREQ(t, "x y");
    cfgn_trim_left(nullptr);  // traced, no crash
}

TEST_F(CoreConfig, UniquenessCheck) {
    testsupport::write_text(dir.file("u.cfg"), "a=1\nb=2\na=3\n");
    CFI_LISTM list;
    cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
    cfgn_read_config_file(dir.file("u.cfg").c_str(), &list);
    // The result is 1 when the names are all different and 0 when one repeats, so 0 here is not a
    // success status as it is for the reader.
    EXPECT_EQ(cfgn_check_names_uniqueness(&list), 0);
    cfi_listm_free(&list);
    testsupport::write_text(dir.file("v.cfg"), "a=1\nb=2\n");
    // The list was freed above and has to be initialised again before it can take the second file.
    cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
    cfgn_read_config_file(dir.file("v.cfg").c_str(), &list);
    EXPECT_EQ(cfgn_check_names_uniqueness(&list), 1);
    cfi_listm_free(&list);
}

TEST_F(CoreConfig, UpdateRewritesEveryLineOfTheKeyAndKeepsComments) {
    const std::string path = dir.file("lanvora.cfg");
    testsupport::write_text(path,
                            "# head comment\n"
                            "\n"
                            "net.cli.trace.level=100   # trailing comment\n"
                            "other = x = y\n"
                            "net.cli.trace.level = 50\n"
                            "= no name\n"
                            "last line without newline");
    // Both lines of the key are rewritten as "name = value", and the trailing comment on the first
    // goes with the old text. Other settings are rewritten from their parsed form too: "other = x
    // = y" becomes "other = y", and the line without a name disappears. Comment lines, blank lines
    // and a line without an equals sign are kept.
    ASSERT_EQ(cfgn_update_config_file(path.c_str(), "net.cli.trace.level", "400"), 0);
    EXPECT_EQ(testsupport::read_text(path),
              "# head comment\n"
              "\n"
              "net.cli.trace.level = 400\n"
              "other = y\n"
              "net.cli.trace.level = 400\n"
              "last line without newline");
    // This key is not in the file yet, so it is added at the end. The last line had no line end,
    // and one is supplied first so that the new setting does not run into it.
    ASSERT_EQ(cfgn_update_config_file(path.c_str(), "net.cli.trace.output.file", "true"), 0);
    const std::string text = testsupport::read_text(path);
    const std::string tail = "last line without newline\nnet.cli.trace.output.file = true\n";
    // The subtraction below is unsigned: on a text shorter than the tail it would wrap, and
    // substr() would throw instead of giving a readable failure.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(CoreConfig, UpdateOfNoFileFailsAndCreatesNone) {
    EXPECT_EQ(cfgn_update_config_file(dir.file("missing.cfg").c_str(), "a", "b"), 100);
    struct stat st {};
    // A failed update must not leave a file behind. lstat() would also report a dangling symbolic
    // link, which stat() would miss.
    EXPECT_NE(::lstat(dir.file("missing.cfg").c_str(), &st), 0);
    EXPECT_EQ(cfgn_update_config_file(nullptr, "a", "b"), 100);
    EXPECT_EQ(cfgn_update_config_file("", "a", "b"), 100);
}

TEST_F(CoreConfig, BareTraceFileNameLandsInTheWorkingDirectory) {
    testsupport::write_text(dir.file("t.cfg"), "net.cli.trace.output.file.filename = my.trace\n");
    map_file(dir.file("t.cfg"));
    EXPECT_EQ(std::string(cfgn_get_trace_cfg_values()->net_cli_trace_output_file_filename.value),
              std::string(nutils_get_wip()) + "/my.trace");

    // Back to defaults, so that the second file's folder is joined to the default file name and
    // not to what the first mapping left.
    cfgn_init_trace_cfg_values();
    // The file holds \logs\cli with single backslashes; the mapped path has forward slashes.
    testsupport::write_text(dir.file("b.cfg"), "net.cli.trace.output.file.dir = \\logs\\cli\n");
    map_file(dir.file("b.cfg"));
    EXPECT_STREQ(cfgn_get_trace_cfg_values()->net_cli_trace_output_file_filename.value,
                 "/logs/cli/lanvora.trace.txt");
}

// The recorders are plain functions that can capture nothing, so they append to this shared list.
// One list for both also keeps the order between filter and file calls.
std::vector<std::string> g_log_calls;
int record_filter(unsigned level) {
    g_log_calls.push_back("filter " + std::to_string(level));
    return 0;
}
int record_file(const char* path) {
    g_log_calls.push_back(std::string("file ") + path);
    return 0;
}

// The calls the hand-over of the API log settings makes.
std::vector<std::string> api_log_calls() {
    // Starts from the usual test program and swaps in only the two log hooks. The list is cleared
    // just before the hand-over, so it holds that run's calls alone, and the usual program is
    // bound again before returning, so later code does not reach the recorders.
    CFI_PROGRAM program = test_program();
    program.setLibraryLogFilter = record_filter;
    program.setLibraryLogFile = record_file;
    bind_test_program(program);
    g_log_calls.clear();
    cfgn_set_trace_values_for_wqm();
    bind_test_program();
    return g_log_calls;
}

TEST_F(CoreConfig, ApiLogHandOver) {
    // With the default record, only the filter is set, twice, and no file is handed over.
    EXPECT_EQ(api_log_calls(), (std::vector<std::string>{"filter 5", "filter 5"}));

    // A reference to the live record: the changes below add up, so the last check runs with the
    // level still at 3.
    CFGN_TRACE_CONFIG& c = *cfgn_get_trace_cfg_values();
    c.net_wqm_trace_level.value = 3;
    EXPECT_EQ(api_log_calls(), (std::vector<std::string>{"filter 5", "filter 0",
                                                         "file " + std::string(nutils_get_wip()) + "/wqm.trace"}));
    // The console switch makes "stderr" the log file in place of the path under the working
    // directory.
    c.net_wqm_trace_output_console.value = 1;
    EXPECT_EQ(api_log_calls().back(), "file stderr");
}

// Start-up maps the file once over a record that holds no defaults yet: a
// name the file leaves out must not become a folder or a name ending in a dot.
TEST_F(CoreConfig, FirstMappingOverAnEmptyRecordTakesTheDefaultNames) {
    // Clears even the defaults that SetUp() put in, so every name missing from the file below
    // starts as an empty string.
    std::memset(cfgn_get_trace_cfg_values(), 0, sizeof(CFGN_TRACE_CONFIG));
    testsupport::write_text(dir.file("first.cfg"), "net.wqm.trace.level = 1\n"
                                                   "net.cli.trace.output.file = true\n"
                                                   "net.cli.trace.output.file.maxsize = 64\n"
                                                   "net.cli.trace.level = 1000\n"
                                                   "net.cli.trace.output.console = false\n"
                                                   "net.cli.trace.output.file.dir = " +
                                                       dir.path() + "\n");
    map_file(dir.file("first.cfg"));

    // The file gives a level for the API log but no name, so the default name in the working
    // directory has to be filled in.
    EXPECT_EQ(api_log_calls().back(), "file " + std::string(nutils_get_wip()) + "/wqm.trace");

    const std::string trace = dir.file("lanvora.trace.txt");
    ASSERT_STREQ(cfgn_get_trace_cfg_values()->net_cli_trace_output_file_filename.value, trace.c_str());
    ASSERT_EQ(tracen_open_file(trace.c_str()), 0);
    // One line of this text is 25 characters with its line end, so the third already passes the 64
    // set as maxsize (75), and the trace file has to be archived during the loop.
    for (int i = 0; i < 8; ++i) TRACEN_LOG(TRACEN_LEVEL_TRACE, "line %d of the first pass\n", i);
    tracen_close_file();
    struct stat st;
    EXPECT_EQ(::stat((trace + ".archive").c_str(), &st), 0);
    // An extension left empty would have produced a name that ends in the dot.
    EXPECT_NE(::stat((trace + ".").c_str(), &st), 0);
}

TEST_F(CoreConfig, ValueParsersAndTraceLevel) {
    // Case does not matter, but only the accepted words count: "yes" is neither an error nor true,
    // which is why the fixture's "yes" maps to 0.
    EXPECT_EQ(cfg_is_true("TrUe"), 1);
    EXPECT_EQ(cfg_is_true("yes"), 0);
    EXPECT_EQ(cfg_is_false("0"), 1);
    EXPECT_EQ(cfg_is_number(""), 0);
    EXPECT_EQ(cfg_is_number("-1"), 0);
    // cfg_tr_to_bool() is given no size, so the caller must provide room: "out of range" needs 13
    // bytes with its terminating zero.
    char b[16];
    cfg_tr_to_bool(7, b);
    EXPECT_STREQ(b, "out of range");
    // -1 is the answer while the record still holds its defaults. It differs from 0, which a level
    // that was set but is not accepted gives, as 150 does below.
    EXPECT_EQ(cfgn_get_cli_trace_level(), -1);
    CFGN_TRACE_CONFIG& c = *cfgn_get_trace_cfg_values();
    c.net_cli_trace_level = {150, 1};
    EXPECT_EQ(cfgn_get_cli_trace_level(), 0);
    c.net_cli_trace_level = {900, 1};
    EXPECT_EQ(cfgn_get_cli_trace_level(), 900);
}

TEST_F(CoreConfig, TextValuesAreCutAt260) {
    // The key with its " = " takes 34 characters, so the line is 34 + 220 = 254 long and still
    // fits one chunk.
    testsupport::write_text(dir.file("x.cfg"),
                            "net.cli.trace.generic.params.40 = " + std::string(220, 'x') + "\n");
    map_file(dir.file("x.cfg"));
    // 220 fits; a longer value cannot come from one 255-character chunk, so
    // fill the record directly through a crafted list.
    CFI_LISTM list;
    cfi_listm_init(&list, 4, 1, sizeof(CFGN_NAME_VALUE));
    CFGN_NAME_VALUE e;
    const std::string big(400, 'y');
    cfgn_fill_name_value_structure(&e, "net.cli.trace.generic.params.41", big.c_str());
    nlistm_append(&list, &e);
    cfgn_set_trace_cfg_values(&list);
    cfi_listm_free(&list);
    EXPECT_EQ(std::strlen(cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_41.value), 260u);
    // The second mapping named only key 41, so key 40 keeps the 220 characters from the first.
    EXPECT_EQ(std::strlen(cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_40.value), 220u);
}

TEST_F(CoreConfig, ConfigFilePathIsDecidedOnce) {
    // The chosen folder is kept for the whole process, so a choice made by earlier code has to be
    // forgotten first.
    cfi_OSS_reset_config_file_path();
    char path[261];
    EXPECT_EQ(cfi_OSS_get_config_file_path("/usr/local/bin", "lanvora.cfg", path), 0);
    EXPECT_STREQ(path, "/usr/local/bin/lanvora.cfg");
    // The folder from the first call stays in force: "." is accepted with status 0 but ignored,
    // and only the file name changes.
    EXPECT_EQ(cfi_OSS_get_config_file_path(".", "vnflash.cfg", path), 0);
    EXPECT_STREQ(path, "/usr/local/bin/vnflash.cfg");
    cfi_OSS_reset_config_file_path();
    EXPECT_EQ(cfi_OSS_get_config_file_path(".", "lanvora.cfg", path), 0);
    EXPECT_STREQ(path, "./lanvora.cfg");
    // Once "." has been chosen, asking for another folder gives 1, and the path still points to
    // the first choice.
    EXPECT_EQ(cfi_OSS_get_config_file_path("/elsewhere", "lanvora.cfg", path), 1);
    EXPECT_STREQ(path, "./lanvora.cfg");
    cfi_OSS_reset_config_file_path();
}

}  // namespace
