// Every saved input of each fuzz target, run through the target once: inputs
// that once broke a parser stay fixed, and the seeds keep running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Entry = int (*)(const uint8_t*, size_t);

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replay(const char* target, Entry entry) {
    const std::filesystem::path dir = std::filesystem::path(LANVORA_FUZZ_CORPUS) / target;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << "no saved inputs in " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no saved inputs in " << dir;
    for (const auto& file : files) {
        // A fault aborts the process: the last name printed is the input.
        std::fprintf(stderr, "replaying %s\n", file.string().c_str());
        SCOPED_TRACE(file.string());
        // Exactly the file's bytes in a buffer of their size, as the fuzzer
        // hands them over (never a null pointer, even when empty).
        const std::vector<uint8_t> bytes = read_bytes(file);
        static const uint8_t kEmpty[1] = {0};
        EXPECT_EQ(entry(bytes.empty() ? kEmpty : bytes.data(), bytes.size()), 0);
    }
}

}  // namespace

// One test per target (fuzz_entries.inc is generated from fuzz/fuzz_*.cpp).
#define LANVORA_FUZZ_TARGET(name)                                          \
    extern "C" int lanvora_fuzz_entry_##name(const uint8_t*, size_t);      \
    TEST(FuzzReplay, name) { replay(#name, lanvora_fuzz_entry_##name); }
#include "fuzz_entries.inc"
#undef LANVORA_FUZZ_TARGET
