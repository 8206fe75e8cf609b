// String, token, hexadecimal, answer, duration, XML and host helpers.
#include "framework/cfgn.h"
#include "framework/core.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "framework/xmlw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "testsupport.h"

namespace {


// Checks the small helpers that the rest of the library builds on: text tests, token lists,
// hexadecimal input, version numbers, durations, the XML writer and host queries. Most are plain
// calls with fixed results, and many cases pin down what happens on null, empty or overlong input.
// Three things are shared between tests and therefore reset: the configuration record, the XML
// nesting depth and the library's own token list, which is freed at the end even if a test stops
// early.
class CoreUtils : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        CorenXmlResetDepth();
    }
    void TearDown() override {
        cfgn_init_trace_cfg_values();
        CorenXmlResetDepth();
        nutils_free_tokens();
    }
};

TEST_F(CoreUtils, CharacterClasses) {
    // Blanks and tabs around digits are ignored, but at least one digit is required, so blank text
    // fails.
    EXPECT_EQ(nutils_only_digits(" 12\t"), 1);
    EXPECT_EQ(nutils_only_digits(""), 0);
    EXPECT_EQ(nutils_only_digits("   "), 0);
    EXPECT_EQ(nutils_only_digits("1a"), 0);
    EXPECT_EQ(nutils_only_digits(nullptr), 0);
    EXPECT_EQ(nutils_only_digits_or_comma("1,2"), 1);
    EXPECT_EQ(nutils_only_white(" \r\n"), 1);
    // A tab is not white space for this function, although the digit test above skips it.
    EXPECT_EQ(nutils_only_white("\t"), 0);
    EXPECT_EQ(nutils_str_contains_path_chars("a:b"), 1);
    // Empty text contains no forbidden character and passes; a null pointer does not.
    EXPECT_EQ(nutils_gen_contains_allowed_chars("", "ab"), 1);
    EXPECT_EQ(nutils_gen_contains_allowed_chars("abc", "ab"), 0);
    EXPECT_EQ(nutils_gen_contains_allowed_chars(nullptr, "ab"), 0);
    EXPECT_EQ(nutils_str_eq_on("ON"), 1);
    EXPECT_EQ(nutils_str_eq_on("On"), 1);
    EXPECT_EQ(nutils_str_eq_on("on "), 0);
    EXPECT_EQ(nutils_str_eq_vfset_bandwidth("VFSET_Bandwidth"), 1);
    EXPECT_EQ(nutils_str_eq_port("ports"), 0);
    // Two null pointers count as equal, a null and a text do not.
    EXPECT_EQ(nutils_cmp_ignore_case(nullptr, nullptr), 1);
    EXPECT_EQ(nutils_cmp_ignore_case("a", nullptr), 0);
    EXPECT_EQ(nutils_cmp_ignore_case("AbC", "aBc"), 1);
    char low[] = "ABCDEF";
    // Only the first three characters are changed.
    nutils_tolower(low, 3);
    EXPECT_STREQ(low, "abcDEF");
    nutils_tolower(low, 100);  // bounded by the text
    EXPECT_STREQ(low, "abcdef");
}

TEST_F(CoreUtils, SerialNumbersPairsAndVersions) {
    // Blanks around the number are ignored. A hyphen may stand inside but not at either end, and a
    // blank inside is refused.
    EXPECT_EQ(nutils_validate_SN_format_simplified(" AB-12 "), 0);
    EXPECT_EQ(nutils_validate_SN_format_simplified("-AB12"), 1);
    EXPECT_EQ(nutils_validate_SN_format_simplified("AB12-"), 1);
    EXPECT_EQ(nutils_validate_SN_format_simplified("AB 12"), 1);
    EXPECT_EQ(nutils_validate_SN_format_simplified(""), 1);

    int a = -1, b = -1;
    EXPECT_EQ(core_2digits_comma_separated(" 3,12 ", &a, &b), 1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(core_2digits_comma_separated("3,12,4", &a, &b), 0);
    EXPECT_EQ(core_2digits_comma_separated("12", &a, &b), 0);
    a = b = -1;
    // The second number is missing and the call fails, yet the first one has already been stored.
    // Callers must not use the outputs after a 0.
    EXPECT_EQ(core_2digits_comma_separated("12,", &a, &b), 0);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -1);

    struct Case {
        const char* text;
        int rc, major, minor, sub, count;
    };
    // "a.b" is accepted: the parts count even though they convert to 0. More than four parts, a
    // minus sign or empty text are refused.
    const Case cases[] = {
        {"4.1.17", 0, 4, 1, 17, 3}, {"1.2.3.4.5", 1, 0, 0, 0, 0}, {"-1.0", 1, 0, 0, 0, 0},
        {"a.b", 0, 0, 0, 0, 2},     {"", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VT_VERSION v{};
        EXPECT_EQ(nutils_getVersionFromVerString(&v, c.text), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(v.major, c.major);
            EXPECT_EQ(v.minor, c.minor);
            EXPECT_EQ(v.sub, c.sub);
            EXPECT_EQ(v.count, c.count);
        }
    }
    // The second and third parts are padded to two digits, and missing parts become "00".
    EXPECT_STREQ(nutils_format_str_x_yy_xxx("4.1.7"), "4.01.07");
    EXPECT_STREQ(nutils_format_str_x_yy_xxx("4"), "4.00.00");
    // Text that is not a valid version comes back unchanged, though cut to 63 characters as the
    // last check shows.
    EXPECT_STREQ(nutils_format_str_x_yy_xxx("1.2.3.4.5"), "1.2.3.4.5");
    EXPECT_EQ(nutils_format_str_x_yy_xxx(nullptr), nullptr);
    EXPECT_STREQ(nutils_get_trimmed_fw_version(nullptr), "");
    EXPECT_STREQ(nutils_get_trimmed_fw_version("5.4.33"), "5.04.33");
    EXPECT_EQ(std::strlen(nutils_format_str_x_yy_xxx(("1.2.3.4.5." + std::string(100, '9')).c_str())), 63u);
}

TEST_F(CoreUtils, TokenLists) {
    NUTILS_GEN_TOKENS list;
    // The list must be initialised before its first use; after that it can be filled again and
    // again, each call replacing the earlier values.
    nutils_gen_initialize(&list);
    // Both delimiters split the text, and two in a row do not make an empty entry.
    ASSERT_NE(nutils_gen_get_tokens(&list, "1,2;;3", ",;"), nullptr);
    EXPECT_EQ(nutils_gen_get_tokens_count(&list), 3);
    EXPECT_EQ(list.tokens[2], 3);
    EXPECT_EQ(nutils_gen_validate_tokens(&list, 1, 4), 1);
    nutils_gen_get_tokens(&list, "1,2,2", ",");
    // Both values are within 1 to 4, but the repeated 2 makes the list invalid.
    EXPECT_EQ(nutils_gen_validate_tokens(&list, 1, 4), 0);
    nutils_gen_get_tokens(&list, "1,5", ",");
    EXPECT_EQ(nutils_gen_validate_tokens(&list, 1, 4), 0);
    // Delimiters only: an array, no values.
    EXPECT_NE(nutils_gen_get_tokens(&list, ",,,", ","), nullptr);
    EXPECT_EQ(nutils_gen_get_tokens_count(&list), 0);
    EXPECT_EQ(nutils_gen_validate_tokens(&list, 0, 9), 0);
    EXPECT_EQ(nutils_gen_get_tokens(&list, "", ","), nullptr);
    EXPECT_EQ(nutils_gen_get_tokens_count(&list), 0);
    // Only the first 255 characters are split.
    std::string longtext;
    for (int i = 0; i < 150; ++i) longtext += "7,";
    nutils_gen_get_tokens(&list, longtext.c_str(), ",");
    // The text has 300 characters. The first 255 hold 127 pairs of "7," and one more "7", which
    // makes 128 values.
    EXPECT_EQ(nutils_gen_get_tokens_count(&list), 128);
    EXPECT_EQ(list.work[255], '\0');
    // A token that does not convert still takes its place as 0, so later values keep their
    // positions.
    nutils_gen_get_tokens_from_hexstr(&list, "ff:12345:123456789:a", ":");
    ASSERT_EQ(nutils_gen_get_tokens_count(&list), 4);
    EXPECT_EQ(list.tokens[0], 0xff);
    EXPECT_EQ(list.tokens[1], 0x2345);  // kept to 16 bits
    EXPECT_EQ(list.tokens[2], 0);       // does not convert
    EXPECT_EQ(list.tokens[3], 0xa);
    nutils_gen_free_tokens(&list);
    EXPECT_EQ(list.tokens, nullptr);
    EXPECT_EQ(nutils_gen_get_tokens_count(nullptr), 0);

    // These functions take no list argument and work on one shared list, so a new call replaces
    // the tokens of the last.
    ASSERT_NE(nutils_get_tokens("4 5 6", " "), nullptr);
    EXPECT_EQ(nutils_get_tokens_count(), 3);
    EXPECT_EQ(nutils_validate_tokens(4, 6), 1);
    nutils_free_tokens();
    EXPECT_EQ(nutils_get_tokens_count(), 0);
    EXPECT_EQ(nutils_validate_tokens(0, 9), 0);
}

TEST_F(CoreUtils, HexText) {
    uint32_t err = 0;
    EXPECT_EQ(COREN_hex_to_bin_uint32("ab", &err), 0xABu);
    // Empty text gives 0 without an error, while nine digits exceed 32 bits: that also gives 0,
    // and only the error flag tells them apart.
    EXPECT_EQ(COREN_hex_to_bin_uint32("", &err), 0u);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(COREN_hex_to_bin_uint32("123456789", &err), 0u);
    EXPECT_EQ(err, 1u);
    struct Case {
        const char* text;
        int rc;
        uint32_t value;
        bool message;
    };
    // Of the refused texts only the one without the "0x" prefix prints a message.
    const Case cases[] = {
        {"0x1", 0, 1, false},          {"0XFFFFFFFF", 0, 0xFFFFFFFF, false},
        {"0x", 100, 0, false},         {"12345", 100, 0, true},
        {"0x123456789", 100, 0, false}, {"0x12G4", 100, 0, false},
        {"", 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at 99 shows that a refused text stores 0 instead of leaving the old value.
        uint32_t v = 99;
        testsupport::capture_stdout();
        EXPECT_EQ(COREN_verifyRestrictedHexStr(c.text, &v), c.rc);
        EXPECT_EQ(testsupport::captured_stdout().empty(), !c.message);
        EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(COREN_only_hex_chars("09afAF"), 1);
    EXPECT_EQ(COREN_only_hex_chars(""), 0);
    EXPECT_EQ(COREN_get_char_count_in_string("a.b.c", '.'), 2);
}

TEST_F(CoreUtils, AnswersPathsDurationsAndMiniDump) {
    EXPECT_EQ(Coren_utils_theAnswerIsYES("YeS"), 1);
    EXPECT_EQ(Coren_utils_theAnswerIsYES("ye"), 0);
    EXPECT_EQ(Coren_utils_theAnswerIsYES("yes "), 0);
    EXPECT_EQ(Coren_utils_theAnswerIsNO("N"), 1);
    EXPECT_EQ(Coren_utils_theAnswerIsCANCEL("CANCEL"), 1);
    // Cancel is recognised by its first six letters, so longer text passes but "cance" does not.
    // Yes has to match as a whole.
    EXPECT_EQ(Coren_utils_theAnswerIsCANCEL("cancel-now"), 1);
    EXPECT_EQ(Coren_utils_theAnswerIsCANCEL("cance"), 0);
    EXPECT_EQ(Coren_utils_theAnswerIsCANCEL("c"), 1);
    EXPECT_STREQ(Coren_utils_get_file_strip_path("a/b/c"), "c");
    EXPECT_STREQ(Coren_utils_get_file_strip_path("a\\b"), "b");
    // A separator at the very start is not treated as one, so "/abc" keeps its slash.
    EXPECT_STREQ(Coren_utils_get_file_strip_path("/abc"), "/abc");
    EXPECT_STREQ(Coren_utils_get_file_strip_path(nullptr), "");

    char buf[64];
    // The sum is one of each unit. Units that are zero are left out, as the next case shows.
    COREN_format_secs(86400 + 3600 + 60 + 1, buf);
    EXPECT_STREQ(buf, "1 day 1 hour 1 minute 1 second");
    COREN_format_secs(3600, buf);
    EXPECT_STREQ(buf, "1 hour");
    // A duration below one minute gives empty text, although seconds are shown beside larger
    // units.
    COREN_format_secs(45, buf);
    EXPECT_STREQ(buf, "");
    COREN_format_secs(2 * 86400 + 7200 + 5, buf);
    EXPECT_STREQ(buf, "2 days 2 hours 5 seconds");
    // The longest possible duration must still fit the 64-byte buffer.
    COREN_format_secs(UINT64_MAX, buf);
    EXPECT_LT(std::strlen(buf), 64u);
    char small[8];
    COREN_format_secs(86400 * 2, small, sizeof small);
    EXPECT_STREQ(small, "2 days");

    int level = 8, mask = 0;
    // The last argument chooses the direction: 1 turns a level into a mask, 2 a mask into a level.
    // Level 8 is out of range.
    EXPECT_EQ(cfi_MiniDump_Level_to_MASK(&level, &mask, 1), 100);
    mask = 0x1;
    EXPECT_EQ(cfi_MiniDump_Level_to_MASK(&level, &mask, 0), 100);
    level = 0;
    EXPECT_EQ(cfi_MiniDump_Level_to_MASK(&level, &mask, 1), 0);
    EXPECT_EQ(mask, 0xFFFF);
    level = 5;
    // The mask is still 0xFFFF from the step before, which leads back to level 0 and replaces the
    // 5.
    EXPECT_EQ(cfi_MiniDump_Level_to_MASK(&level, &mask, 2), 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(cfi_MiniDump_Level_to_MASK(nullptr, &mask, 1), 100);
}

TEST_F(CoreUtils, XmlWriterIndentsAndEscapes) {
    std::string doc;
    // The third argument is 0 to open, 1 to write a value and 2 to close. Each open element
    // indents what follows by two blanks, so calls must be properly nested.
    EXPECT_EQ(CorenWriteXmlTag(&doc, nullptr, 0, -1, "Host"), 0);
    EXPECT_EQ(CorenWriteXmlTag(&doc, nullptr, 0, -1, "Cna"), 0);
    EXPECT_EQ(CorenWriteXmlTag(&doc, "a<b & \"c\" 'd' >", 1, 1, "Name"), 0);
    // The value ends at the control character. The type number selects the letter in front of the
    // tag: s for 1, a for 2 and b for 0.
    EXPECT_EQ(CorenWriteXmlTag(&doc, "12\x01tail", 1, 2, "Count"), 0);
    EXPECT_EQ(CorenWriteXmlTag(&doc, "1", 1, 0, "On"), 0);
    EXPECT_EQ(CorenWriteXmlTag(&doc, nullptr, 2, -1, "Cna"), 0);
    // XML forbids two hyphens in a row inside a comment, so they are written apart.
    CorenWriteXmlComment(&doc, "End CNA No. 1 -- really -->");
    EXPECT_EQ(CorenWriteXmlTag(&doc, nullptr, 2, -1, "Host"), 0);
    EXPECT_EQ(doc,
              "<Host>\n"
              "  <Cna>\n"
              "    <sName>a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;</sName>\n"
              "    <aCount>12</aCount>\n"
              "    <bOn>1</bOn>\n"
              "  </Cna>\n"
              "<!-- End CNA No. 1 - - really - -> -->\n"
              "</Host>\n");
    EXPECT_EQ(CorenXmlGetDepth(), 0);
    EXPECT_EQ(CorenWriteXmlTag(static_cast<std::string*>(nullptr), nullptr, 0, -1, "X"), -1);
    EXPECT_EQ(CorenWriteXmlTag(-1, nullptr, 0, -1, "X"), -1);
}

TEST_F(CoreUtils, XmlWriterBoundsLinesAndDepth) {
    std::string doc;
    // Escaped, each character becomes five, 3000 in all. The value is shortened so that the line
    // stays within 511 characters and still has its closing tag.
    const std::string value(600, '&');
    ASSERT_EQ(CorenWriteXmlTag(&doc, value.c_str(), 1, 1, "V"), 0);
    EXPECT_LE(doc.size(), 511u);
    EXPECT_EQ(doc.compare(doc.size() - 6, 6, "</sV>\n"), 0);
    EXPECT_EQ(doc.find("&am</"), std::string::npos);  // never cut inside an entity

    doc.clear();
    CorenWriteXmlComment(&doc, std::string(400, 'x').c_str());
    EXPECT_LE(doc.size(), 254u + 1u);
    EXPECT_EQ(doc.compare(doc.size() - 5, 5, " -->\n"), 0);

    std::string deep;
    // The loop opens 241 nested elements, the most that are accepted; the next one is refused.
    for (int i = 0; i <= 240; ++i) ASSERT_EQ(CorenWriteXmlTag(&deep, nullptr, 0, -1, "d"), 0);
    // Switched off before the refused call so that a message from it does not reach the test
    // output.
    cfgn_get_trace_cfg_values()->net_cli_result_output_console.value = 0;
    EXPECT_EQ(CorenWriteXmlTag(&deep, nullptr, 0, -1, "d"), -1);
}

TEST_F(CoreUtils, VersionComparisons) {
    EXPECT_EQ(OSD_iSNSSupported("3.9"), 1);
    // Parts are compared as numbers: 10 is greater than 9, though it would sort first as text. The
    // result is 1 up to "3.9" and 0 from "3.10" on.
    EXPECT_EQ(OSD_iSNSSupported("3.10"), 0);
    EXPECT_EQ(OSD_iSNSSupported(nullptr), 1);
    EXPECT_EQ(OSD_DriverSupportsRestoreDefaults("3.23", 0), 1);
    EXPECT_EQ(OSD_DriverSupportsRestoreDefaults("3.24", 0), 0);
    // The turning point depends on the major number: "3.24" in one line, "5.0.4" in the other.
    EXPECT_EQ(OSD_DriverSupportsRestoreDefaults("5.0.3", 0), 1);
    EXPECT_EQ(OSD_DriverSupportsRestoreDefaults("5.0.4", 0), 0);
    EXPECT_EQ(OSD_DriverSupportsRestoreDefaults("6", 0), 0);
    EXPECT_EQ(OSD_FWSupports(nullptr, 1, 2, 3, 4), 1);
    // The result is 1 below the given four-part version and 0 from it on. The leading part decides
    // first, so a bare "2" already counts as later.
    EXPECT_EQ(OSD_FWSupports("1.2.3.3", 1, 2, 3, 4), 1);
    EXPECT_EQ(OSD_FWSupports("1.2.3.4", 1, 2, 3, 4), 0);
    EXPECT_EQ(OSD_FWSupports("2", 1, 2, 3, 4), 0);
}

TEST_F(CoreUtils, HostAndPaths) {
    ASSERT_EQ(cfi_OSSInitialize(), 0);
    OSS_HOST_INFO info;
    ASSERT_EQ(cfi_OSSGetHostInformation(&info), 0);
    EXPECT_STRNE(info.host_name, "");
    EXPECT_STREQ(nutils_get_host_name(), info.host_name);
    EXPECT_LE(std::strlen(info.os_description), 127u);
    EXPECT_STREQ(cfi_OSSGetConfigPath(), "");

    const std::string exe = plat::executable_path();
    // The install directory is the path of the running program without its last separator and
    // name.
    EXPECT_EQ(std::string(nutils_get_install_dir()), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(nutils_file_exists(exe.c_str()), 1);
    EXPECT_EQ(nutils_file_exists("/no/such/file"), 0);
    // This function reports an existing file as 0 and a missing one as -1, the reverse of the 1
    // and 0 above.
    EXPECT_EQ(cfi_OSS_FileExists(exe.c_str()), 0);
    EXPECT_EQ(cfi_OSS_FileExists("/no/such/file"), -1);
    char name[64];
    int size = sizeof name;
    EXPECT_EQ(cfi_OS_get_usr_name(name, &size), 0);
    EXPECT_STRNE(name, "");
    EXPECT_EQ(nutils_IsVantirAdapter(0x0250, 0x1077), 1);
    EXPECT_EQ(nutils_IsVantirAdapter(0x0250, 0x1078), 0);
    // A pair of zeros is accepted as well, not just the matching numbers.
    EXPECT_EQ(nutils_IsVantirAdapter(0, 0), 1);
    EXPECT_EQ(nutils_isWindows2012(), 3);
    EXPECT_EQ(nutils_get_time_diff(0), 0);
    EXPECT_GE(nutils_get_time_diff(1), 0);

    char buf[8];
    nutils_mksprintf(buf, sizeof buf, "%s", "0123456789");
    // One character less than the buffer could hold: 8 bytes keep 6 characters, where snprintf
    // would keep 7. The time text below has the same bound.
    EXPECT_STREQ(buf, "012345");
    char t[] = "a\\b\\c";
    EXPECT_EQ(nutils_replace_backslash_with_slash(t), 0);
    EXPECT_STREQ(t, "a/b/c");
    char now[8];
    COREN_getCurrentTime(now, sizeof now);
    EXPECT_LE(std::strlen(now), 6u);
}

}  // namespace
