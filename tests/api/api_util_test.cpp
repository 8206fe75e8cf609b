// API utilities: strings, predicates, chip classification, properties.
#include "cna/cna_util.h"

#include "driver/vn_device_ids.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every ID, against the API's column of the device-ID table.
TEST(ChipPredicates, DeviceIdsOfEveryFamily) {
    using vn::devid::Family;
    // Turns the table lookup into the 1 or 0 that the predicates return, so both sides compare
    // directly.
    auto api = [](unsigned id, Family f) { return vn::devid::in_family(id, f, vn::devid::List::Api) ? 1 : 0; };
    // The counter is wider than 16 bits on purpose: a CNA_UINT16 would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const auto d = static_cast<CNA_UINT16>(id);
        ASSERT_EQ(isTazmirDevice(d), api(id, Family::Tazmir)) << std::hex << id;
        ASSERT_EQ(isR4VDevice(d), api(id, Family::R4V)) << std::hex << id;
        ASSERT_EQ(isKestraDevice(d), api(id, Family::Kestra)) << std::hex << id;
        ASSERT_EQ(isVintraDevice(d), api(id, Family::Vintra)) << std::hex << id;
        // The generation predicate is the union of two families; the bitwise or works because both
        // operands are 0 or 1.
        ASSERT_EQ(isR4VGenerationDevice(d), api(id, Family::R4V) | api(id, Family::Kestra)) << std::hex << id;
    }
}

// Each classifier has its own numbering. 0x2532 is 12, 0, 1 and 4 in the four columns, and 0x8432
// is 0 in both speed columns but 3 in the last. Numbers jump from 15 to 20 at 0x8020, and an ID
// without an entry, such as 0x2100, gives 0.
TEST(ChipPredicates, StorageLibraryDevices) {
    struct Case {
        CNA_UINT16 id;
        int chx, chx4g, chx8g, type48;
    } cases[] = {
        {0x2100, 0, 0, 0, 0},  {0x2200, 1, 0, 0, 0},  {0x2300, 2, 0, 0, 0},  {0x2310, 3, 0, 0, 0},
        {0x2312, 4, 0, 0, 0},  {0x2322, 5, 0, 0, 0},  {0x6312, 6, 0, 0, 0},  {0x6322, 7, 0, 0, 0},
        {0x5422, 8, 2, 0, 2},  {0x5432, 9, 2, 0, 2},  {0x2422, 10, 1, 0, 1}, {0x2432, 11, 1, 0, 1},
        {0x2532, 12, 0, 1, 4}, {0x8432, 13, 0, 0, 3}, {0x8000, 14, 0, 0, 0}, {0x8001, 15, 0, 0, 5},
        {0x8020, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts from an all-zero device, so the ID is the sole input that varies.
        WQMDevice dev{};
        dev.DeviceChipProperty.DeviceID = c.id;
        EXPECT_EQ(CoreGetCHXType(&dev), c.chx) << std::hex << c.id;
        EXPECT_EQ(CoreGetCHX4GbType(&dev), c.chx4g) << std::hex << c.id;
        EXPECT_EQ(CoreGetCHX8GbType(&dev), c.chx8g) << std::hex << c.id;
        EXPECT_EQ(Get4GbAnd8GbCHXType(&dev), c.type48) << std::hex << c.id;
    }
    EXPECT_EQ(CoreGetCHXType(nullptr), 0);
    // Null gives -1 here but 0 from CoreGetCHXType, so callers cannot share one error test.
    EXPECT_EQ(Get4GbAnd8GbCHXType(nullptr), -1);
    WQMDevice fcoe{};
    EXPECT_EQ(isFCOeHBA(&fcoe), 0);
    fcoe.DeviceNodeProperty.InterfaceType = 4;
    EXPECT_EQ(isFCOeHBA(&fcoe), 1);
    EXPECT_EQ(isFCOeHBA(nullptr), 0);
    EXPECT_EQ(UpdateHBADeviceNodeProperty(nullptr), 8u);
}

// The copy returns the number of characters stored without the terminator: a size of 4 keeps "abc"
// and returns 3. A size of 1 has room for the terminator alone.
TEST(Strings, BoundedCopyAndCompare) {
    char one[1] = {'x'};
    EXPECT_EQ(safeStrCpy(one, "abc", sizeof one), 0u);
    EXPECT_EQ(one[0], '\0');
    char four[4];
    EXPECT_EQ(safeStrCpy(four, "abcdef", sizeof four), 3u);
    EXPECT_STREQ(four, "abc");
    EXPECT_EQ(safeStrCpy(nullptr, "a", 4), 0u);

    // Nonzero results are reason codes, not a sort order: -1 for differing text or null, -2 for an
    // empty first string, -3 for an empty second one, -4 when the first ends early. Use the result
    // to test for equality, not to sort.
    EXPECT_EQ(striscmp("abc", "ABC"), 0);
    EXPECT_EQ(striscmp("abc", "abd"), -1);
    EXPECT_EQ(striscmp("", "abc"), -2);
    EXPECT_EQ(striscmp("abc", ""), -3);
    EXPECT_EQ(striscmp("ab", "abc"), -4);
    EXPECT_EQ(striscmp(nullptr, "abc"), -1);
}

// LTrim, RTrim and Trim edit the caller's array in place, so the inputs are writable arrays rather
// than literals. Blanks between words stay.
TEST(Strings, Trimming) {
    char a[] = " \t abc \t ";
    LTrim(a);
    EXPECT_STREQ(a, "abc \t ");
    RTrim(a);
    EXPECT_STREQ(a, "abc");
    char b[] = "\t x y \t";
    Trim(b);
    EXPECT_STREQ(b, "x y");
    // Despite its name this returns the last n characters, in a new block that the caller must
    // release with CoreFree. Asking for more than the length gives the whole string, and an empty
    // string gives null.
    char* tail = RightTrim("abcdef", 2);
    EXPECT_STREQ(tail, "ef");
    CoreFree(tail);
    tail = RightTrim("abcdef", 10);
    EXPECT_STREQ(tail, "abcdef");
    CoreFree(tail);
    EXPECT_EQ(RightTrim("", 2), nullptr);
}

TEST(Strings, CleanersStayInTheirBuffer) {
    char out[32];
    // Blanks, tabs and control characters are removed everywhere, not just at the end.
    EXPECT_EQ(StripEndWhiteSpace(" A B\tC\x01-1 ", out, sizeof out), 0);
    EXPECT_STREQ(out, "ABC-1");
    EXPECT_EQ(StripEndWhiteSpace("", out, sizeof out), -1);
    // The OEM model fix-up appends the chip number once.
    EXPECT_EQ(StripEndWhiteSpace("HX-FCM x", out, sizeof out), 0);
    EXPECT_STREQ(out, "HX-FCMx-8432");
    EXPECT_EQ(StripEndWhiteSpace("HX-FCM-8432", out, sizeof out), 0);
    EXPECT_STREQ(out, "HX-FCM-8432");

    // This cleaner is milder: it drops the leading blank and the control character but keeps inner
    // blanks and tabs.
    EXPECT_EQ(CleanStr(" a b\x02\tc", out, sizeof out), 0);
    EXPECT_STREQ(out, "a b\tc");
    EXPECT_EQ(CleanStr("", out, sizeof out), -1);
    EXPECT_EQ(CleanStr(nullptr, out, sizeof out), -1);

    char small[6];
    std::memset(small, 'z', sizeof small);
    char guard[4] = "ok";
    // The array has six bytes but the call is told five, so the sixth must keep its 'z'. Four
    // characters and the terminator fit, and cutting still counts as success.
    EXPECT_EQ(StripEndWhiteSpace("ABCDEFGHIJ", small, 5), 0);
    EXPECT_STREQ(small, "ABCD");
    EXPECT_EQ(small[5], 'z');
    EXPECT_EQ(CleanStr("ABCDEFGHIJ", small, 5), 0);
    EXPECT_STREQ(small, "ABCD");
    EXPECT_STREQ(guard, "ok");
}

// The version is rewritten in place when its value is 0. "4.02 . 1" gives 7, matching 4 + 2 + 1,
// and stays unchanged, blanks included.
TEST(Strings, Versions) {
    char a[] = "0.0";
    EXPECT_EQ(getVersion(a), 0);
    EXPECT_STREQ(a, "N/A");
    char b[] = "4.02 . 1";
    EXPECT_EQ(getVersion(b), 7);
    EXPECT_STREQ(b, "4.02 . 1");
    char c[] = "0";  // too short for "N/A": cut, not overrun
    EXPECT_EQ(getVersion(c), 0);
    EXPECT_STREQ(c, "N");
    EXPECT_EQ(getVersion(nullptr), 0);

    // Three numbers are accepted and two are not.
    EXPECT_EQ(isFcodeVersion("1.2.3"), 1);
    EXPECT_EQ(isFcodeVersion("1.2"), 0);
    EXPECT_EQ(isFcodeVersion(nullptr), 0);
}

// In these rows a match needs 9, 1, 4 and then either nothing or a part starting with 5 or 6. A
// comma or a blank also separates parts, as in "9,1 4.61". Null gives -1, distinct from a plain
// no.
TEST(Platform, PredicatesAndByteOrder) {
    EXPECT_EQ(isLinux(), 1);
    EXPECT_EQ(isWin2k8(), 0);
    EXPECT_EQ(isWin2012(), 0);
    struct Case {
        const char* version;
        int result;
    } cases[] = {
        {"9.1.4.5", 1}, {"9.1.4.6", 1}, {"9.1.4.50", 1}, {"9,1 4.61", 1}, {"9.1.4", 1},
        {"9.1.4.7", 0}, {"9.1.4.5x", 1}, {"9.2.4.55", 0}, {"8.1.4.55", 0}, {"9.1.4.5", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(isWindowsServer2k8InboxDriver(c.version), c.result) << c.version;
    EXPECT_EQ(isWindowsServer2k8InboxDriver(nullptr), -1);

    const CNA_UINT8 bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    CNA_UINT16 v16;
    CNA_UINT32 v32;
    CNA_UINT64 v64;
    // The first byte is the lowest, so 01 02 reads as 0x0201 whatever the host's byte order.
    readLittleEndianUINT16(&v16, bytes);
    readLittleEndianUINT32(&v32, bytes);
    readLittleEndianUINT64(&v64, bytes);
    EXPECT_EQ(v16, 0x0201);
    EXPECT_EQ(v32, 0x04030201u);
    EXPECT_EQ(v64, 0x0807060504030201ull);
}

// A request for zero bytes gives null, so null from these allocators does not by itself mean that
// memory ran out.
TEST(Memory, AllocationEdges) {
    EXPECT_EQ(CoreMalloc(0), nullptr);
    EXPECT_EQ(CoreZMalloc(0), nullptr);
    auto* p = static_cast<unsigned char*>(CoreZMalloc(16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    CoreFree(p);
    CoreFree(nullptr);
    EXPECT_EQ(DeleteHostInformation(nullptr), -1);
    // The block is handed over here; the test does not release it afterwards.
    EXPECT_EQ(DeleteHostInformation(CoreMalloc(8)), 0);
}

// Writes the properties file anew before each test, so the test that deletes it cannot affect
// another.
class Properties : public ::testing::Test {
protected:
    // The last two lines end in a carriage return and newline, so readers must drop the carriage
    // return for "false" and "adapter one" to match.
    void SetUp() override {
        testsupport::sim_write("/etc/agent.properties",
                               "# shared settings\n"
                               "port.count=0x10\n"
                               "port.octal=010\n"
                               "flag.a=TRUE\n"
                               "flag.b=2\n"
                               "flag.c=no\n"
                               "flag.d=false\r\n"
                               "name=adapter one\r\n");
    }
};

// Numbers follow C prefixes: 0x10 reads as 16 and 010 as 8. A missing key or unknown file still
// returns 0 and delivers the default, so the status cannot tell a stored value from a fallback. A
// null key returns 1.
TEST_F(Properties, ReadersConvertAndFallBack) {
    unsigned u = 0;
    EXPECT_EQ(getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, "port.count", &u, 5), 0);
    EXPECT_EQ(u, 16u);
    EXPECT_EQ(getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, "port.octal", &u, 5), 0);
    EXPECT_EQ(u, 8u);
    EXPECT_EQ(getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, "missing", &u, 5), 0);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(getPropertyUINT32(2, "port.count", &u, 9), 0);  // unknown file: default
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, nullptr, &u, 5), 1);

    struct Case {
        const char* key;
        CNA_BOOLEAN value;
    } bools[] = {{"flag.a", 1}, {"flag.b", 1}, {"flag.c", 0}, {"flag.d", 0}, {"missing", 1}};
    // The default passed is 1, so the zeros for "no" and "false" must come from the file, while
    // "missing" shows the fallback. Starting at 9 exposes an output that was never written.
    for (const Case& c : bools) {
        CNA_BOOLEAN b = 9;
        EXPECT_EQ(getPropertyBOOLEAN(CNA_PROPERTY_FILE_AGENT, c.key, &b, 1), 0);
        EXPECT_EQ(b, c.value) << c.key;
    }

    char text[8];
    EXPECT_EQ(getPropertyString(CNA_PROPERTY_FILE_AGENT, "name", text, sizeof text, "none"), 0);
    EXPECT_STREQ(text, "adapter");  // cut to the buffer, carriage return gone
    char big[32];
    EXPECT_EQ(getPropertyString(CNA_PROPERTY_FILE_AGENT, "name", big, sizeof big, "none"), 0);
    EXPECT_STREQ(big, "adapter one");
    EXPECT_EQ(getPropertyString(CNA_PROPERTY_FILE_AGENT, "missing", big, sizeof big, "none"), 0);
    EXPECT_STREQ(big, "none");
    // A buffer size of zero is an error, as not even the terminator would fit.
    EXPECT_EQ(getPropertyString(CNA_PROPERTY_FILE_AGENT, "name", big, 0, "none"), 1);
}

// Deletes the file at its simulated location. The reader still reports success with the default;
// opening the file directly returns null.
TEST_F(Properties, MissingFileKeepsDefaults) {
    std::remove(testsupport::sim_path("/etc/agent.properties").c_str());
    unsigned u = 0;
    EXPECT_EQ(getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, "port.count", &u, 5), 0);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(openPropertyFile(CNA_PROPERTY_FILE_AGENT), nullptr);
}

TEST(PropertyFiles, NamesAndSizes) {
    char name[64];
    EXPECT_EQ(getAgentPropertiesFileName(name, sizeof name), 0);
    EXPECT_STREQ(name, "/etc/agent.properties");
    // The full name needs 22 bytes with its terminator. A size of 16 is refused, yet 18 succeeds
    // with a cut name, so success does not promise a complete path.
    EXPECT_EQ(getAgentPropertiesFileName(name, 16), 1);
    char cut[18];
    EXPECT_EQ(getAgentPropertiesFileName(cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "/etc/agent.proper");

    testsupport::sim_write("/var/sized.bin", std::string(1234, 'x'));
    unsigned size = 0;
    EXPECT_EQ(getFileSize("/var/sized.bin", &size), 0);
    EXPECT_EQ(size, 1234u);
    // A file that does not exist is reported by the return value 1, so check that before using the
    // size.
    EXPECT_EQ(getFileSize("/var/absent.bin", &size), 1);
}

}  // namespace
