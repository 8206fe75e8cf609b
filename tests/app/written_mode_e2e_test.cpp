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

}  // namespace written_mode
