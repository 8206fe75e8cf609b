// Every saved input of the discovery-report fuzzer, read once more: inputs
// that once broke the reader stay fixed.
#include "report_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(PluginReportFuzz, SavedInputsReplay) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(PLUGIN_FUZZ_CORPUS))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const uint8_t kEmpty[1] = {0};
        EXPECT_EQ(fuzz_discovery_report(bytes.empty() ? kEmpty : bytes.data(), bytes.size()), 0);
    }
}
