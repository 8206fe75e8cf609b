// The API's IP-address text: the program's rules with the API's type values,
// results, error text and log.
#include "cna/cna_ipaddr_api.h"
#include "cna/cna_log.h"
#include "cna/vn_lock.h"
#include "framework/ipaddr.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kLog = "/var/api-ipaddr-test.log";

class ApiIpAddr : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        // The log is removed first, so a reason found in it was written by the current test.
        std::remove(testsupport::sim_path(kLog).c_str());
        ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
        ASSERT_EQ(cnaSetEventLogFile(kLog), 0u);
        ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_ERROR), 0u);
        // Clears the program's own error text, which gives the later comparison with "" its
        // meaning: anything in it would have come from the API calls.
        cfi_ipv6addr_init_error_msg();
    }
    void TearDown() override {
        cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF);
        vnDestroyLock(gProcessLock);
        gProcessLock = nullptr;
    }
};

// Action 0 accepts both families, while 4 and 6 accept just their own. The type comes back as 1
// for IPv4, 2 for IPv6 and 0 on failure, so "fe80::1" gives 2 under action 0 but fails under
// action 4.
TEST_F(ApiIpAddr, TopLevelConverter) {
    const struct {
        const char* text;
        int action;
        int rc;
        int type;
    } cases[] = {
        {"192.168.0.1", 0, 0, 1}, {"fe80::1", 0, 0, 2},  {"fe80::1", 4, 1, 0},    {"1.2.3", 4, 1, 0},
        {"1.2.3.x", 4, 1, 0},     {"256.1.1.1", 4, 1, 0}, {"1.2.3.4", 6, 1, 0},   {"::1", 6, 0, 2},
        {"nonsense", 0, 1, 0},    {"2001:db8::1/64", 6, 0, 2}, {"1:2:3:4:5:6:7", 0, 1, 0},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", 4, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " action " + std::to_string(c.action));
        // An address may fill 16 bytes, and the 16 behind them are guards. The dotted text with
        // sixteen numbers is the case that would run over if the conversion had no bound.
        std::array<uint8_t, 32> area;
        area.fill(0xEE);
        // Starting from 7, a value no case expects, shows that the type is written on failure too.
        int type = 7;
        EXPECT_EQ(cnaIPaddStrToUintWithProtType(c.text, area.data(), c.action, &type), c.rc);
        EXPECT_EQ(type, c.type);
        for (size_t i = 16; i < 32; ++i) ASSERT_EQ(area[i], 0xEE);
    }
    uint8_t a[16];
    int type = 0;
    ASSERT_EQ(cnaIPaddStrToUintWithProtType("::ffff:10.1.2.3", a, 0, &type), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(a[10], 0xff);
    EXPECT_EQ(a[12], 10);
    EXPECT_EQ(a[15], 3);
    EXPECT_EQ(cnaIPaddStrToUintWithProtType("1.2.3.4", nullptr, 4, &type), 1);
    EXPECT_EQ(type, 0);
}

// The reason goes to the API's own error text and log, never to the
// program's error text.
TEST_F(ApiIpAddr, ReasonInTheApiErrorTextAndLog) {
    uint8_t a[16];
    int type = 0;
    ASSERT_EQ(cnaIPaddStrToUintWithProtType("1:2:3:4:5:6:7", a, 6, &type), 1);
    const std::string reason = "Suspected number of tokens 7 for IPv6 address string; Expecting 8";
    EXPECT_EQ(std::string(error_msg), reason);
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(), "");
    const std::string log = testsupport::sim_read(kLog);
    EXPECT_NE(log.find(reason), std::string::npos) << log;

    int err = 0;
    EXPECT_EQ(ipv6addr_IsIPv6Address("g::1", &err, a), 0);
    EXPECT_EQ(err, 2);
    // rfind with position 0 can match only at the start, so this checks how the text begins and
    // leaves its ending open.
    EXPECT_EQ(std::string(error_msg).rfind("Unexpected char g", 0), 0u);
    EXPECT_EQ(tokenize_ipv6_addr(a, "12345::1", &err), 0);
    EXPECT_EQ(err, 101);
    EXPECT_STREQ(cfi_ipv6addr_get_error_msg(), "");
}

// The API's IPv4 conversion reads one character more than the program's and
// fails with 1 in every case.
TEST_F(ApiIpAddr, Ipv4ConversionAndHelpers) {
    uint8_t a[16];
    // 6 + 249 + 1 characters put the 4 at position 256. The API's conversion reads it and stores
    // 4. The program's stops after 255 characters, sees only zeros in the last field and stores 0,
    // yet both report success.
    const std::string padded = "1.2.3." + std::string(249, '0') + "4";  // 256 characters
    ASSERT_EQ(padded.size(), 256u);
    EXPECT_EQ(IPv4addStrToUint(padded.c_str(), a), 0);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(cfi_IPv4addStrToUint(padded.c_str(), a), 0);
    EXPECT_EQ(a[3], 0);  // the program's conversion stopped one character earlier
    EXPECT_EQ(IPv4addStrToUint("1.2.3.x", a), 1);
    EXPECT_EQ(IPv4addStrToUint("1.2.3", a), 1);
    int err = 0;
    // The empty piece between the two colons is not counted, so the result is 3 and not 4. Empty
    // text gives 0 tokens and sets the error to 1.
    EXPECT_EQ(get_tokens_cnt("a:b::c", ":", &err), 3);
    EXPECT_EQ(get_tokens_cnt("", ":", &err), 0);
    EXPECT_EQ(err, 1);
    // Dots are accepted when they all come after the last colon. In ":.:.." a colon follows a dot,
    // which is refused.
    EXPECT_EQ(is_dot_loc_ok("::..."), 1);
    EXPECT_EQ(is_dot_loc_ok(":.:.."), 0);
    char buf[8];
    // The return value is the full length of 10, not what was stored. Of the 8 bytes, 6 hold text,
    // one fewer than would fit beside the terminator.
    EXPECT_EQ(cna_mksprintf(buf, sizeof buf, "%s", "abcdefghij"), 10);
    EXPECT_STREQ(buf, "abcdef");
}

}  // namespace
