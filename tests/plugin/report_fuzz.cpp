#include "report_fuzz.h"
#include "zr_internal.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void remove_input_file();

// One file per process, rewritten for each input: the reader takes a path.
const std::string& input_path() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/zr-report-fuzz-XXXXXX";
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        int fd = ::mkstemp(buf.data());
        if (fd >= 0) ::close(fd);
        return std::string(buf.data());
    }();
    // Registered once the path is made, so the removal runs while the path
    // still stands (exit handlers and static objects end in reverse order).
    static const bool removed_at_exit [[maybe_unused]] = std::atexit(remove_input_file) == 0;
    return path;
}

void remove_input_file() { ::unlink(input_path().c_str()); }

}  // namespace

int fuzz_discovery_report(const uint8_t* data, size_t size) {
    const std::string& path = input_path();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    int count = 0;
    zrven::read_discovery_report(path, nullptr, &count);
    std::vector<oem_adapter_info> recs(3);
    int fill = 3;
    zrven::read_discovery_report(path, recs.data(), &fill);
    return 0;
}
