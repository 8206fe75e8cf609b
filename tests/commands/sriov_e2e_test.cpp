// "-sriov" end to end: the real program on simulated hosts, whose Kestra
// adapters keep their SR-IOV counts in flash (R4V and Tazmir adapters have
// no SR-IOV).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_cache.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;
using testsupport::RunResult;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class Host {
public:
    explicit Host(const std::vector<std::string>& options) : host_(dir_.file("host"), options) {}
    RunResult sriov(std::vector<std::string> words) const {
        words.insert(words.begin(), "-sriov");
        RunResult r = testsupport::run_program("lanvora", words, host_.root(), "", dir_.path());
        r.out += r.err;
        return r;
    }
    const std::string& root() const { return host_.root(); }

private:
    testsupport::TempDir dir_;
    testsupport::hostcache::Host host_;
};

std::string word_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const size_t start = at + label.size();
    return text.substr(start, text.find_first_of(" \n", start) - start);
}

const std::string kStars(64, '*');
const std::string kReboot = "\n" + kStars + "\n***\n*** The system must be rebooted for the change to take effect.\n***\n" +
                            kStars + "\n\n";

TEST(SriovSwitch, UsageAtStartUp) {
    const Host host({"--adapters", "kestra"});
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"status"}}) {
        const RunResult r = host.sriov(words);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind("\nUsage for tessix -pr nic -sriov\n", 0), 0u) << r.out;  // before any adapter is loaded
    }
}

TEST(SriovSwitch, RefusedWords) {
    const Host host({"--adapters", "kestra"});
    const struct {
        std::vector<std::string> words;
        const char* message;  // null: none of its own
    } cases[] = {
        {{"0", "status"}, "Suspected cna_port_inst: 0\n"},
        {{"1", "maybe"}, "Suspected value following -sriov switch: maybe\n"},
        {{"1", "status", "x"}, "Suspected value following -sriov switch: x\n"},
        {{"1", "status", "ports", "x"}, nullptr},
        {{"a:b", "status"}, "Suspected value following -sriov switch: a:b\n"},
        // Numbers beyond the integer range are refused, not wrapped.
        {{"99999999999", "status"}, "Suspected value following -sriov switch: 99999999999\n"},
        {{"all", "4294967304"}, "Suspected value following -sriov switch: 4294967304\n"},
        {{"all", "8,4294967304"}, "Suspected value following -sriov switch: 8,4294967304\n"},
        {{"all", "-8"}, "Suspected value following -sriov switch: -8\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = host.sriov(c.words);
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        EXPECT_EQ(r.exit_code, 100) << r.out;
        if (c.message) {
            EXPECT_TRUE(has(r.out, c.message)) << r.out;
        } else {
            EXPECT_FALSE(has(r.out, "Suspected")) << r.out;
        }
        EXPECT_FALSE(has(r.out, "Adapter Serial Number")) << r.out;
    }
}

TEST(SriovSwitch, NoAdapters) {
    const Host host({"--adapters", "none"});
    const RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 103) << r.out;
    EXPECT_TRUE(has(r.out, "No CNAs Detected in system\n")) << r.out;
}

TEST(SriovSwitch, AdaptersWithoutSriovAreSkippedUnlessAllAll) {
    const Host host({"--adapters", "r4v,tazmir"});
    RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_TRUE(has(r.out, "Adapter not found.\n")) << r.out;

    r = host.sriov({"allall", "status"});
    EXPECT_EQ(r.exit_code, 195) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 2) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter supports SR-IOV                   : No\n") + count_of(r.out, "\nUnknown\n"), 2);
    EXPECT_EQ(count_of(r.out, "Not supported for this CNA/port/OS.\n"), 2);
    EXPECT_FALSE(has(r.out, "Adapter not found."));
}

TEST(SriovSwitch, CountsStoredInFlashAndShownByStatus) {
    const Host host({"--adapters", "kestra"});
    RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {" " + std::string(87, '-') + "\n", " 1. Adapter Serial Number: ",
                            "Adapter supports SR-IOV                   : Yes\n",
                            "SR-IOV Adapter Status                     : Disabled\n",
                            "Number of VFs on Port 1                   : 0\n",
                            "Number of VFs on Port 2                   : 0\n",
                            "Maximum Virtual Functions per Port        : 64\n", "Successfully got SR-IOV info.\n"});
    EXPECT_FALSE(has(r.out, "SR-IOV Driver Status"));

    r = host.sriov({"all", "8", "ports"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    expect_in_order(r.out, {"      Physical Port: 0 (Port index: 1) MAC: ", "      Physical Port: 1 (Port index: 2) MAC: ",
                            "About to save VF values ...\n", "The VFs value to be set for Port 1 is 8\n",
                            "The VFs value to be set for Port 2 is 8\n", kReboot, "Successfully saved SR-IOV info.\n"});

    const struct {
        std::vector<std::string> words;
        const char* vf1;
        const char* vf2;
        bool enabled;
    } cases[] = {
        {{"all", "8"}, "8", "8", true},   {{"all", "8,16"}, "8", "16", true}, {{"all", "0,5"}, "0", "5", true},
        {{"all", "off"}, "0", "0", false}, {{"all", "on"}, "8", "8", true},   {{"all", "64,0"}, "64", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        r = host.sriov(c.words);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "Successfully saved SR-IOV info.\n")) << r.out;
        r = host.sriov({"all", "status"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(word_after(r.out, "Number of VFs on Port 1                   : "), c.vf1);
        EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), c.vf2);
        EXPECT_EQ(has(r.out, "SR-IOV Adapter Status                     : Enabled\n"), c.enabled) << r.out;
        EXPECT_EQ(has(r.out, "SR-IOV Driver Status                      : Enabled\n"), c.enabled);
    }
}

TEST(SriovSwitch, CountsOutOfRangeStoreNothing) {
    const Host host({"--adapters", "kestra"});
    ASSERT_EQ(host.sriov({"all", "4,6"}).exit_code, 0);
    RunResult r = host.sriov({"all", "65"});
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"The VFs value to be set for Port 1 is 65\n",
                            "VFs (65) value is out of range. Expected values: 0 ... 64\n", "Configuration abondoned.\n",
                            "Failed/unable to save SR-IOV values.\n"});
    EXPECT_FALSE(has(r.out, "for Port 2"));

    r = host.sriov({"all", "8,65"});
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {"The VFs value to be set for Port 1 is 8\n", "The VFs value to be set for Port 2 is 65\n",
                            "VFs (65) value is out of range. Expected values: 0 ... 64\n", "Configuration abondoned.\n"});
    EXPECT_FALSE(has(r.out, "rebooted"));

    r = host.sriov({"all", "status"});
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 1                   : "), "4");
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), "6");
}

TEST(SriovSwitch, Ranges) {
    const Host host({"--adapters", "kestra,r4v"});
    const RunResult r = host.sriov({"all", "ranges"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1);
    expect_in_order(r.out, {"Port 1 VFs allowed values: 0 ... 64\n", "Port 2 VFs allowed values: 0 ... 64\n"});
}

TEST(SriovSwitch, TargetsByPortMacAndSerialNumber) {
    const Host host({"--adapters", "kestra,kestra"});
    const RunResult all = host.sriov({"all", "status", "ports"});
    ASSERT_EQ(all.exit_code, 0) << all.out;
    ASSERT_EQ(count_of(all.out, "Adapter Serial Number: "), 2);
    const std::string second = all.out.substr(all.out.find(" 2. Adapter Serial Number: "));
    const std::string serial = word_after(second, "Adapter Serial Number: ");
    const std::string mac = word_after(second.substr(second.find("(Port index: 4)")), "MAC: ");
    ASSERT_FALSE(serial.empty());
    ASSERT_EQ(mac.size(), 17u);
    std::string bare_mac;
    for (char c : mac)
        if (c != ':') bare_mac += c;
    std::string lower_serial = serial;
    for (char& c : lower_serial) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const struct {
        std::string target;
        int code;  // 0: the second adapter alone
    } cases[] = {
        {"3", 0}, {"4", 0}, {mac, 0}, {bare_mac, 0}, {serial, 0}, {"5", 100}, {"0a0b0c0d0e0f", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const RunResult r = host.sriov({c.target, "status"});
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        if (c.code == 0) {
            EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1) << r.out;
            EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: " + serial)) << r.out;
        } else {
            EXPECT_TRUE(has(r.out, "Adapter not found.\n")) << r.out;
        }
    }
    // A serial number is compared with case.
    if (lower_serial != serial) {
        EXPECT_EQ(host.sriov({lower_serial, "status"}).exit_code, 100);
    }
}

TEST(SriovSwitch, DisabledAdapterDoesNotEndThePhysicalFunctionWalk) {
    const Host host({"--adapters", "kestra,kestra"});
    ASSERT_EQ(host.sriov({"3", "on"}).exit_code, 0);
    const RunResult r = host.sriov({"all", "pfinfo"});
    // The information itself is not built yet: the second adapter answers 190.
    EXPECT_EQ(r.exit_code, 195) << r.out;
    expect_in_order(r.out, {" 1. Adapter Serial Number: ", "SR-IOV is disabled on this adapter (",
                            " 2. Adapter Serial Number: "});
    EXPECT_EQ(count_of(r.out, "SR-IOV is disabled on this adapter"), 1);
}

TEST(SriovSwitch, AdapterWithoutShownPortsHidesNoLaterAdapter) {
    const Host host({"--adapters", "kestra,kestra", "--set", "eth1:mac=00:00:00:00:00:00", "--set",
                     "eth2:mac=00:00:00:00:00:00"});
    RunResult r = host.sriov({"all", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Adapter Serial Number: "), 1) << r.out;
    EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: ")) << r.out;
    r = host.sriov({"1", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, " 2. Adapter Serial Number: ")) << r.out;
}

// Of the sixteen functions of this adapter the model shows eight ports; the
// others are passed over, not taken for the end of the adapter.
TEST(SriovSwitch, FunctionsTheModelDoesNotShowArePassedOver) {
    const Host host({"--adapters", "vintra16"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
    RunResult r = host.sriov({"all", "8,4", "ports"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "      Physical Port: "), 8) << r.out;
    expect_in_order(r.out, {"(Port index: 1)", "(Port index: 8)", "Successfully saved SR-IOV info.\n"});
    r = host.sriov({"8", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(word_after(r.out, "Number of VFs on Port 2                   : "), "4") << r.out;
}

}  // namespace
