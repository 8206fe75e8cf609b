// The API log: line format, level filter, destinations and the shims.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace {

// Drives the API log through its setters, severity calls and shims, then reads back what reached
// the file or standard error. The fixture makes the process lock that the setters need, turns the
// level off and points the log at kLog; a test then picks its level, writes, and compares the
// lines. Level, destination and lock are shared by the whole process, so the order of set-up,
// writing and tear-down matters.
constexpr const char* kLog = "/var/api-log-test.log";

// "hh:mm:ss.mmm" at the start of `text`.
bool starts_with_time(const std::string& text) {
    // Each 'd' in the form stands for one digit and the other characters for themselves.
    // "09:15:02.123" passes; "09:15:02,123" fails at index 8, where the form has a dot.
    const char* form = "dd:dd:dd.ddd";
    if (text.size() < 12) return false;
    for (size_t i = 0; i < 12; ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i]) return false;
    return true;
}

// The time stamp, then exactly `rest`.
bool is_line(const std::string& text, const std::string& rest) {
    // The length test in starts_with_time runs first, so substr(12) cannot throw on a short text.
    return starts_with_time(text) && text.substr(12) == rest;
}

class ApiLog : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        std::remove(testsupport::sim_path(kLog).c_str());
        ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
        ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF), 0u);
        // The destination line is written even with the level off: LineFormat finds it at the top
        // of the file.
        ASSERT_EQ(cnaSetEventLogFile(kLog), 0u);
    }
    void TearDown() override {
        // The filter call still needs the lock, so it precedes the destruction; the pointer is
        // then cleared so that later calls see no lock rather than a destroyed one.
        cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF);
        vnDestroyLock(gProcessLock);
        gProcessLock = nullptr;
    }
    // The lines after the destination's test line.
    std::vector<std::string> lines() {
        auto all = testsupport::split_lines(testsupport::sim_read(kLog));
        // The line is dropped only when it comes first. A test that removes the file without
        // setting the destination again has no such line, and its first message must stay.
        if (!all.empty() && all.front().rfind("netWQMAPI log file set to ", 0) == 0) all.erase(all.begin());
        return all;
    }
};

TEST_F(ApiLog, LineFormat) {
    ASSERT_EQ(cnaSetEventLogFilter(0), 0u);
    // The folder is cut from the source name and the line number is padded to four digits: 7
    // becomes 0007, while 12345 keeps all five.
    LogError("src/cnaUtil.c", 7, "abc %d", 42);
    LogInfo("plain.c", 12345, "x");
    LogWarning(nullptr, 3, "no source");
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_TRUE(is_line(l[0], ":cnaUtil.c(0007):abc 42")) << l[0];
    EXPECT_TRUE(is_line(l[1], ":plain.c(12345):x")) << l[1];
    EXPECT_TRUE(is_line(l[2], ":no source")) << l[2];
    EXPECT_EQ(testsupport::sim_read(kLog).rfind("netWQMAPI log file set to /var/api-log-test.log\n", 0), 0u);
}

TEST_F(ApiLog, LevelFilter) {
    // A message passes when the level is at or below its own: error 3, warning 2, information 1,
    // debug 0. 0xFFFFFFFF writes everything, as it would if compared as the signed value -1.
    struct Case {
        CNA_UINT32 level;
        const char* written;  // E W I D
    } cases[] = {
        {5, ""}, {4, ""}, {3, "E"}, {2, "EW"}, {1, "EWI"}, {0, "EWID"}, {0xFFFFFFFF, "EWID"},
    };
    for (const Case& c : cases) {
        std::remove(testsupport::sim_path(kLog).c_str());
        ASSERT_EQ(cnaSetEventLogFilter(c.level), 0u);
        CNA_UINT32 back = 99;
        ASSERT_EQ(cnaGetEventLogFilter(&back), 0u);
        EXPECT_EQ(back, c.level);
        LogError("f.c", 1, "E");
        LogWarning("f.c", 1, "W");
        LogInfo("f.c", 1, "I");
        LogDebug("f.c", 1, "D");
        std::string got;
        for (const std::string& l : lines()) got += l.back();
        EXPECT_EQ(got, c.written) << "level " << static_cast<int32_t>(c.level);
    }
}

TEST_F(ApiLog, StandardErrorDestination) {
    ASSERT_EQ(cnaSetEventLogFile("stderr"), 0u);
    ASSERT_EQ(cnaSetEventLogFilter(3), 0u);
    // Capture starts after the destination is set, so nothing the setter writes can join the one
    // line that err must hold.
    testsupport::capture_stderr();
    LogError("a/b/c.cpp", 9, "to stderr");
    LogWarning("a/b/c.cpp", 9, "filtered");
    std::string err = testsupport::captured_stderr();
    EXPECT_TRUE(is_line(err, ":c.cpp(0009):to stderr\n")) << err;

    char name[8];
    // Size 4 holds three characters and the terminator, so the name is cut to "std" and the call
    // still succeeds.
    EXPECT_EQ(cnaGetEventLogFileName(name, 4), 0u);
    EXPECT_STREQ(name, "std");
    EXPECT_EQ(cnaGetEventLogFileName(name, sizeof name), 0u);
    EXPECT_STREQ(name, "stderr");
    EXPECT_EQ(cnaGetEventLogFileName(name, 0), 1u);
    EXPECT_EQ(cnaGetEventLogFileName(nullptr, 8), 1u);
}

TEST_F(ApiLog, DestinationChecks) {
    EXPECT_EQ(cnaSetEventLogFile(nullptr), 1u);
    std::string longest = "/var/" + std::string(122, 'a');  // 127 characters
    EXPECT_EQ(cnaSetEventLogFile(longest.c_str()), 0u);
    EXPECT_EQ(cnaSetEventLogFile((longest + "b").c_str()), 2u);
    EXPECT_EQ(cnaSetEventLogFile("/var/no-such-folder/x.log"), 12u);
    char name[160];
    ASSERT_EQ(cnaGetEventLogFileName(name, sizeof name), 0u);
    EXPECT_EQ(name, longest);  // refused paths keep the old destination
}

// The log's name may come from configuration and its folder be open to
// others: what is planted under that name takes no text.
TEST_F(ApiLog, PlantedNamesTakeNothing) {
    testsupport::TempDir dir;
    const std::string victim = dir.file("victim"), log = dir.file("wqm.trace");
    testsupport::write_text(victim, "mine\n");
    struct Plant {
        const char* what;
        std::function<bool()> make;
        bool needs_root = false;
    };
    const Plant plants[] = {
        {"a link", [&] { return symlink(victim.c_str(), log.c_str()) == 0; }},
        {"a dangling link", [&] { return symlink(dir.file("new").c_str(), log.c_str()) == 0; }},
        {"a FIFO", [&] { return mkfifo(log.c_str(), 0666) == 0; }},
        {"a folder", [&] { return mkdir(log.c_str(), 0777) == 0; }},
        {"another user's file",
         [&] {
             testsupport::write_text(log, "");
             return chown(log.c_str(), 12345, 12345) == 0;
         },
         true},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        // remove_all deletes a link itself and not its target, so the victim survives from one
        // plant to the next.
        std::filesystem::remove_all(log);
        const bool planted = p.make();
        if (!planted && p.needs_root && ::geteuid() != 0) continue;  // only root hands a file to another user
        if (!planted) {
            ADD_FAILURE() << "could not plant it";
            continue;
        }
        EXPECT_EQ(cnaSetEventLogFile(log.c_str()), CNA_STATUS_FILE_ACCESS);
        // Planted after the destination was set: the lines go nowhere.
        std::filesystem::remove_all(log);
        // The name has to be free here for the setter to accept it; the file is then swapped for
        // the plant.
        ASSERT_EQ(cnaSetEventLogFile(log.c_str()), 0u);
        std::filesystem::remove_all(log);
        ASSERT_TRUE(p.make());
        ASSERT_EQ(cnaSetEventLogFilter(0), 0u);
        LogError("x.c", 1, "planted");
        ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF), 0u);
        EXPECT_EQ(testsupport::read_text(victim), "mine\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    }
    std::filesystem::remove_all(log);
    ASSERT_EQ(cnaSetEventLogFile(log.c_str()), 0u) << "a new file is made";
    ASSERT_EQ(cnaSetEventLogFile(log.c_str()), 0u) << "and appended to";
}

TEST_F(ApiLog, SettersNeedTheProcessLock) {
    ASSERT_EQ(cnaSetEventLogFilter(1), 0u);
    VN_DATALOCK_T* lock = gProcessLock;
    // The lock is only put aside, since TearDown still has to destroy it.
    gProcessLock = nullptr;  // library not loaded
    EXPECT_EQ(cnaSetEventLogFilter(0), 21u);
    CNA_UINT32 level = 0;
    EXPECT_EQ(cnaGetEventLogFilter(&level), 21u);
    EXPECT_EQ(cnaSetEventLogFile("stderr"), 21u);
    char name[8];
    EXPECT_EQ(cnaGetEventLogFileName(name, sizeof name), 21u);
    // The severity calls need no lock.
    LogInfo("f.c", 2, "still written");
    gProcessLock = lock;
    ASSERT_EQ(cnaGetEventLogFilter(&level), 0u);
    // Level 1 shows that the refused call with 0 changed nothing; the refused "stderr" likewise
    // left the file as destination, where the line is found.
    EXPECT_EQ(level, 1u);
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find("still written"), std::string::npos);
}

TEST_F(ApiLog, Shims) {
    ASSERT_EQ(cnaSetEventLogFilter(0), 0u);
    VCLILogMessage(1, "info %d", 1);
    VCLILogMessage(7, "unknown type");
    // The text arrives as an argument and must not be formatted a second time, or its own %s would
    // be read as a directive.
    EXPECT_EQ(CoreLogMessage(3, "%s", "100% done %s"), 0);
    CoreLogMessage(100, "debug");
    auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    // A shim puts its own name in the source's place and the message type in the line number's:
    // type 100 gives 0100.
    EXPECT_NE(l[0].find(":VCLILogMessage(0001):info 1"), std::string::npos) << l[0];
    EXPECT_NE(l[1].find(":VCLILogMessage ?(0007):unknown type"), std::string::npos) << l[1];
    EXPECT_NE(l[2].find(":CoreLogMessage(0003):100% done %s"), std::string::npos) << l[2];
    EXPECT_NE(l[3].find(":CoreLogMessage(0100):debug"), std::string::npos) << l[3];

    // The severity follows the type: at level 2 only warnings and errors.
    std::remove(testsupport::sim_path(kLog).c_str());
    ASSERT_EQ(cnaSetEventLogFilter(2), 0u);
    VCLILogMessage(1, "info");
    VCLILogMessage(2, "warning");
    VCLILogMessage(7, "debug");
    l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find("warning"), std::string::npos);
}

TEST(ApiLogTime, TimeStampBuffer) {
    char buf[32] = "zzz";
    EXPECT_EQ(cnaGetTimeStamp(nullptr, 20), nullptr);
    EXPECT_EQ(cnaGetTimeStamp(buf, 0), nullptr);
    // The stamp takes 12 characters and its terminator a 13th: with 12 bytes the result is an
    // empty string, not a cut stamp.
    EXPECT_EQ(cnaGetTimeStamp(buf, 12), buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(cnaGetTimeStamp(buf, 13), buf);
    EXPECT_TRUE(is_line(buf, "")) << buf;
}

TEST(ProcessLock, RecursiveAndOwned) {
    VN_DATALOCK_T* lock = nullptr;
    ASSERT_EQ(vnCreateLock(&lock, 0), 1);
    // vnCloseLock takes the lock and vnOpenLock releases it. Two takes by one thread give count 2,
    // and two releases bring it to 0, so the third is refused.
    EXPECT_EQ(vnCloseLock(lock), 1);
    EXPECT_EQ(vnCloseLock(lock), 1);
    EXPECT_EQ(lock->count, 2);
    EXPECT_EQ(vnOpenLock(lock), 1);
    EXPECT_EQ(lock->count, 1);
    EXPECT_EQ(vnOpenLock(lock), 1);
    EXPECT_EQ(vnOpenLock(lock), 0);  // not held
    EXPECT_EQ(vnCloseLock(nullptr), 0);
    EXPECT_EQ(vnOpenLock(nullptr), 0);
    EXPECT_EQ(vnDestroyLock(lock), 1);
}

}  // namespace
