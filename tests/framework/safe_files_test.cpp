// Files of fixed names in folders others may write to: the trace file and the
// settings file's replacement are never opened through a planted link, and a
// FIFO in the settings file's place is refused instead of stalling the reader.
#include "framework/cfgn.h"
#include "framework/cfi_list.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

using testsupport::read_text;
using testsupport::write_text;

class SafeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
    }
    void TearDown() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
    }
    // A link at `name` in the folder pointing at a file that must stay as it is.
    std::string plant_link(const std::string& name) {
        write_text(victim(), "precious\n");
        const std::string link = dir.file(name);
        EXPECT_EQ(::symlink(victim().c_str(), link.c_str()), 0);
        return link;
    }
    std::string victim() const { return dir.file("victim"); }
    testsupport::TempDir dir;
};

TEST_F(SafeFiles, TraceFileLinkIsNotFollowed) {
    const std::string link = plant_link("lanvora.trace.txt");
    EXPECT_EQ(tracen_try_open_file(link.c_str()), 1);
    CFGN_TRACE_CONFIG& cfg = *cfgn_get_trace_cfg_values();
    cfg.net_cli_trace_output_file.value = 1;
    cfg.net_cli_result_output_console.value = 0;
    tracen_LogMessage(1, "f", 0, "appended\n");
    tracen_close_file();
    EXPECT_EQ(read_text(victim()), "precious\n");
}

TEST_F(SafeFiles, UpdateReplacesThroughNoPlantedTemporaryLink) {
    const std::string cfg = dir.file("lanvora.cfg");
    write_text(cfg, "a = 1\n");
    plant_link("lanvora.cfg.tmp");
    EXPECT_EQ(cfgn_update_config_file(cfg.c_str(), "b", "2"), 0);
    EXPECT_EQ(read_text(victim()), "precious\n");
    EXPECT_EQ(read_text(cfg), "a = 1\nb = 2\n");
    struct stat st;
    ASSERT_EQ(::lstat(cfg.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(::lstat(dir.file("lanvora.cfg.tmp").c_str(), &st), 0);
}

TEST_F(SafeFiles, FifoSettingsFileIsRefusedWithoutBlocking) {
    const std::string fifo = dir.file("lanvora.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto attempt = std::async(std::launch::async, [&] {
        CFI_LISTM list;
        cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));
        const int read_rc = cfgn_read_config_file(fifo.c_str(), &list);
        cfi_listm_free(&list);
        const int update_rc = cfgn_update_config_file(fifo.c_str(), "a", "1");
        return std::make_pair(read_rc, update_rc);
    });
    // A watchdog only: a blocked reader is released by a writer so the test
    // fails instead of hanging.
    if (attempt.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO settings file blocked";
        for (int i = 0; i < 2; ++i) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            attempt.wait_for(std::chrono::seconds(5));
        }
    }
    const auto [read_rc, update_rc] = attempt.get();
    EXPECT_NE(read_rc, 0);
    EXPECT_NE(update_rc, 0);
    struct stat st;
    EXPECT_NE(::lstat(dir.file("lanvora.cfg.tmp").c_str(), &st), 0);
}

TEST_F(SafeFiles, DefaultMaskMessageCarriesTheMaskNumber) {
    const std::string path = dir.file("t.txt");
    CFGN_TRACE_CONFIG& cfg = *cfgn_get_trace_cfg_values();
    cfg.net_cli_trace_output_file.value = 1;
    cfg.net_cli_trace_output_file_datetimeprefix.value = 0;
    cfg.net_cli_result_output_console.value = 0;
    cfg.net_cli_trace_level.value = 1001;
    ASSERT_EQ(tracen_open_file(path.c_str()), 0);
    cfgn_set_superimpose_cli_default_bitmask(0);
    uint32_t mask = 0;
    cfgn_superimpose_mask_defaults(&mask, "1", 1, 1, 0);
    tracen_close_file();
    EXPECT_NE(read_text(path).find("mask_type: 1 mask_num: 1 ;"), std::string::npos) << read_text(path);
}

}  // namespace
