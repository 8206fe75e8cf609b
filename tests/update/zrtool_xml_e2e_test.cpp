// The XML discovery and update report of the flash-support mode, end to
// end: the real lanvora on a simulated host with an R4V and a Kestra
// adapter, images from the flash tests' builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <linux/fs.h>
#include <unistd.h>
#include <string>
#include <vector>

#ifdef LANVORA_TEST_LIBXML2
#include <libxml/parser.h>
#endif

#include "e2e_host.h"
#include "flashsupport_host.h"
#include "image_builder.h"
#include "testsupport.h"
#include "update/zrtool.h"

namespace {

using e2e::joined;
using testsupport::count_of;

using flashsupport::Host;

// The order matters: the R4V adapter comes first in the reports, so index 0 of value_of is the R4V
// and index 1 the Kestra.
const char* const kAdapters = "r4v,kestra";

// The report as the plug-in's reader takes it.
void expect_parses(const std::string& xml) {
#ifdef LANVORA_TEST_LIBXML2
    // The options keep the parser off the network and off the error output. A malformed report
    // gives a null document, and the check below then prints the report.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "report.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << xml;
    if (doc != nullptr) xmlFreeDoc(doc);
#else
    // Without libxml2 this looks just for the closing root tag, which shows that the report was
    // written to its end.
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
    // The hit starts at the "<", so the next quote is the one that opens the value. The text up to
    // the closing quote is returned as written, with entities left undecoded.
    const size_t begin = xml.find('"', at) + 1;
    return xml.substr(begin, xml.find('"', begin) - begin);
}

// Compares both report forms with stored files, so the reports must not contain anything that
// changes from run to run. The last run shows this too: its standard output has to equal the file
// from the first run.
TEST(DiscoveryReportE2E, OrdinaryAndR4FormsAsGoldens) {
    const Host host(kAdapters);
    const auto ordinary = host.flashsupport({"-d", host.file("img.bin"), host.file("out.xml")});
    EXPECT_EQ(ordinary.exit_code, 0) << ordinary.out << ordinary.err;
    EXPECT_EQ(ordinary.out, "");
    e2e::expect_golden("reports/discovery_ordinary.xml", host.read("out.xml"));
    expect_parses(host.read("out.xml"));

    const auto r4 = host.flashsupport({"-d", host.file("img.bin"), host.file("r4.xml"), "/R4"});
    EXPECT_EQ(r4.exit_code, 0) << r4.out << r4.err;
    e2e::expect_golden("reports/discovery_r4.xml", host.read("r4.xml"));
    expect_parses(host.read("r4.xml"));

    // Without a report file the report goes to standard output.
    const auto to_stdout = host.flashsupport({"-d", host.file("img.bin")});
    EXPECT_EQ(to_stdout.exit_code, 0);
    EXPECT_EQ(to_stdout.out, host.read("out.xml"));
}

TEST(DiscoveryReportE2E, ActionFollowsTheImageAgainstTheAdapter) {
    const Host host(kAdapters);
    // Same card and same version as the simulated R4V adapter holds, so the action is a rewrite.
    // The next image, 4.8.0, is below 4.9.15 and gives a downgrade.
    host.write_image("same.bin", 0x8020, 4, 9, 15);
    host.write_image("older.bin", 0x8020, 4, 8, 0);
    testsupport::write_text(host.file("garbage.bin"), std::string(4096, '\x5a'));
    // Versions are compared number by number: 4.10.12 is above 4.9.15, although it would sort
    // below it as text. An image for another card is no error and gives "skip" with code 0, while
    // an unreadable image gives code 191 and still a report.
    const struct Case {
        const char* image;
        const char* action;  // of the R4V adapter
        int code;
    } cases[] = {
        {"img.bin", "upgrade", 0},   // 4.10.12 over 4.9.15
        {"same.bin", "rewrite", 0},  //
        {"older.bin", "downgrade", 0},
        {"kestra.bin", "skip", 0},  // another card type
        {"garbage.bin", "error", 191},
    };
    for (const Case& c : cases) {
        const auto r = host.flashsupport({"-d", host.file(c.image), host.file("out.xml")});
        const std::string xml = host.read("out.xml");
        EXPECT_EQ(r.exit_code, c.code) << c.image << "\n" << r.out << r.err;
        EXPECT_EQ(value_of(xml, "action"), c.action) << c.image << "\n" << xml;
        // The duration is the same for both adapters whatever the action, even for "skip" and
        // "error".
        EXPECT_EQ(value_of(xml, "duration"), "220") << c.image;
        EXPECT_EQ(value_of(xml, "duration", 1), "220") << c.image;
    }
}

TEST(DiscoveryReportE2E, CommandTableSwitches) {
    const Host host(kAdapters);
    // Both spellings go through lanvora's ordinary command line here, not through the
    // flash-support helper that the other tests use.
    for (const char* sw : {"-updtdiscover", "-d"}) {
        // Removes the report of the previous pass, which could otherwise satisfy the checks of
        // this one.
        std::filesystem::remove(host.file("out.xml"));
        const auto to_file = host.sim.lanvora({sw, host.file("img.bin"), host.file("out.xml")});
        EXPECT_EQ(to_file.exit_code, 0) << sw << "\n" << to_file.out << to_file.err;
        EXPECT_EQ(to_file.out.find("<zr_rom_discovery"), std::string::npos) << sw;
        EXPECT_EQ(value_of(host.read("out.xml"), "action"), "upgrade") << sw;
        expect_parses(host.read("out.xml"));

        // Taken before the INVENTORY run and compared after it, to show that a discovery leaves
        // the flash contents alone.
        const std::string before = host.flashes();
        const auto inventory = host.sim.lanvora({sw, host.file("img.bin"), "INVENTORY"});
        EXPECT_EQ(inventory.exit_code, 0) << sw << "\n" << inventory.out << inventory.err;
        // rfind with position 0 matches at the start alone, so nothing may be printed before the
        // XML declaration.
        EXPECT_EQ(inventory.out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u) << inventory.out;
        EXPECT_EQ(host.flashes(), before);

        // A missing image argument gives 100, an image file that does not exist gives 110.
        EXPECT_EQ(host.sim.lanvora({sw}).exit_code, 100) << sw;
        EXPECT_EQ(host.sim.lanvora({sw, host.file("no-such.bin")}).exit_code, 110) << sw;
    }
}

TEST(DiscoveryReport, VersionNormalisation) {
    const struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"4.0.01.00", "4.0.1.0"}, {"3.4.336", "3.4.336"}, {"n/a", "0.0.0.0"}, {"1.2", "1.2.0.0"},
        {"1.2.3.4.5", "1.2.3.4.5"}, {"", ""}, {"4.-1.0", "4.-1.0"},
    };
    for (const Case& c : cases) EXPECT_STREQ(zrtool_reformat_ver(c.in), c.out) << c.in;
    EXPECT_STREQ(zrtool_get_action_value("4.10.12", "4.9.15"), "upgrade");
    // An empty image version cannot be compared, so the action is "error" and not "downgrade".
    EXPECT_STREQ(zrtool_get_action_value("", "4.9.15"), "error");
}

// ---- update runs ------------------------------------------------------------------------

const char* const kR4vId = "1077.8020.1077.3733";
// The serial numbers and device IDs have to equal those of the simulated adapters, since the
// update looks up each adapter in the input by them.
const char* const kR4vSn = "SIM201000000";
const char* const kKestraId = "1077.8030.1077.3346";
const char* const kKestraSn = "SIM301001001";

// Builds one device block of the input. An empty id, sn or action leaves out its line, which is
// how the tests for missing tags are made. Values go in unescaped, so a test can pass raw markup
// characters.
std::string device(const std::string& id, const std::string& sn, const std::string& action,
                   const std::string& now = "false") {
    std::string d = "\t\t<device>\n";
    if (!id.empty()) d += "\t\t\t<device_id value=\"" + id + "\"  />\n";
    d += "\t\t\t<activate_now value=\"" + now + "\"  />\n";
    d += "\t\t\t<activate_requires_reboot value=\"true\"  />\n";
    if (!sn.empty()) d += "\t\t\t<device_sn value=\"" + sn + "\"  />\n";
    if (!action.empty()) d += "\t\t\t\t<action value=\"" + action + "\" />\n";
    return d + "\t\t</device>\n";
}

// Wraps the device blocks in the document. The blocks are not checked, so a caller can pass
// unbalanced tags or an overlong line, and root set to false drops the root element.
std::string input(const std::string& devices, bool root = true) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    if (root) x += "<zr_rom_discovery version=\"1.1.03.60\">\n";
    x += "\t<type value=\"VELNOR_NIC\"  />\n\t<devices>\n" + devices + "\t</devices>\n";
    if (root) x += "</zr_rom_discovery>\n";
    return x;
}

TEST(UpdateReportE2E, InputDecidesWhatIsFlashedAndReported) {
    // Keeps the Kestra adapter listed with nothing to do, so that the exit code depends on the R4V
    // entry alone. An adapter that is not listed would itself give 191.
    const std::string kestraSkip = device(kKestraId, kKestraSn, "skip");
    // Errors in one entry (191) still give a report. Errors in the structure of the input (196) or
    // an overlong line (100) stop the run with neither report nor flash. "Skip" shows that the
    // action is matched without regard to case and reported as it was written. The "no update" row
    // runs with -nu, which reports "upgrade" with code 0 but leaves the flash as it was.
    const struct Case {
        std::string name;
        std::string in;
        bool no_update;
        int code;
        std::string action;   // of the R4V adapter; empty: no report
        std::string message;  // of the R4V adapter, or shown on stdout without a report
        bool flashed;
    } cases[] = {
        {"skip", input(device(kR4vId, kR4vSn, "Skip") + kestraSkip), false, 0, "Skip", "", false},
        {"bad action", input(device(kR4vId, kR4vSn, "flash") + kestraSkip), false, 191, "error",
         "User Error. Suspected action command value.", false},
        {"bad activate_now", input(device(kR4vId, kR4vSn, "upgrade", "maybe") + kestraSkip), false, 191, "error",
         "User or application Error. Suspected activate_now value.", false},
        {"upgrade", input(device(kR4vId, kR4vSn, "upgrade")), false, 191, "upgrade", "", true},
        {"no update", input(device(kR4vId, kR4vSn, "upgrade") + kestraSkip), true, 0, "upgrade", "", false},
        {"serial longer than the field's match", input(device(kR4vId, std::string(kR4vSn) + "X", "upgrade") + kestraSkip),
         false, 191, "error", "Error. Unable to find matching adapter in input xml file", false},
        {"unbalanced", input("\t\t<device>\n" + device(kR4vId, kR4vSn, "upgrade")), false, 196, "",
         "Mismatch between count for tags: <device>(2) vs. </device>(1) />", false},
        {"no root", input(device(kR4vId, kR4vSn, "upgrade"), false), false, 196, "",
         "Unable to find mandatory tag: <zr_rom_discovery ... />", false},
        {"missing tags", input(device(kR4vId, kR4vSn, "") + device(kKestraId, "", "skip")), false, 196, "",
         "Unable to find mandatory tag: <action value ... /> for device 1\n"
         "Unable to find mandatory tag: <device_sn ... /> for device 2\n",
         false},
        {"no device", input(""), false, 0, "", "", false},
        {"long line", input(device(kR4vId, kR4vSn, "upgrade") + std::string(5000, ' ') + "<device>\n"), false, 100,
         "", "", false},
    };
    for (const Case& c : cases) {
        // A new host for each row, because a row that flashes changes the simulated adapters.
        const Host host(kAdapters);
        testsupport::write_text(host.file("in.xml"), c.in);
        const std::string before = host.flashes();
        const auto r = host.flashsupport(
            {c.no_update ? "-nu" : "-u", host.file("img.bin"), host.file("in.xml"), host.file("out.xml")});
        const std::string xml = host.read("out.xml");
        EXPECT_EQ(r.exit_code, c.code) << c.name << "\n" << r.out << r.err << xml;
        EXPECT_EQ(host.flashes() != before, c.flashed) << c.name;
        // These rows expect no report, so the message is looked for in the printed output. An
        // empty message matches any output, which leaves the exit code, the flash and the empty
        // report to be checked.
        if (c.action.empty()) {
            EXPECT_EQ(xml, "") << c.name;
            EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
            continue;
        }
        expect_parses(xml);
        EXPECT_EQ(value_of(xml, "action"), c.action) << c.name << "\n" << xml;
        EXPECT_EQ(value_of(xml, "message"), c.message) << c.name;
        // The input of this row lists the R4V alone. It is flashed all the same, and the unlisted
        // Kestra adapter gets the error entry that explains code 191.
        if (c.name == "upgrade") {
            EXPECT_EQ(value_of(xml, "action", 1), "error");
            EXPECT_EQ(value_of(xml, "message", 1), "Error. Unable to find matching adapter in input xml file");
        }
    }
}

// The R4 form carries no serial number: the device ID alone matches, and the
// input's venid line stands for "no activation".
TEST(UpdateReportE2E, R4FormMatchesByDeviceIdAlone) {
    const Host host(kAdapters);
    // Written by hand because device() adds the activation lines to each block, and this form has
    // a venid line in their place.
    const std::string r4v = std::string("\t\t<device>\n\t\t\t<device_id value=\"") + kR4vId +
                            "\"  />\n\t\t\t<venid value=\"1077\"  />\n\t\t\t\t<action value=\"rewrite\" />\n\t\t</device>\n";
    testsupport::write_text(host.file("in.xml"), input(r4v + device(kKestraId, "", "skip")));
    const std::string before = host.flashes();
    const auto r = host.flashsupport({"-u", host.file("img.bin"), host.file("in.xml"), host.file("out.xml"), "-r4"});
    const std::string xml = host.read("out.xml");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err << xml;
    EXPECT_NE(host.flashes(), before);
    EXPECT_EQ(value_of(xml, "action"), "rewrite") << xml;
    EXPECT_EQ(value_of(xml, "action", 1), "skip") << xml;
    // The Kestra block of the input does carry activate_now, yet the R4 report must not show it
    // for either adapter.
    EXPECT_EQ(xml.find("activate_now"), std::string::npos) << xml;
    expect_parses(xml);
}

TEST(UpdateReportE2E, WithoutReportFileFlashesAndWritesNothing) {
    const Host host(kAdapters);
    testsupport::write_text(host.file("in.xml"), input(device(kR4vId, kR4vSn, "upgrade")));
    const std::string before = host.flashes();
    const auto r = host.flashsupport({"-u", host.file("img.bin"), host.file("in.xml")});
    EXPECT_EQ(r.exit_code, 191) << r.out << r.err;  // the Kestra adapter is not listed
    // The listed adapter is flashed even though the run ends with an error, and without a report
    // file the exit code is the one sign of it.
    EXPECT_NE(host.flashes(), before);
    EXPECT_EQ(r.out, "");
}

// A report that could not be put in place: in a missing folder, or a name
// the rename could not replace (immutable; another user's in a sticky folder
// of a third user's, the run not root's).
TEST(UpdateReportE2E, UnwritableReportStopsBeforeAnyFlash) {
    // report is a path below the host's folder. identity, when set, is the text that makes the
    // simulated run use another user. The two flags choose how the existing report is protected.
    const struct {
        const char* what;
        const char* report;
        const char* identity;
        bool others_file;
        bool immutable;
    } cases[] = {
        {"missing folder", "missing/out.xml", nullptr, false, false},
        {"immutable", "out.xml", nullptr, false, true},
        {"another user's in a sticky folder", "sticky/out.xml", "uid=1000\neuid=1000\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool as_root = ::geteuid() == 0;
        if ((c.immutable || c.others_file) && !as_root) continue;  // needs root to set attributes and owners
        const Host host(kAdapters);
        testsupport::write_text(host.file("in.xml"), input(device(kR4vId, kR4vSn, "upgrade")));
        const std::string report = host.file(c.report);
        if (c.others_file) {
            std::filesystem::create_directory(host.file("sticky"));
            // In a folder with the sticky bit a file can be replaced just by its owner, the
            // folder's owner or a privileged user.
            std::filesystem::permissions(host.file("sticky"), std::filesystem::perms(01777));
            // Folder, report and run get three different users (65533, 65534 and 1000), so no
            // ownership lets the run replace the file.
            ASSERT_EQ(::chown(host.file("sticky").c_str(), 65533, 65533), 0);
        }
        // The old report must exist before its owner or attribute is changed. Its text is compared
        // at the end to show that it was not touched.
        if (c.immutable || c.others_file) testsupport::write_text(report, "old report\n");
        if (c.others_file) {
            ASSERT_EQ(::chown(report.c_str(), 65534, 65534), 0);
        }
        // The object exists in every row, but the attribute is set just for the immutable one.
        // Being declared after the host, it is destroyed before it.
        testsupport::FileAttribute attribute(report, FS_IMMUTABLE_FL);
        if (c.immutable && !attribute.set()) GTEST_SKIP() << "the test folder's file system keeps no attributes";
        // The test process is root here, and root is not held back by the sticky bit, so the run
        // has to take on the other user.
        if (c.identity) testsupport::write_text(host.sim.root() + "/sim/identity", c.identity);
        const std::string before = host.flashes();
        const auto u = host.flashsupport({"-u", host.file("img.bin"), host.file("in.xml"), report});
        EXPECT_EQ(u.exit_code, 125) << u.out << u.err;
        EXPECT_NE(u.out.find("Unable to open file for writing: " + report), std::string::npos) << u.out;
        // The report file is checked before the first write to an adapter. A later check would
        // leave flashed adapters without any report of it.
        EXPECT_EQ(host.flashes(), before);
        // The discovery must refuse the same path with the same code, although it would not flash
        // anything.
        const auto d = host.flashsupport({"-d", host.file("img.bin"), report});
        EXPECT_EQ(d.exit_code, 125) << d.out << d.err;
        if (c.immutable || c.others_file) {
            EXPECT_EQ(host.read(c.report), "old report\n");
        }
    }
}

TEST(UpdateReportE2E, InputValuesAreEscapedInTheReport) {
    const Host host(kAdapters);
    // The raw text is put into activate_now. It is not a valid value, so the run ends with 191,
    // but the report repeats it.
    testsupport::write_text(host.file("in.xml"),
                            input(device(kR4vId, kR4vSn, "skip", "A&B <x>") + device(kKestraId, kKestraSn, "skip")));
    const auto r = host.flashsupport({"-u", host.file("img.bin"), host.file("in.xml"), host.file("out.xml")});
    const std::string xml = host.read("out.xml");
    EXPECT_EQ(r.exit_code, 191) << r.out << r.err;
    // Copied without escaping, the "&" and "<" would make the report malformed, and the parse
    // check below would fail.
    EXPECT_NE(xml.find("<activate_now value=\"A&amp;B &lt;x&gt;\"  />"), std::string::npos) << xml;
    expect_parses(xml);
}

TEST(UpdateReportE2E, AdapterWithoutUsablePortIsLeftOutNotTheRest) {
    // Both ports of the R4V adapter, eth1 and eth2, get an all-zero MAC address, which leaves that
    // adapter without a usable port.
    const Host host(kAdapters, {"--set", "eth1:mac=00:00:00:00:00:00", "--set", "eth2:mac=00:00:00:00:00:00"});
    const auto d = host.flashsupport({"-d", host.file("kestra.bin"), host.file("out.xml")});
    const std::string xml = host.read("out.xml");
    EXPECT_EQ(d.exit_code, 0) << d.out << d.err << xml;
    // The first device in the report is now the Kestra adapter, which shows that the R4V has no
    // entry at all.
    EXPECT_EQ(value_of(xml, "device_id"), kKestraId) << xml;
    // The input lists the Kestra alone and the run still ends with 0. An adapter that is left out
    // is not reported as missing from the input, unlike the unlisted adapter in the "upgrade" row
    // above.
    testsupport::write_text(host.file("in.xml"), input(device(kKestraId, kKestraSn, "upgrade")));
    const std::string before = host.flashes();
    const auto u = host.flashsupport({"-u", host.file("kestra.bin"), host.file("in.xml"), host.file("out.xml")});
    EXPECT_EQ(u.exit_code, 0) << u.out << u.err << host.read("out.xml");
    EXPECT_NE(host.flashes(), before);
}

}  // namespace
