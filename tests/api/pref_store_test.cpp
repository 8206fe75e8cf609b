// The properties store: the key scan, the demo switch, typed values and the
// rewrite of the file.
#include "cna/cna_log.h"
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::read_text;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;
using testsupport::write_text;

// Each test works in a fresh working directory (the demo file lives there)
// with demo mode off and no shared file.
class PrefStore : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        gDemoEnabled = CNA_FALSE;
        std::remove(sim_path(kSharedPropertiesPath).c_str());
        testsupport::sim_set_faults("");
    }
    void TearDown() override {
        testsupport::sim_set_faults("");
        gDemoEnabled = CNA_FALSE;
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
    }
    std::string demo_path() const { return dir_.file(kAgentPropertiesName); }

    testsupport::TempDir dir_;
    std::string old_cwd_;
};

TEST_F(PrefStore, DemoSwitchOnlyForExactlyOne) {
    struct Case {
        const char* file;  // nullptr: no demo file
        bool on;
    } cases[] = {
        {"host.demomode=1\n", true},
        {"host.demomode=1\r\n", true},
        {"a=b\nhost.demomode=1", true},
        {"host.demomode=true\n", false},
        {"host.demomode=01\n", false},
        {"host.demomode= 1\n", false},
        {"host.demomode =1\n", false},
        {"host.demomode=\nhost.demomode=1\n", false},
        {"", false},
        {nullptr, false},
        // Counts past what the adapter cache holds make the file damaged.
        {"host.demomode=1\nhost.cna.ethernet.hba.count=32\n", true},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=33\n", false},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=100000\n", false},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=4294967297\n", false},  // not its low bits
        {"host.demomode=1\nhost.cna.ethernet.hba.count=-1\n", false},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=2\nhost.cna.ethernet.hba.1.port.count=32\n", true},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=2\nhost.cna.ethernet.hba.1.port.count=33\n", false},
        {"host.demomode=1\nhost.cna.ethernet.hba.count=1\nhost.cna.ethernet.hba.1.port.count=33\n", true},
    };
    testsupport::sim_host();
    constexpr const char* kLog = "/var/pref-store-test.log";
    const std::string log = sim_path(kLog);
    // The log's settings are taken under the library's process lock.
    ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
    ASSERT_EQ(cnaSetEventLogFile(kLog), 0u);
    ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_ERROR), 0u);
    for (const Case& c : cases) {
        std::remove(demo_path().c_str());
        if (c.file) write_text(demo_path(), c.file);
        std::remove(log.c_str());
        gDemoEnabled = CNA_TRUE;
        cnaInitDemo();
        const std::string shown = c.file ? c.file : "(no file)";
        EXPECT_EQ(gDemoEnabled, c.on ? CNA_TRUE : CNA_FALSE) << shown;
        const bool damaged = std::filesystem::exists(log) && read_text(log).find("is damaged") != std::string::npos;
        EXPECT_EQ(damaged, c.file && !c.on && std::strstr(c.file, "count=")) << shown;
    }
    cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF);
    cnaSetEventLogFile("stderr");
    vnDestroyLock(gProcessLock);
    gProcessLock = nullptr;
}

TEST_F(PrefStore, KeyScanOverFileFixtures) {
    const std::string long_line = "long=" + std::string(1018, 'a') + "k=v\n";
    // Keys that come back line after line, among many tokens: the first
    // line holding a key still decides.
    std::string again;
    for (int i = 0; i < 60; ++i) again += "d" + std::to_string(i % 7) + "=" + std::to_string(i) + "\n";
    struct Case {
        std::string file;
        const char* key;
        CNA_STATUS status;
        std::string value;
    } cases[] = {
        {"k=v\n", "k", 0, "v"},
        {"k=v\r\n", "k", 0, "v"},
        {"x=1\nk=v", "k", 0, "v"},
        {"a=k=v\n", "k", 0, "v"},              // every token is compared
        {"k=x=y\n", "k", 0, "x"},              // a value ends at the next "="
        {"k=\nk=v\n", "k", 25, ""},            // found without value; later lines not read
        {"k\nk=v\n", "k", 25, ""},
        {"k=\r\n", "k", 25, ""},               // CR LF reads as LF
        {" k = v\n", "k", 25, ""},             // no trimming
        {" k = v\n", " k ", 0, " v"},
        {"K=v\n", "k", 25, ""},                // case-sensitive
        {"a.k=v\n", "k", 25, ""},
        {"", "k", 25, ""},
        {long_line, "k", 0, "v"},              // a long line reads as several
        {long_line, "long", 0, std::string(1018, 'a')},
        {std::string("k=v\0w\n", 6), "k", 0, "v"},
        {again, "d3", 0, "3"},
        {again, "d6", 0, "6"},
        {again + "d0=x\n", "d0", 0, "0"},
    };
    // Each file is read as a single call reads it, and within a pass over
    // the adapters, where the file is read once and its keys indexed.
    for (bool in_pass : {false, true}) {
        for (const Case& c : cases) {
            write_text(demo_path(), c.file);
            std::optional<cna::ReadOnce> pass;
            if (in_pass) pass.emplace();
            CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(kAgentPropertiesName);
            ASSERT_NE(fp, nullptr);
            for (int ask = 0; ask < 2; ++ask) {
                char buf[2048] = "junk";
                EXPECT_EQ(cnaDemoGetString(fp, c.key, buf, sizeof buf), c.status) << c.file << " / " << c.key;
                EXPECT_EQ(std::string(buf), c.value) << c.file << " / " << c.key << " in pass " << in_pass;
            }
            EXPECT_EQ(cnaPrefClosePreferenceFile(fp), 0);
        }
    }
    // Without a stream the reader takes the demo file.
    write_text(demo_path(), "k=v\n");
    ASSERT_NE(cnaPrefGetProperty(nullptr, "k"), nullptr);
    EXPECT_STREQ(cnaPrefGetProperty(nullptr, "k"), "v");
    EXPECT_EQ(cnaPrefGetProperty(nullptr, nullptr), nullptr);
}

TEST_F(PrefStore, TypedConversions) {
    sim_write(kSharedPropertiesPath,
              "b.TRUE=TRUE\nb.True=True\nb.FALSE=FALSE\nb.2=2\nb.0=0\nb.yes=yes\nb.neg=-3\n"
              "u.hex=0x10\nu.oct=010\nu.tail=12abc\nu.none=abc\nu.neg=-1\n"
              "i.neg=-5\nq.big=0x123456789a\n"
              "m.ok=0a1b2c3d4e5f\nm.colons=0a:1b:2c:3d:4e:5f\nm.short=0a1b2c\nm.bad=zz1b2c3d4e5f\n"
              "w.ok=2000001b32a0b0c1\nw.short=2000001b32a0\n"
              "ip.v4=192.168.1.10\nip.v6=fe80::1\nip.bad=not-an-address\n"
              "s.eight=12345678\ns.seven=1234567\n");
    struct BoolCase {
        const char* key;
        CNA_BOOLEAN value;
    } bools[] = {{"b.TRUE", 1}, {"b.True", 1}, {"b.FALSE", 0}, {"b.2", 1}, {"b.0", 0}, {"b.yes", 0}, {"b.neg", 1}};
    for (const BoolCase& c : bools) {
        CNA_BOOLEAN b = 7;
        EXPECT_EQ(cnaDemoGetBOOLEAN(nullptr, c.key, &b), 0u) << c.key;
        EXPECT_EQ(b, c.value) << c.key;
    }
    struct U32Case {
        const char* key;
        CNA_UINT32 value;
    } u32s[] = {{"u.hex", 16}, {"u.oct", 8}, {"u.tail", 12}, {"u.none", 0}, {"u.neg", 0xFFFFFFFFu}};
    for (const U32Case& c : u32s) {
        CNA_UINT32 u = 7;
        EXPECT_EQ(cnaDemoGetUINT32(nullptr, c.key, &u), 0u) << c.key;
        EXPECT_EQ(u, c.value) << c.key;
    }
    CNA_INT32 i = 0;
    EXPECT_EQ(cnaDemoGetINT32(nullptr, "i.neg", &i), 0u);
    EXPECT_EQ(i, -5);
    CNA_UINT64 q = 0;
    EXPECT_EQ(cnaDemoGetUINT64(nullptr, "q.big", &q), 0u);
    EXPECT_EQ(q, 0x123456789aull);
    CNA_UINT32 u = 7;
    EXPECT_EQ(cnaDemoGetUINT32(nullptr, "missing", &u), 25u);
    EXPECT_EQ(u, 0u);

    struct HexCase {
        const char* key;
        CNA_STATUS status;
        CNA_UINT8 first, last;
    } macs[] = {{"m.ok", 0, 0x0a, 0x5f}, {"m.colons", 25, 0, 0}, {"m.short", 25, 0, 0}, {"m.bad", 0, 0x00, 0x5f}};
    for (const HexCase& c : macs) {
        CNA_MACADDR mac;
        std::memset(&mac, 0xEE, sizeof mac);
        EXPECT_EQ(cnaDemoGetMACADDR(nullptr, c.key, &mac), c.status) << c.key;
        EXPECT_EQ(mac.Data[0], c.first) << c.key;
        EXPECT_EQ(mac.Data[5], c.last) << c.key;
        EXPECT_EQ(mac.reserved[0] | mac.reserved[1], 0) << c.key;
    }
    CNA_WWN wwn;
    EXPECT_EQ(cnaDemoGetWWN(nullptr, "w.ok", &wwn), 0u);
    EXPECT_EQ(wwn.Data[0], 0x20);
    EXPECT_EQ(wwn.Data[7], 0xc1);
    EXPECT_EQ(cnaDemoGetWWN(nullptr, "w.short", &wwn), 25u);
    EXPECT_EQ(wwn.Data[0], 0);

    struct IpCase {
        const char* key;
        CNA_STATUS status;
        CNA_UINT8 type, first;
    } ips[] = {{"ip.v4", 0, 1, 192}, {"ip.v6", 0, 2, 0xfe}, {"ip.bad", 0, 0, 0}, {"ip.missing", 25, 0, 0}};
    for (const IpCase& c : ips) {
        CNA_IPADDR ip;
        std::memset(&ip, 0xEE, sizeof ip);
        EXPECT_EQ(cnaDemoGetIPADDR(nullptr, c.key, &ip), c.status) << c.key;
        EXPECT_EQ(ip.Type, c.type) << c.key;
        EXPECT_EQ(ip.Data[0], c.first) << c.key;
        EXPECT_EQ(ip.Prefix | ip.ScopeID, 0u) << c.key;
    }

    char buf[8];
    EXPECT_EQ(cnaDemoGetString(nullptr, "s.eight", buf, sizeof buf), 2u);  // exactly the buffer size
    EXPECT_STREQ(buf, "1234567");
    EXPECT_EQ(cnaDemoGetString(nullptr, "s.seven", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "1234567");
    EXPECT_EQ(cnaDemoGetString(nullptr, "s.seven", buf, 0), 2u);
}

TEST_F(PrefStore, NoStoreGivesTwelve) {
    CNA_UINT32 u;
    CNA_MACADDR mac;
    char text[8];
    EXPECT_EQ(cnaDemoOpen(), nullptr);
    EXPECT_EQ(cnaDemoGetUINT32(nullptr, "k", &u), 12u);
    EXPECT_EQ(cnaDemoGetMACADDR(nullptr, "k", &mac), 12u);
    EXPECT_EQ(cnaDemoGetString(nullptr, "k", text, sizeof text), 12u);
    EXPECT_EQ(cnaDemoSetUINT32(nullptr, "k", 1, CNA_TRUE), 12u);
    EXPECT_EQ(cnaDemoSetString(nullptr, "k", "v", CNA_TRUE), 12u);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "k", "v"), -1);  // no demo file either
    EXPECT_FALSE(plat::exists(kSharedPropertiesPath));     // never created
    EXPECT_FALSE(plat::exists(kAgentPropertiesName));

    // Demo mode on reads the working directory's file, not the shared one.
    sim_write(kSharedPropertiesPath, "k=1\n");
    write_text(demo_path(), "k=2\n");
    gDemoEnabled = CNA_TRUE;
    EXPECT_EQ(cnaDemoGetUINT32(nullptr, "k", &u), 0u);
    EXPECT_EQ(u, 2u);
}

TEST_F(PrefStore, SetterRoundTrips) {
    sim_write(kSharedPropertiesPath, "u=0\n");
    CNA_PROP_FILE* fp = cnaDemoOpen();
    ASSERT_NE(fp, nullptr);
    const CNA_MACADDR mac = {{0x02, 0x4c, 0x56, 0x00, 0x10, 0xa1}, {0, 0}};
    const CNA_WWN wwn = {{0x20, 0x00, 0x00, 0x1b, 0x32, 0xa0, 0xb0, 0xc1}};
    CNA_IPADDR v4{}, v6{};
    v4.Type = 1;
    v4.Data[0] = 10, v4.Data[1] = 20, v4.Data[2] = 0, v4.Data[3] = 7;
    v6.Type = 2;
    v6.Data[0] = 0xfe, v6.Data[1] = 0x80, v6.Data[15] = 0x21;

    // Without append the key must exist: add each one first.
    for (const char* k : {"q", "i", "b", "w", "ip4", "ip6"}) ASSERT_EQ(cnaDemoSetString(fp, k, "x", CNA_TRUE), 0u);
    EXPECT_EQ(cnaDemoSetUINT32(fp, "u", 4000000000u, CNA_FALSE), 0u);
    EXPECT_EQ(cnaDemoSetUINT64(fp, "q", 0xFFFFFFFFFFull), 0u);
    EXPECT_EQ(cnaDemoSetINT32(fp, "i", -42), 0u);
    EXPECT_EQ(cnaDemoSetBOOLEAN(fp, "b", CNA_TRUE), 0u);
    EXPECT_EQ(cnaDemoSetString(fp, "s", "port one", CNA_TRUE), 0u);
    EXPECT_EQ(cnaDemoSetMACADDR(fp, "m", &mac, CNA_TRUE), 0u);
    EXPECT_EQ(cnaDemoSetWWN(fp, "w", &wwn), 0u);
    EXPECT_EQ(cnaDemoSetIPADDR(fp, "ip4", &v4), 0u);
    EXPECT_EQ(cnaDemoSetIPADDR(fp, "ip6", &v6), 0u);

    CNA_UINT32 u = 0;
    CNA_UINT64 q = 0;
    CNA_INT32 i = 0;
    CNA_BOOLEAN b = 0;
    char s[32];
    CNA_MACADDR m{};
    CNA_WWN w{};
    CNA_IPADDR a4{}, a6{};
    EXPECT_EQ(cnaDemoGetUINT32(fp, "u", &u), 0u);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(cnaDemoGetUINT64(fp, "q", &q), 0u);
    EXPECT_EQ(q, 0xFFFFFFFFFFull);
    EXPECT_EQ(cnaDemoGetINT32(fp, "i", &i), 0u);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(cnaDemoGetBOOLEAN(fp, "b", &b), 0u);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(cnaDemoGetString(fp, "s", s, sizeof s), 0u);
    EXPECT_STREQ(s, "port one");
    EXPECT_EQ(cnaDemoGetMACADDR(fp, "m", &m), 0u);
    EXPECT_EQ(std::memcmp(&m, &mac, sizeof m), 0);
    EXPECT_EQ(cnaDemoGetWWN(fp, "w", &w), 0u);
    EXPECT_EQ(std::memcmp(&w, &wwn, sizeof w), 0);
    EXPECT_EQ(cnaDemoGetIPADDR(fp, "ip4", &a4), 0u);
    EXPECT_EQ(std::memcmp(&a4, &v4, sizeof a4), 0);
    EXPECT_EQ(cnaDemoGetIPADDR(fp, "ip6", &a6), 0u);
    EXPECT_EQ(std::memcmp(&a6, &v6, sizeof a6), 0);
    cnaDemoClose(fp);
    EXPECT_EQ(sim_read(kSharedPropertiesPath),
              "u=4000000000\nq=1099511627775\ni=-42\nb=1\nw=2000001b32a0b0c1\nip4=10.20.0.7\n"
              "ip6=fe80:0000:0000:0000:0000:0000:0000:0021\ns=port one\nm=024c560010a1\n");
}

TEST_F(PrefStore, RewriteReplacesAppendsAndRefuses) {
    // Every matching line is replaced, the rest of it dropped; a last line
    // without newline gets one before the appended key.
    write_text(demo_path(), "a=1=old\r\nb=2\na=3\nc=4");
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "a", "9"), 0);
    EXPECT_EQ(read_text(demo_path()), "a=9\nb=2\na=9\nc=4");
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "d", "5"), 0);
    EXPECT_EQ(read_text(demo_path()), "a=9\nb=2\na=9\nc=4\nd=5\n");
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "e", "6"), 0);  // no empty line added
    EXPECT_EQ(read_text(demo_path()), "a=9\nb=2\na=9\nc=4\nd=5\ne=6\n");

    const std::string before = read_text(demo_path());
    gDemoEnabled = CNA_TRUE;
    // A missing key without append is written by no setter.
    EXPECT_EQ(cnaDemoSetUINT32(nullptr, "missing", 1, CNA_FALSE), 25u);
    EXPECT_EQ(cnaDemoSetString(nullptr, "missing", "v", CNA_FALSE), 25u);
    // A value that would add lines or keys is refused.
    for (const char* bad : {"x\nhost.demomode=1", "x\ry", "a=b", "\n"}) {
        EXPECT_EQ(cnaDemoSetString(nullptr, "b", bad, CNA_TRUE), 9u) << bad;
        EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", bad), -1) << bad;
    }
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "x=y", "1"), -1);
    // A line that would not read back whole.
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", std::string(1021, 'v').c_str()), -1);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", std::string(1020, 'v').c_str()), 0);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", "2"), 0);
    EXPECT_EQ(read_text(demo_path()), before);
}

// A set of an existing key judges that the key exists on the file as read
// under its lock, not on what this pass read before another writer took the
// key away.
TEST_F(PrefStore, ExistenceBeforeASetIsReadUnderTheLock) {
    write_text(demo_path(), "host.demomode=1\nk=1\nm=2\n");
    gDemoEnabled = CNA_TRUE;
    cna::ReadOnce pass;
    CNA_UINT32 v = 0;
    ASSERT_EQ(cnaDemoGetUINT32(nullptr, "k", &v), 0u);
    ASSERT_EQ(v, 1u);
    write_text(demo_path(), "host.demomode=1\nm=2\n");  // another writer's change
    EXPECT_EQ(cnaDemoSetUINT32(nullptr, "k", 5, CNA_FALSE), 25u);
    EXPECT_EQ(read_text(demo_path()), "host.demomode=1\nm=2\n");
    // All keys of one call or none: one missing key writes none of them.
    const cna::PropertyChange both[] = {{"m", "7"}, {"k", "8"}};
    EXPECT_EQ(cna::set_properties(nullptr, both, true), 1);
    EXPECT_EQ(read_text(demo_path()), "host.demomode=1\nm=2\n");
    EXPECT_EQ(cna::set_properties(nullptr, std::span(both, 1), true), 0);
    EXPECT_EQ(read_text(demo_path()), "host.demomode=1\nm=7\n");
}

TEST_F(PrefStore, FailedWriteLeavesTheOldFileWhole) {
    const std::string before = "host.cna.ethernet.hba.count=2\r\nalias=web\nlast=no newline";
    const std::string faults[] = {
        "* write * errno=ENOSPC",                   // the new file cannot be written
        "* read /etc/agent.properties errno=EIO",  // the old one cannot be read
        "* open * errno=EACCES after=2",            // the new file cannot be created
    };
    for (const std::string& f : faults) {
        sim_write(kSharedPropertiesPath, before);
        testsupport::sim_set_faults(f + "\n");
        EXPECT_EQ(cnaDemoSetString(nullptr, "alias", "db", CNA_TRUE), 25u) << f;
        testsupport::sim_set_faults("");
        EXPECT_EQ(sim_read(kSharedPropertiesPath), before) << f;
        std::vector<std::string> names;
        ASSERT_EQ(plat::list_dir("/etc", names), 0);
        for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << f << ": " << n;
    }
    // The stream stays usable after a write.
    sim_write(kSharedPropertiesPath, before);
    CNA_PROP_FILE* fp = cnaDemoOpen();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(cnaDemoSetString(fp, "alias", "db", CNA_FALSE), 0u);
    char text[8];
    EXPECT_EQ(cnaDemoGetString(fp, "alias", text, sizeof text), 0u);
    EXPECT_STREQ(text, "db");
    cnaDemoClose(fp);
}

// Another user who may rename names in /etc puts his file at the store's
// name while its new content is written, or as it is committed: the store's
// content never lands under his file's mode, the set fails, and nothing is
// left beside the store.
TEST_F(PrefStore, AStoreSwappedDuringItsRewriteIsNotReplaced) {
    constexpr const char* kTheirs = "/etc/theirs.properties";
    constexpr const char* kLog = "/var/pref-swap-test.log";
    ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
    ASSERT_EQ(cnaSetEventLogFile(kLog), 0u);
    ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_ERROR), 0u);
    for (const char* step : {"replace", "commit"}) {
        SCOPED_TRACE(step);
        std::remove(sim_path(kLog).c_str());
        sim_write(kSharedPropertiesPath, "host.cna.ethernet.hba.count=1\nalias=web\n");
        ASSERT_EQ(::chmod(sim_path(kSharedPropertiesPath).c_str(), 0600), 0);
        sim_write(kTheirs, "readable=1\n");
        ASSERT_EQ(::chmod(sim_path(kTheirs).c_str(), 0644), 0);
        testsupport::sim_set_faults(std::string("* ") + step + " agent.properties swap=" + kTheirs + "\n");
        EXPECT_EQ(cnaDemoSetString(nullptr, "alias", "db", CNA_TRUE), 25u);
        testsupport::sim_set_faults("");
        EXPECT_NE(read_text(sim_path(kLog)).find("Preference file agent.properties not written: it was replaced while "
                                                 "it was being updated"),
                  std::string::npos);
        EXPECT_EQ(sim_read(kSharedPropertiesPath), "readable=1\n");
        struct stat st {};
        ASSERT_EQ(::stat(sim_path(kSharedPropertiesPath).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        std::vector<std::string> names;
        ASSERT_EQ(plat::list_dir("/etc", names), 0);
        for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    }
    cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF);
    cnaSetEventLogFile("stderr");
    vnDestroyLock(gProcessLock);
    gProcessLock = nullptr;
}

TEST_F(PrefStore, OnlyAPlainFileOfThisUserOrRootIsAStore) {
    // A link (or a chain of them) at the store's name, a FIFO, or a file
    // others may write: none is read or rewritten, and what a link points
    // to stays byte for byte as it was.
    const std::string victim = dir_.file("victim");
    write_text(victim, "host.demomode=1\nsecret=1\n");
    std::filesystem::create_symlink(victim, dir_.file("hop"));
    std::filesystem::create_symlink(dir_.file("hop"), demo_path());
    EXPECT_EQ(cnaPrefOpenPreferenceFile(kAgentPropertiesName), nullptr);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "alias", "PWNED"), -1);
    cnaInitDemo();
    EXPECT_EQ(gDemoEnabled, CNA_FALSE);
    EXPECT_EQ(read_text(victim), "host.demomode=1\nsecret=1\n");
    std::filesystem::remove(demo_path());

    ASSERT_EQ(::mkfifo(demo_path().c_str(), 0666), 0);
    cnaInitDemo();  // returns at once: no writer needed
    EXPECT_EQ(gDemoEnabled, CNA_FALSE);
    std::filesystem::remove(demo_path());

    write_text(demo_path(), "host.demomode=1\n");
    std::filesystem::permissions(demo_path(), std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    cnaInitDemo();
    EXPECT_EQ(gDemoEnabled, CNA_FALSE);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "alias", "x"), -1);
    EXPECT_EQ(read_text(demo_path()), "host.demomode=1\n");
}

TEST_F(PrefStore, PlantedTemporaryNamesAndAHeldLockCostNoData) {
    write_text(demo_path(), "a=1\n");
    // Names a rewrite once used, planted by the hundred, are no obstacle.
    for (int pid = 1; pid <= 100; ++pid)
        write_text(dir_.file(std::string(kAgentPropertiesName) + "." + std::to_string(pid) + ".0.tmp"), "");
    const size_t planted = 101;
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", "2"), 0);
    EXPECT_EQ(read_text(demo_path()), "a=1\nb=2\n");
    size_t names = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++names;
    EXPECT_EQ(names, planted);  // nothing left beside the store

    // Another process holds the store's lock for good: the write gives up
    // after the bounded wait, reads go on.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(demo_path().c_str(), O_RDONLY);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", "3"), -1);
    const char* b = cnaPrefGetProperty(nullptr, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "2");
    (void)!::write(done[1], &c, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(cnaPrefSetProperty(nullptr, "b", "3"), 0);
    EXPECT_EQ(read_text(demo_path()), "a=1\nb=3\n");
}

TEST_F(PrefStore, TwoProcessesLoseNoKey) {
    sim_write(kSharedPropertiesPath, "host.cna.ethernet.hba.count=0\n");
    constexpr int kKeys = 500;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failed = 0;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "host.cna.ethernet.hba." + std::to_string(c) + ".key." + std::to_string(k);
                if (cnaDemoSetUINT32(nullptr, key.c_str(), static_cast<CNA_UINT32>(k), CNA_TRUE) != 0) ++failed;
            }
            ::_exit(failed ? 1 : 0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CNA_PROP_FILE* fp = cnaDemoOpen();
    ASSERT_NE(fp, nullptr);
    int found = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "host.cna.ethernet.hba." + std::to_string(c) + ".key." + std::to_string(k);
            CNA_UINT32 v = 0;
            if (cnaDemoGetUINT32(fp, key.c_str(), &v) == 0 && v == static_cast<CNA_UINT32>(k)) ++found;
        }
    cnaDemoClose(fp);
    EXPECT_EQ(found, 2 * kKeys);
    EXPECT_EQ(testsupport::split_lines(sim_read(kSharedPropertiesPath)).size(), 2u * kKeys + 1);
}

}  // namespace
