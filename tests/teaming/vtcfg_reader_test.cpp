// The state-file reader: record parsers, count lines and the bounds that
// keep a hostile file from steering allocations or shifting fields.
#include <gtest/gtest.h>

#include <string>

#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "teaming/vtcfg.h"
#include "testsupport.h"

namespace {

class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        vtcfg_init_vtinfo_storage();
    }
    void TearDown() override { vtcfg_free_vtinfo_storage(); }

    int read(const std::string& text) {
        const std::string path = dir_.file("vtstate.cfg");
        testsupport::write_text(path, text);
        vtcfg_init_vtinfo_storage();
        return vtcfg_collect_info(path.c_str(), 0);
    }
    static const VTCFG_STATE& state() { return *vtcfg_get_pstate(); }

    testsupport::TempDir dir_;
};

const char* const kMac1 = "00:11:22:33:44:55";
const std::string kCounts = "port-count|1|\nifce-count|1|\n";
const std::string kPort = "port-inifo|0|00:11:22:33:44:77|10,20|\n";
const std::string kIfce =
    "ifce-inifo|10|192.168.1.5|255.255.255.0|None|CHK-1|1|10.0.0.1|None|CHK-2|1|fe80::1|CHK-3|2|8.8.8.8|None|\n";

TEST_F(StateFile, ReadsTeamsPortsAndInterfaces) {
    ASSERT_EQ(read("# comment\nteam-count|1|\nteam-inifo|3|10,20|4|2|00:11:22:33:44:55|00:11:22:33:44:66|\n" + kCounts +
                   kPort + kIfce),
              0);
    ASSERT_EQ(state().teams_read, 1);
    const VTCFG_TEAM_INFO& t = state().teams[0];
    EXPECT_EQ(t.team_index, 3);
    EXPECT_EQ(t.team_type, 4);
    ASSERT_EQ(t.member_count, 2);
    EXPECT_EQ(t.member_macs[1].Data[5], 0x66);
    ASSERT_EQ(t.vlan_count, 2);
    EXPECT_EQ(t.vlan_ids[1], 20);
    ASSERT_EQ(state().ports_read, 1);
    EXPECT_EQ(state().ports[0].mac.Data[5], 0x77);
    const VTCFG_IFACE_INFO& r = state().ifces[0];
    EXPECT_EQ(r.vlan_id, 10u);
    EXPECT_EQ(r.IPv4Address.Data[3], 5);
    EXPECT_EQ(r.IPv4GatewayAddr.Type, 0);
    ASSERT_EQ(r.DHCPServerCount, 1u);
    ASSERT_EQ(r.IPv6AddressCount, 1u);
    EXPECT_EQ(r.IPv6Addresses[0].Type, 2);
    ASSERT_EQ(r.DNSServerCount, 2u);
    EXPECT_EQ(r.DNSServers[1].Type, 0);
}

TEST_F(StateFile, CountLinesDecideTheRead) {
    struct Case {
        const char* name;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"teams only", "team-count|1|\nteam-inifo|0|None|1|1|00:11:22:33:44:55|\n", 100},
        {"no interface count", "port-count|1|\n" + kPort, 100},
        {"last count without number", kCounts + "ifce-count\n", 1},
        {"team count past the int range", "team-count|99999999999|\n" + kCounts + kPort, 100},
        {"port count past the int range", "port-count|4294967297|\nifce-count|1|\n" + kPort, 100},
        {"more interfaces than counted", kCounts + kIfce + kIfce, 188},
        {"team record without team count", kCounts + "team-inifo|0|None|1|1|00:11:22:33:44:55|\n", 188},
        {"interface without CHK-2",
         kCounts + "ifce-inifo|10|None|None|None|CHK-1|0|None|CHK-3|0|CHK-3|0|\n", 188},
        {"interface VLAN id 0", kCounts + "ifce-inifo|0|None|None|None|CHK-1|0|None|CHK-2|0|CHK-3|0|\n", 188},
        {"interface address list count negative",
         kCounts + "ifce-inifo|5|None|None|None|CHK-1|-1|None|CHK-2|0|CHK-3|0|\n", 100},
        {"good port and interface", kCounts + kPort + kIfce, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.code) << c.name;
}

TEST_F(StateFile, BadTeamAndPortRecordsFailAlone) {
    struct Case {
        const char* name;
        std::string record;
        bool team;
    };
    const Case cases[] = {
        {"team type 6", "team-inifo|0|None|6|1|00:11:22:33:44:55|\n", true},
        {"member count 0", "team-inifo|0|None|1|0|\n", true},
        {"member MAC missing", "team-inifo|0|None|1|2|00:11:22:33:44:55|\n", true},
        {"member MAC bad", "team-inifo|0|None|1|1|00:11:22:33:44|\n", true},
        {"VLAN id 4095", "team-inifo|0|4095|1|1|00:11:22:33:44:55|\n", true},
        {"team index past the int range", "team-inifo|4294967296|None|1|1|00:11:22:33:44:55|\n", true},
        {"port VLAN None", "port-inifo|0|00:11:22:33:44:55|None|\n", false},
        {"port MAC missing", "port-inifo|0||10|\n", false},
    };
    for (const Case& c : cases) {
        const std::string counts = c.team ? "team-count|1|\n" + kCounts : kCounts;
        EXPECT_EQ(read(counts + c.record), 1) << c.name;
        EXPECT_EQ(c.team ? state().teams_read : state().ports_read, 0) << c.name;
    }
}

// An empty field is missing: it never pulls the later fields forward.
TEST_F(StateFile, EmptyFieldIsMissingAndShiftsNothing) {
    ASSERT_EQ(read("team-count|1|\n" + kCounts + "team-inifo|0||1|2|" + kMac1 + "|00:11:22:33:44:66|\n"), 1);
    EXPECT_EQ(state().teams_read, 0);
    const VTCFG_TEAM_INFO& t = state().teams[0];
    EXPECT_EQ(t.team_type, 1);
    EXPECT_EQ(t.member_count, 2);
    EXPECT_EQ(t.vlan_count, 0);
}

TEST_F(StateFile, ArraysNeverOutgrowTheFile) {
    ASSERT_EQ(read("port-count|2147483646|\nifce-count|2147483646|\n" + kPort + kIfce), 0);
    EXPECT_EQ(state().port_count, 2147483646);
    EXPECT_EQ(state().ports_allocated, 1);
    EXPECT_EQ(state().ifces_allocated, 1);
    EXPECT_EQ(state().ports_read, 1);

    // An address count beyond the fields the line has fails before anything
    // is allocated for it.
    ASSERT_EQ(read(kCounts + "ifce-inifo|10|None|None|None|CHK-1|100000|1.1.1.1|2.2.2.2|\n"), 188);
    EXPECT_EQ(state().ifces[0].DHCPServers, nullptr);
    EXPECT_EQ(state().ifces[0].DHCPServerCount, 0u);

    // A member count beyond the fields left fails the team record.
    EXPECT_EQ(read("team-count|1|\n" + kCounts + "team-inifo|0|None|1|1000000000|" + kMac1 + "|\n"), 1);
    EXPECT_EQ(state().teams[0].member_macs, nullptr);
}

// A negative count line is refused: the count is kept as read (the viewer
// shows it), but no array is taken for it and the viewer reads nothing.
TEST_F(StateFile, NegativeCountIsRefusedWithoutArray) {
    const std::string team = "team-count|1|\nteam-inifo|0|None|1|1|" + std::string(kMac1) + "|\n";
    ASSERT_EQ(read(team + "port-count|1|\nifce-count|-1|\n" + kPort + kIfce), 100);
    EXPECT_EQ(state().ifce_count, -1);
    EXPECT_EQ(state().ifces, nullptr);
    EXPECT_EQ(state().ifces_allocated, 0);
    EXPECT_EQ(state().ports_allocated, 0);
    EXPECT_EQ(vtcfg_show_cfg_content_modified(), 0);

    ASSERT_EQ(read(team + "port-count|-1|\nifce-count|1|\n" + kPort + kIfce), 100);
    EXPECT_EQ(state().port_count, -1);
    EXPECT_EQ(state().ports, nullptr);
    EXPECT_EQ(state().ports_allocated, 0);
    EXPECT_EQ(vtcfg_show_cfg_content_modified(), 0);
}

// A line past the bound is read on in pieces of at most 1023 characters
// (its line feed counted), each piece taken as a line of its own.
TEST_F(StateFile, OverlongLineIsReadInPieces) {
    const std::string head = "#" + std::string(1022, 'x');
    const std::string tail = "port-inifo|0|00:11:22:33:44:88|30|" + std::string(443, 'y');
    ASSERT_EQ(read(kCounts + head + tail + "\n" + kIfce), 0);
    EXPECT_EQ(state().ports_read, 1);
    EXPECT_EQ(state().ports[0].mac.Data[5], 0x88);
    EXPECT_EQ(state().ports[0].vlan_count, 1);

    // A count line cut after 1023 characters keeps its count; the rest is
    // a line of no kind.
    const std::string count = "port-count|1|" + std::string(1023 - 13, ' ');
    ASSERT_EQ(count.size(), 1023u);
    ASSERT_EQ(read(count + "z\nifce-count|1|\n" + kPort + kIfce), 0);
    EXPECT_EQ(state().port_count, 1);
    EXPECT_EQ(state().ports_read, 1);

    // A record line within the bound is one line.
    EXPECT_EQ(read(kCounts + "port-inifo|0|00:11:22:33:44:88|30|" + std::string(900, 'y') + "\n"), 0);
}

// A failed team record leaves its slot to the next one, which must not
// inherit (or leak) what the failed one allocated.
TEST_F(StateFile, SlotOfAFailedRecordIsTakenAfresh) {
    ASSERT_EQ(read("team-count|1|\n" + kCounts + "team-inifo|0|7,5000|1|1|" + kMac1 + "|\n" +
                   "team-inifo|1|None|2|1|" + kMac1 + "|\n"),
              0);
    EXPECT_EQ(state().teams_read, 1);
    EXPECT_EQ(state().teams[0].vlan_ids, nullptr);
    EXPECT_EQ(state().teams[0].vlan_count, 0);
    EXPECT_EQ(state().teams[0].team_type, 2);
}

TEST_F(StateFile, ReleaseClearsEveryArrayOnce) {
    ASSERT_EQ(read("team-count|1|\nteam-inifo|0|10|1|1|00:11:22:33:44:55|\n" + kCounts + kPort + kIfce), 0);
    vtcfg_append_interface_id("eth1.10");
    EXPECT_EQ(vtcfg_free_vtinfo_storage(), 0);
    EXPECT_EQ(state().teams, nullptr);
    EXPECT_EQ(state().ports, nullptr);
    EXPECT_EQ(state().ifces, nullptr);
    EXPECT_EQ(state().interface_ids, nullptr);
    EXPECT_EQ(state().port_count, 1);
    EXPECT_EQ(vtcfg_free_vtinfo_storage(), 0);
}

TEST(StateFileText, FieldOfIndex) {
    struct Case {
        int index;
        const char* line;
        int size;
        int rc;
        const char* out;
    };
    const Case cases[] = {
        {0, "team-inifo|1|None|", 64, 0, "team-inifo"},
        {2, "team-inifo|1|None|", 64, 0, "None"},
        {3, "team-inifo|1|None|\n", 64, 0, "\n"},
        {3, "team-inifo|1|None|", 64, 1, ""},
        {1, "a||c|", 64, 1, ""},  // an empty field is missing, not the next one
        {2, "a||c|", 64, 0, "c"},
        {1, "a|longer|", 4, 0, "lon"},
        {-1, "a|b|", 64, 1, ""},
        {0, "", 64, 1, ""},
    };
    for (const Case& c : cases) {
        char out[64] = "";
        EXPECT_EQ(vtcfg_get_token_of_idx(c.index, c.line, out, c.size, "|"), c.rc) << c.line << " " << c.index;
        if (c.rc == 0) {
            EXPECT_STREQ(out, c.out) << c.line << " " << c.index;
        }
    }
    char out[8];
    EXPECT_EQ(vtcfg_get_token_of_idx(0, "a", nullptr, 8, "|"), 1);
    EXPECT_EQ(vtcfg_get_token_of_idx(0, "a", out, 8, nullptr), 1);
}

TEST(StateFileText, SubtokenCountAndUniqueIds) {
    int count = -1;
    EXPECT_EQ(vtcfg_get_subtokens_count("10,,20,", 7, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vtcfg_get_subtokens_count("10,20,30", 5, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vtcfg_get_subtokens_count("10", 0, &count), 1);
    EXPECT_EQ(vtcfg_get_subtokens_count(nullptr, 3, &count), 1);

    int values[3] = {};
    EXPECT_EQ(vtcfg_fetch_unique_vlan_ids_from_string("5,7,5,9", ",", values, 3, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[2], 9);
    // Distinct values past the capacity are refused, not written past it.
    int two[2] = {};
    EXPECT_EQ(vtcfg_fetch_unique_vlan_ids_from_string("5,7,9", ",", two, 2, &count), 1);
    EXPECT_EQ(vtcfg_fetch_unique_vlan_ids_from_string("5,7,9", ",", nullptr, 0, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(vtcfg_fetch_unique_vlan_ids_from_string("", ",", two, 2, &count), 1);
    EXPECT_STREQ(IP2Display(""), "None");
    EXPECT_STREQ(IP2Display("1.2.3.4"), "1.2.3.4");
}

// A state file the user named may be of any size: told to end while it is
// read, the run ends there, not at the file's end.
TEST_F(StateFile, ASignalWhileTheFileIsReadEndsTheRun) {
    const std::string path = dir_.file("vtstate.cfg");
    std::string text;
    while (text.size() < (1u << 20)) text += "# a comment line of the kind a state file holds at its top\n";
    testsupport::write_text(path, text + kCounts);
    const testsupport::ProgramRun run = testsupport::run_as_program([&] {
        ::kill(::getpid(), SIGTERM);
        int ports = 0, interfaces = 0;
        vtcfg_collect_counts(path.c_str(), vtcfg_get_pstate(), &ports, &interfaces);
        if (::write(testsupport::g_programLog, "read to its end\n", 16) < 0) ::_exit(3);
    });
    EXPECT_TRUE(run.ended_by(SIGTERM)) << run.status;
    EXPECT_EQ(run.log, "");
    EXPECT_EQ(run.out, "");
}

}  // namespace
