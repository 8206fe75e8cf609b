// The configured-settings list: which lines the support masks and the
// adapter family let through, and the words of their values.
#include "display/reports.h"

#include "report_capture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using report_test::captured;

// Drives the configured-settings printer with hand-built masks and hands back only its setting
// lines, so the tests below can compare names and values. The two Get masks and the two adapter
// flags vary per call, while the other extras stay fixed: 9000, 42 and the first address come back
// later as the values of Frame_Size, VLAN_ID and LOCAL_Administered_Address_MAC. The blank first
// and last lines are checked here and stripped, so callers count from the first setting.
std::vector<std::string> settings_lines(uint32_t get, uint32_t get2, int jumbo_flags, const CNA_PORT_PROPERTIES& props,
                                        int lro = 0) {
    CNA_PARAM_SUPPORT support{};
    support.GetSupportedMask = get;
    support.GetSupportedMask2 = get2;
    support.SetSupportedMask = 0xFFFFFFFFu;  // the Set masks never show a line
    DSP_SETTINGS_EXTRAS extras{jumbo_flags, lro, 9000, 42, "00:0e:1e:00:00:01", "None", "00:0e:1e:00:00:02"};
    const std::string out = captured([&] { dsp_print_configured_settings(support, props, extras); });
    auto lines = testsupport::split_lines(out);
    // Always framed by a blank line on each side.
    EXPECT_GE(lines.size(), 3u) << out;
    // EXPECT_GE lets the function run on after a failure, so this guard keeps begin() + 1 and
    // end() - 1 from crossing on an empty or one-line result.
    if (lines.size() >= 3) {
        EXPECT_EQ(lines.front(), "");
        EXPECT_EQ(lines.back(), "");
        lines = std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
    }
    return lines;
}

// Setting names hold no spaces, so the first space is the start of the column padding. A line
// without one comes back whole, since substr accepts npos as a length.
std::string name_of(const std::string& line) { return line.substr(0, line.find(' ')); }

TEST(ConfiguredSettings, MaskBitsAndFamilyToLines) {
    CNA_PORT_PROPERTIES props{};
    std::strcpy(props.Alias, "uplink");
    props.JumboFrames.rxEnabled = 1;
    props.JumboFrames.txEnabled = 0;
    struct Case {
        const char* what;
        uint32_t get, get2;
        int jumbo_flags;
        int lro;
        std::vector<std::string> names;
    };
    // Each list is the complete output in order, so an extra, lost or moved line fails the case.
    // The bits 0x7000 give three jumbo lines when jumbo_flags is 1 but only Frame_Size when it is
    // 0; there 0x1000 alone decides, which is why 0x6000 leaves just Port_Alias.
    const Case cases[] = {
        {"failed support read", 0, 0, 0, 0, {"Port_Alias"}},
        {"jumbo bits on a Tazmir-family port", 0x7000, 0, 1, 0,
         {"Jumbo_Frames_MTU_Enable", "Jumbo_Frames_MTU_Enable_Rx", "Jumbo_Frames_MTU_Enable_Tx", "Port_Alias"}},
        {"jumbo bits elsewhere", 0x7000, 0, 0, 0, {"Frame_Size", "Port_Alias"}},
        {"rx/tx bits without 0x1000 elsewhere", 0x6000, 0, 0, 0, {"Port_Alias"}},
        {"LRO not shown on this host", 0x80000, 0, 0, 0, {"Port_Alias"}},
        {"LRO where supported", 0x80000, 0, 0, 1, {"Port_Alias", "Large_Receive_Offload"}},
        {"second mask", 0, 0x3, 0, 0, {"Port_Alias", "Port_PXE_Enable", "Flow_Control"}},
        {"offloads in table order, not bit order", 0x1 | 0x2 | 0x4 | 0x80, 0, 0, 0,
         {"Checksum_Offload_Enable", "IPv4_Checksum_Offload_Enable", "Large_Send_Offload_Enable",
          "IPv4_Large_Send_Offload_v1_Enable", "Port_Alias"}},
        {"address before alias, WOL after, VLAN last", 0x80000000 | 0x20000 | 0x10000 | 0x8000, 0, 0, 0,
         {"LOCAL_Administered_Address_MAC", "Port_Alias", "Port_Wake_On_LAN_Option", "Interrupt_Moderation",
          "VLAN_ID"}},
    };
    for (const auto& c : cases) {
        const auto lines = settings_lines(c.get, c.get2, c.jumbo_flags, props, c.lro);
        std::vector<std::string> names;
        for (const auto& l : lines) names.push_back(name_of(l));
        EXPECT_EQ(names, c.names) << c.what;
    }
    // With every bit set, this total catches a line gained or lost that no case above names. A
    // jumbo flag of 0 puts Frame_Size in the count instead of the three jumbo lines, and lro 1
    // adds Large_Receive_Offload.
    EXPECT_EQ(settings_lines(0xFFFFFFFFu, 0xFFFFFFFFu, 0, props, 1).size(), 33u);
}

TEST(ConfiguredSettings, ValueWords) {
    CNA_PORT_PROPERTIES props{};
    props.LSOEnabled = 0x4;  // IPv4 v2 only
    props.ToeConfig.IPv4Offload = 5;
    // Only rx is set; tx stays 0 from the braces, so the two jumbo lines must read differently and
    // a swap of the flags would show.
    props.JumboFrames.rxEnabled = 1;
    props.ReceiveBufferCount = 4096;
    // The value of the one line `get` lets through besides Port_Alias.
    const auto value_of = [&](uint32_t get, int jumbo) {
        // The search is for a colon plus a space, so the colons inside an address value do not cut
        // it short. props is captured by reference, which lets the checksum loop change it between
        // calls.
        for (const auto& line : settings_lines(get, 0, jumbo, props))
            if (name_of(line) != "Port_Alias") return line.substr(line.find(": ") + 2);
        // An empty result means the mask let nothing through but Port_Alias, and it fails each
        // comparison below.
        return std::string();
    };
    // The stored checksum setting 1 means off; 2 and 0 read as on.
    const std::pair<uint32_t, const char*> checksum[] = {{2, "on"}, {1, "off"}, {0, "on"}};
    for (const auto& [stored, word] : checksum) {
        props.ToeConfig.CheckSumOffload = stored;
        EXPECT_EQ(value_of(0x1, 0), word) << stored;
    }
    EXPECT_EQ(value_of(0x4, 0), "RxTx");
    // LSOEnabled is 0x4, so of the three large-send bits tried here 0x2 and 0x80 read off and only
    // 0x100 reads on.
    EXPECT_EQ(value_of(0x2, 0), "off");
    EXPECT_EQ(value_of(0x80, 0), "off");
    EXPECT_EQ(value_of(0x100, 0), "on");
    EXPECT_EQ(value_of(0x1000, 0), "9000");
    EXPECT_EQ(value_of(0x1000, 1), "off");  // the Tx flag
    EXPECT_EQ(value_of(0x2000, 1), "on");   // the Rx flag
    EXPECT_EQ(value_of(0x4000000, 0), "4096");
    EXPECT_EQ(value_of(0x10000, 0), "00:0e:1e:00:00:01");

    const auto lines = settings_lines(0x20000, 0, 0, props);
    // Must be an ASSERT, because the next lines index both elements. Comparing whole lines also
    // pins the column padding, which the name and value checks ignore.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Port_Alias                          : None");
    EXPECT_EQ(lines[1], "VLAN_ID                             : 42");
}

}  // namespace

namespace {

TEST(CompositeSections, TitlesAndLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"-g", "Display General System Information (-g)"},
        {"-v", "Display Program Version Information (-v)"},
        {"-icna", "CNA Information  (-icna)"},
        {"-c", "Display CNA Port Configuration (-c)"},
        {"-ch", "Display CNA Configuration (-ch)"},
        {"-pinfo", ""},
        {"-zzz", "(-zzz)"},
        {"-I", "(-I)"},  // exact comparison
    };
    // An option without an entry falls back to its own text in brackets, as -zzz does, whereas
    // -pinfo is known but has an empty title.
    for (const auto& [option, title] : cases) EXPECT_STREQ(dsp_get_option_description(option), title) << option;
    const std::string out = report_test::captured([] {
        dsp_info_line("-pinfo", 0);
        dsp_info_line_end("-trans", 2);
    });
    // Port indexes count from 0 and print from 1, so 0 becomes "1." and 2 becomes "3.". The empty
    // -pinfo title leaves two spaces after the opening stars.
    EXPECT_EQ(out, "***  for 1. CNA Port ***\n*** End of: Display Transceiver DMI Data (-trans) for 3. CNA Port ***\n");
}

}  // namespace
