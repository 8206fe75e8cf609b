// A reset puts back a host changed in any way: after its first resets it
// looks only at what changed (the kernel's notices on the host's folders),
// and must still find every kind of change a test or its programs make.
#include "host_cache.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Every entry below `root`: kind and, for a file, which file it is (a copy
// of the pristine host shares them), for a link, where it points.
std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = it->path().string().substr(root.size());
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode))
            out[rel] = "link " + fs::read_symlink(it->path(), ec).string();
        else if (S_ISDIR(st.st_mode))
            out[rel] = "folder";
        else
            out[rel] = "file " + std::to_string(st.st_ino);
    }
    return out;
}

// A folder with one file, made aside and moved to `to`.
void move_in_folder(const std::string& to) {
    const std::string aside = to + ".aside";
    fs::create_directories(aside);
    write_text(aside + "/driver", "other\n");
    fs::rename(aside, to);
}

TEST(SimHostReset, EveryKindOfChangeIsPutRight) {
    // The host as a fresh copy of the same pristine host has it.
    TempDir dir;
    hostcache::Host fresh(dir.path() + "/fresh", {});
    const auto want = tree(fresh.root());
    ASSERT_GT(want.size(), 100u);

    int held = -1;  // a folder of the host kept open over a reset
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a file replaced", [] { sim_write("/etc/hostname", "changed\n"); }},
        {"a file removed", [] { fs::remove(sim_path("/etc/hostname")); }},
        {"a file added deep down", [] { write_text(sim_path("/sim/if/eth1/extra"), "1\n"); }},
        {"a file moved to another folder", [] { fs::rename(sim_path("/etc/hostname"), sim_path("/sim/hostname")); }},
        {"a folder added", [] { fs::create_directories(sim_path("/new/deeper")); }},
        {"a folder removed", [] { fs::remove_all(sim_path("/sim/if/eth1")); }},
        {"a folder removed and made again with other content",
         [] {
             fs::remove_all(sim_path("/sim/if/eth1"));
             fs::create_directories(sim_path("/sim/if/eth1"));
             write_text(sim_path("/sim/if/eth1/driver"), "other\n");
         }},
        // The kernel tells of its removal only once it is closed.
        {"a folder removed while open and made again",
         [&held] {
             held = ::open(sim_path("/sim/if/eth2").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             fs::remove_all(sim_path("/sim/if/eth2"));
             fs::create_directories(sim_path("/sim/if/eth2"));
             write_text(sim_path("/sim/if/eth2/driver"), "other\n");
         }},
        {"a folder moved away and another moved in",
         [] {
             fs::rename(sim_path("/sim/if/eth3"), sim_path("/sim/if/gone"));
             move_in_folder(sim_path("/sim/if/eth3"));
         }},
        {"a link pointing elsewhere",
         [] {
             const std::string link = sim_path("/sys/bus/pci/devices/0000:02:00.0");
             fs::remove(link);
             fs::create_symlink("../../../devices/elsewhere", link);
         }},
        {"a folder changed after a folder above it was moved in",
         [] {
             move_in_folder(sim_path("/sim/if/eth4.new"));
             fs::remove_all(sim_path("/sim/if/eth4"));
             fs::rename(sim_path("/sim/if/eth4.new"), sim_path("/sim/if/eth4"));
             write_text(sim_path("/sim/if/eth4/more"), "1\n");
         }},
    };
    // Each change twice: the first resets mend the whole host, later ones
    // only what the notices name.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            reset_sim_host();
            c.change();
            reset_sim_host();
            EXPECT_EQ(tree(sim_host()), want);
            if (held >= 0) ::close(held);
            held = -1;
        }
    }
}

}  // namespace
