// A simulated host held in memory (the fuzz harness's choice): it answers as
// the host on the disk does, keeps every change away from the disk, and is put
// back whole by a reset.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost.h"
#include "testsupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One generated host per process, read into memory before the seam's first
// use; every test starts from it as generated.
const std::string& host() {
    // Members initialise in declaration order, so dir must stay above root, whose path comes from
    // it. The destructor body runs before the members are destroyed, so the semaphore sets are
    // removed while dir still exists.
    struct Host {
        testsupport::TempDir dir;
        std::string root = dir.file("host");
        Host() {
            plat::sim::HostOptions opt;
            std::string err;
            // The host has to be generated on the disk under root before use_memory_host can load
            // it from there; a failure of either step throws out of host().
            if (!plat::sim::generate_host(root, opt, err)) throw std::runtime_error(err);
            ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
            if (!plat::sim::use_memory_host(root, err)) throw std::runtime_error(err);
        }
        ~Host() { plat::sim::remove_host_semaphore_sets(root); }
    };
    // Built on the first call only; if the constructor throws, h stays unbuilt and the next call
    // tries again. The reset below runs on every call, so calling host() first gives a test the
    // generated state whatever ran before it, and calling it again in mid-test would discard that
    // test's changes.
    static Host h;
    plat::sim::reset_memory_host();
    return h.root;
}

// Reads with a plain ifstream, past the plat calls, so a test can compare the real file with what
// seam() returns. A file that cannot be opened gives an empty string, with no failure recorded.
std::string disk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// EXPECT rather than ASSERT, since a fatal assertion needs a function returning void; a failed
// read is recorded and the test goes on with whatever out holds.
std::string seam(const std::string& path) {
    std::string out;
    EXPECT_EQ(plat::read_file(path, out), 0) << path;
    return out;
}

const char* const kKestraFlash = "/sys/class/net/eth3/device/flash";
constexpr uint64_t kSector = 0x10000;  // a sector of the Kestra adapter's flash

std::string flash_at(uint64_t off, size_t len) {
    plat::Fd f = plat::Fd::open(kKestraFlash, O_RDONLY);
    std::string out(len, '\0');
    EXPECT_EQ(plat::pread(f.get(), out.data(), len, off), static_cast<ssize_t>(len));
    return out;
}

// Erasing is a 16-byte write: the ten characters of the text followed by six zero bytes, with the
// file offset choosing the sector. A failed ASSERT here leaves only this helper, and the calling
// test carries on.
void erase_sector(uint64_t off) {
    plat::Fd f = plat::Fd::open(kKestraFlash, O_WRONLY);
    char cmd[16] = "0xdeadbeef";
    ASSERT_EQ(plat::pwrite(f.get(), cmd, sizeof cmd, off), static_cast<ssize_t>(sizeof cmd));
}

}  // namespace

TEST(MemoryHost, AnswersWhatTheHostOnTheDiskHolds) {
    const std::string root = host();
    ASSERT_TRUE(plat::is_simulated());
    for (const char* path : {"/proc/net/dev", "/sys/class/net/eth3/device/sim_adapter", "/etc/group"})
        EXPECT_EQ(seam(path), disk(root + path)) << path;

    std::vector<std::string> names, expected;
    ASSERT_EQ(plat::list_dir("/sys/class/net", names), 0);
    for (const auto& e : fs::directory_iterator(root + "/sys/class/net")) expected.push_back(e.path().filename().string());
    // directory_iterator gives names in no set order, so the expected side is sorted; names is
    // compared as returned, which makes sorted output part of what list_dir must deliver.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // Through the device's link, as the driver's files are found.
    std::string target;
    ASSERT_EQ(plat::read_link("/sys/class/net/eth3/device", target), 0);
    EXPECT_EQ(target, fs::read_symlink(root + "/sys/class/net/eth3/device").string());
    EXPECT_TRUE(plat::is_dir("/sys/class/net/eth3/device"));

    // The flash attribute reads the adapter's image.
    const std::string image = disk(root + "/sim/adapters/kestra0/flash.bin");
    ASSERT_GE(image.size(), 3 * kSector);
    // The 32 bytes start 8 before the first sector boundary, at 0xFFF8, and end at 0x10017, so the
    // read takes 8 bytes from one sector and 24 from the next.
    EXPECT_EQ(flash_at(kSector - 8, 32), image.substr(kSector - 8, 32));
}

TEST(MemoryHost, ChangesNeverReachTheDiskAndAResetPutsEverythingBack) {
    const std::string root = host();
    const std::string image_path = root + "/sim/adapters/kestra0/flash.bin";
    const std::string image = disk(image_path);
    const std::string group = seam("/etc/group");
    const uint64_t start = plat::monotonic_ms();

    erase_sector(2 * kSector);
    EXPECT_EQ(flash_at(2 * kSector, 64), std::string(64, '\xFF'));
    ASSERT_EQ(plat::write_file(root + "/made", "new"), 0);
    ASSERT_EQ(plat::make_dir(root + "/folder"), 0);
    ASSERT_EQ(plat::append_file("/etc/group", "extra:x:9:\n"), 0);
    ASSERT_EQ(plat::rename_file("/proc/net/dev", "/proc/net/dev.old"), 0);
    // The clock is simulated: the sleep moves it by exactly 5000 ms, and the equality below would
    // fail if real time were added to it.
    plat::sleep_ms(5000);
    EXPECT_EQ(plat::monotonic_ms(), start + 5000);

    // The disk holds the host as generated.
    EXPECT_EQ(disk(image_path), image);
    EXPECT_FALSE(fs::exists(root + "/made"));
    EXPECT_FALSE(fs::exists(root + "/folder"));
    EXPECT_EQ(disk(root + "/etc/group"), group);
    EXPECT_TRUE(fs::exists(root + "/proc/net/dev"));

    plat::sim::reset_memory_host();
    EXPECT_EQ(flash_at(2 * kSector, 64), image.substr(2 * kSector, 64));
    EXPECT_FALSE(plat::exists(root + "/made"));
    EXPECT_FALSE(plat::exists(root + "/folder"));
    EXPECT_EQ(seam("/etc/group"), group);
    EXPECT_TRUE(plat::exists("/proc/net/dev"));
    EXPECT_FALSE(plat::exists("/proc/net/dev.old"));
    EXPECT_EQ(plat::monotonic_ms(), start);
}

TEST(MemoryHost, ADescriptorKeptOpenSeesTheFileAsPutBack) {
    const std::string root = host();
    plat::Fd f = plat::Fd::open("/etc/group", O_RDWR);
    ASSERT_TRUE(f);
    const std::string before = seam("/etc/group");
    // Overwrites four bytes in place without changing the length, so before.size() still fits the
    // read after the reset. The descriptor is opened before the reset and used after it: it must
    // show the restored bytes and still be the same file as the path, not a detached copy.
    ASSERT_EQ(plat::pwrite(f.get(), "XXXX", 4, 0), 4);
    EXPECT_EQ(seam("/etc/group").substr(0, 4), "XXXX");
    plat::sim::reset_memory_host();
    std::string now(before.size(), '\0');
    ASSERT_EQ(plat::pread(f.get(), now.data(), now.size(), 0), static_cast<ssize_t>(now.size()));
    EXPECT_EQ(now, before);
    EXPECT_TRUE(plat::same_file(f.get(), "/etc/group"));
}

TEST(MemoryHost, FileCallsKeepTheSystemsRules) {
    const std::string root = host();
    const std::string file = root + "/f";
    ASSERT_EQ(plat::write_file(file, "abcdef"), 0);
    struct Case {
        const char* what;
        std::string path;
        int flags;
        int expect;  // the open's result when negative
    };
    const Case cases[] = {
        {"missing", root + "/none", O_RDONLY, -ENOENT},
        {"created in a missing folder", root + "/none/f", O_WRONLY | O_CREAT, -ENOENT},
        {"exclusive over a file", file, O_WRONLY | O_CREAT | O_EXCL, -EEXIST},
        {"a link without following", "/sys/class/net/eth3/device", O_RDONLY | O_NOFOLLOW, -ELOOP},
        {"a folder for writing", root + "/sys", O_WRONLY, -EISDIR},
        {"a file as a folder", file + "/x", O_RDONLY, -ENOTDIR},
        {"through ..", root + "/sys/../f", O_RDONLY, 0},
    };
    for (const Case& c : cases) {
        plat::Fd f = plat::Fd::open(c.path, c.flags);
        EXPECT_EQ(f ? 0 : f.error(), c.expect) << c.what;
    }

    // Kept open across the append, the gap write and the truncating rewrite below. The pread
    // through it at offset 5 returns 0 only if write_file shortens this same file; a rewrite that
    // put a new file in its place would leave the old 11 bytes here, and the read would still give
    // one.
    plat::Fd ro = plat::Fd::open(file, O_RDONLY);
    ASSERT_TRUE(ro);
    EXPECT_EQ(plat::write(ro.get(), "x", 1), -EBADF);
    EXPECT_TRUE(plat::is_regular_file(ro.get()));
    EXPECT_EQ(plat::lock_file(ro.get(), true), 0);
    EXPECT_EQ(plat::unlock_file(ro.get()), 0);

    ASSERT_EQ(plat::append_file(file, "gh"), 0);
    EXPECT_EQ(seam(file), "abcdefgh");
    {
        plat::Fd w = plat::Fd::open(file, O_RDWR);
        ASSERT_EQ(plat::pwrite(w.get(), "Z", 1, 10), 1);  // past the end: a gap of zeros
    }
    // Eight bytes after the append and Z at offset 10 leave offsets 8 and 9 as zeros, 11 bytes in
    // all. The explicit length keeps std::string from stopping at the first zero.
    EXPECT_EQ(seam(file), std::string("abcdefgh\0\0Z", 11));
    uint64_t size = 0;
    ASSERT_EQ(plat::file_size(file, size), 0);
    EXPECT_EQ(size, 11u);
    ASSERT_EQ(plat::write_file(file, "1"), 0);  // truncates
    EXPECT_EQ(seam(file), "1");
    char past = 0;
    EXPECT_EQ(plat::pread(ro.get(), &past, 1, 5), 0);  // the same open file, now shorter

    ASSERT_EQ(plat::rename_file(file, root + "/g"), 0);
    EXPECT_FALSE(plat::exists(file));
    EXPECT_EQ(seam(root + "/g"), "1");
    EXPECT_EQ(plat::remove_file(root + "/g"), 0);
    EXPECT_EQ(plat::remove_file(root + "/g"), -ENOENT);
    EXPECT_EQ(plat::remove_file(root + "/sys"), -EISDIR);
}

TEST(MemoryHost, SemaphoreKeysAreListedOnTheDiskSoTheSetsCanBeRemoved) {
    const std::string root = host();
    const int id = plat::sem_get(0x4D45, 1, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    plat::sim::reset_memory_host();  // a reset does not forget the set
    // Expects exactly one set, the one made above, so another test that left a set under this root
    // would break the count.
    const std::vector<int> removed = plat::sim::remove_host_semaphore_sets(root);
    EXPECT_EQ(removed.size(), 1u);
    struct semid_ds ds {};
    // Asks the system directly by id, past the plat calls; semctl fails for an id whose set has
    // been removed.
    EXPECT_NE(::semctl(id, 0, IPC_STAT, &ds), 0) << "the set is still there";
}

TEST(MemoryHost, APathThroughALinkFollowsTheLinkAsItIsNow) {
    const std::string root = host();
    // The PCI configuration space differs between the two functions.
    const std::string attr = "/sys/class/net/eth3/device/config";
    const std::string eth3 = seam(attr);  // looked up once through eth3's device link
    const std::string eth4 = disk(root + "/sys/class/net/eth4/device/config");
    // If the two were equal, the later comparisons could not tell which device the path reached.
    ASSERT_NE(eth3, eth4);
    ASSERT_EQ(plat::rename_file("/sys/class/net/eth3/device", "/sys/class/net/eth3/moved"), 0);
    EXPECT_FALSE(plat::exists(attr));
    // eth4's device link put in its place: the same path now leads there.
    ASSERT_EQ(plat::rename_file("/sys/class/net/eth4/device", "/sys/class/net/eth3/device"), 0);
    EXPECT_EQ(seam(attr), eth4);
    plat::sim::reset_memory_host();
    EXPECT_EQ(seam(attr), eth3);
    EXPECT_FALSE(plat::exists("/sys/class/net/eth3/moved"));
}

TEST(MemoryHost, AResetPutsBackAFolderAndThePathsThroughIt) {
    host();
    const std::string dev = seam("/proc/net/dev");  // found once through its folder
    // The files move with their folder: dev must answer under the new name and no longer under the
    // old, though it was found there before.
    ASSERT_EQ(plat::rename_file("/proc/net", "/proc/net.old"), 0);
    EXPECT_FALSE(plat::exists("/proc/net/dev"));
    EXPECT_EQ(seam("/proc/net.old/dev"), dev);
    // A plain file in the folder's place.
    ASSERT_EQ(plat::write_file("/proc/net", "not a folder"), 0);
    EXPECT_FALSE(plat::exists("/proc/net/dev"));
    plat::sim::reset_memory_host();
    EXPECT_EQ(seam("/proc/net/dev"), dev);
    EXPECT_FALSE(plat::exists("/proc/net.old/dev"));
    // A reset that puts back plain files only leaves paths leading as before.
    ASSERT_EQ(plat::remove_file("/proc/net/dev"), 0);
    EXPECT_FALSE(plat::exists("/proc/net/dev"));
    plat::sim::reset_memory_host();
    EXPECT_EQ(seam("/proc/net/dev"), dev);
}

TEST(MemoryHost, AFileMadeSinceTheLoadIsFoundByEveryPathToIt) {
    host();
    const std::string dev = seam("/proc/net/dev");
    ASSERT_EQ(plat::write_file("/proc/net/made", "one"), 0);
    for (const char* path : {"/proc/net/made", "/proc/./net/made", "/proc/net/../net/made", "/proc/net//made"})
        EXPECT_EQ(seam(path), "one") << path;
    // Renamed over a file of the host, then made again under its name.
    ASSERT_EQ(plat::rename_file("/proc/net/made", "/proc/net/dev"), 0);
    EXPECT_FALSE(plat::exists("/proc/net/made"));
    EXPECT_EQ(seam("/proc/./net/dev"), "one");
    // The rename freed this name, so the write makes a new file, and the path through .. must find
    // "two" and not the "one" that moved to dev.
    ASSERT_EQ(plat::write_file("/proc/net/made", "two"), 0);
    EXPECT_EQ(seam("/proc/net/../net/made"), "two");
    // And renamed over a file made since the load.
    ASSERT_EQ(plat::write_file("/proc/net/other", "three"), 0);
    ASSERT_EQ(plat::rename_file("/proc/net/other", "/proc/net/made"), 0);
    EXPECT_EQ(seam("/proc/net/made"), "three");
    EXPECT_FALSE(plat::exists("/proc/net/other"));
    plat::sim::reset_memory_host();
    EXPECT_FALSE(plat::exists("/proc/net/made"));
    EXPECT_FALSE(plat::exists("/proc/./net/made"));
    EXPECT_EQ(seam("/proc/net/dev"), dev);
}

// What a rewrite makes (a temporary file of a new name, renamed over the
// file) lasts until the reset, round after round, and leaves nothing behind.
TEST(MemoryHost, AFileReplacedInItsFolderIsGoneAfterEveryReset) {
    host();
    auto listing = [] {
        std::vector<std::string> names;
        EXPECT_EQ(plat::list_dir("/etc", names), 0);
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> loaded = listing();
    std::vector<std::string> with_file = loaded;
    with_file.insert(std::upper_bound(with_file.begin(), with_file.end(), "made.conf"), "made.conf");
    for (int round = 0; round < 3; ++round) {
        // The first pass creates made.conf and the second replaces it, so both cases of a commit
        // run in every round.
        for (const std::string text : {"one", "two"}) {
            plat::Replacement r;
            ASSERT_EQ(r.begin("/etc/made.conf"), 0);
            ASSERT_EQ(r.write(text), 0);
            ASSERT_EQ(r.commit(), 0);
            EXPECT_EQ(seam("/etc/made.conf"), text);
            EXPECT_EQ(seam("/etc/./made.conf"), text);
        }
        // Equality with the loaded names plus one also shows that the two commits left no
        // temporary file in the folder.
        EXPECT_EQ(listing(), with_file) << "round " << round;
        plat::sim::reset_memory_host();
        EXPECT_FALSE(plat::exists("/etc/made.conf"));
        EXPECT_FALSE(plat::exists("/etc/./made.conf"));
        EXPECT_EQ(listing(), loaded) << "round " << round;
    }
}
