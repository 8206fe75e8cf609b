// The block cipher and adapter descriptions from "adapters.properties".
#include "cna/cna_descfile.h"

#include "descfile_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reads two digits per byte, so "0123" gives 01 23. The bound i + 1 < hex.size() drops a last
// digit without a partner, and std::stoul throws on a pair that does not start with a hex digit.
std::vector<CNA_UINT8> from_hex(const std::string& hex) {
    std::vector<CNA_UINT8> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<CNA_UINT8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Blowfish, PublishedEcbVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    // Each vector is checked in both directions. The decryption starts from the block just
    // produced, so a wrong cipher block can make both expectations fail for the same key, which is
    // printed with the failure.
    for (const Case& c : cases) {
        auto key = from_hex(c.key), plain = from_hex(c.plain), cipher = from_hex(c.cipher);
        BLOWFISH_CTX ctx;
        // ASSERT leaves the test here on a refused key, since the block calls below would
        // otherwise work on an uninitialised context.
        ASSERT_EQ(BlowfishInit(&ctx, key.data(), static_cast<int16_t>(key.size())), 1);
        CNA_UINT8 out[8];
        BlowfishEncryptBlock(&ctx, out, 0, plain.data(), 0);
        EXPECT_EQ(std::vector<CNA_UINT8>(out, out + 8), cipher) << c.key;
        CNA_UINT8 back[8];
        BlowfishDecryptBlock(&ctx, back, 0, out, 0);
        EXPECT_EQ(std::vector<CNA_UINT8>(back, back + 8), plain) << c.key;
    }
}

TEST(Blowfish, BuffersAndBadArguments) {
    BLOWFISH_CTX ctx;
    // The array holds two bytes, 'k' and the terminator. The explicit length of 1 keeps the
    // terminator out of the key.
    const CNA_UINT8 key[] = "k";
    EXPECT_EQ(BlowfishInit(&ctx, key, 0), 0);
    ASSERT_EQ(BlowfishInit(&ctx, key, 1), 1);
    // out starts as zeros so that the check of out[16] can tell whether the leftover bytes were
    // written.
    CNA_UINT8 in[20], out[20] = {}, back[20] = {};
    for (int i = 0; i < 20; ++i) in[i] = static_cast<CNA_UINT8>(i * 7);
    // 20 bytes are two blocks of 8 and 4 left over, so the return value is the 16 bytes processed
    // and not the length passed in.
    EXPECT_EQ(BlowfishEncryptBuffer(&ctx, out, in, 20), 16);  // whole blocks only
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(BlowfishDecryptBuffer(&ctx, back, out, 16), 16);
    EXPECT_EQ(std::vector<CNA_UINT8>(back, back + 16), std::vector<CNA_UINT8>(in, in + 16));
    // A negative length counts as no whole block: the answer is 0.
    EXPECT_EQ(BlowfishDecryptBuffer(&ctx, back, out, -8), 0);
}

using descfile_testing::encipher;

// The fields are subsystem id, vendor id, CHX with the device id, then the description, whereas
// lookup() takes the vendor first. The first two entries share one identity, so the one with the
// empty description has to be passed over for the second to answer.
const char* kLines =
    "# descriptions\n"
    "0x3733,0x1077,CHX8020,,empty first\n"
    "0x3733,0x1077,CHX8020,Velnor R4V Dual Port 10GbE,extra,fields\n"
    "0x3346,0x1077,CHX8030,Velnor Kestra Adapter\r\n"
    "0x0240,0x1077,CHX8040,Velnor Vintra Adapter\n"
    "0x00ab,0x1077,CHX8000,lower case never matches\n";

// The key is process-wide and the files persist on the simulated host, so both are reset around
// the tests. Each test then writes just the locations it needs.
class DescriptionFile : public ::testing::Test {
protected:
    const std::string kEtc = "/etc/adapters.properties";
    const std::string kOpt = "/opt/Velnor_Corporation/KondarelCLI/adapters.properties";
    const std::string kInstall = "install/adapters.properties";
    void SetUp() override {
        cnaSetAdapterDescriptionKey(nullptr);
        // A file left in a location that is searched earlier would answer in place of the one a
        // test writes. Removing a path that does not exist is no error here.
        for (const std::string& p : {kEtc, kOpt, kInstall}) std::filesystem::remove(testsupport::sim_path(p));
        std::filesystem::create_directories(testsupport::sim_path("/opt/Velnor_Corporation/KondarelCLI"));
        std::filesystem::create_directories(testsupport::sim_path("install"));
    }
    void TearDown() override { cnaSetAdapterDescriptionKey(nullptr); }
    std::string lookup(CNA_UINT16 vendor, CNA_UINT16 subsys, CNA_UINT16 device, int expect) {
        // The buffer starts as "junk", so a test that expects "" also proves that a failed lookup
        // clears the caller's text.
        char desc[64] = "junk";
        EXPECT_EQ(cnaGetInterfaceDescription(vendor, subsys, device, desc, sizeof desc), expect);
        return desc;
    }
};

TEST_F(DescriptionFile, DefaultKeyGivesTheDescription) {
    testsupport::sim_write(kEtc, encipher(kLines));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "Velnor R4V Dual Port 10GbE");
    // Only the newline ends a line, so the carriage return of a CRLF file stays in the
    // description.
    EXPECT_EQ(lookup(0x1077, 0x3346, 0x8030, 1), "Velnor Kestra Adapter\r");
    // The search text is built with upper-case hex digits, so the entry written as 0x00ab is not
    // found even though the number is equal.
    EXPECT_EQ(lookup(0x1077, 0x00ab, 0x8000, 0), "");
    EXPECT_EQ(lookup(0x1077, 0x9999, 0x8020, 0), "");

    // Seven bytes hold the six letters of "Velnor" and the terminator. A description that is cut
    // to fit still counts as found and returns 1.
    char small[7];
    EXPECT_EQ(cnaGetInterfaceDescription(0x1077, 0x0240, 0x8040, small, sizeof small), 1);
    EXPECT_STREQ(small, "Velnor");
}

TEST_F(DescriptionFile, KeyIsASetting) {
    testsupport::sim_write(kEtc, encipher(kLines, "site key"));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 0), "");  // default key: noise
    cnaSetAdapterDescriptionKey("site key");
    EXPECT_EQ(cnaGetAdapterDescriptionKey(), "site key");
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "Velnor R4V Dual Port 10GbE");
    // An empty key does not mean "no key": it selects the default key again.
    cnaSetAdapterDescriptionKey("");
    EXPECT_EQ(cnaGetAdapterDescriptionKey(), kAdapterDescDefaultKey);
}

TEST_F(DescriptionFile, LocationsInOrderAndCorruptFilesPassedOver) {
    std::string good = encipher(kLines);
    std::string other = encipher("0x3733,0x1077,CHX8020,From the program folder\n");
    // /etc is the last location searched. With the good file there, each bad file put in /opt
    // below must be passed over before this one can answer.
    testsupport::sim_write(kEtc, good);

    // A truncated file is refused and the next location answers.
    testsupport::sim_write(kOpt, good.substr(0, 1001));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "Velnor R4V Dual Port 10GbE");
    // So is a file larger than the format allows.
    testsupport::sim_write(kOpt, encipher(std::string(40000, '\n') + "0x3733,0x1077,CHX8020,Too large\n"));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "Velnor R4V Dual Port 10GbE");
    // A file under the wrong key yields nothing and the search goes on.
    testsupport::sim_write(kOpt, encipher(kLines, "wrong"));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "Velnor R4V Dual Port 10GbE");

    // The program's own folder comes first.
    testsupport::sim_write(kInstall, other);
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "From the program folder");
    // An identity only the later file knows is still found there.
    EXPECT_EQ(lookup(0x1077, 0x0240, 0x8040, 1), "Velnor Vintra Adapter");
}

TEST_F(DescriptionFile, LargestFileTheFormatAllows) {
    std::string text = "0x3733,0x1077,CHX8020,At the end\n";
    // The newlines go in front, so the entry ends on the very last byte allowed. A limit that
    // excluded the maximum itself, or a read that stopped short, would lose or cut "At the end".
    text = std::string(kAdapterDescMaxFileSize - text.size(), '\n') + text;
    ASSERT_EQ(text.size(), kAdapterDescMaxFileSize);
    testsupport::sim_write(kEtc, encipher(text));
    EXPECT_EQ(lookup(0x1077, 0x3733, 0x8020, 1), "At the end");
}

TEST(DescriptionSearch, LinesAndFields) {
    // The trailing comma belongs to the search text, so whatever follows a match is the
    // description itself.
    const char* srch = "0x0001,0x0002,CHX0003,";
    // The first line matches but has an empty description, and the second holds the text one
    // character after the line start. Both are skipped, and the third yields "Second", cut at the
    // next comma.
    std::string buf = std::string("0x0001,0x0002,CHX0003,\n") + "x0x0001,0x0002,CHX0003,Not at start\n" +
                      "0x0001,0x0002,CHX0003,Second,third\n";
    char desc[32];
    EXPECT_EQ(get_adapter_description(buf.c_str(), buf.size(), srch, std::strlen(srch), desc, sizeof desc), 1);
    EXPECT_STREQ(desc, "Second");
    EXPECT_EQ(get_adapter_description("", 0, srch, std::strlen(srch), desc, sizeof desc), 0);

    unsigned size = 0;
    // A null or empty path answers 1 and a file that does not exist answers 14. The lookup by path
    // further down reports the missing file simply as 0, not found.
    EXPECT_EQ(get_property_file_size(nullptr, &size), 1);
    EXPECT_EQ(get_property_file_size("", &size), 1);
    EXPECT_EQ(get_property_file_size("/etc/no-such-file", &size), 14);
    char d[8];
    EXPECT_EQ(cnaGetInterfaceDescription2("/etc/no-such-file", 1, 2, 3, d, sizeof d), 0);
}

}  // namespace
