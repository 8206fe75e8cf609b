// Helpers shared by the fuzz targets: a simulated host for the process, work
// files on it, and a check that ends the run on a wrong result.
//
// Every target runs on a simulated host so that no input can reach the real
// system's devices, programs or files. The host is held in memory (its files
// are read once); each input starts with begin_input, which puts it back as
// it was made. The targets also build without
// libFuzzer (the replay test); nothing here depends on it.
#pragma once

#include "platform/platform.h"
#include "host_cache.h"
#include "simhost.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace lanvora_fuzz {

// The default simulated host (lo, eth0 of another maker, R4V, Kestra and
// Vintra adapters on eth1-eth8), copied once per process into a temporary
// folder that goes when the process ends. Must run before the first plat::
// call, which picks the platform for the rest of the process.
inline const std::string& host() {
    struct Host {
        std::string root;
        Host() {
            std::string tmpl = (std::filesystem::temp_directory_path() / "lanvora-fuzz-XXXXXX").string();
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (!::mkdtemp(buf.data())) {
                std::perror("lanvora-fuzz: mkdtemp");
                std::abort();
            }
            root = buf.data();
            // A copy of the pristine host the test support keeps (its files
            // linked, written once per build), not a host generated anew.
            plat::sim::HostOptions opt;
            opt.force = true;
            std::string made_from, err;
            if (!testsupport::hostcache::make_host(LANVORA_FUZZ_HOST_CACHE, root, opt, made_from, err)) {
                std::fprintf(stderr, "lanvora-fuzz: simulated host not written: %s\n", err.c_str());
                std::abort();
            }
            ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
            std::filesystem::create_directories(root + "/work");
            // Held in memory from here on: an input costs no disk access,
            // and putting the host back between inputs is cheap.
            if (!plat::sim::use_memory_host(root, err)) {
                std::fprintf(stderr, "lanvora-fuzz: simulated host not loaded: %s\n", err.c_str());
                std::abort();
            }
        }
        ~Host() {
            plat::sim::remove_host_semaphore_sets(root);
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    };
    static Host h;
    return h.root;
}

// Starts an input: the host as it was made, whatever earlier inputs changed
// (files, flash, the clock), so that every input runs alike.
inline void begin_input() {
    host();
    plat::sim::reset_memory_host();
}

// One input from start to end: the host as it was made when it starts, and
// put back again when it ends. What the input changed (copies of the flash
// it wrote) is then freed within the input, so libFuzzer does not take every
// such input for a possible leak and run it a second time to look.
class Input {
public:
    Input() { begin_input(); }
    ~Input() { plat::sim::reset_memory_host(); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
};

// A wrong result is a fault like a crash: report it and stop the run.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "lanvora-fuzz: check failed: %s\n", what);
    std::abort();
}

// An adapter's flash image, open for the whole run (a reset puts the file
// back in place, so the descriptor stays good): writing an input into it
// costs no open.
inline int flash_image(const std::string& adapter) {
    static std::map<std::string, int> open;
    auto it = open.find(adapter);
    if (it != open.end()) return it->second;
    int fd = plat::open(host() + "/sim/adapters/" + adapter + "/flash.bin", O_RDWR);
    check(fd >= 0, "the simulated flash opens");
    open.emplace(adapter, fd);
    return fd;
}

// Writes `size` bytes to the file at `path` (through memory kept for the
// run: the bytes are copied at every input).
inline void write_work_file(const std::string& path, const uint8_t* data, size_t size) {
    static std::string bytes;
    bytes.assign(reinterpret_cast<const char*>(data), size);
    if (plat::write_file(path, bytes) != 0) {
        std::fprintf(stderr, "lanvora-fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// Writes `size` bytes to a file of the host's work folder; returns its path.
inline std::string work_file(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = host() + "/work/" + name;
    write_work_file(path, data, size);
    return path;
}

// The input as a C text: cut at its first NUL, as a caller's text would be.
inline std::string c_text(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    return s.substr(0, s.find('\0'));
}


}  // namespace lanvora_fuzz
