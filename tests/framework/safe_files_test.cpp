// Files of fixed names in folders others may write to: the trace file is
// never opened through a planted link, the settings file is updated only
// when it is a plain file of its own and nothing else in its folder is
// touched, and a FIFO in its place is refused instead of stalling the reader.
#include "framework/cfgn.h"
#include "framework/cfi_list.h"
#include "framework/cfi_signal.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

using testsupport::read_text;
using testsupport::TempDir;
using testsupport::write_text;

// Every entry of the folder: its type and mode, its link count, and a link's
// target or a file's content.
std::map<std::string, std::string> folder_state(const std::string& dir) {
    std::map<std::string, std::string> state;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string path = e.path().string();
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        std::string& s = state[e.path().filename().string()];
        s = std::to_string(st.st_mode) + " links " + std::to_string(st.st_nlink);
        if (S_ISLNK(st.st_mode))
            s += " -> " + std::filesystem::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            s += ": " + read_text(path);
    }
    return state;
}

// What a row of the update table puts beside or at the settings file's name;
// false where the running user cannot (only root gives a file away).
bool link_at_tmp(const TempDir& d) { return ::symlink(d.file("victim").c_str(), d.file("lanvora.cfg.tmp").c_str()) == 0; }
bool folder_at_tmp(const TempDir& d) { return ::mkdir(d.file("lanvora.cfg.tmp").c_str(), 0755) == 0; }
bool link_at_name(const TempDir& d) { return ::symlink(d.file("victim").c_str(), d.file("lanvora.cfg").c_str()) == 0; }
bool second_name(const TempDir& d) { return ::link(d.file("lanvora.cfg").c_str(), d.file("other").c_str()) == 0; }
bool given_away(const TempDir& d) { return ::chown(d.file("lanvora.cfg").c_str(), 4242, 4242) == 0; }
bool another_group(const TempDir& d) { return ::chown(d.file("lanvora.cfg").c_str(), -1, 65534) == 0; }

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

TEST(SafeSettingsUpdate, OnlyAnOwnPlainFileIsRewrittenAndKeepsItsMode) {
    struct Case {
        const char* what;
        mode_t mode;  // of the settings file, kept by its update; 0: none written
        bool (*also)(const TempDir& dir);
        int rc;
    } const cases[] = {
        {"an own 0600 file", 0600, nullptr, CFGN_OK},
        {"a link at NAME.tmp to another file", 0640, link_at_tmp, CFGN_OK},
        {"a folder at NAME.tmp", 0644, folder_at_tmp, CFGN_OK},
        {"a link at the name to a 0600 file", 0, link_at_name, CFGN_FAIL},
        {"a file with a second name", 0600, second_name, CFGN_FAIL},
        {"an own file its group may write", 0664, nullptr, CFGN_FAIL},
        {"an own file another group may write", 0664, another_group, CFGN_FAIL},
        {"a file others may write", 0666, nullptr, CFGN_FAIL},
        {"another user's file", 0644, given_away, CFGN_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string cfg = dir.file("lanvora.cfg");
        write_text(dir.file("victim"), "secret = 1\n");
        ASSERT_EQ(::chmod(dir.file("victim").c_str(), 0600), 0);
        if (c.mode != 0) {
            write_text(cfg, "a = 1\n");
            ASSERT_EQ(::chmod(cfg.c_str(), c.mode), 0);
        }
        if (c.also && !c.also(dir)) {
            RecordProperty("not set up", c.what);
            continue;
        }
        auto before = folder_state(dir.path());
        EXPECT_EQ(cfgn_update_config_file(cfg.c_str(), "b", "2"), c.rc);
        auto after = folder_state(dir.path());
        if (c.rc == CFGN_OK) {
            struct stat st {};
            ASSERT_EQ(::lstat(cfg.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(read_text(cfg), "a = 1\nb = 2\n");
            before.erase("lanvora.cfg");
            after.erase("lanvora.cfg");
        }
        // Nothing else in the folder was written, created or removed.
        EXPECT_EQ(after, before);
    }
}

// Told to end before the update began: the file is read, but nothing is
// written and no file is created. In a child, since the record stays.
TEST(SafeSettingsUpdate, ToldToEndFirstCreatesNothing) {
    TempDir dir;
    write_text(dir.file("lanvora.cfg"), "a = 1\n");
    const auto before = folder_state(dir.path());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        cfi_signalRecord(SIGTERM);
        ::_exit(cfgn_update_config_file(dir.file("lanvora.cfg").c_str(), "b", "2"));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), CFGN_FAIL);
    EXPECT_EQ(folder_state(dir.path()), before);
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
