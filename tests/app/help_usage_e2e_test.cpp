// Every usage line of `lanvora -h` is one the program accepts: each line has
// an example command line here, run end to end with its exit code, and the
// help and this table list the same lines, so a changed grammar or a changed
// help line fails until both agree again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "image_builder.h"

namespace {

using e2e::joined;

// Holds a table of usage lines with one example command each, and compares it with the help in
// both directions before trusting it as a list of things to run. usage_lines reduces the help to a
// set of normalised strings that must equal the table's usage texts character for character. The
// fixture prepares the settings and files that the examples name, and both tests read the same
// table. Rows run from top to bottom on shared hosts, so what one example changes is still there
// for the later ones. This constant just makes the flag readable at the end of a row.
constexpr bool kDemo = true;

// One row ties a usage line to a command that exercises it. The usage text is used by the
// comparison with the help and in failure messages, while args, code and demo steer the run.
struct UsageCase {
    // Serves as the key of the row: it must match the result of usage_lines exactly and may occur
    // once in the table. "lanvora -i [cna_port_inst]" and "lanvora -i" are two keys, since the
    // help shows both.
    const char* usage;  // as the help prints it, blanks squeezed, without its "//" text
    // The arguments after the program name. An empty list starts the interactive menus, and the
    // run test then supplies the input that leaves them.
    std::vector<std::string> args;
    // Need not be 0: a row may expect a documented refusal, such as 190, which the start-up tests
    // see with "Function not implemented.", or 131 with "Function not supported." Moving a row can
    // change its code, because earlier rows may have altered the host.
    int code;            // exit code, in table order on one host
    // Defaults to false, so a row names it only to leave the shared host. The two CNA_Alias rows
    // do so, and as they pass the same arguments the second one sets an alias that the first has
    // already set.
    bool demo = false;   // run on the demo host instead
};

// The simulated host's adapters boot from nothing (a card may be reset), its
// VLAN/teaming gate is open and the mini-dump capture mask is offered; the
// runs' folder holds an R4V image "img.bin" and a driver package folder
// "vtpkg". Ports 1-2 R4V, 3-4 Kestra.
const UsageCase kUsages[] = {
    {"lanvora", {}, 0},
    {"lanvora -switch [optional cna_port_instance]", {"-i", "1"}, 0},
    {"lanvora -allowedvalues [cna_port_inst] [param_name]", {"-allowedvalues", "1", "Frame_Size"}, 0},
    {"lanvora -beacon [cna_port_inst] <on|off>", {"-beacon", "1", "on"}, 0},
    {"lanvora -beacon_status [cna_port_inst]", {"-beacon_status", "1"}, 0},
    {"lanvora -c [cna_port_inst]", {"-c", "1"}, 0},
    {"lanvora -cardreset [cna_port_inst]", {"-cardreset", "1"}, 0},
    {"lanvora -ch [cna_port_inst]", {"-ch", "1"}, 0},
    {"lanvora -config_restore <file_name>", {"-config_restore", "img.bin"}, 190},
    {"lanvora -config_save <file_name>", {"-config_save", "saved.cfg"}, 190},
    {"lanvora -cwd", {"-cwd"}, 0},
    {"lanvora -dv [cna_port_inst]", {"-dv", "1"}, 190},
    {"lanvora -ei", {"-ei"}, 0},
    {"lanvora -extloopback <cna_port_inst> <tests> <0|1>", {"-extloopback", "1", "2", "1"}, 0},
    {"lanvora -h", {"-h"}, 0},
    {"lanvora -btime [cna_port_inst]", {"-btime", "1"}, 113},
    {"lanvora -ic", {"-ic"}, 0},
    {"lanvora -fa <file_name>", {"-fa", "img.bin"}, 190},
    {"lanvora -i [cna_port_inst]", {"-i"}, 0},
    {"lanvora -icna [cna_port_inst]", {"-icna", "1"}, 0},
    {"lanvora -idcbx [cna_port_inst]", {"-idcbx", "1"}, 0},
    {"lanvora -ieeedcbx [cna_port_inst]", {"-ieeedcbx", "1"}, 0},
    {"lanvora -intloopback <cna_port_inst> <tests> <0|1>", {"-intloopback", "1", "2", "0"}, 0},
    {"lanvora -import <all|cna_port_inst,...> <source_cna_port_inst> <H|F|N|I|T|C|B|A> <file_name>", {"-import", "all", "0", "A", "host.xml"}, 103},
    {"lanvora -isready [cna_port_inst]", {"-isready"}, 172},
    {"lanvora -iset [cna_port_inst]", {"-iset", "2"}, 0},
    {"lanvora -iwol [cna_port_inst]", {"-iwol", "1"}, 1},
    {"lanvora -lb <cna_port_inst>", {"-lb", "0"}, 190},
    {"lanvora -lc <cna_port_inst>", {"-lc", "0"}, 190},
    {"lanvora -lcd <cna_port_inst>", {"-lcd", "0"}, 0},
    {"lanvora -link [cna_port_inst]", {"-link"}, 0},
    {"lanvora -minidump <cna_port_inst> <file_name> [noforce|force]", {"-minidump", "1", "dump.bin"}, 0},
    {"lanvora -minidump_mask info [cna_port_inst|all]", {"-minidump_mask", "info", "1"}, 0},
    {"lanvora -minidump_mask set <cna_port_inst|all> <on|off> [0-7]", {"-minidump_mask", "set", "1", "on", "3"}, 0},
    {"lanvora -model [cna_port_inst]", {"-model"}, 172},
    {"lanvora -modelip [cna_port_inst]", {"-modelip", "0"}, 113},
    {"lanvora -n [cna_port_inst] <param_name> <param_value> [<param_name> <param_value> ...]", {"-n", "3", "Frame_Size", "9000", "Port_PXE_Enable", "on"}, 0},
    {"lanvora -nh [cna_port_inst] CNA_Alias <alias>", {"-nh", "1", "CNA_Alias", "lab1"}, 0, kDemo},
    {"lanvora -offdcbx [cna_port_inst]", {"-offdcbx", "1"}, 29},
    {"lanvora -ondcbx [cna_port_inst]", {"-ondcbx", "1"}, 29},
    {"lanvora -parity <cna_port_inst> <data=enable|disable and/or instruct=enable|disable> [reset=yes|no]", {"-parity", "1", "instruct=enable"}, 0},
    {"lanvora -parityinfo [cna_port_inst]", {"-parityinfo"}, 0},
    {"lanvora -pinfo [cna_port_inst]", {"-pinfo", "1"}, 0},
    {"lanvora -ping <cna_port_inst> <ip_address> [<count> <packet_size> <timeout> <ttl>]", {"-ping", "1", "192.0.2.1", "2", "64", "100", "30"}, 131},
    {"lanvora -rc", {"-rc"}, 0},
    {"lanvora -rd <cna_port_inst>", {"-rd", "2"}, 0},
    {"lanvora -rdh <cna_port_inst> <F|N|I|T|C|V|A>", {"-rdh", "0", "FN"}, 113},
    {"lanvora -rmbootcode <cna_port_inst>", {"-rmbootcode", "3"}, 190},
    {"lanvora -save <file_name>", {"-save", "host.xml"}, 0},
    {"lanvora -resetdcbx [cna_port_inst]", {"-resetdcbx", "1"}, 29},
    {"lanvora -set_dcbxieee <cna_port_inst>", {"-set_dcbxieee", "1"}, 0},
    {"lanvora -set_dcbxparam <cna_port_inst>", {"-set_dcbxparam", "1"}, 0},
    {"lanvora -sreset [cna_port_inst]", {"-sreset", "1"}, 0},
    {"lanvora -statport [cna_port_inst]", {"-statport", "1"}, 0},
    {"lanvora -sunreset [cna_port_inst]", {"-sunreset", "1"}, 0},
    {"lanvora -testdmi [cna_port_inst]", {"-testdmi", "1"}, 29},
    {"lanvora -testflash [cna_port_inst]", {"-testflash", "1"}, 0},
    {"lanvora -testhw [cna_port_inst]", {"-testhw", "1"}, 0},
    {"lanvora -testinterrupt [cna_port_inst]", {"-testinterrupt", "1"}, 0},
    {"lanvora -testled [cna_port_inst]", {"-testled", "1"}, 0},
    {"lanvora -testlink [cna_port_inst]", {"-testlink", "1"}, 0},
    {"lanvora -testregister [cna_port_inst]", {"-testregister", "1"}, 0},
    {"lanvora -tlvdetails [cna_port_inst]", {"-tlvdetails", "1"}, 1},
    {"lanvora -tlvraw [cna_port_inst]", {"-tlvraw", "1"}, 1},
    {"lanvora -trans [cna_port_inst]", {"-trans", "1"}, 29},
    {"lanvora -upduefi [cna_port_inst]", {"-upduefi", "1"}, 190},
    {"lanvora -updfcode [cna_port_inst]", {"-updfcode"}, 190},
    {"lanvora -updflash [cna_port_inst]", {"-updflash", "1"}, 190},
    {"lanvora -updmpi [cna_port_inst]", {"-updmpi", "1"}, 190},
    {"lanvora -updpxe [cna_port_inst]", {"-updpxe", "1"}, 190},
    {"lanvora -updimages [cna_port_inst] [reset|noreset] <file_name>", {"-updimages", "1", "noreset", "img.bin"}, 0},
    {"lanvora -updimages_viewver <file_name>", {"-updimages_viewver", "img.bin"}, 0},
    {"lanvora -v", {"-v"}, 0},
    {"lanvora -validateflash <cna_port_inst|all> <file_name>", {"-validateflash", "1", "img.bin"}, 0},
    {"lanvora -ver", {"-ver"}, 0},
    {"lanvora -viewranges [cna_port_inst]", {"-viewranges", "1"}, 0},
    {"lanvora -viewinterfaces", {"-viewinterfaces"}, 0},
    {"lanvora -vpd <cna_port_inst>", {"-vpd", "1"}, 0},
    {"lanvora -wip", {"-wip"}, 0},
    {"lanvora -z [cna_port_inst]", {"-z", "1"}, 0},
    {"lanvora -teamlist", {"-teamlist"}, 0},
    {"lanvora -teaminfo [team_inst]", {"-teaminfo"}, 0},
    {"lanvora -teamnew <team_type> <cna_port_inst,cna_port_inst,...> [team_name]", {"-teamnew", "1", "1,2", "team1"}, 29},
    {"lanvora -teamnew_portspreview", {"-teamnew_portspreview"}, 0},
    {"lanvora -teamdel <team_inst>", {"-teamdel", "1"}, 0},
    // No team can exist: this platform's API creates none (see -teamnew).
    {"lanvora -team_setname <team_inst> <team_name>", {"-team_setname", "1", "team2"}, 100},
    {"lanvora -team_setprimary <team_inst> <cna_port_inst>", {"-team_setprimary", "1", "2"}, 100},
    {"lanvora -team_unsetprimary <team_inst>", {"-team_unsetprimary", "1"}, 100},
    {"lanvora -team_primarypreview", {"-team_primarypreview"}, 0},
    {"lanvora -team_allowCNAsIn8023adTeam <on|off>", {"-team_allowCNAsIn8023adTeam", "on"}, 29},
    {"lanvora -vlanlist", {"-vlanlist"}, 0},
    {"lanvora -vlaninfo [vlan_id|ALL]", {"-vlaninfo", "ALL"}, 0},
    {"lanvora -vlanadd <cna_port_inst,...|team_inst,...> <vlan_id,...>", {"-vlanadd", "1", "100"}, 102},
    {"lanvora -vlanadd_preview", {"-vlanadd_preview"}, 0},
    {"lanvora -vlandel <cna_port_inst,...|team_inst,...> <vlan_id,...|ALL>", {"-vlandel", "1", "ALL"}, 0},
    {"lanvora -vlandel_preview", {"-vlandel_preview"}, 0},
    {"lanvora -vt_c <team_inst>", {"-vt_c", "1"}, 0},
    {"lanvora -vt_n [team_inst] <param_name> <param_value> [...]", {"-vt_n", "Failback_Mode", "2"}, 0},
    {"lanvora -vt_prim_set <team_inst> <cna_port_inst>", {"-vt_prim_set", "1", "2"}, 190},
    {"lanvora -vt_prim_clear <team_inst>", {"-vt_prim_clear", "1"}, 190},
    {"lanvora -vt_save <file_name>", {"-vt_save", "vt.cfg"}, 190},
    {"lanvora -vt_restore <file_name>", {"-vt_restore", "img.bin"}, 190},
    {"lanvora -vtcfgview [file_name]", {"-vtcfgview"}, 182},
    {"lanvora -vtparview [cna_port_inst]", {"-vtparview", "1"}, 190},
    {"lanvora -vtparconfig [cna_port_inst] <param_name> <param_value> [...]", {"-vtparconfig", "1", "Frame_Size", "9000"}, 190},
    {"lanvora -zvt", {"-zvt"}, 0},
    {"lanvora -isvtinstalled", {"-isvtinstalled"}, 190},
    {"lanvora -vttest", {"-vttest"}, 0},
    {"lanvora -update_vtdriver [folder_with_vnvtidmp.inf] [force]", {"-update_vtdriver", "vtpkg", "force"}, 190},
    {"lanvora -uninstall_vtdriver", {"-uninstall_vtdriver"}, 190},
    {"lanvora -zvqtool [all|-all] [mode=inventory|update|version] [output=stdout] [fwup=<file_name>]", {"-zvqtool", "all", "mode=inventory", "output=stdout"}, 0},
    {"lanvora -flashsupport -h", {"-flashsupport", "-h"}, 0},
    {"lanvora -flashsupport -v", {"-flashsupport", "-v"}, 0},
    {"lanvora -flashsupport -ei", {"-flashsupport", "-ei"}, 0},
    {"lanvora -flashsupport -bh", {"-flashsupport", "-bh"}, 0},
    {"lanvora -flashsupport [-i <cna_port_inst|SSVID:SSDID>|-ai] <command> [options]", {"-flashsupport", "-i", "1", "-info"}, 0},
    {"lanvora -updtdiscover <file_name> <xml_file_name>", {"-updtdiscover", "img.bin", "report.xml"}, 0},
    {"lanvora -d <file_name> <xml_file_name>", {"-d", "img.bin", "report.xml"}, 0},
    {"lanvora -netutils -h", {"-netutils", "-h"}, 0},
    {"lanvora -netutils [-i <cna_port_inst>|-ai] <command> [options]", {"-netutils", "-i", "1", "-w1"}, 0},
    {"lanvora -vndiag", {"-vndiag"}, 0},
    {"lanvora -vndiag -h", {"-vndiag", "-h"}, 0},
    {"lanvora -vndiag -v", {"-vndiag", "-v"}, 0},
    {"lanvora -vndiag -i <interface> [-a|-D] [-R] [-F] [-I] [-S] [-L] [-H] [-l] [-E] [-c <count>]", {"-vndiag", "-i", "eth1", "-R", "-c", "1"}, 0},
    {"lanvora -sriov", {"-sriov"}, 0},
    {"lanvora -sriov <cna_port_inst|mac|SerialNumber|all> <on|off|x|x1,x2|status|pfstatus|ranges>", {"-sriov", "all", "status"}, 0},
    {"lanvora -vfsriov <cna_port_inst|mac|all> <vf_instance|all> <vflist|vfstatus>", {"-vfsriov", "all", "all", "vflist"}, 0},
    {"lanvora -vpsriov <cna_port_inst|mac|all> <vp_instance|all> <vplist|vpstatus>", {"-vpsriov", "all", "all", "vplist"}, 0},
    {"lanvora -i", {"-i"}, 0},
    {"lanvora -pinfo 1", {"-pinfo", "1"}, 0},
    {"lanvora -iset 2", {"-iset", "2"}, 0},
    {"lanvora -link", {"-link"}, 0},
    {"lanvora -icna 1", {"-icna", "1"}, 0},
    {"lanvora -nh 1 CNA_Alias lab1", {"-nh", "1", "CNA_Alias", "lab1"}, 0, kDemo},
    {"lanvora -ch 1", {"-ch", "1"}, 0},
};

// The usage lines of the help text: lines that start a command line with
// "lanvora", alone or followed by a switch; the description is cut off and
// blanks squeezed.
std::set<std::string> usage_lines(const std::string& help) {
    // A set, so a usage line that the help prints more than once counts once, and the order of the
    // help does not matter. Duplicates in the table are caught separately by the test.
    std::set<std::string> lines;
    for (const auto& line : testsupport::split_lines(help)) {
        // Cuts at the first "//" that has at least two blanks before it; with a single blank the
        // description would stay in the text. Without any match find returns npos, and substr then
        // keeps the whole line.
        std::istringstream words(line.substr(0, line.find("  //")));
        // Reading word by word drops the indentation and joins the rest with single blanks. For
        // example, "   lanvora  -rc     // codes" is cut to "   lanvora  -rc   " and becomes
        // "lanvora -rc".
        std::string word, text;
        while (words >> word) text += (text.empty() ? "" : " ") + word;
        // The blank and dash are part of the test so that prose beginning with the program's name
        // is passed over. A usage line whose first argument is not a switch would be passed over
        // too, and the table could then not list it.
        if (text == "lanvora" || text.rfind("lanvora -", 0) == 0) lines.insert(text);
    }
    return lines;
}

// Owns the two hosts that the examples run on. GoogleTest constructs it anew for each test, so the
// run test does not see anything the help comparison left behind, but all rows inside the run test
// share the same pair.
class HelpUsage : public ::testing::Test {
protected:
    // Both hosts exist by the time the body runs, as members are initialised first; the body then
    // adds files to host_ only, and demo_ stays as it was built. Everything is written before the
    // first run, so each example finds it.
    HelpUsage() : host_({"--boot", "0,0"}) {
        // The team, VLAN and -minidump_mask rows count on these two settings. Without them the
        // help or the exit codes could differ from the table.
        testsupport::write_text(host_.root() + "/install/lanvora.cfg",
                                "net.cli.trace.generic.params.00 = true\n"
                                "net.cli.trace.param.lanvora.mask.1.bit.27 = ALL-1\n");
        const auto image = flashtest::host_image(0x8020, 4, 10, 12);
        // Relative names in the table, such as img.bin and vtpkg, are looked up in the folder
        // above the host's root. This relies on root() having no trailing slash, since parent_path
        // would then return the root itself.
        const std::filesystem::path runs = std::filesystem::path(host_.root()).parent_path();
        // Building the string from the iterator pair keeps the full length, zero bytes included;
        // going through a C string would stop at the first zero. The same file is also the
        // argument of rows that expect 190, such as -config_restore and -vt_restore.
        testsupport::write_text((runs / "img.bin").string(), std::string(image.begin(), image.end()));
        // The folder has to exist before the file below is written into it. It is the argument of
        // the -update_vtdriver row, whose usage asks for a folder with this .inf file.
        std::filesystem::create_directories(runs / "vtpkg");
        testsupport::write_text((runs / "vtpkg" / "vnvtidmp.inf").string(),
                                "[Version]\nDriverVer=07/01/2010,4.0.551.0\n");
    }
    // Declared before demo_, so it is built first and destroyed last. It takes every row without
    // the demo flag and also supplies the help text for the comparison.
    e2e::SimHost host_;
    e2e::DemoHost demo_;
};

// Compares in both directions, so neither side can hold a line the other lacks. If the help
// changes a line from A to B, two failures appear: A is reported as not being a usage line of the
// help, and B as a usage line without an example.
TEST_F(HelpUsage, TableListsEveryUsageLineOfTheHelp) {
    const auto help = host_.lanvora({"-h"});
    // Stops here when the help itself fails, as otherwise each row of the table would be reported
    // as missing from it.
    ASSERT_EQ(help.exit_code, 0);
    const std::set<std::string> shown = usage_lines(help.out);
    std::set<std::string> table;
    for (const auto& c : kUsages) {
        // insert returns false in second when the text is already present, which is how a repeated
        // row is found.
        EXPECT_TRUE(table.insert(c.usage).second) << "twice in the table: " << c.usage;
        EXPECT_EQ(shown.count(c.usage), 1u) << "not a usage line of the help: " << c.usage;
    }
    for (const auto& line : shown) EXPECT_EQ(table.count(line), 1u) << "usage line without an example: " << line;
}

// Adding, removing or moving a row can affect the rows after it. For example, the -beacon row
// switches the beacon on before -beacon_status asks for it, and -import names host.xml before the
// -save row does.
TEST_F(HelpUsage, EveryExampleRunsWithItsCode) {
    // Only the row without arguments gets "E" as input, the menu choice that ends the program with
    // 0; the other rows on this host get empty input, so their commands must finish without an
    // answer from the user.
    for (const auto& c : kUsages) {
        // The interactive menus, left at once.
        const auto r = c.demo ? demo_.lanvora(c.args) : host_.lanvora(c.args, c.args.empty() ? "E\n" : "");
        // An EXPECT, so one wrong code does not hide the results of later rows. When several rows
        // fail, start with the first, since the others may follow from the state it left.
        EXPECT_EQ(r.exit_code, c.code) << c.usage << "\n  ran: " << joined(c.args) << "\n" << r.out << r.err;
    }
}

}  // namespace
