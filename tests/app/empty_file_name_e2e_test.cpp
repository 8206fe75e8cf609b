// An empty word where a switch takes a file name names no file: the run is
// refused as a parameter error before it begins, so no report goes to
// standard output alone and nothing is written or flashed as if a file had
// been named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kParameter = "A parameter was invalid. Please use -h switch to display proper usage.";
// The discovery and inventory switches run quiet: their parameter errors,
// this one among them, show nothing.
const std::string kQuiet;

struct EmptyName {
    std::vector<std::string> args;
    int code;
    std::string shown;
};

const EmptyName kEmptyNames[] = {
    // The discovery report of the command table, report and image.
    {{"-updtdiscover", "img.bin", ""}, 100, kQuiet},
    {{"-updtdiscover", ""}, 100, kQuiet},
    {{"-d", "img.bin", ""}, 100, kQuiet},
    {{"-d", "", "out.xml"}, 100, kQuiet},
    // The flash-support forms: image, update input and report.
    {{"-flashsupport", "-d", "img.bin", ""}, 100, kParameter},
    {{"-flashsupport", "-d", "img.bin", "", "-r4"}, 100, kParameter},
    {{"-flashsupport", "-d", ""}, 100, kParameter},
    {{"-flashsupport", "-u", "img.bin", "input.xml", ""}, 100, kParameter},
    {{"-flashsupport", "-nu", "img.bin", "input.xml", ""}, 100, kParameter},
    {{"-flashsupport", "-u", "", "input.xml", "out.xml"}, 100, kParameter},
    {{"-flashsupport", "-u", "img.bin", "", "out.xml"}, 100, kParameter},
    {{"-flashsupport", "-s", ""}, 100, kParameter},
    {{"-flashsupport", "-ai", "-b", ""}, 100, kParameter},
    {{"-flashsupport", "-ai", "-br", ""}, 100, kParameter},
    {{"-netutils", "-d", "img.bin", ""}, 100, kParameter},
    // The inventory tool's files.
    {{"-zvqtool", "mode=inventory", "output=", "all"}, 100, kQuiet},
    {{"-zvqtool", "mode=update", "fwup="}, 100, kQuiet},
    {{"-zvqtool", "mode=inventory", "fwdump=", "output=stdout"}, 100, kQuiet},
    // The command table's file cells.
    {{"-minidump", "1", ""}, 100, kParameter},
    {{"-validateflash", "1", ""}, 100, kParameter},
    {{"-updimages", ""}, 100, kParameter},
    {{"-updimages", "1", "noreset", ""}, 100, kParameter},
    {{"-updimages_viewver", ""}, 100, kParameter},
    {{"-fa", ""}, 100, kParameter},
    {{"-config_save", ""}, 100, kParameter},
    {{"-config_restore", ""}, 100, kParameter},
    {{"-vtsave", ""}, 100, kParameter},
    {{"-vtrestore", ""}, 100, kParameter},
    {{"-vt_save", ""}, 100, kParameter},
    {{"-vt_restore", ""}, 100, kParameter},
    // These answer a name they cannot use with codes of their own.
    {{"-save", ""}, 110, "That filename is invalid."},
    {{"-vtcfgview", ""}, 182, "File not found."},
};

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EmptyFileNameE2E, IsRefusedBeforeTheRunBegins) {
    const e2e::SimHost host({"--adapters", "r4v"});
    const std::string folder = fs::path(host.root()).parent_path().string();
    testsupport::write_text(folder + "/img.bin", "image");
    ASSERT_EQ(host.lanvora({"-flashsupport", "-d", "img.bin", "input.xml"}).exit_code, 0);
    const std::vector<std::string> before = names_in(folder);
    for (const EmptyName& c : kEmptyNames) {
        const std::string where = e2e::joined(c.args);
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << where << "\n" << r.out << r.err;
        if (c.shown.empty())
            EXPECT_EQ(r.out + r.err, "") << where;
        else
            EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << where << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("<?xml"), std::string::npos) << where << "\n" << r.out;
        EXPECT_EQ(names_in(folder), before) << where;
    }
}

}  // namespace
