// The mini-dump switches and the capture settings on the simulated host:
// argument words to codes, the level/mask table, the interactive settings
// dialogue, the file-name and force questions, and the capture-state line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/portmodel.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"
#include "update/minidump.h"

namespace {

using testsupport::StdinLines;

// Bit 27, 0x08000000, of the feature mask. The fixture switches it on because without it the mask
// commands refuse to work, which MaskFeatureOffRefusesBothSteps checks by clearing the mask.
constexpr uint32_t kMiniDumpWithParams = 1u << 27;

// The commands keep their words, settings and selected port in globals, so the fixture sets these
// up before a test and puts them back after it. The static helpers let a test call the command
// functions in-process and look at what they print.
class MiniDump : public ::testing::Test {
protected:
    // The port table is built from the fresh host, so the host comes first. The feature mask is
    // set after the configuration values have been initialised, so that the initialisation cannot
    // undo it. If the table cannot be built, the fatal check keeps the test body from running.
    void SetUp() override {
        testsupport::reset_sim_host();
        ASSERT_EQ(nicadapter_initPortTable(), 0);
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        set_feature_mask(kMiniDumpWithParams);
        cnainterface_reset_calls();
        clear_cells();
    }
    // Interactive mode is switched off and the fake rows are removed, so that a later test neither
    // waits for an answer nor reaches a recorder of this one.
    void TearDown() override {
        interactive(false);
        cnainterface_reset_calls();
        set_feature_mask(0);
        clear_cells();
        nicadapter_unloadAdapters();
    }
    // The update function takes a pointer, so the address of the local copy is passed.
    static void set_feature_mask(uint32_t mask) { cfgn_feature_update(&mask); }
    // Needed between the rows of a table test as well as between tests: a FORCE or a port left by
    // one row would otherwise be read as the outcome of the next.
    static void clear_cells() {
        forget_selected_instance();
        for (int cell : {CFI_PARAM_MINIDUMPFNAME, CFI_PARAM_MINIDUMPPARAM, CFI_PARAM_MINIDUMPENABLE,
                         CFI_PARAM_MINIDUMPLEVEL})
            cfi_FW_clearParam(cfi_paramTable, cell);
    }
    // The cell holds a pointer, not a copy, so the text is static and outlives the call. The input
    // state is reset too, so that nothing buffered from an earlier dialogue answers the next
    // question.
    static void interactive(bool on) {
        static char text[] = "on";
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
        cfi_ui_resetInput();
    }
    // A port whose driver keeps the dump settings in its attributes.
    static int dump_port() { return nicadapter_get_number_of_active_ports() > 0 ? 0 : -1; }
    // Takes the instance counted from 0, not the port number counted from 1 that the command words
    // use.
    static CNA_HANDLE handle(int instance) {
        return static_cast<CNA_HANDLE>(nicadapter_get_instance_port(instance)->info.port_handle);
    }
    // The trace layer may still hold console text when the call returns; it is flushed before the
    // capture ends, or the tail would be missing from the result.
    template <typename Call>
    static std::string output(Call&& call) {
        testsupport::capture_stdout();
        call();
        tracen_flush_console();
        return testsupport::captured_stdout();
    }
    // The words are taken by value, so the function gets writable strings that live until it
    // returns. The array has no closing null entry; its length is known only from the count.
    static int run_words(int (*fn)(int, char**), std::vector<std::string> words) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        return fn(static_cast<int>(argv.size()), argv.data());
    }
};

// Level n from 1 to 7 stands for the n + 1 lowest bits: level 3 is 0xF, level 7 is 0xFF. Level 0
// does not follow this and is 0xFFFF. A mask that matches none of the eight, such as 0x1 or 0x1FF,
// is shown as NA instead of being rounded to a neighbour.
TEST_F(MiniDump, LevelsAndMasks) {
    const struct {
        int mask;
        const char* level;
    } cases[] = {
        {0xFFFF, "0"}, {0x3, "1"}, {0x7, "2"}, {0xF, "3"}, {0x1F, "4"},
        {0x3F, "5"}, {0x7F, "6"}, {0xFF, "7"}, {0x1, "NA"}, {0, "NA"}, {0x1FF, "NA"},
    };
    for (const auto& c : cases) EXPECT_STREQ(image_display_minidump_mask_level(c.mask), c.level) << c.mask;
    EXPECT_STREQ(image_display_minidump_state(1), "Enabled");
    EXPECT_STREQ(image_display_minidump_state(0), "Disabled");

    // Level 0 goes to the adapter as mask 0xFFFF and reads back as level 0.
    const int port = dump_port();
    ASSERT_GE(port, 0);
    ASSERT_EQ(image_FWMiniDumpWithCaptureMask_Set(port, 1, 0), 0);
    CNA_INT32 mask = 0;
    // Read back through the interface, so the check covers what reached the adapter and not only
    // what the command keeps.
    ASSERT_EQ(cnainterface_GetFwMiniDumpCaptureMask(handle(port), &mask), 0);
    EXPECT_EQ(mask, 0xFFFF);
    const std::string shown = output([&] { image_disp_MiniDump_Info(port); });
    EXPECT_EQ(shown,
              "\nMini Dump Capture Mask Info\n===========================\n"
              "State              : Enabled\nDump Level         : 0 (0xffff)\n");
}

// The codes separate the reasons: 113 for a port that is no number, 103 for a number with no such
// port, 100 for a wrong count of words or an unknown option. An omitted option is stored as
// noforce, a given one as it was typed.
TEST_F(MiniDump, MinidumpWords) {
    const struct {
        std::vector<std::string> words;
        int code;
        const char* option;  // cell 16 afterwards, when the words were good
    } cases[] = {
        {{"1", "dump.bin"}, 0, "noforce"},
        {{"1", "dump.bin", "FORCE"}, 0, "FORCE"},
        {{"1", "dump.bin", "sometimes"}, 100, nullptr},
        {{"1"}, 100, nullptr},
        {{"1", "dump.bin", "force", "more"}, 100, nullptr},
        {{"x", "dump.bin"}, 113, nullptr},
        {{"99", "dump.bin"}, 103, nullptr},
    };
    for (const auto& c : cases) {
        clear_cells();
        EXPECT_EQ(run_words(&cl2_minidump_params, c.words), c.code) << c.words[0] << " " << c.words.size();
        // Refused rows carry no option; what they leave in the cell is not checked.
        if (c.option != nullptr) {
            EXPECT_STREQ(cfi_paramText(CFI_PARAM_MINIDUMPPARAM), c.option);
        }
    }
}

// The dump requests the action makes, as the fake API saw them.
std::vector<uint64_t> g_dump_types;
// Stands in for the driver call and checks what the action hands over. The size is read before it
// is overwritten, since the same variable carries the value in and the result out.
CNA_STATUS record_dump(CNA_HANDLE, CNA_INT8* file, CNA_UINT64* size, CNA_UINT64* type, CNA_UINT64* reserved) {
    EXPECT_EQ(*size, 1000000000u);
    EXPECT_EQ(*reserved, 0u);
    EXPECT_STREQ(file, "dump.bin");
    g_dump_types.push_back(*type);
    *size = 4096;
    return 0;
}

// Only the force option yields type 1; an omitted option and NoForce both give 0. The mixed case
// shows that the word is matched without regard to case.
TEST_F(MiniDump, MinidumpActionPassesTheDumpType) {
    cnainterface_calls().getetFirmwareDump = &record_dump;
    const struct {
        std::vector<std::string> words;
        uint64_t type;
    } cases[] = {{{"1", "dump.bin"}, 0}, {{"1", "dump.bin", "FORCE"}, 1}, {{"1", "dump.bin", "NoForce"}, 0}};
    for (const auto& c : cases) {
        clear_cells();
        g_dump_types.clear();
        ASSERT_EQ(run_words(&cl2_minidump_params, c.words), 0);
        std::string shown = output([&] { EXPECT_EQ(cl2_minidump(), 0); });
        // Exactly one request per command, which also makes the index below valid.
        ASSERT_EQ(g_dump_types.size(), 1u);
        EXPECT_EQ(g_dump_types[0], c.type);
        EXPECT_EQ(shown, "Successfully created FW minidump file: dump.bin\n");
    }
}

// The action flag is set before the remaining words are judged, so a refused set still leaves 1,
// and a valid port stays selected even when the level after it is bad. A first word other than
// info or set, or a fifth word, is turned down earlier, and for those the flag is not looked at.
TEST_F(MiniDump, MaskWords) {
    // Taken from the host, so that the row with ports + 1 lies just past the last port whatever
    // the number of adapters.
    const int ports = nicadapter_get_number_of_active_ports();
    const struct {
        std::vector<std::string> words;
        int code;
        int action;       // the action flag afterwards, -1: not looked at
        int instance;     // cell 1 afterwards
        const char* shows;
    } cases[] = {
        {{"info"}, 0, 0, -1, ""},
        {{"INFO", "2"}, 0, 0, 1, ""},
        {{"info", "all", "ignored", "words"}, 0, 0, -1, ""},
        {{"set", "1", "on", "3"}, 0, 1, 0, ""},
        {{"Set", "ALL", "OFF"}, 0, 1, -1, ""},
        {{"set", "1"}, 100, 1, 0, ""},
        {{"set", "1", "maybe"}, 100, 1, 0, "Invalid input parameters. Expecting on|off.\n"},
        {{"set", "1", "on", "9"}, 100, 1, 0, "Parameter 9 is invalid. Expecting values: 0,1,2,3,4,5,6,7\n"},
        {{"set", "1", "on", "x"}, 113, 1, 0, "Parameter x is invalid.\n"},
        {{"set", "some"}, 113, 1, -1, ""},
        {{"info", std::to_string(ports + 1)}, 103, 0, -1, "Invalid cna_port_inst."},
        {{"get"}, 100, -1, -1, "Invalid input parameters. Expecting info|set.\n"},
        {{"set", "1", "on", "3", "more"}, 100, -1, -1, "Invalid input parameters. Expecting info|set.\n"},
    };
    for (const auto& c : cases) {
        clear_cells();
        int rc = 0;
        const std::string shown = output([&] { rc = run_words(&cl2_minidump_mask_params, c.words); });
        EXPECT_EQ(rc, c.code) << c.words[0] << " " << c.words.size();
        if (c.action >= 0) {
            EXPECT_EQ(cl2_Get_minidump_mask_action(), static_cast<unsigned>(c.action));
        }
        // The cell holds the port word less one: 2 gives 1. The -1 is the fallback for an empty
        // cell, which is how "all" and a missing port show up.
        EXPECT_EQ(cfi_paramInt(CFI_PARAM_INSTANCE, -1), c.instance) << c.words[0] << " " << c.words.size();
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    }
}

// The word check and the action refuse independently, so calling the action without a successful
// word check does not get round the missing feature. Exact comparison shows that nothing else is
// printed.
TEST_F(MiniDump, MaskFeatureOffRefusesBothSteps) {
    set_feature_mask(0);
    const char* line = "Feature (Capture Mask State/Level) not supported for this OS/port/driver.\n";
    int rc = 0;
    EXPECT_EQ(output([&] { rc = run_words(&cl2_minidump_mask_params, {"info"}); }), line);
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(output([&] { rc = cl2_minidump_mask(); }), line);
    EXPECT_EQ(rc, 100);
}

TEST_F(MiniDump, MaskSetOnOnePortThenAllOff) {
    const int port = dump_port();
    ASSERT_GE(port, 0);
    // Command words and headings count ports from 1, so instance 0 becomes "1".
    const std::string word = std::to_string(port + 1);
    ASSERT_EQ(run_words(&cl2_minidump_mask_params, {"set", word, "on", "3"}), 0);
    std::string shown = output([] { EXPECT_EQ(cl2_minidump_mask(), 0); });
    // The order matters: the state is saved and confirmed before the mask level, and the summary
    // comes last, so it shows the new values. Level 3 appears there as 0xf.
    testsupport::expect_in_order(shown, {"*** Setting Mini Dump Parameters for " + word + ". CNA Port Index ***\n",
                                         "About to saved state to: Enabled. Please wait ...\n",
                                         "Successfully saved state to: Enabled\n",
                                         "About to save dump mask level to: 3. Please wait ...\n",
                                         "Successfully saved dump mask level to: 3\n", "Mini Dump Capture Mask Info\n",
                                         "State              : Enabled\n", "Dump Level         : 3 (0xf)\n"});
    CNA_INT32 mask = 0;
    ASSERT_EQ(cnainterface_GetFwMiniDumpCaptureMask(handle(port), &mask), 0);
    EXPECT_EQ(mask, 0xF);

    // Without this the single port and level 3 of the first command would still be in the cells
    // when "all off" is read.
    clear_cells();
    // No level is given, so only the state may change; the mask check further down still finds
    // 0xF.
    ASSERT_EQ(run_words(&cl2_minidump_mask_params, {"set", "all", "off"}), 0);
    shown = output([] { cl2_minidump_mask(); });
    testsupport::expect_in_order(shown, {"*** Setting Mini Dump Parameters for 1. CNA Port Index ***\n",
                                         "Successfully saved state to: Disabled\n",
                                         "Dump mask level unchanged. Not saving.\n", "State              : Disabled\n",
                                         "*** Setting Mini Dump Parameters for 2. CNA Port Index ***\n"});
    // Starts as 1, so a read that left the variable untouched could not pass for Disabled.
    CNA_UINT32 state = 1;
    ASSERT_EQ(cnainterface_GetFwMiniDumpState(handle(port), &state), 0);
    EXPECT_EQ(state, 0u);
    ASSERT_EQ(cnainterface_GetFwMiniDumpCaptureMask(handle(port), &mask), 0);
    EXPECT_EQ(mask, 0xF);  // the level stays

    clear_cells();
    ASSERT_EQ(run_words(&cl2_minidump_mask_params, {"info"}), 0);
    shown = output([] { cl2_minidump_mask(); });
    // Without a port word, info must print a heading for each active port, numbered from 1.
    for (int i = 1; i <= nicadapter_get_number_of_active_ports(); ++i)
        EXPECT_NE(shown.find("*** Displaying Mini Dump Settings for " + std::to_string(i) + ". CNA Port Index ***\n"),
                  std::string::npos)
            << i;
}

TEST_F(MiniDump, InteractiveSettings) {
    const int port = dump_port();
    ASSERT_GE(port, 0);
    // Sets the starting point while questions are still off: state 0 and level 4, which is mask
    // 0x1F. The dialogue shows them as the defaults in brackets.
    ASSERT_EQ(image_FWMiniDumpWithCaptureMask_Set(port, 0, 4), 0);
    interactive(true);
    // The rows run in order on one port and build on each other. The third saves the state as
    // Enabled before its level 9 is refused with 100, and that part is not taken back, which is
    // why the fourth is offered [Enabled]. An empty answer keeps the value and saves nothing, and
    // a refused state ends the dialogue before the level is asked for.
    const struct {
        const char* input;
        int code;
        std::vector<std::string> shows;
        const char* never;
        int mask;  // afterwards
    } cases[] = {
        {"2\n", 100, {"[Disabled]: ", "Entered value is out of range. Expected values: 0,1\n"}, "Dump Level", 0x1F},
        {"on\n", 100, {"Entered value must be numeric.\n"}, "Dump Level", 0x1F},
        {"1\n9\n", 100,
         {"Successfully saved state to: Enabled\n", "Dump Level   (0,1,2,3,4,5,6,7(max)) [4]: ",
          "Entered value is out of range. Expected values: 0,1,2,3,4,5,6,7\n"},
         "About to save dump mask level", 0x1F},
        {"\n\n", 0, {"[Enabled]: ", "State unchanged. Not saving.\n", "Dump mask level unchanged. Not saving.\n"},
         "About to", 0x1F},
        {"\n7\n", 0, {"State unchanged. Not saving.\n", "Successfully saved dump mask level to: 7\n"}, "Mini Dump Capture",
         0xFF},
    };
    for (const auto& c : cases) {
        StdinLines input(c.input);
        int rc = 0;
        // The level -1 means none was given, so the dialogue asks; the state argument 0 does not
        // decide the outcome here, as the answers do.
        const std::string shown = output([&] { rc = image_FWMiniDumpWithCaptureMask_Set(port, 0, -1); });
        EXPECT_EQ(rc, c.code) << c.input;
        testsupport::expect_in_order(shown, c.shows);
        EXPECT_EQ(shown.find(c.never), std::string::npos) << shown;
        CNA_INT32 mask = 0;
        ASSERT_EQ(cnainterface_GetFwMiniDumpCaptureMask(handle(port), &mask), 0);
        EXPECT_EQ(mask, c.mask) << c.input;
    }
}

int g_dump_calls = 0;
// Only counts, because the file names in this test differ and the question is whether a dump is
// requested at all.
CNA_STATUS count_dump(CNA_HANDLE, CNA_INT8*, CNA_UINT64*, CNA_UINT64*, CNA_UINT64*) {
    ++g_dump_calls;
    return 0;
}

TEST_F(MiniDump, AskedFileNameAndForceQuestion) {
    cnainterface_calls().getetFirmwareDump = &count_dump;
    // The calls below pass -1 as the instance, so the port has to come from the current selection.
    nicadapter_set_current_instance(dump_port());
    interactive(true);
    const std::string too_long(300, 'd');
    // Both yes and no go on to the dump; cancel, an unknown answer and an empty file name end with
    // 179 and no request. A name of 255 characters is accepted, one of 300 is refused with 110
    // even though yes follows it.
    const struct {
        std::string input;
        int code;
        int calls;
    } cases[] = {
        {"dump.bin\nyes\n", 0, 1},
        {"dump.bin\nno\n", 0, 1},
        {"dump.bin\ncancel\n", 179, 0},
        {"dump.bin\nperhaps\n", 179, 0},
        {"\n", 179, 0},
        {too_long + "\nyes\n", 110, 0},
        {std::string(255, 'd') + "\nyes\n", 0, 1},
    };
    for (const auto& c : cases) {
        // Reset for each row, so the count belongs to that row alone.
        g_dump_calls = 0;
        StdinLines input(c.input);
        int rc = -1;
        const std::string shown = output([&] { rc = image_get_fw_minidump_impl_v2(nullptr, -1, 0); });
        EXPECT_EQ(rc, c.code) << c.input.substr(0, 20);
        EXPECT_EQ(g_dump_calls, c.calls) << c.input.substr(0, 20);
        EXPECT_NE(shown.find("Enter file name for FW Mini Dump: "), std::string::npos);
    }
    // Input that runs out at the force question forces nothing.
    g_dump_calls = 0;
    StdinLines ended("dump.bin\n", true);
    EXPECT_EQ(image_get_fw_minidump_impl_v2(nullptr, -1, 0), 179);
    EXPECT_EQ(g_dump_calls, 0);
}

// Lets a test play a driver that lacks the state query without needing another simulated host.
CNA_STATUS state_not_supported(CNA_HANDLE, CNA_UINT32*) { return CNA_STATUS_NOT_SUPPORTED; }

TEST_F(MiniDump, CaptureStateLineGoesToStandardOutputInOrder) {
    const int port = dump_port();
    ASSERT_GE(port, 0);
    ASSERT_EQ(image_FWMiniDumpWithCaptureMask_Set(port, 1, 3), 0);
    cnainterface_calls().getetFirmwareDump = &record_dump;
    g_dump_types.clear();
    int rc = -1;
    std::string shown = output([&] { rc = image_FWMiniDumpWithCaptureMask("dump.bin", port, 1); });
    EXPECT_EQ(rc, 0);
    // The state line comes before the success line in the same captured stream; had it gone to
    // standard error, it would be missing here.
    EXPECT_EQ(shown, "cna_state=1\nSuccessfully created FW minidump file: dump.bin\n");
    EXPECT_EQ(g_dump_types, std::vector<uint64_t>{1});

    // Replaced only now, because the first half needs the real state query. When it fails, the
    // dump function returns 29 and prints the feature line alone, without a state or a success
    // line, while the info function still shows the state as NA before it.
    cnainterface_calls().GetFwMiniDumpState = &state_not_supported;
    shown = output([&] { rc = image_FWMiniDumpWithCaptureMask("dump.bin", port, 0); });
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(shown, "Feature (Capture Mask state) not supported for this OS/port/driver.\n");
    shown = output([&] { rc = image_FWMiniDumpWithCaptureMask_Info(port); });
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(shown, "State              : NA\nFeature (Capture Mask State) not supported for this OS/port/driver.\n");
}

}  // namespace
