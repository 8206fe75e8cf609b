// The port flash update in process on a simulated host of an R4V adapter
// (ports 1-2, able to reset its chip) and a Kestra adapter (ports 3-4, not
// able to). What the API is asked (the load's resetChip, validations, chip
// resets) and the boot settings it answers come from the gateway's call
// table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_mode.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "image_builder.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"
#include "update/image_file.h"
#include "update/image_update.h"
#include "update/update.h"

namespace {

using testsupport::count_of;

// Instances count from zero while the printed port numbers count from one, so instance 0 is port 1
// on the R4V adapter and instance 2 is port 3 on the Kestra one. The tests use 9 as an instance
// that does not exist.
constexpr int kR4V = 0, kKestra = 2;

// What the fakes answer and what they were asked.
struct Api {
    // Status that fake_load hands back: 0 is success, and the attempts test sets 32 to make each
    // load fail.
    int load_status = 0;
    // The size of this list is also the number of loads, so an empty list means that nothing was
    // flashed.
    std::vector<int> reset_chip;  // resetChip of every load
    int boot_status = 0;
    CNA_UINT8 iscsi_mode = 0;
    CNA_BOOLEAN fcbfs = 0;
    int validate_status = 0;
    int validations = 0;
    // Keyed by adapter handle, so its size is the number of different adapters reset and the value
    // is how often each one was.
    std::map<CNA_HANDLE, int> chip_resets;
} g_api;

// Records the flag before answering, so a load that fails is counted like one that succeeds.
CNA_STATUS fake_load(CNA_HANDLE, CNA_UINT8*, CNA_BOOLEAN resetChip, CNA_BOOLEAN, CNA_BOOLEAN,
                     CNA_LOADFLASH_UPDATE_HANDLER) {
    g_api.reset_chip.push_back(resetChip);
    return static_cast<CNA_STATUS>(g_api.load_status);
}
// Fills in the boot settings even when the status is a failure. With settings that would allow a
// reset, only the status can then make the caller refuse one.
CNA_STATUS fake_boot(CNA_HANDLE, CNA_BOOTINFO_T* info) {
    // What a failed read leaves behind must not count.
    info->ISCSIMode = g_api.iscsi_mode;
    info->FCBFSEnabled = g_api.fcbfs;
    return static_cast<CNA_STATUS>(g_api.boot_status);
}
CNA_STATUS fake_post_validate(CNA_HANDLE, CNA_UINT8*, CNA_UINT32) {
    ++g_api.validations;
    return static_cast<CNA_STATUS>(g_api.validate_status);
}
CNA_STATUS fake_chip_reset(CNA_HANDLE adapter) {
    ++g_api.chip_resets[adapter];
    return 0;
}

// Each test starts from a freshly discovered host with the four fakes in the call table and g_api
// at its defaults. A test changes g_api or the table first, then makes its call through run() and
// checks both the printed text and what the fakes recorded.
class FlashUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "r4v,kestra"});
        tracen_init_glob_vars();
        cfi_runMode() = {};
        cfgn_init_trace_cfg_values();
        bind_test_program();
        // Must come before the fakes are assigned below, since resetting the call table afterwards
        // would drop them.
        cnainterface_reset_calls();
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
        setInteractiveController_2(0);
        xmltools_set_silent(0);
        // g_api outlives a single test, so answers and counts of the previous one are cleared
        // here.
        g_api = Api{};
        calls().loadFlashImageV3 = &fake_load;
        calls().getAdapterBootInfo = &fake_boot;
        calls().PostValidateFirmwareImage = &fake_post_validate;
        calls().chipReset = &fake_chip_reset;
        // Discovery comes after the simulated host is chosen and the call table is filled, because
        // it builds the port table that each instance number refers to.
        nicadapter_initPortTable();
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 4);
        // Checks that the two instance constants really name the families the tests rely on; a
        // different port order would make the expected values meaningless.
        ASSERT_TRUE(nicadapter_isR4V(kR4V) && nicadapter_isKestraHBA(nicadapter_get_instance_adapter(kKestra)));
        image_ = dir_.file("img.bin");
        // An R4V image of version 4.10.12, which the update prints as 04.10.12.00.
        const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
        testsupport::write_text(image_, std::string(bytes.begin(), bytes.end()));
    }
    // Puts back the process-wide settings a test may have changed, so that interactive mode,
    // silent mode or an attempts count does not reach the next test.
    void TearDown() override {
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
        xmltools_set_silent(0);
        cfgn_init_trace_cfg_values();
    }
    static CNAINTERFACE_API_CALLS& calls() { return cnainterface_calls(); }
    static void interactive() {
        // Static because the parameter table keeps the pointer after this function has returned.
        static char on[] = "on";
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    }
    // Sets the configured number of flash attempts. The key needs its active mark as well as its
    // text: a text that is not set counts as one attempt.
    static void attempts(const char* text) {
        CFGN_TEXT& key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_37;
        std::snprintf(key.value, sizeof key.value, "%s", text);
        key.active = 1;
    }
    // Runs `call` with `input` on standard input and gives what it printed
    // (its error lines after the rest).
    template <typename F>
    static std::string run(F&& call, const std::string& input = "") {
        std::string out;
        {
            // The input is put in place before the reader is reset, so the call starts with the
            // first line given here. The inner block ends the life of this object before the
            // second reset, which keeps leftover lines from the next run.
            testsupport::StdinLines typed(input, true);
            cfi_ui_resetInput();
            testsupport::capture_stdout();
            testsupport::capture_stderr();
            call();
            // Text still held by the trace facility has to be flushed before the captures are
            // read, or it would be missing from the result.
            tracen_flush_console();
            out = testsupport::captured_stdout();
            out += testsupport::captured_stderr();
        }
        cfi_ui_resetInput();
        return out;
    }

    testsupport::TempDir dir_;
    std::string image_;
};

constexpr const char* kNotice = "!!! Reboot of Operating system is required to activate flash update. !!!\n";
constexpr const char* kSanNote = "NOTE: Boot From SAN mode is enabled, so card reset must not happen.\n";

// The count is kept between 1 and 100. Null, "x", "0" and "-5" give 1, "250" gives 100, and
// numbers of eleven digits end at the nearer limit. "3" gives 3 only when the key is set,
// otherwise 1.
TEST(FlashUpdateCount, AttemptsFromTheConfiguredText) {
    const struct {
        const char* text;
        int set;
        int count;
    } cases[] = {
        {"3", 0, 1},   {nullptr, 1, 1}, {"0", 1, 1},   {"-5", 1, 1},           {"3", 1, 3},
        {"250", 1, 100}, {"100", 1, 100}, {"x", 1, 1}, {"99999999999", 1, 100}, {"-99999999999", 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFlashUpdateLoopsCount(c.text, c.set), c.count) << (c.text ? c.text : "null") << " " << c.set;
}

// The load is told to reset the chip only if the caller asks for it, the adapter supports it, and
// the boot settings were read and show no boot from SAN. The reboot notice follows when no reset
// is done, and also for a caller's reset of 2, where the load still gets 1. Silent mode drops the
// notice but leaves the decision as it is.
TEST_F(FlashUpdate, ResetDecisionTable) {
    const struct {
        const char* what;
        int instance;
        int boot_status;
        CNA_UINT8 iscsi;
        CNA_BOOLEAN fcbfs;
        int reset;
        bool silent;
        int reset_chip;
        bool notice;
    } cases[] = {
        {"reset allowed", kR4V, 0, 0x00, 0, 1, false, 1, false},
        {"caller's reset 2", kR4V, 0, 0x00, 0, 2, false, 1, true},
        {"no reset support", kKestra, 0, 0x00, 0, 1, false, 0, true},
        {"iSCSI off, FC boot from SAN", kR4V, 0, 0xFF, 1, 1, false, 0, true},
        {"boot read fails", kR4V, 102, 0x00, 0, 1, false, 0, true},
        {"silent tool mode, iSCSI boot", kR4V, 0, 0x05, 0, 1, true, 0, false},
        {"silent tool mode, reset allowed", kR4V, 0, 0x00, 0, 1, true, 1, false},
    };
    for (const auto& c : cases) {
        // Emptied for each row, because the checks below expect exactly one load and look at its
        // first entry.
        g_api.reset_chip.clear();
        g_api.boot_status = c.boot_status;
        g_api.iscsi_mode = c.iscsi;
        g_api.fcbfs = c.fcbfs;
        xmltools_set_silent(c.silent ? 1 : 0);
        // Starts at a value no row expects, so a call that never set it cannot pass for success.
        int rc = -1;
        const std::string out = run([&] { rc = image_update_images_by_instance(c.instance, image_.c_str(), c.reset); });
        EXPECT_EQ(rc, 0) << c.what;
        ASSERT_EQ(g_api.reset_chip.size(), 1u) << c.what;
        EXPECT_EQ(g_api.reset_chip[0], c.reset_chip) << c.what;
        EXPECT_EQ(count_of(out, kNotice), c.notice ? 1 : 0) << c.what << "\n" << out;
    }
}

TEST_F(FlashUpdate, InteractiveBootFromSanAsksNoResetQuestion) {
    interactive();
    g_api.iscsi_mode = 0x05;
    int rc = -1;
    // A null path makes the update ask for the file. The input has the path and one "y" for the
    // load question, with no line for a reset question.
    const std::string out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, image_ + "\ny\n");
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(g_api.reset_chip, std::vector<int>{0});
    EXPECT_EQ(out.find("card reset)"), std::string::npos) << out;
    const size_t note = out.find(kSanNote);
    ASSERT_NE(note, std::string::npos) << out;
    EXPECT_GT(out.find(kNotice), note);
}

// The first answer decides on the load, the second on the card reset. "n" to the second still
// loads, with the reset flag 0, whereas "n" to the first or an answer such as "maybe" ends with
// 179 and no load.
TEST_F(FlashUpdate, InteractiveAnswers) {
    interactive();
    const struct {
        const char* input;
        int rc;
        std::vector<int> loads;
    } cases[] = {
        {"y\ny\n", 0, {1}},
        {"y\nn\n", 0, {0}},
        {"y\nmaybe\n", 179, {}},
        {"n\n", 179, {}},
    };
    for (const auto& c : cases) {
        g_api.reset_chip.clear();
        int rc = -1;
        const std::string out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); },
                                    image_ + "\n" + c.input);
        EXPECT_EQ(rc, c.rc) << c.input << out;
        EXPECT_EQ(g_api.reset_chip, c.loads) << c.input;
    }
}

TEST_F(FlashUpdate, InteractivePathsAndVersions) {
    interactive();
    int rc = -1;
    // An empty line instead of a file name aborts with 1. The installed version is still printed,
    // and the new one is given as undeterminable.
    std::string out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, "\n");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(count_of(out, "Installed flash version      : "), 1) << out;
    EXPECT_EQ(count_of(out, "To be installed flash version: Unable to determine.\n"), 1);
    EXPECT_EQ(count_of(out, "No file was specified.\n"), 1);
    EXPECT_TRUE(g_api.reset_chip.empty());

    out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, image_ + "\ny\ny\n");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(count_of(out, "To be installed flash version: 04.10.12.00\n"), 1) << out;

    // Backslashes become slashes.
    std::string typed = image_;
    for (char& ch : typed)
        if (ch == '/') ch = '\\';
    out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, typed + "\ny\ny\n");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(count_of(out, "Loading file " + image_ + ", please wait ...\n"), 1) << out;

    // A typed path too long for the image path is refused, not cut.
    out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, "/" + std::string(300, 'a') + "\n");
    EXPECT_EQ(rc, 110);
    // The two loads are those of the plain path and the backslash path; neither the empty line nor
    // the path of 301 characters reached the API.
    EXPECT_EQ(g_api.reset_chip.size(), 2u);
}

TEST_F(FlashUpdate, VersionComparisonWithAnUnreadableFile) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(kR4V);
    ASSERT_NE(adapter, nullptr);
    // Written straight into the port table so that the printed form is known: 4.10.12 is shown
    // padded, with a fourth part, as 04.10.12.00.
    std::snprintf(adapter->adapter.FlashVersion, sizeof adapter->adapter.FlashVersion, "4.10.12");
    unsigned char flag = 0;
    int rc = -1;
    const std::string out = run([&] {
        rc = image_compare_flash_in_file_vs_on_adapters_versions(dir_.file("none.bin").c_str(), kR4V, 1, &flag);
    });
    // A file that cannot be read is not an error for the comparison; only the printed text tells
    // of it. Null arguments, checked below, are refused with 100.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "Installed flash version      : 04.10.12.00\nTo be installed flash version: Unable to determine.\n");
    EXPECT_EQ(image_compare_flash_in_file_vs_on_adapters_versions(nullptr, kR4V, 1, nullptr), 100);
}

TEST_F(FlashUpdate, AttemptsRepeatWithTheirPromptsAndGiveTheLastCode) {
    g_api.load_status = 32;
    attempts("3");
    interactive();
    std::string input;
    // Each attempt asks everything again and uses up three lines: the path, the load answer and
    // the reset answer. Three attempts therefore need nine lines.
    for (int i = 0; i < 3; ++i) input += image_ + "\ny\ny\n";
    int rc = -1;
    const std::string out = run([&] { rc = image_update_images_by_instance(kR4V, nullptr, 1); }, input);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(g_api.reset_chip.size(), 3u);
    EXPECT_EQ(count_of(out, "Enter a file name or Hit <RETURN> to abort: "), 3);
    EXPECT_EQ(count_of(out, "Load Flash (Boot & Firmware images)?"), 3);

    // Unset: one attempt.
    cfgn_init_trace_cfg_values();
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
    // The load still fails with 32 here, so a single entry shows that a failure alone does not
    // cause a second attempt.
    g_api.reset_chip.clear();
    run([&] { rc = image_update_images_by_instance(kR4V, image_.c_str(), 1); });
    EXPECT_EQ(g_api.reset_chip.size(), 1u);
}

TEST_F(FlashUpdate, AllPortsGivesTheFirstFailure) {
    // One load per adapter; the first fails.
    calls().loadFlashImageV3 = [](CNA_HANDLE, CNA_UINT8*, CNA_BOOLEAN r, CNA_BOOLEAN, CNA_BOOLEAN,
                                  CNA_LOADFLASH_UPDATE_HANDLER) -> CNA_STATUS {
        // The flag is stored before the size is tested, so size 1 marks the first call: that one
        // fails with 32 and the second adapter's load succeeds.
        g_api.reset_chip.push_back(r);
        return g_api.reset_chip.size() == 1 ? 32 : 0;
    };
    int rc = -1;
    const std::string out = run([&] { rc = image_update_images_for_all_ports(image_.c_str(), 1); });
    // The later success does not hide the earlier failure, and the failure does not stop the walk:
    // both adapters are loaded.
    EXPECT_NE(rc, 0);
    EXPECT_EQ(g_api.reset_chip.size(), 2u);
    // Four ports give two headings, since each adapter is flashed once through its first port:
    // port 1 for the R4V adapter and port 3 for the Kestra one.
    EXPECT_EQ(count_of(out, "=== Updating images for "), 2) << out;
    EXPECT_EQ(count_of(out, "=== Updating images for 1. CNA Port Index ===\n"), 1) << out;
    EXPECT_EQ(count_of(out, "=== Updating images for 3. CNA Port Index ===\n"), 1);
}

// A reset that is held back still returns 0, so a caller has to look at the done value to learn
// whether the card was reset.
TEST_F(FlashUpdate, CardResetGuards) {
    int done = -1;
    int rc = -1;
    // Boots from SAN: nothing reset and nothing flashed; the user is told why.
    g_api.iscsi_mode = 0x05;
    std::string out = run([&] { rc = image_card_reset_v2(kR4V, 1, &done); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(g_api.chip_resets.empty());
    EXPECT_EQ(count_of(out, kSanNote), 1) << out;
    EXPECT_EQ(count_of(out, kNotice), 0);

    // No reset support: the notice only.
    g_api.iscsi_mode = 0;
    out = run([&] { rc = image_card_reset_v2(kKestra, 1, &done); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(count_of(out, kSanNote), 0);
    EXPECT_EQ(count_of(out, kNotice), 1);

    // The boot settings are still the cleared ones from the step before, and this adapter supports
    // a reset, so both guards let it through.
    out = run([&] { rc = image_card_reset_v2(kR4V, 1, &done); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g_api.chip_resets.size(), 1u);
    EXPECT_EQ(count_of(out, "Successfully reset card.\n"), 1);
    EXPECT_EQ(image_card_reset(9, 1), 103);
}

// A reset is allowed only with FCBFSEnabled at 0 and an ISCSIMode of 0x00 or 0xFF. Other modes
// such as 0x01 and 0x05 refuse it, and so does FCBFSEnabled at 1 whatever the mode.
TEST_F(FlashUpdate, AllowResetTable) {
    const struct {
        CNA_UINT8 iscsi;
        CNA_BOOLEAN fcbfs;
        int allowed;
    } cases[] = {{0x00, 0, 1}, {0xFF, 0, 1}, {0xFF, 1, 0}, {0x00, 1, 0}, {0x05, 0, 0}, {0x01, 0, 0}};
    for (const auto& c : cases) {
        CNA_BOOTINFO_T info{};
        info.ISCSIMode = c.iscsi;
        info.FCBFSEnabled = c.fcbfs;
        EXPECT_EQ(image_allowReset(info), c.allowed) << int(c.iscsi) << " " << int(c.fcbfs);
    }
}

TEST_F(FlashUpdate, ValidationAndImageCheck) {
    g_api.validate_status = 29;
    int rc = -1;
    const std::string out = run([&] { rc = image_validate_images_by_instance_implementation(kR4V, image_.c_str()); });
    // The API's status 29 comes back unchanged, together with a message that explains it.
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(count_of(out, "Validation feature not supported for this adapter "), 1) << out;
    EXPECT_EQ(image_validate_images_by_instance_implementation(kR4V, ""), 100);
    // The same unknown instance gives 113 here but 103 from image_ValidateImage below, so the two
    // codes are not interchangeable.
    EXPECT_EQ(image_validate_images_by_instance_implementation(9, image_.c_str()), 113);

    // An image of another family: no failure, the mismatch is flagged.
    const auto kestra = flashtest::host_image(0x8030, 4, 10, 12);
    const std::string other = dir_.file("kestra.bin");
    testsupport::write_text(other, std::string(kestra.begin(), kestra.end()));
    // Starts at 9, neither of the flag's usual values, so the 1 checked below must have been
    // written by the call.
    unsigned char mismatch = 9;
    // Returns 0 although the image belongs to the other family; a caller that looks only at the
    // return code would miss the mismatch.
    EXPECT_EQ(image_ValidateImage(other.c_str(), kR4V, &mismatch), 0);
    EXPECT_EQ(mismatch, 1);
    EXPECT_EQ(image_ValidateImage(image_.c_str(), 9, &mismatch), 103);
}

TEST_F(FlashUpdate, ImageFilesOnlyRegularAndWhole) {
    const std::string fifo = dir_.file("fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a reader that did not rule out such files would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> bytes;
    // A FIFO, a folder, a missing file and an empty path are all treated alike: the read gives 1
    // and the existence check 0.
    for (const std::string& path : {fifo, dir_.path(), dir_.file("none"), std::string()}) {
        EXPECT_EQ(image_read_whole_file(path.c_str(), bytes), 1) << path;
        EXPECT_EQ(flash_file_exists(path.c_str()), 0) << path;
    }
    g_api.validations = 0;
    // The validation gives up on the FIFO without printing, and the count checked next shows that
    // it never reached the API.
    EXPECT_EQ(run([&] { image_validate_images_by_instance_implementation(kR4V, fifo.c_str()); }), "");
    EXPECT_EQ(g_api.validations, 0);
    ASSERT_EQ(image_read_whole_file(image_.c_str(), bytes), 0);
    // Compared with a newly built image of the same arguments, so a read that stopped early would
    // show as a smaller size.
    EXPECT_EQ(bytes.size(), flashtest::host_image(0x8020, 4, 10, 12).size());
    EXPECT_EQ(flash_file_exists(image_.c_str()), 1);
}

}  // namespace
