// What a file the program writes at a name passes on from what stood there
// (written_modes.h): it takes bits away, never adds them; and a saved dump's
// copy never more than the dump's own bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e_host.h"
#include "written_modes.h"

namespace written_mode {

namespace fs = std::filesystem;
using e2e::SimHost;
using testsupport::RunResult;

struct Writer {
    const char* what;
    std::vector<std::string> host_options;
    // The run that writes `file`.
    std::vector<std::string> (*args)(const std::string& file);
    unsigned asks;  // what a new file gets, less the umask
    bool saved_dump;  // a copy: given no more than the dump's bits
};

TEST(WrittenModeE2E, AFileAtTheNameTakesBitsAwayNeverAddsThem) {
    const Writer writers[] = {
        {"the saved dump's copy",
         {"--adapters", "kestra", "--set", "eth1:fwdump_held=0", "--set", "eth2:fwdump_held=0"},
         [](const std::string& f) { return std::vector<std::string>{"-minidump", "1", f, "noforce"}; }, 0600, true},
        {"the live dump", {}, [](const std::string& f) { return std::vector<std::string>{"-minidump", "3", f, "FORCE"}; },
         0666, false},
        {"a report", {}, [](const std::string& f) { return std::vector<std::string>{"-save", f}; }, 0666, false},
    };
    std::string left_out;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const SimHost host(w.host_options);
        if (w.saved_dump) {
            const std::string saved = host.root() + "/opt/Velnor_Corporation/FW_Dumps";
            fs::create_directories(saved);
            testsupport::write_text(saved + "/dump_eth1_1.bin", "saved dump\n");
            ASSERT_EQ(::chmod((saved + "/dump_eth1_1.bin").c_str(), 0600), 0);
        }
        const fs::path top = fs::path(host.root()).parent_path();
        const std::string folder = (top / "D").string(), file = folder + "/out.bin";
        testsupport::written::for_each_case(
            [&](testsupport::written::Case& c, mode_t umask) {
                ASSERT_NO_FATAL_FAILURE(c.make(folder, file, (top / "other").string()));
                RunResult r;
                {
                    const testsupport::UmaskAs mask(umask);
                    r = host.lanvora(w.args(file));
                }
                ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
                c.expect_written(file, w.asks, w.saved_dump ? w.asks : 0777u, umask);
            },
            left_out);
    }
    if (!left_out.empty()) GTEST_SKIP() << "cases left out: " << left_out;
}

// The demo store rewritten by an alias change takes the group its folder
// gives new files: where that is not the store's group and the folder is
// one that group may write, that group gets no more than others. In the
// user's own folder the store keeps its bits and group.
TEST(WrittenModeE2E, TheRewrittenStoreGivesItsGroupsBitsToNoOtherGroup) {
    gid_t group = 0;
    if (!testsupport::written::second_group(group)) GTEST_SKIP() << "the user has no second group to give a folder";
    const struct {
        const char* what;
        mode_t folder_mode;
        mode_t store_mode;
        bool folders_group;
    } cases[] = {
        {"a set-group-ID folder its group may write", 02775, 0600, true},
        {"the user's own set-group-ID folder", 02755, 0640, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::DemoHost demo;
        const std::string store = demo.folder() + "/agent.properties";
        testsupport::write_text(store, testsupport::read_text(store) + "own.line=kept\n");
        ASSERT_EQ(::chmod(store.c_str(), 0640), 0);
        ASSERT_EQ(::chown(demo.folder().c_str(), static_cast<uid_t>(-1), group), 0);
        ASSERT_EQ(::chmod(demo.folder().c_str(), c.folder_mode), 0);
        const RunResult r = demo.lanvora({"-n", "1", "Port_Alias", "NEWALIAS"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        struct stat st {};
        ASSERT_EQ(::lstat(store.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.store_mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, c.folders_group ? group : ::getegid());
        const std::string text = testsupport::read_text(store);
        EXPECT_NE(text.find("=NEWALIAS\n"), std::string::npos);
        EXPECT_NE(text.find("own.line=kept\n"), std::string::npos);
    }
}

}  // namespace written_mode
