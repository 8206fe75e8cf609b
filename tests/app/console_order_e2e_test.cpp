// Standard output and standard error into one pipe (`2>&1`), as a log or a
// calling framework reads them: lines written to standard error stand where
// they were written among the report lines, and every prompt shows before
// the input is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

testsupport::RunResult merged(const e2e::SimHost& host, const std::vector<std::string>& args,
                              const std::string& input = "") {
    std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\" 2>&1", testsupport::bin_dir() + "/lanvora"};
    sh.insert(sh.end(), args.begin(), args.end());
    return testsupport::run_program("/bin/sh", sh, host.root(), input, host.root());
}

// Menu selections refused: each error follows its prompt on the same line,
// and the menu shown again follows the error.
TEST(ConsoleOrderE2E, MenuPromptsAndErrors) {
    const e2e::SimHost host({});
    const auto r = merged(host, {}, "99\nabc\n0\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    e2e::expect_golden("console/menu_refused_merged.txt", r.out);
}

// The library's log on standard error, written between the lines of the
// adapter load and of the port summary.
TEST(ConsoleOrderE2E, LibraryLogAmongReportLines) {
    const e2e::SimHost host({});
    testsupport::write_text(host.root() + "/install/lanvora.cfg",
                            "net.wqm.trace.level = 1\nnet.wqm.trace.output.console = 1\n");
    const auto r = merged(host, {"-i", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    testsupport::expect_in_order(
        r.out, {"Loading:  1. CNA Physical Port : 1 (Index :  1) Function ID :  0 ...            \n00:00:00.",
                "mkOpenPortByAdapter() input portIndex:0; output portHandle=2; status=0x0\n"
                "Loading:  1. CNA Physical Port : 2",
                "    Port Alias: None\n00:00:00.",
                "bus_info=0000:05:00.0, resolves to 5, 0, 0\n    CNA NIC Function: 0\n    Link Status: Up\n"});
}

}  // namespace
