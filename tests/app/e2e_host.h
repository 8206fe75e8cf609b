// What the end-to-end tests of the real binary share: golden files, a
// simulated host written once per option set and a copy of the demo host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "host_cache.h"
#include "testsupport.h"

namespace e2e {

// Compares with tests/golden/<name>; LANVORA_UPDATE_GOLDEN=1 rewrites it.
inline void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(LANVORA_SOURCE_DIR) + "/tests/golden/" + name;
    if (const char* update = std::getenv("LANVORA_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::write_text(path, actual);
    }
    EXPECT_EQ(actual, testsupport::read_text(path)) << "golden " << name << " (LANVORA_UPDATE_GOLDEN=1 rewrites it)";
}

// A run's output without the lines of the port model's loading.
inline std::string without_loading(const std::string& text) {
    std::string kept;
    for (const std::string& line : testsupport::split_lines(text))
        if (line.rfind("Loading", 0) != 0) kept += line + "\n";
    return kept;
}

// The words of a command line, quoted, for failure messages.
inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += "'" + a + "' ";
    return text;
}

// Whether a user other than root may reach `path` through its folders.
inline bool reachable_by_others(const std::filesystem::path& path) {
    for (std::filesystem::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
        if (p == p.root_path()) break;
    }
    return true;
}

// One simulated host per option set (default adapters when empty), as
// lanvora-simhost writes it; without `adapters` an empty folder: a host
// without adapters (where the runs still list their semaphore sets, which
// go with the folder).
class SimHost {
public:
    explicit SimHost(const std::vector<std::string>& options, bool adapters = true) {
        if (adapters)
            host_.emplace(root(), options);
        else
            std::filesystem::create_directory(root());
    }
    std::string root() const { return dir_.file("host"); }
    testsupport::RunResult lanvora(const std::vector<std::string>& args, const std::string& input = "") const {
        return testsupport::run_program("lanvora", args, root(), input, dir_.path());
    }

private:
    testsupport::TempDir dir_;
    std::optional<testsupport::hostcache::Host> host_;
};

// The shipped demo folder, copied so a run leaves the tree alone. Its runs
// work there on a simulated host without adapters: the demo store answers
// for the adapters, and what a run keeps of the machine's (statistics
// baselines, semaphore sets) is that host's, never the user's own.
class DemoHost {
public:
    DemoHost() : host_(dir_.file("host"), {"--adapters", "none"}) {
        std::filesystem::copy(std::string(LANVORA_SOURCE_DIR) + "/demo", dir_.file("demo"),
                              std::filesystem::copy_options::recursive);
    }
    testsupport::RunResult lanvora(const std::vector<std::string>& args, const std::string& input = "") const {
        return testsupport::run_program("lanvora", args, root(), input, folder());
    }
    // The working folder of its runs, where its properties live.
    std::string folder() const { return dir_.file("demo"); }
    // The simulated host of its runs.
    const std::string& root() const { return host_.root(); }

private:
    testsupport::TempDir dir_;
    testsupport::hostcache::Host host_;
};

// A run compared with a golden file.
struct GoldenCase {
    std::vector<std::string> args;
    int code;
    const char* golden;
};

// Runs each case on `host` and compares its exit code, and its output after
// `shown` (as it is when null), with the case's golden file.
template <typename Host, size_t N>
void expect_goldens(const Host& host, const GoldenCase (&cases)[N],
                    std::string (*shown)(const std::string&) = nullptr) {
    for (const GoldenCase& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.golden << "\n" << r.out << r.err;
        const std::string out = r.out + r.err;
        expect_golden(c.golden, shown != nullptr ? shown(out) : out);
    }
}

}  // namespace e2e
