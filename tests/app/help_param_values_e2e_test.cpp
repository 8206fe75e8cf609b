// Every value that `lanvora -h` shows for a port parameter of "-n" is one
// that "-n" takes: on a port of each family it is set, or the port is said
// to lack the parameter; it is never refused as invalid. Where the help
// sends the user to -allowedvalues, the values that listing shows for the
// port are the ones tried.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_host.h"

namespace {

using e2e::joined;
using e2e::SimHost;

// Ports 1 Tazmir, 3 R4V, 5 Kestra, 7 Vintra (listed through the tool
// library); the properties file that aliases are saved to exists.
std::unique_ptr<SimHost> families() {
    auto host = std::make_unique<SimHost>(std::vector<std::string>{"--adapters", "r4v,kestra,vintra,tazmir"});
    testsupport::write_text(host->root() + "/install/lanvora.cfg",
                            "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
    testsupport::write_text(host->root() + "/etc/agent.properties", "");
    return host;
}
struct Family {
    const char* name;
    const char* port;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }
constexpr Family kFamilies[] = {{"Tazmir", "1"}, {"R4V", "3"}, {"Kestra", "5"}, {"Vintra", "7"}};

struct HelpParam {
    std::string name;
    std::string values;  // as the help shows them, angle brackets included
    std::string note;
};

// The "-n" list of the help: name, values and the line below, if any.
std::vector<HelpParam> help_params(const std::string& help) {
    std::vector<HelpParam> params;
    bool inList = false;
    for (const std::string& line : testsupport::split_lines(help)) {
        if (line.find("The following port parameters can be set:") != std::string::npos) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (line.rfind("           Deprecated names", 0) == 0 || line.rfind("     NOTE:", 0) == 0) break;
        if (line.rfind("                 ", 0) == 0) {
            if (!params.empty()) params.back().note = line.substr(17);
        } else if (line.rfind("             ", 0) == 0) {
            const std::string rest = line.substr(13);
            const size_t blank = rest.find(' ');
            params.push_back({rest.substr(0, blank), rest.substr(rest.find('<')), ""});
        }
    }
    return params;
}

std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t next; (next = text.find(by, at)) != std::string::npos; at = next + by.size())
        parts.push_back(text.substr(at, next - at));
    parts.push_back(text.substr(at));
    return parts;
}

// The values shown as "<a|b>", "<lo-hi>" or a placeholder; the placeholders
// get a value of their kind, the MAC address also the one its note names.
std::vector<std::string> shown_values(const HelpParam& p) {
    const std::string inner = p.values.substr(1, p.values.find('>') - 1);
    if (inner == "text") return {"lab1"};
    if (inner == "xxxxxxxxxxxx") {
        EXPECT_NE(p.note.find("000000000000"), std::string::npos) << p.name;
        return {"02aabbccdd01", "000000000000"};
    }
    const size_t dash = inner.find('-');
    if (dash != std::string::npos && inner.find('|') == std::string::npos)
        return {inner.substr(0, dash), inner.substr(dash + 1)};
    return split(inner, "|");
}

// The values -allowedvalues shows for the port: a list, or a range whose
// top and middle are tried. Empty when the port lacks the parameter.
std::vector<std::string> allowed_values(const SimHost& host, const char* port, const std::string& name) {
    const auto r = host.lanvora({"-allowedvalues", port, name});
    EXPECT_EQ(r.exit_code, 0) << name << " on port " << port << "\n" << r.out;
    const std::string head = name + " : (";
    const size_t at = r.out.find(head);
    if (at == std::string::npos) {
        EXPECT_NE(r.out.find("Parameter " + name + " not supported for the selected port"), std::string::npos)
            << name << " on port " << port << "\n" << r.out;
        return {};
    }
    const size_t from = at + head.size();
    const std::string inner = r.out.substr(from, r.out.find(')', from) - from);
    const auto range = split(inner, " .. ");
    if (range.size() == 2) {
        const long long lo = std::stoll(range[0]), hi = std::stoll(range[1]);
        return {std::to_string(hi), std::to_string((lo + hi) / 2)};
    }
    return split(inner, ", ");
}

class HelpParamValues : public ::testing::TestWithParam<Family> {};

TEST_P(HelpParamValues, EveryValueShownIsSetOrTheParameterIsNotOnThePort) {
    const char* port = GetParam().port;
    const auto help = families()->lanvora({"-h"});
    ASSERT_EQ(help.exit_code, 0);
    const std::vector<HelpParam> params = help_params(help.out);
    ASSERT_EQ(params.size(), 38u) << help.out;  // the three aliases and the port settings
    int tried = 0, set = 0;
    for (const HelpParam& p : params) {
        // A set may change what the next one meets: each parameter starts
        // on a host of its own.
        const auto host = families();
        const bool byPort = p.values.find("see -allowedvalues") != std::string::npos;
        const auto values = byPort ? allowed_values(*host, port, p.name) : shown_values(p);
        for (const std::string& value : values) {
            const std::vector<std::string> args = {"-n", port, p.name, value};
            const auto r = host->lanvora(args);
            const std::string out = r.out + r.err;
            ++tried;
            EXPECT_EQ(out.find("is invalid"), std::string::npos) << joined(args) << "\n" << out;
            if (r.exit_code == 0) {
                ++set;
                EXPECT_NE(out.find("Successfully saved configured value(s)"), std::string::npos) << out;
            } else {
                EXPECT_NE(out.find("Parameter " + p.name + " is not supported for this adapter/port/OS."),
                          std::string::npos)
                    << joined(args) << " exit " << r.exit_code << "\n" << out;
            }
        }
    }
    // Every family has parameters of its own to set.
    EXPECT_GT(set, 0) << tried << " values tried";
}

INSTANTIATE_TEST_SUITE_P(Families, HelpParamValues, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
