// Reading the discovery report and the host's interfaces, on a simulated
// host, without a launcher.
#include "plugin_host.h"
#include "simhost_fixture.h"
#include "zr_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using testsupport::sim_path;

namespace {

// Each call writes the same name, so a second save in one folder replaces the first; the path is
// good only while dir lives.
std::string saved(const testsupport::TempDir& dir, const std::string& text) {
    const std::string path = dir.file("report.xml");
    testsupport::write_text(path, text);
    return path;
}

}  // namespace

// Two passes, as a host makes them: with null records the reader only counts, and that count then
// goes back in as the room for the records.
TEST(PluginReading, CountsAndFillsEveryDevice) {
    testsupport::TempDir dir;
    const std::string path = saved(dir, plugintest::fixture("three_devices.xml"));
    int count = 0;
    ASSERT_EQ(zrven::read_discovery_report(path, nullptr, &count), 0);
    EXPECT_EQ(count, 3);
    std::vector<oem_adapter_info> recs(3);
    ASSERT_EQ(zrven::read_discovery_report(path, recs.data(), &count), 0);
    EXPECT_STREQ(recs[0].product, "R4V Dual Port 10GbE");
    EXPECT_STREQ(recs[1].product, "R4V Quad Port 10GbE");
    EXPECT_STREQ(recs[2].product, "R4V Third");
    EXPECT_EQ(recs[2].busnumber, 0x0c);
    // The interface carrying the MAC, found through the host's addresses.
    EXPECT_STREQ(recs[0].ifname, "eth1");
    // The header version came before any firmware type: not stored anywhere.
    EXPECT_EQ(recs[0].image_major, 4);
}

// The device_id names eth3, but the MAC decides: as no interface carries it, the name ends up
// empty. The MAC itself is stored in upper case.
TEST(PluginReading, DeviceIdNameGivesWayToAMacNoInterfaceHas) {
    testsupport::TempDir dir;
    const std::string path = saved(dir,
        "<zr_rom_discovery><devices><device>\n"
        "<device_id value=\"eth3\"/><macaddress value=\"0a:0b:0c:0d:0e:0f\"/>\n"
        "</device></devices></zr_rom_discovery>\n");
    std::vector<oem_adapter_info> recs(1);
    // Old text in the field shows that the reader clears the name and does not merely leave it
    // alone.
    std::strcpy(recs[0].ifname, "junk");
    int count = 1;
    ASSERT_EQ(zrven::read_discovery_report(path, recs.data(), &count), 0);
    EXPECT_STREQ(recs[0].ifname, "");
    EXPECT_STREQ(recs[0].mac, "0A:0B:0C:0D:0E:0F");
}

// The cut leaves room for the terminator: 40 digits become 15 and 30 letters become 19, the latter
// in upper case as MACs are.
TEST(PluginReading, LongTextsAreCutAndTerminated) {
    testsupport::TempDir dir;
    const std::string path = saved(dir, "<r><device><slotnumber value=\"" + std::string(40, '7') +
                                            "\"/><macaddress value=\"" + std::string(30, 'a') + "\"/></device></r>");
    std::vector<oem_adapter_info> recs(1);
    // With no zero byte in the record beforehand, a text lacking its terminator would read on into
    // the 0xA5 bytes and fail the comparison.
    std::memset(recs.data(), 0xA5, sizeof(oem_adapter_info));
    int count = 1;
    ASSERT_EQ(zrven::read_discovery_report(path, recs.data(), &count), 0);
    EXPECT_EQ(std::string(recs[0].slot), std::string(15, '7'));
    EXPECT_EQ(std::string(recs[0].mac), std::string(19, 'A'));
    EXPECT_EQ(recs[0].word_544, 1);
}

// A missing file and a badly nested document give the same code 6, so a caller cannot tell them
// apart by it.
TEST(PluginReading, UnreadableReports) {
    testsupport::TempDir dir;
    int count = 0;
    EXPECT_EQ(zrven::read_discovery_report(dir.file("none.xml"), nullptr, &count), 6);
    const std::string path = saved(dir, "<zr_rom_discovery><devices><device></devices>");
    EXPECT_EQ(zrven::read_discovery_report(path, nullptr, &count), 6);
}

TEST(PluginReading, VersionTexts) {
    struct Case {
        const char* text;
        int rc, major, minor, sub;
    } cases[] = {
        {"4.10.12", 0, 4, 10, 12},
        {"4.10.12.5", 0, 4, 10, 12},
        {"10.2.3", 0, 10, 2, 3},
        {"7", 0, 7, 0, 0},
        {"4..2", 0, 4, 0, 2},
        {"1.12345678901234567890.3", 1, 0, 0, 0},
        // Numbers an int cannot hold, or negative ones, read as no version.
        {"2147483647.0.1", 0, 2147483647, 0, 1},
        {"2147483648.0.1", 1, 0, 0, 0},
        {"1.99999999999.3", 1, 0, 0, 0},
        {"-1.-2.-3", 1, 0, 0, 0},
        {"1.2.-3", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 proves that absent parts are written as 0: "7" must give 7, 0, 0. After
        // a refused text the three values are not compared.
        int v[3] = {-1, -1, -1};
        ASSERT_EQ(parseversions(c.text, &v[0], &v[1], &v[2]), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ((std::vector<int>{v[0], v[1], v[2]}), (std::vector<int>{c.major, c.minor, c.sub}));
        }
    }
    // One record serves all four calls. The third is refused for its type, since the text "1.2.3"
    // is well formed. The last fills only the active version, so image_major still being 0 also
    // shows that the refused calls stored nothing there.
    oem_adapter_info rec{};
    EXPECT_EQ(get_fw_version(&rec, "ROM", "1.12345678901234567890.3", "version"), 1);
    EXPECT_EQ(get_fw_version(&rec, "ROM", "-1.-2.-3", "version"), 1);
    EXPECT_EQ(get_fw_version(&rec, "EFI", "1.2.3", "version"), 1);
    EXPECT_EQ(get_fw_version(&rec, "ROM", "1.2.3", "active_version"), 0);
    EXPECT_EQ((std::vector<int>{rec.active_major, rec.active_minor, rec.active_sub, rec.image_major}),
              (std::vector<int>{1, 2, 3, 0}));
}

TEST(PluginReading, RewriteTouchesOnlyTheHeaderAndAddsFirmwareFiles) {
    const std::string in = plugintest::fixture("two_devices.xml");
    const std::string out = zrven::rewrite_report(in, "9.9.9", "A&B \"x\"");
    // Only the version in the header becomes 9.9.9; the devices' own 4.10.12 and 10.2.3 must
    // survive. The firmware file line has to follow directly after the firmware ID, which the
    // joined search text checks in both places.
    EXPECT_NE(out.find("<zr_rom_discovery version=\"2.0.0.0\">\n"), std::string::npos);
    EXPECT_NE(out.find("\t<version value=\"9.9.9\"  />\n"), std::string::npos);
    EXPECT_NE(out.find("\t\t\t\t<version value=\"4.10.12\" />\n"), std::string::npos);
    EXPECT_NE(out.find("\t\t\t\t<version value=\"10.2.3\" />\n"), std::string::npos);
    EXPECT_EQ(testsupport::count_of(out, "<firmware_id value=\"c4.0.1-f4.10.12\" />\n"
                                          "\t\t\t\t<firmware_file value=\"r4v27105.bin\"/>\n"),
              2);

    // The host's texts stay readable XML and read back as given.
    testsupport::TempDir dir;
    // The ampersand and quotes need escaping in an attribute, so the result goes through a real
    // parser, which undoes the escapes, and not through a text comparison.
    const std::string path = saved(dir, out);
    xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, 0);
    ASSERT_NE(reader, nullptr);
    std::string alt;
    int rc;
    // The loop ends with 0 at the end of the document and -1 on a parse error, so the check on rc
    // below covers the whole text and not only the part up to alt_name.
    while ((rc = xmlTextReaderRead(reader)) == 1) {
        const xmlChar* name = xmlTextReaderConstName(reader);
        if (name && std::strcmp(reinterpret_cast<const char*>(name), "alt_name") == 0) {
            xmlChar* v = xmlTextReaderGetAttribute(reader, BAD_CAST "value");
            alt = reinterpret_cast<const char*>(v);
            // The attribute is a copy the caller must free with xmlFree; the name from
            // xmlTextReaderConstName belongs to the reader and must not be freed.
            xmlFree(v);
        }
    }
    xmlFreeTextReader(reader);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(alt, "A&B \"x\"");
}

TEST(PluginInterfaces, SortedNamesInOneBlock) {
    testsupport::reset_sim_host();
    // An entry starting with a dot must not be listed as an interface.
    fs::create_directory(sim_path("/sys/class/net/.hidden"));
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(get_interface_list(&names, &count), 0);
    std::vector<std::string> got(names, names + count);
    // A single free releases the array and its texts together, so the names are copied into
    // strings first.
    std::free(names);
    EXPECT_EQ(got, (std::vector<std::string>{"eth0", "eth1", "eth2", "eth3", "eth4", "eth5", "eth6", "eth7",
                                             "eth8", "lo"}));

    // With no interface left the call returns 1 and must also overwrite both outputs: names still
    // holds the pointer freed above.
    for (const auto& e : fs::directory_iterator(sim_path("/sys/class/net"))) fs::remove_all(e.path());
    EXPECT_EQ(get_interface_list(&names, &count), 1);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);
    // Puts the deleted interfaces back for whatever runs next on this simulated host.
    testsupport::reset_sim_host();
}
