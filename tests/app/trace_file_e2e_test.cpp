// The trace file of the built program on an empty simulated host: switched
// on by the configuration alone it records the whole run, runs append, and
// a file that cannot be opened is reported once while the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;
using testsupport::read_text;
using testsupport::run_program;
using testsupport::TempDir;

class TraceFile : public ::testing::Test {
protected:
    void configure(const std::string& lines) {
        ASSERT_EQ(mkdir(host_.file("install").c_str(), 0755), 0);
        testsupport::write_text(host_.file("install/lanvora.cfg"), lines);
    }
    // The working directory is the host folder itself.
    testsupport::RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_program("lanvora", args, host_.path(), input, host_.path());
    }
    TempDir host_;
};

TEST_F(TraceFile, OnlySwitchedOnRecordsTheWholeRunUnderTheDefaultName) {
    configure("net.cli.trace.output.file = true\n");
    const auto r = run({}, "e\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("main Interactive Menu"), std::string::npos);
    const std::string trace = read_text(host_.file("lanvora.trace.txt"));
    expect_in_order(trace, {"*** LANVORA RUN START 0 ***", "*** LANVORA RUN START 1 ***",
                            "Info: main Interactive Menu\n", "Info: 11. Exit\n", "Info: enter selection: ",
                            "*** LANVORA RUN END ***"});
    EXPECT_EQ(count_of(trace, "*** LANVORA RUN END ***"), 1);

    // A second run appends its own record.
    const auto second = run({"-i"});
    EXPECT_EQ(second.exit_code, 103) << second.out << second.err;
    const std::string both = read_text(host_.file("lanvora.trace.txt"));
    EXPECT_EQ(both.rfind(trace, 0), 0u);
    expect_in_order(both.substr(trace.size()), {"*** LANVORA RUN START 0 ***", "Loading CNA Data",
                                                "*** LANVORA RUN END ***"});
}

TEST_F(TraceFile, UnopenableFileIsReportedOnceAndTheRunGoesOn) {
    configure("net.cli.trace.output.file = true\nnet.cli.trace.output.file.dir = " + host_.file("absent") +
              "\n");
    const auto r = run({"-i"});
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    const std::string all = r.out + r.err;
    EXPECT_EQ(count_of(all, "Unable to open file: " + host_.file("absent/lanvora.trace.txt")), 1) << all;
    EXPECT_NE(all.find("Loading CNA Data"), std::string::npos);
    EXPECT_EQ(all.find("Error while general initialization"), std::string::npos);
}

TEST_F(TraceFile, AFileOfAnotherUserOrWithASecondNameTakesNoLines) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    configure("net.cli.trace.output.file = true\n");
    const std::string trace = host_.file("lanvora.trace.txt");
    const std::string theirs = host_.file("theirs");
    // A file another user made at the trace's name is refused.
    testsupport::write_text(trace, "theirs\n");
    ASSERT_EQ(::chown(trace.c_str(), 65534, 65534), 0);
    auto r = run({"-i"});
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    EXPECT_EQ(read_text(trace), "theirs\n");
    EXPECT_EQ(count_of(r.out + r.err, "Unable to open file: " + trace), 1) << r.out << r.err;
    ::unlink(trace.c_str());
    // One with a second name the other user keeps: what they read there
    // never holds the run's lines (a simulated host gives the trace a file
    // of its own before writing; a real one refuses the file).
    testsupport::write_text(trace, "theirs\n");
    ASSERT_EQ(::link(trace.c_str(), theirs.c_str()), 0);
    r = run({"-i"});
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    EXPECT_EQ(read_text(theirs), "theirs\n");
}

}  // namespace
