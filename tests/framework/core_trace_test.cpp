// Trace facility: console rule, level filter, prefixes, trace file and archive.
#include "framework/cfi_mode.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport.h"

namespace {


// Follows messages from the logging calls to the console and the trace file, and checks which ones
// pass, with what prefix and in what order. The level filter and the output switches sit in the
// shared configuration record, which tests change directly through cfg() before logging. Because
// run mode, trace globals and configuration outlive a test, they are reset both before and after
// it. File tests open the trace file first, log, and close it before comparing the full content.
class CoreTrace : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_runMode() = {};
    }
    void TearDown() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_runMode() = {};
    }
    CFGN_TRACE_CONFIG& cfg() { return *cfgn_get_trace_cfg_values(); }

    // Console output of one message: {stdout, stderr}.
    std::pair<std::string, std::string> emit(int level, const char* text, int line = 1,
                                             const char* file = "src/x") {
        // Both streams are captured, and the flush comes before they are read because buffered
        // text would otherwise still be held back. The text goes through "%s", so percent signs in
        // it stay plain characters.
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        tracen_LogMessage(line, file, level, "%s", text);
        tracen_flush_console();
        std::string out = testsupport::captured_stdout();
        return {out, testsupport::captured_stderr()};
    }

    // The date prefix is switched off so that file contents can be compared exactly. A failed open
    // ends only this helper, not the calling test.
    void use_file(const std::string& path) {
        cfg().net_cli_trace_output_file.value = 1;
        cfg().net_cli_trace_output_file_datetimeprefix.value = 0;
        std::snprintf(cfg().net_cli_trace_output_file_filename.value,
                      sizeof cfg().net_cli_trace_output_file_filename.value, "%s", path.c_str());
        ASSERT_EQ(tracen_open_file(path.c_str()), 0);
    }
    testsupport::TempDir dir;
};

TEST_F(CoreTrace, DefaultConsoleOutputByLevel) {
    struct Case {
        int level;
        const char* out;
        const char* err;
    };
    // Errors (50) go to standard error, the rest to standard output. Level 0 carries no prefix,
    // and 400 and 1001 do not pass the default filter.
    const Case cases[] = {
        {0, "hello\n", ""},
        {2, "Unknown: hello\n", ""},
        {50, "", "Error: hello\n"},
        {100, "Warning: hello\n", ""},
        {400, "", ""},
        {1001, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto [out, err] = emit(c.level, "hello\n");
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
}

TEST_F(CoreTrace, EmptyRecordWritesNothing) {
    // In an all-zero record the console switches are off too, so even user output disappears.
    std::memset(&cfg(), 0, sizeof cfg());
    auto [out, err] = emit(0, "nothing\n");
    EXPECT_EQ(out + err, "");
}

TEST_F(CoreTrace, BufferedKeepsErrorsOnStdout) {
    // Unbuffered, this same message would go to standard error.
    cfg().net_cli_trace_output_buffered.value = 1;
    auto [out, err] = emit(50, "bad\n");
    EXPECT_EQ(out, "Error: bad\n");
    EXPECT_EQ(err, "");
}

// Traced text and the direct prints of the lower layers share one console
// route: held (buffered) trace text leaves before a later print, and a print
// never overtakes it.
TEST_F(CoreTrace, TraceAndDirectPrintsKeepTheirOrder) {
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered);
        cfg().net_cli_trace_output_buffered.value = buffered;
        testsupport::capture_stdout();
        tracen_LogMessage(1, "f", 0, "one\n");
        plat::console_printf(1, "two %d\n", 2);
        tracen_LogMessage(1, "f", 0, "three\n");
        plat::console_write(1, std::string("four\n"));
        tracen_LogMessage(1, "f", 0, "five\n");
        tracen_flush_console();
        EXPECT_EQ(testsupport::captured_stdout(), "one\ntwo 2\nthree\nfour\nfive\n");
    }
    // Held text waits until a flush.
    cfg().net_cli_trace_output_buffered.value = 1;
    testsupport::capture_stdout();
    tracen_LogMessage(1, "f", 0, "held\n");
    // The first capture ends before the flush and must be empty; the second one receives the held
    // line.
    const std::string before_flush = testsupport::captured_stdout();
    testsupport::capture_stdout();
    tracen_flush_console();
    EXPECT_EQ(before_flush, "");
    EXPECT_EQ(testsupport::captured_stdout(), "held\n");
}

TEST_F(CoreTrace, SetLevelOnlyPassesUserOutputAndThatLevel) {
    cfg().net_cli_trace_output_setlevelonly.value = 1;
    cfg().net_cli_trace_level.value = 600;
    EXPECT_EQ(emit(0, "u\n").first, "u\n");
    EXPECT_EQ(emit(600, "m\n").first, "Debug: m\n");
    // A warning normally passes a filter of 600, but in this mode only level 0 and exactly 600 do.
    EXPECT_EQ(emit(100, "w\n").first, "");
    EXPECT_EQ(emit(400, "t\n").first, "");
}

TEST_F(CoreTrace, SilentModesShiftLevels) {
    // In this mode level 2 takes the place of user output and loses its "Unknown:" prefix, while
    // level 0 and even errors are hidden.
    cfi_runMode().xmltoolsSilent = 1;
    EXPECT_EQ(emit(2, "kept\n").first, "kept\n");
    EXPECT_EQ(emit(0, "hidden\n").first, "");
    EXPECT_EQ(emit(50, "hidden\n").second, "");
}

TEST_F(CoreTrace, SourcePositionSuffix) {
    cfg().net_cli_trace_output_src_line_and_file.value = 1;
    // The suffix goes in front of the final line end, and the next case shows that a missing line
    // end is added. The file name is cut after the last separator of either kind, so "a/b\x"
    // becomes "x".
    EXPECT_EQ(emit(0, "abc\n", 12, "a/b\\x").first, "abc (12 x)\n");
    EXPECT_EQ(emit(0, "abc", 12, "x").first, "abc (12 x)\n");
    // With this flag set the text is printed without the suffix although the setting is still on.
    tracen_set_display_str_only(1);
    EXPECT_EQ(emit(0, "abc\n", 12, "x").first, "abc\n");
    tracen_set_display_str_only(0);
}

TEST_F(CoreTrace, ConsoleSwitchesAndRedirect) {
    cfg().net_cli_trace_level.value = 400;
    cfg().net_cli_trace_output_console.value = 0;
    EXPECT_EQ(emit(400, "entry\n").first, "");
    // The console switch holds back trace levels only; warnings still appear.
    EXPECT_EQ(emit(100, "w\n").first, "Warning: w\n");
    // Any non-zero value is stored as 1.
    tracen_set_redirect_info_to_trace(5);
    EXPECT_EQ(tracen_get_redirect_info_to_trace(), 1);
    EXPECT_EQ(emit(0, "user\n").first, "");  // now level 400
    tracen_set_redirect_info_to_trace(0);
    cfg().net_cli_result_output_console.value = 0;
    EXPECT_EQ(emit(0, "user\n").first, "");
    // An active menu item overrides the switch that just hid user output, since a menu has to be
    // visible.
    cfg().menu_item = 1;
    EXPECT_EQ(emit(0, "menu line\n").first, "menu line\n");
    EXPECT_EQ(tracen_output_to_console(nullptr, 400), 1);
}

TEST_F(CoreTrace, EntryLinesUseTheFunctionNameForTheMacroText) {
    cfg().net_cli_trace_level.value = 400;
    testsupport::capture_stdout();
    // The literal text "__FUNCTION__" is replaced by the third argument, while another text such
    // as "shown" is printed as given. A null detail leaves out the parentheses.
    tracen_entering(1, "f", "real_name", "__FUNCTION__", nullptr);
    tracen_exiting(1, "f", "real_name", "shown", "detail");
    EXPECT_EQ(testsupport::captured_stdout(), "Debug: Entering: real_name\nDebug:   Exiting: shown (detail)\n");
}

// Run markers bracket each run in the trace file whatever the level filter;
// the console still follows the filter.
TEST_F(CoreTrace, RunMarkersReachTheFileWhateverTheLevel) {
    const std::string path = dir.file("t.txt");
    use_file(path);
    testsupport::capture_stdout();
    tracen_LogRunMarker(1, "f", "*** START ***\n");
    // An ordinary message at level 400 is filtered out here, so the file holds only the two
    // markers.
    tracen_LogMessage(1, "f", 400, "detail\n");
    tracen_LogRunMarker(1, "f", "*** END ***\n");
    EXPECT_EQ(testsupport::captured_stdout(), "");
    tracen_close_file();
    EXPECT_EQ(testsupport::read_text(path), "Debug: *** START ***\nDebug: *** END ***\n");

    // Without a file nothing is written anywhere at the default level.
    cfg().net_cli_trace_output_file.value = 0;
    testsupport::capture_stdout();
    tracen_LogRunMarker(1, "f", "*** START ***\n");
    EXPECT_EQ(testsupport::captured_stdout(), "");
    // A quiet open reports nothing.
    testsupport::capture_stderr();
    EXPECT_EQ(tracen_try_open_file(dir.file("no/such/f").c_str()), 1);
    EXPECT_EQ(testsupport::captured_stderr(), "");
}

TEST_F(CoreTrace, LogMessage0WritesTextAsData) {
    testsupport::capture_stdout();
    // The text contains "%s" itself and must come out unchanged. It is also printed without the
    // "Warning:" prefix that level 100 would normally add.
    tracen_LogMessage0(1, "f", 100, "%s", "100%s done");
    EXPECT_EQ(testsupport::captured_stdout(), "100%s done");
    // The flag for printing bare text must not remain set after the call.
    EXPECT_EQ(tracen_get_display_str_only(), 0);
}

TEST_F(CoreTrace, TraceFileLinesCarryPrefixesAndFollowTheFilter) {
    const std::string path = dir.file("lanvora.trace.txt");
    use_file(path);
    cfg().net_cli_result_output_console.value = 0;  // file only
    tracen_LogMessage(1, "f", 0, "user\n");
    tracen_LogMessage(1, "f", 50, "error\n");
    tracen_LogMessage(1, "f", 100, "warning\n");
    tracen_LogMessage(1, "f", 400, "dropped\n");
    // Level 800 is above the default filter and is dropped here. The same line passes once the
    // level is 1001, so "odd" occurs once in the file.
    tracen_LogMessage(1, "f", 800, "odd\n");
    cfg().net_cli_trace_level.value = 1001;
    tracen_LogMessage(1, "f", 400, "debug\n");
    tracen_LogMessage(1, "f", 1001, "plus\n");
    tracen_LogMessage(1, "f", 800, "odd\n");
    tracen_close_file();
    // Unlike on the console, user output gets a prefix in the file, "Info:".
    EXPECT_EQ(testsupport::read_text(path),
              "Info: user\nError: error\nWarning: warning\nDebug: debug\nDebug+: plus\n"
              "Unknown: odd\n");
}

TEST_F(CoreTrace, TraceFileTimeStamp) {
    const std::string path = dir.file("t.txt");
    use_file(path);
    cfg().net_cli_trace_output_file_datetimeprefix.value = 1;
    cfg().net_cli_result_output_console.value = 0;
    tracen_LogMessage(1, "f", 0, "user\n");
    tracen_close_file();
    const std::string text = testsupport::read_text(path);
    // "%m/%d/%Y-%H:%M:%S> "
    ASSERT_EQ(text.size(), 21u + 11u);
    EXPECT_EQ(text[2], '/');
    EXPECT_EQ(text[10], '-');
    EXPECT_EQ(text.substr(19), "> Info: user\n");
}

TEST_F(CoreTrace, ArchivesAtTheConfiguredSize) {
    const std::string path = dir.file("lanvora.trace.txt");
    const std::string archive = path + ".archive";
    // An archive from earlier is already there, and the next one has to replace it.
    testsupport::write_text(archive, "an older archive\n");
    use_file(path);
    cfg().net_cli_result_output_console.value = 0;
    cfg().net_cli_trace_output_file_maxsize.value = 40;
    // The prefix takes 6 bytes, the digits 28 and the line end 1, which stays below the limit of
    // 40.
    tracen_LogMessage(1, "f", 0, "0123456789012345678901234567\n");  // 35 bytes
    EXPECT_EQ(testsupport::read_text(archive), "an older archive\n");
    // These 13 bytes bring the file to 48. The size is checked after writing, so the line that
    // crosses the limit still belongs to the archive and "third" starts a new file.
    tracen_LogMessage(1, "f", 0, "second\n");  // 48 bytes: archived
    tracen_LogMessage(1, "f", 0, "third\n");
    tracen_close_file();
    EXPECT_EQ(testsupport::read_text(archive),
              "Info: 0123456789012345678901234567\nInfo: second\n");
    EXPECT_EQ(testsupport::read_text(path), "Info: third\n");
}

TEST_F(CoreTrace, NeverArchivesAtZeroOrTheNeverValue) {
    for (int never : {0, 2147000000}) {
        const std::string path = dir.file("n" + std::to_string(never));
        use_file(path);
        cfg().net_cli_result_output_console.value = 0;
        cfg().net_cli_trace_output_file_maxsize.value = never;
        for (int i = 0; i < 50; ++i) tracen_LogMessage(1, "f", 0, "line of text\n");
        tracen_close_file();
        // Each line is 6 bytes of prefix, 12 of text and a line end. All 950 bytes in one file
        // show that a limit of 0 does not mean archiving after each line.
        EXPECT_EQ(testsupport::read_text(path).size(), 50u * 19u);
        EXPECT_FALSE(testing::internal::FilePath(path + ".archive").FileOrDirectoryExists());
    }
}

TEST_F(CoreTrace, UnopenableFileIsReported) {
    testsupport::capture_stderr();
    EXPECT_EQ(tracen_open_file(dir.file("no/such/dir/f").c_str()), 1);
    EXPECT_NE(testsupport::captured_stderr().find("Error: Unable to open file: "), std::string::npos);
    // A null name gives 100, apart from the 1 for a file that cannot be opened.
    EXPECT_EQ(tracen_open_file(nullptr), 100);
    // The size query reports failures as negative numbers: -2 for a missing file and -3 for a path
    // that is too long.
    EXPECT_EQ(tracen_get_fsize(dir.file("absent").c_str()), -2);
    EXPECT_EQ(tracen_get_fsize(std::string(5000, 'a').c_str()), -3);
}

TEST_F(CoreTrace, OverlongMessageIsCut) {
    const std::string big(3000, 'z');
    testsupport::capture_stdout();
    tracen_LogMessage(1, "f", 0, "%s", big.c_str());
    // The message is cut to 1023 characters, and no line end is added in place of the lost part.
    EXPECT_EQ(testsupport::captured_stdout(), std::string(1023, 'z'));
}

TEST_F(CoreTrace, PrefixTable) {
    // The second argument decides only whether level 0 gets a text: empty for 0, "Info:" for 1.
    EXPECT_STREQ(trace_TranslateMessageTypeToString(0, 0), "");
    EXPECT_STREQ(trace_TranslateMessageTypeToString(0, 1), "Info:");
    EXPECT_STREQ(trace_TranslateMessageTypeToString(700, 0), "Debug:");
    EXPECT_STREQ(trace_TranslateMessageTypeToString(800, 1), "Unknown:");
    EXPECT_EQ(trace_is_non_trace_level(0), 1);
    EXPECT_EQ(trace_is_trace_level(2), 1);
}

}  // namespace
