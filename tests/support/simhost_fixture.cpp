#include "simhost_fixture.h"

#include "simhost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

struct SharedHost {
    std::string root;
    bool owned = true;
    SharedHost() {
        // A test that runs this executable again as a child names the host
        // the child is to use.
        const char* given = std::getenv("LANVORA_TEST_SIM_ROOT");
        if (given && *given) {
            root = given;
            owned = false;
            ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "lanvora-simhost-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        root = buf.data();
        generate({});
        ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
    }
    ~SharedHost() {
        if (!owned) return;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    bool generate(const std::vector<std::string>& options, std::string* err = nullptr) {
        if (!owned) {
            if (err) *err = "the host belongs to the parent test";
            return false;
        }
        std::vector<std::string> args = options;
        args.push_back("--force");
        args.push_back(root);
        plat::sim::HostOptions opt;
        std::string r, e;
        bool help = false;
        bool ok = plat::sim::parse_host_options(args, opt, r, help, e) && plat::sim::generate_host(r, opt, e);
        if (err) *err = e;
        return ok;
    }
};

SharedHost& shared() {
    static SharedHost host;
    return host;
}

// The host exists before main, so before any test reaches the seam.
[[maybe_unused]] const bool g_created = (shared(), true);

}  // namespace

const std::string& sim_host() { return shared().root; }

void reset_sim_host(const std::vector<std::string>& options) {
    std::string err;
    if (!shared().generate(options, &err)) ADD_FAILURE() << "simulated host not generated: " << err;
}

std::string sim_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') return sim_host() + path;
    return sim_host() + "/" + path;
}

std::string sim_read(const std::string& path) {
    std::ifstream f(sim_path(path), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void sim_write(const std::string& path, const std::string& text) {
    std::ofstream f(sim_path(path), std::ios::binary | std::ios::trunc);
    f << text;
}

void sim_set_faults(const std::string& lines) {
    // A new file, so that the simulator notices the change at once.
    std::string path = sim_path("sim/faults");
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << lines;
    }
    std::filesystem::rename(tmp, path);
}

}  // namespace testsupport
