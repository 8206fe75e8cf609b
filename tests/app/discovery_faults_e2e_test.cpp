// A register, flash or driver read that fails once while the ports are
// found and listed: every field the listings show is then either the
// adapter's own value or said to be unavailable, never a value the failed
// read left behind (another port's number, all-ones bytes of an address).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

// Named: the test files of a folder are compiled together.
namespace discovery_faults {

using Blocks = std::map<std::string, std::vector<std::string>>;  // by interface

// The numbers that count the listed ports move up when a port is left out;
// what a line says of its own port stays.
std::string without_position(const std::string& line) {
    static const std::regex kPosition(
        R"(^\s*\d+\. CNA: \d+ CNA Port index: \d+|Port Information for \d+\.|HBA \(NIC\) Instance\s*: \d+)");
    return std::regex_replace(line, kPosition, "#");
}

// The ports of an -i or -pinfo listing, each with its lines.
Blocks blocks_of(const std::string& out) {
    Blocks blocks;
    std::vector<std::string> cur;
    auto close = [&] {
        for (const std::string& l : cur) {
            static const std::regex kName(R"((?:^\s*Description|Interface Description\s*): (\S+)$)");
            std::smatch m;
            if (std::regex_search(l, m, kName)) {
                blocks[m[1]] = cur;
                break;
            }
        }
        cur.clear();
    };
    for (const std::string& line : testsupport::split_lines(out)) {
        if (line.rfind("Loading", 0) == 0) continue;
        if (line.find(". CNA: ") != std::string::npos || line.rfind("=== Port Information", 0) == 0) close();
        cur.push_back(without_position(line));
    }
    close();
    return blocks;
}

// A line that says its value was not had.
bool unavailable(const std::string& line) {
    static const std::regex kNotRead(R"(:\s*(Not Available|NA)?\s*$)");
    return std::regex_search(line, kNotRead);
}

struct Case {
    const char* iface;
    const char* fault;  // the read and how it fails, without the position
    int first, last;    // after=first..last, one failed read each
    std::set<std::string> left_out;  // ports a failed identity read leaves out
};

// Every port of `base` is listed again (unless left out) with only its own
// values or unavailable ones; `unread` collects the lines said unavailable.
void expect_no_wrong_value(const Blocks& base, const Blocks& got, const std::set<std::string>& left_out,
                           const std::string& what, std::set<std::string>* unread = nullptr) {
    for (const auto& [port, lines] : base) {
        auto it = got.find(port);
        if (left_out.count(port)) {
            EXPECT_EQ(it, got.end()) << what << ": " << port << " is left out";
            continue;
        }
        ASSERT_NE(it, got.end()) << what << ": " << port << " missing";
        const std::set<std::string> own(lines.begin(), lines.end());
        for (const std::string& l : it->second) {
            if (own.count(l)) continue;
            EXPECT_TRUE(unavailable(l)) << what << ": " << port << " shows '" << l << "'";
            if (unread) unread->insert(port + l);
        }
    }
    EXPECT_EQ(got.size() + left_out.size(), base.size()) << what;
}

class DiscoveryFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host_ = new e2e::SimHost({});
        for (const char* sw : {"-i", "-pinfo"}) {
            const auto r = host_->lanvora({sw});
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
            base_[sw] = blocks_of(r.out);
        }
        ASSERT_EQ(base_["-i"].size(), 4u);
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    static testsupport::RunResult run(const std::string& faults, const char* sw) {
        testsupport::write_text(host_->root() + "/sim/faults", faults);
        return host_->lanvora({sw});
    }
    static e2e::SimHost* host_;
    static std::map<std::string, Blocks> base_;
};
e2e::SimHost* DiscoveryFaults::host_ = nullptr;
std::map<std::string, Blocks> DiscoveryFaults::base_;

TEST_F(DiscoveryFaults, OneFailedReadNeverListsAWrongValue) {
    const Case cases[] = {
        // R4V port 1: its serial number (the VPD, read word by word under
        // the flash semaphore) comes first; a port whose serial number cannot
        // be read is no port of the listing. The 1st and 12th reads take the
        // semaphore, the 11th gives it back: each is tried again.
        {"eth1", "read crb errno=EIO", 0, 0, {}},
        {"eth1", "read crb errno=EIO", 1, 9, {"eth1"}},
        {"eth1", "read crb errno=EIO", 10, 11, {}},
        {"eth1", "read crb errno=EIO", 12, 12, {"eth1"}},
        // R4V port 2 (its flash words were read through port 1): chip model,
        // subsystem IDs, chip revision, then the twelve CAM RAM words whose
        // all-ones stood in the port's address.
        {"eth2", "read crb errno=EIO", 0, 15, {}},
        // Kestra: serial number, subsystem IDs, VPD, boot code versions,
        // then the CAM RAM words.
        {"eth3", "read flash errno=EIO", 0, 2, {"eth3"}},
        {"eth3", "read flash errno=EIO", 3, 12, {}},
        {"eth3", "read crb errno=EIO", 0, 23, {}},
        {"eth4", "read flash errno=EIO", 0, 12, {}},
        {"eth4", "read crb errno=EIO", 0, 23, {}},
        // The 24 CAM RAM words of the Kestra ports, one coming
        // back short: no address is made of the bytes that did come.
        {"eth3", "read crb short", 0, 23, {}},
        {"eth4", "read crb short", 0, 23, {}},
    };
    for (const Case& c : cases) {
        for (int n = c.first; n <= c.last; ++n) {
            const std::string fault = std::string(c.iface) + " " + c.fault + " times=1 after=" + std::to_string(n);
            for (const char* sw : {"-i", "-pinfo"}) {
                const auto r = run(fault + "\n", sw);
                const std::string what = fault + " " + sw;
                EXPECT_EQ(r.exit_code, 0) << what << "\n" << r.out << r.err;
                expect_no_wrong_value(base_[sw], blocks_of(r.out), c.left_out, what);
            }
        }
    }
}

TEST_F(DiscoveryFaults, AnAddressWordThatFailedLeavesTheFactoryAddress) {
    // The 4th and 5th register reads of port 2 are CAM RAM words of its
    // address: the port keeps the address read from the board.
    for (int n : {4, 5}) {
        const auto r = run("eth2 read crb errno=EIO times=1 after=" + std::to_string(n) + "\n", "-i");
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(blocks_of(r.out).at("eth2"), base_["-i"].at("eth2")) << r.out;
        EXPECT_EQ(r.out.find("ff:ff"), std::string::npos) << r.out;
    }
}

TEST_F(DiscoveryFaults, AFunctionOrLocationNotReadIsShownAsUnavailable) {
    // Its first driver-information answer is kept for the listing's pass;
    // when the next two fail, the port's PCI function is not known.
    std::set<std::string> unread;
    auto r = run("eth2 ethtool GDRVINFO errno=EIO times=2 after=1\n", "-i");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_no_wrong_value(base_["-i"], blocks_of(r.out), {}, "function", &unread);
    EXPECT_EQ(unread, std::set<std::string>{"eth2    CNA NIC Function: Not Available"});

    // The port information asks for the location on its own.
    unread.clear();
    r = run("eth2 ethtool GDRVINFO errno=EIO times=1 after=5\n", "-pinfo");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_no_wrong_value(base_["-pinfo"], blocks_of(r.out), {}, "location", &unread);
    EXPECT_EQ(unread, std::set<std::string>{"eth2Location                    : Not Available"});
}

}  // namespace discovery_faults
