// The host's files read as outside input: whatever stands at one of them
// that is not a plain file (a FIFO, a device, a folder) reads as a missing
// file, at once; a link to a plain file still reads.
#include "cna/cna_descfile.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_status.h"
#include "framework/hostos.h"
#include "platform/platform.h"

#include "descfile_testing.h"
#include "fifo_watch.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string release() {
    char text[128] = "uname only";
    GetLinuxDistributionType(text, sizeof text);
    return text;
}

std::string description() {
    char text[64] = {};
    cnaGetInterfaceDescription(0x1077, 0x3733, 0x8020, text, sizeof text);
    return text;
}

// What eth1's block takes from the resolver's file, the DHCP lease and the
// interface script.
std::string ip_block() {
    CNA_IF_IP_PROPERTIES* b = nullptr;
    if (cnaGetIPProperties("eth1", &b) != 0 || b == nullptr) return "no block";
    const std::string text = "dns " + std::to_string(b->DNSServerCount) + ", dhcp servers " +
                             std::to_string(b->DHCPServerCount) + ", dhcp " + std::to_string(b->IPv4DHCPEnabled);
    cnaFreeMem(b);
    return text;
}

std::string group_member() { return ValidateSystemUser("alice", "wheel") == 0 ? "member" : "not"; }

std::string host_address() {
    uint8_t a[4] = {};
    if (!plat::lookup_ipv4("peer", a)) return "unknown";
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::string proc_table() {
    std::string text;
    return plat::read_file("/proc/net/dev", text) == 0 ? text : "unread";
}

// What `observe` answers; a reader held on the FIFO at `path` fails the
// test (after the first, the others are let go at once).
std::string unheld(const std::string& path, std::string (*observe)()) {
    static bool held_before = false;
    auto run = std::async(std::launch::async, observe);
    if (!testsupport::done_unheld(run, path, std::chrono::seconds(held_before ? 1 : 30))) {
        held_before = true;
        ADD_FAILURE() << "the read of " << path << " waited on a FIFO";
    }
    return run.get();
}

// The library, loaded for one host.
struct Loaded {
    Loaded() { cnaLoadLibrary(); }
    ~Loaded() { cnaFreeLibrary(); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

TEST(SystemFiles, AnythingButAPlainFileReadsAsMissingAndALinkToOneReads) {
    const std::string description_file =
        descfile_testing::encipher("0x3733,0x1077,CHX8020,Velnor R4V Dual Port 10GbE\n");
    const struct Reader {
        const char* path;
        std::string plain;
        std::string (*observe)();
    } readers[] = {
        {"/etc/SuSE-release", "SUSE Linux Enterprise Server 15\n", release},
        {"/etc/redhat-release", "Red Hat Enterprise Linux 9\n", release},
        {"install/adapters.properties", description_file, description},
        {"/etc/adapters.properties", description_file, description},
        {"/etc/resolv.conf", "nameserver 192.0.2.99\n", ip_block},
        {"/var/lib/dhclient/dhclient-eth1.leases", "option dhcp-server-identifier 192.0.2.7;\n", ip_block},
        {"/etc/sysconfig/network-scripts/ifcfg-eth1", "BOOTPROTO=static\n", ip_block},
        {"/etc/group", "wheel:x:10:alice\n", group_member},
        {"/etc/hosts", "192.0.2.77 peer\n", host_address},
        {"/proc/net/dev", "Inter-|   Receive\n", proc_table},
    };
    const struct Stand {
        const char* what;
        void (*put)(const std::string& host_path);
    } others[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }},
        {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.path);
        testsupport::reset_sim_host();
        const Loaded library;
        const std::string at = testsupport::sim_path(r.path);
        testsupport::sim_write(r.path, r.plain);
        const std::string present = r.observe();
        fs::remove(at);
        const std::string missing = r.observe();
        ASSERT_NE(present, missing);
        for (const Stand& s : others) {
            s.put(at);
            EXPECT_EQ(unheld(at, r.observe), missing) << s.what;
            fs::remove_all(at);
        }
        // /etc/resolv.conf is often a link to a file the resolver keeps.
        testsupport::sim_write(std::string(r.path) + ".kept", r.plain);
        fs::create_symlink(fs::path(at).filename().string() + ".kept", at);
        EXPECT_EQ(r.observe(), present) << "link to a plain file";
    }
}

}  // namespace
