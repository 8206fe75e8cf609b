// The XML discovery and update report of the flash-support mode, end to
// end: the real lanvora on a simulated host with an R4V and a Kestra
// adapter, images from the flash tests' builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef LANVORA_TEST_LIBXML2
#include <libxml/parser.h>
#endif

#include "e2e_host.h"
#include "image_builder.h"
#include "testsupport.h"
#include "update/zrtool.h"

namespace {

using e2e::joined;
using testsupport::count_of;

struct Host {
    explicit Host(std::vector<std::string> more = {}) : sim(options(std::move(more))) {
        write_image("img.bin", 0x8020, 4, 10, 12);
    }
    static std::vector<std::string> options(std::vector<std::string> more) {
        std::vector<std::string> all = {"--adapters", "r4v,kestra", "--boot", "0,0"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    void write_image(const std::string& name, uint16_t device, uint8_t a, uint8_t b, uint8_t c) const {
        const auto bytes = flashtest::host_image(device, a, b, c);
        testsupport::write_text(file(name), std::string(bytes.begin(), bytes.end()));
    }
    std::string file(const std::string& name) const {
        return (std::filesystem::path(sim.root()).parent_path() / name).string();
    }
    testsupport::RunResult flashsupport(std::vector<std::string> tokens) const {
        tokens.insert(tokens.begin(), "-flashsupport");
        return sim.lanvora(tokens);
    }
    // Every adapter's flash, to tell whether a run wrote any.
    std::string flashes() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(sim.root() + "/sim/adapters"))
            if (std::filesystem::exists(e.path() / "flash.bin"))
                all += testsupport::read_text((e.path() / "flash.bin").string());
        return all;
    }
    std::string report(const std::string& name = "out.xml") const {
        return std::filesystem::exists(file(name)) ? testsupport::read_text(file(name)) : std::string();
    }
    e2e::SimHost sim;
};

// The report as the plug-in's reader takes it.
void expect_parses(const std::string& xml) {
#ifdef LANVORA_TEST_LIBXML2
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "report.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << xml;
    if (doc != nullptr) xmlFreeDoc(doc);
#else
    EXPECT_NE(xml.find("</zr_rom_discovery>"), std::string::npos);
#endif
}

// The value of the n-th (0-based) line holding `tag`.
std::string value_of(const std::string& xml, const std::string& tag, int n = 0) {
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = xml.find("<" + tag + " value=\"", at);
        if (at == std::string::npos) return "<none>";
        if (i < n) ++at;
    }
    const size_t begin = xml.find('"', at) + 1;
    return xml.substr(begin, xml.find('"', begin) - begin);
}

TEST(DiscoveryReportE2E, OrdinaryAndR4FormsAsGoldens) {
    const Host host;
    const auto ordinary = host.flashsupport({"-d", host.file("img.bin"), host.file("out.xml")});
    EXPECT_EQ(ordinary.exit_code, 0) << ordinary.out << ordinary.err;
    EXPECT_EQ(ordinary.out, "");
    e2e::expect_golden("reports/discovery_ordinary.xml", host.report());
    expect_parses(host.report());

    const auto r4 = host.flashsupport({"-d", host.file("img.bin"), host.file("r4.xml"), "/R4"});
    EXPECT_EQ(r4.exit_code, 0) << r4.out << r4.err;
    e2e::expect_golden("reports/discovery_r4.xml", host.report("r4.xml"));
    expect_parses(host.report("r4.xml"));

    // Without a report file the report goes to standard output.
    const auto to_stdout = host.flashsupport({"-d", host.file("img.bin")});
    EXPECT_EQ(to_stdout.exit_code, 0);
    EXPECT_EQ(to_stdout.out, host.report());
}

}  // namespace
