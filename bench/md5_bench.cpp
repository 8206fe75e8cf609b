// Reads a file and prints its MD5 and the throughput of reading and hashing
// it, the same work `md5sum` does.
//
//   md5_bench FILE [ROUNDS]
//
// Output: "<hex digest>  <MiB/s of the fastest round>"
#include "driver/vn_md5.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// Streams the file through MD5 in 1 MiB reads; false when it cannot be read.
bool hash_file(const std::string& path, uint8_t digest[16], uint64_t& bytes) {
    int fd = plat::open(path, O_RDONLY);
    if (fd < 0) return false;
    std::vector<uint8_t> buf(1u << 20);
    vn::md5::Context ctx;
    vn::md5::init(ctx);
    bytes = 0;
    for (;;) {
        ssize_t n = plat::read(fd, buf.data(), buf.size());
        if (n < 0) {
            plat::close(fd);
            return false;
        }
        if (n == 0) break;
        vn::md5::update(ctx, buf.data(), static_cast<size_t>(n));
        bytes += static_cast<uint64_t>(n);
    }
    plat::close(fd);
    vn::md5::final(ctx, digest);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: md5_bench FILE [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rounds < 1) rounds = 1;
    double best = 0;
    uint8_t digest[16] = {};
    for (int r = 0; r < rounds; ++r) {
        uint64_t bytes = 0;
        uint64_t t0 = plat::monotonic_ms();
        if (!hash_file(argv[1], digest, bytes)) {
            std::fprintf(stderr, "md5_bench: cannot read %s\n", argv[1]);
            return 1;
        }
        double s = static_cast<double>(plat::monotonic_ms() - t0) / 1000.0;
        double mibs = s > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / s : 0;
        if (mibs > best) best = mibs;
    }
    for (int i = 0; i < 16; ++i) std::printf("%02x", digest[i]);
    std::printf("  %.1f\n", best);
    return 0;
}
