// Runs as root in a working folder every user may write to: names another
// user plants there (links, link chains swapped at the last moment, FIFOs)
// never make the program write through them or wait on them, and each demo
// port writes its own keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::DemoHost;
using e2e::SimHost;
using testsupport::read_text;
using testsupport::TempDir;
using testsupport::write_text;

namespace fs = std::filesystem;

const std::string kVictimText = "root's secret\n";

// A root-owned 0600 file outside the working folder.
std::string make_victim(const TempDir& dir) {
    const std::string victim = dir.file("victim");
    write_text(victim, kVictimText);
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    return victim;
}

// The host's working folder, open to every user as /tmp is (sticky). The
// host goes, with its semaphore sets, when the program ends.
const SimHost& open_host() {
    static const SimHost host({});
    static const bool opened = [] {
        fs::permissions(fs::path(host.root()).parent_path(), fs::perms::all | fs::perms::sticky_bit,
                        fs::perm_options::replace);
        return true;
    }();
    (void)opened;
    return host;
}

std::string cwd_file(const SimHost& host, const std::string& name) {
    return (fs::path(host.root()).parent_path() / name).string();
}

std::string demo_store() { return read_text(std::string(LANVORA_SOURCE_DIR) + "/demo/agent.properties"); }

TEST(PlantedFilesE2E, EachDemoPortWritesItsOwnKeys) {
    const DemoHost demo;
    const std::string before = read_text(demo.folder() + "/agent.properties");
    for (const char* port : {"2", "4"}) {
        const auto r = demo.lanvora({"-n", port, "Port_Alias", "X"});
        EXPECT_EQ(r.exit_code, 0) << port << r.out << r.err;
    }
    const std::string after = read_text(demo.folder() + "/agent.properties");
    std::string expected = before;
    for (const char* key : {"hba.0.port.1.port.alias=", "hba.1.port.1.port.alias="}) {
        const size_t at = expected.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t value = at + std::string(key).size();
        expected.replace(value, expected.find('\n', value) - value, "X");
    }
    EXPECT_EQ(after, expected);
}

TEST(PlantedFilesE2E, SaveNeverWritesThroughAPlantedName) {
    const SimHost& host = open_host();
    TempDir outside;
    const std::string victim = make_victim(outside);
    const std::string link = cwd_file(host, "saved-link.xml");
    fs::create_symlink(victim, link);
    const std::string fifo = cwd_file(host, "saved-fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& name : {link, fifo}) {
        const auto r = host.lanvora({"-save", name});
        EXPECT_EQ(r.exit_code, 110) << name << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("That filename is invalid."), std::string::npos) << r.out << r.err;
    }
    EXPECT_EQ(read_text(victim), kVictimText);
    EXPECT_TRUE(fs::is_symlink(link));
    // A device, named where no host folder stands in for /dev.
    const auto full = testsupport::run_program("lanvora", {"-save", "/dev/full"}, host.root(), "", "/dev");
    EXPECT_EQ(full.exit_code, 110) << full.out << full.err;
    EXPECT_EQ(full.out.find("Successfully saved"), std::string::npos) << full.out;

    // A file that cannot be put in place fails with the failure line and
    // leaves neither the old file changed nor a temporary file.
    const std::string saved = cwd_file(host, "saved.xml");
    write_text(saved, "old\n");
    write_text(host.root() + "/sim/faults", "* rename saved.xml errno=ENOSPC\n");
    auto r = host.lanvora({"-save", saved});
    EXPECT_EQ(r.exit_code, 125) << r.out << r.err;
    EXPECT_NE(r.out.find("Failed to save this Host info to file " + saved + "."), std::string::npos) << r.out;
    EXPECT_EQ(read_text(saved), "old\n");
    write_text(host.root() + "/sim/faults", "");
    r = host.lanvora({"-save", saved});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_text(saved), "<Host>\n</Host>\n");
    for (const auto& e : fs::directory_iterator(fs::path(saved).parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(PlantedFilesE2E, DemoStoreBehindALinkChainIsNoStore) {
    const SimHost& host = open_host();
    TempDir outside;
    // The victim holds a demo store: a followed link would turn demo mode on
    // and rewrite it.
    const std::string victim = make_victim(outside);
    write_text(victim, demo_store());
    const std::string store = cwd_file(host, "agent.properties");
    fs::create_symlink(victim, cwd_file(host, "hop"));
    fs::create_symlink(cwd_file(host, "hop"), store);
    // Demo mode stays off: the host's own adapter is asked instead.
    const auto r = host.lanvora({"-nh", "1", "CNA_Alias", "PWNED"});
    EXPECT_EQ(r.out.find("VN4CA21830017"), std::string::npos) << r.out;
    EXPECT_EQ(read_text(victim), demo_store());
    EXPECT_TRUE(fs::is_symlink(store));
    fs::remove(store);
    fs::remove(cwd_file(host, "hop"));
}

TEST(PlantedFilesE2E, ALinkSwappedInJustBeforeTheRenameIsReplacedNotFollowed) {
    const SimHost& host = open_host();
    TempDir outside;
    const std::string victim = make_victim(outside);
    const std::string store = cwd_file(host, "agent.properties");
    write_text(store, demo_store());
    // Another user wins the race: the store's name is a link to the victim
    // when the new store is renamed over it.
    write_text(host.root() + "/sim/faults", "* rename agent.properties link=" + victim + "\n");
    const auto r = host.lanvora({"-nh", "1", "CNA_Alias", "PWNED"});
    write_text(host.root() + "/sim/faults", "");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_text(victim), kVictimText);
    EXPECT_FALSE(fs::is_symlink(store));
    EXPECT_NE(read_text(store).find("alias=PWNED"), std::string::npos);
    fs::remove(store);
}

TEST(PlantedFilesE2E, AFifoAtAStorePathIsNoStoreAndNoWait) {
    const SimHost& host = open_host();
    for (const std::string& fifo : {cwd_file(host, "agent.properties"), host.root() + "/etc/agent.properties"}) {
        const std::string kept = fifo + ".kept";
        const bool had = fs::exists(fifo);
        if (had) fs::rename(fifo, kept);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0) << fifo;
        const auto r = host.lanvora({"-i"});
        EXPECT_EQ(r.exit_code, 0) << fifo << r.out << r.err;
        fs::remove(fifo);
        if (had) fs::rename(kept, fifo);
    }
}

}  // namespace
