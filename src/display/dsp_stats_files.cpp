// Baseline files of the statistics: their signature, their names in the
// user's private folder, and how one is stored and read back.
//
// Baselines live in a folder of their own per real user below /tmp. A file
// of a predictable name straight in /tmp could be planted as a link by any
// local user, and a run as root would then write through it.
#include "display/dsp_stats.h"

#include "framework/hostos.h"
#include "framework/tracen.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace dsp_stats {

const char* private_folder(unsigned uid, char* buffer, size_t size) {
    std::snprintf(buffer, size, "/tmp/lnavora-stats-%u", uid);
    return buffer;
}

bool private_folder_usable(bool is_folder, unsigned owner, unsigned mode, unsigned uid) {
    return is_folder && owner == uid && (mode & 077) == 0;
}

}  // namespace dsp_stats

namespace {

using plat::Fd;

constexpr int kOsCode = 2;

char set_letter(int set) {
    switch (set) {
    case 1: return 'x';
    case 2: return 'v';
    case 4: return 't';
    case 5: return 'n';
    default:
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected stats type %lld\n", static_cast<long long>(set));
        return '?';
    }
}

// The user's private folder when it may be used (made first when `make`);
// empty, with the reason traced, otherwise.
std::string usable_folder(bool make) {
    char buffer[64];
    const unsigned uid = plat::real_uid();
    const std::string folder = dsp_stats::private_folder(uid, buffer, sizeof buffer);
    if (make) {
        const int rc = plat::make_dir(folder, 0700);
        if (rc < 0 && rc != -EEXIST) {
            TRACEN_LOG(TRACEN_LEVEL_EVENT, "Unable to create the statistics folder %s (%s)\n", folder.c_str(),
                       std::strerror(-rc));
            return {};
        }
    }
    Fd dir(plat::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "No usable statistics folder %s (%s)\n", folder.c_str(),
                   std::strerror(-dir.get()));
        return {};
    }
    unsigned owner = 0, mode = 0;
    if (plat::file_owner(dir.get(), owner) < 0 || plat::file_mode(dir.get(), mode) < 0) return {};
    if (make && owner != uid) {
        // Another user made the folder first: only that user can clear it.
        std::string name;
        if (!plat::user_name(owner, name)) name = std::to_string(owner);
        TRACEN_LOG(TRACEN_LEVEL_USER, "The statistics folder %s belongs to another user (%s, uid %u).\n",
                   folder.c_str(), name.c_str(), owner);
        return {};
    }
    if (!dsp_stats::private_folder_usable(true, owner, mode, uid)) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "The statistics folder %s is not private (owner %u, mode %o): not used\n",
                   folder.c_str(), owner, mode);
        return {};
    }
    return folder;
}

// The file name's folder part must be the private folder as checked now.
bool in_folder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos;
}

}  // namespace

int cfi_mksign(CFI_STATS_SIGN* signature, const CNA_MACADDR* mac, int instance, int set) {
    if (signature == nullptr || mac == nullptr || instance < 0) return 1;
    *signature = CFI_STATS_SIGN{};
    signature->unique = cfi_UNIQUE;
    std::memcpy(signature->mac, mac->Data, sizeof signature->mac);
    signature->instance_idx = instance;
    signature->os = kOsCode;
    signature->stats_type = set;
    return 0;
}

bool sign_eq(const CFI_STATS_SIGN* a, const CFI_STATS_SIGN* b) {
    return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof *a) == 0;
}

const char* cfi_stats_get_reset_file_name(int instance, int set) {
    static char buff[261];
    char folder[64];
    dsp_stats::private_folder(plat::real_uid(), folder, sizeof folder);
    std::string name = std::string(folder) + "/lnavora-stats-tmp." + std::to_string(instance) + "." + set_letter(set);
    char user[256] = {};
    int size = static_cast<int>(sizeof user);
    if (cfi_OS_get_usr_name(user, &size) == 0) name += std::string(".") + user;
    name += ".bin";
    std::snprintf(buff, sizeof buff - 1, "%s", name.c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "len = %d size = %d\n", static_cast<int>(std::strlen(buff)),
               static_cast<int>(sizeof buff - 1));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "buff =  %s\n", buff);
    return buff;
}

int cfi_stats_set_stats(const char* path, const CFI_STATS_SIGN* signature, const void* record, size_t size) {
    if (path == nullptr || signature == nullptr || record == nullptr) return 1;
    const std::string target = path;
    const std::string folder = usable_folder(true);
    if (!in_folder(target, folder)) return 1;
    // A failed or short write leaves the previous baseline as it was. In
    // the private folder whatever stands at the name is replaced, even a link.
    std::string data(reinterpret_cast<const char*>(signature), sizeof *signature);
    data.append(static_cast<const char*>(record), size);
    std::string name;
    const Fd dir(plat::open_folder_of(target, name));
    plat::Replacement out;
    if (!dir || out.begin_in(dir.get(), name, 0600) != 0 || out.write(data) != 0 || out.commit() != 0) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "Unable to store the baseline %s\n", target.c_str());
        return 1;
    }
    return 0;
}

int cfi_stats_get_stats(const char* path, const CFI_STATS_SIGN* expected, void* record, size_t size, int instance,
                        int set) {
    if (path == nullptr || expected == nullptr || record == nullptr) return 1;
    if (!in_folder(path, usable_folder(false))) return 1;
    // Opened without waiting and without following a link: a FIFO or a
    // device at the name is refused at once, as anything but a plain file.
    std::string name;
    const Fd dir(plat::open_folder_of(path, name));
    if (!dir) return 1;
    const Fd fd(plat::open_in(dir.get(), name, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (fd.error() != -ENOENT)
            TRACEN_LOG(TRACEN_LEVEL_EVENT, "The baseline %s is refused (%s)\n", path, std::strerror(-fd.error()));
        return 1;
    }
    CFI_STATS_SIGN found{};
    if (plat::pread_full(fd.get(), &found, sizeof found, 0) != static_cast<ssize_t>(sizeof found)) return 1;
    if (!sign_eq(&found, expected)) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "The baseline %s is not that of instance %d, set %d\n", path, instance, set);
        return 1;
    }
    return plat::pread_full(fd.get(), record, size, sizeof found) == static_cast<ssize_t>(size) ? 0 : 1;
}

namespace dsp_stats {

void remove_baseline(const char* path) {
    if (path == nullptr || !in_folder(path, usable_folder(false))) return;
    Fd fd(plat::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (fd.get() != -ENOENT) TRACEN_LOG(TRACEN_LEVEL_EVENT, "Not removed: %s (%s)\n", path, std::strerror(-fd.get()));
        return;
    }
    if (plat::is_regular_file(fd.get())) plat::remove_file(path);
}

}  // namespace dsp_stats
