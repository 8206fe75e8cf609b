// Board temperature, the beacon LED and quiescent mode on a simulated host.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;

namespace {

// The names are writable arrays because the library calls here take char*, which a string literal
// does not convert to.
char kR4v[] = "eth1";
char kKestra[] = "eth3";
char kVintra[] = "eth5";

class BoardTest : public ::testing::Test {
protected:
    // Each test gets its own fresh host, because a beacon left on or a port left quiescent would
    // change the answers of the next one.
    void SetUp() override { reset_sim_host(); }
};

// R4V reports "brd_temp", Kestra "temp1_input", Vintra only its hwmon node.
TEST_F(BoardTest, TemperatureFromEachSource) {
    struct Case {
        char* dev;
        VN_UINT32 degrees;
    } cases[] = {{kR4v, 55}, {kKestra, 48}, {kVintra, 61}};
    for (const auto& c : cases) {
        VN_UINT32 t = 0;
        EXPECT_EQ(0u, vn_get_temperature(c.dev, &t, nullptr)) << c.dev;
        EXPECT_EQ(c.degrees, t) << c.dev;
    }
    VN_UINT32 t = 0;
    // The same port gave 48 degrees above, so this call asks a single source and does not fall
    // back as vn_get_temperature does.
    EXPECT_EQ(29u, vn_check_temperature(kKestra, &t)) << "no brd_temp";
    EXPECT_EQ(1u, vn_get_temperature(kR4v, nullptr, nullptr));
}

TEST_F(BoardTest, TemperatureWithoutAnySource) {
    std::filesystem::remove_all(sim_path("/sys/class/hwmon"));
    // The 7 is a marker: it must survive the failed call, which shows that the output is written
    // only on success.
    VN_UINT32 t = 7;
    EXPECT_EQ(19u, vn_get_temperature(kVintra, &t, nullptr)) << "no hwmon directory";
    EXPECT_EQ(7u, t);
    // This reset also brings back the hwmon directory removed above. The directory now exists but
    // has no entry for the port, hence 14 and not 19.
    reset_sim_host({"--without", "eth3:temp1_input"});
    EXPECT_EQ(14u, vn_get_temperature(kKestra, &t, nullptr)) << "hwmon lists no node for eth3";
}

TEST_F(BoardTest, BeaconOnAndOffPerFamily) {
    for (char* dev : {kR4v, kKestra, kVintra}) {
        SCOPED_TRACE(dev);
        // Starting from 9, neither 0 nor 1 can pass unless the call really stores the state.
        VN_UINT32 state = 9;
        ASSERT_EQ(0u, vn_beacon_test(dev, 1));
        ASSERT_EQ(0u, vn_get_beacon_state(dev, &state));
        EXPECT_EQ(1u, state);
        ASSERT_EQ(0u, vn_beacon_test(dev, 0));
        ASSERT_EQ(0u, vn_get_beacon_state(dev, &state));
        EXPECT_EQ(0u, state);
    }
    // The R4V command is the two-byte form; the others one character.
    EXPECT_NE(std::string::npos, sim_read("sim/if/eth1/requests").find("beacon 2"));
    EXPECT_NE(std::string::npos, sim_read("sim/if/eth3/requests").find("beacon 1"));
    EXPECT_EQ(1u, vn_r4v_beacon_test(kR4v, 3));
}

TEST_F(BoardTest, BeaconStateOutsideItsValues) {
    reset_sim_host({"--set", "eth3:beacon=x"});
    VN_UINT32 state = 5;
    // The attribute can be read but holds no known state. That gives 9, apart from the 14 for a
    // missing attribute, and leaves the caller's 5 alone.
    EXPECT_EQ(9u, vn_get_beacon_state(kKestra, &state));
    EXPECT_EQ(5u, state);
    reset_sim_host({"--without", "eth3:beacon"});
    EXPECT_EQ(14u, vn_get_beacon_state(kKestra, &state));
    EXPECT_EQ(14u, vn_beacon_test(kKestra, 1));
}

// The driver's EBUSY and EINVAL come back as 55 and 56.
TEST_F(BoardTest, QuiescentModeAnswers) {
    EXPECT_EQ(0u, vn_change_quiescent_mode(kR4v, 1));
    // The order of these calls matters: each refusal depends on the mode that the call before it
    // left behind.
    EXPECT_EQ(55u, vn_change_quiescent_mode(kR4v, 1)) << "already quiescent: EBUSY";
    EXPECT_EQ(0u, vn_change_quiescent_mode(kR4v, 0));
    EXPECT_EQ(56u, vn_change_quiescent_mode(kR4v, 0)) << "not quiescent: EINVAL";
    EXPECT_EQ(1u, vn_change_quiescent_mode(kR4v, 2));
    // Kestra's driver takes the word through ethtool.
    EXPECT_EQ(0u, vn_change_quiescent_mode(kKestra, 1));
    // Repeating the mode is refused here too, but this path reports the general 14 instead of a
    // translated EBUSY.
    EXPECT_EQ(14u, vn_change_quiescent_mode(kKestra, 1));
    EXPECT_EQ(0u, vn_change_quiescent_mode(kKestra, 0));
}

TEST_F(BoardTest, QuiescentModeOtherErrorNumbers) {
    reset_sim_host({"--fault", "eth1 write fw_dump errno=EIO"});
    EXPECT_EQ(5u, vn_change_quiescent_mode(kR4v, 1)) << "EIO passes as its number";
}

}  // namespace
