// Host identity, configuration path, sleeping, terminal, user and privilege
// tests, dotted version comparisons.
#include "framework/hostos.h"

#include "framework/hostos_parse.h"
#include "framework/tracen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <vector>

#include "platform/platform.h"

// Holds the host's identity and the configuration path prefix in globals, and answers questions
// about users, groups and versions. The identity getters only read OSS_SystemInfo, so
// OSS_initSystemInfo has to run before they have anything to report. The path prefix is instead
// chosen on first request and kept until reset. User tests resolve a user id to a name and look it
// up in the group file, while the version tests share one numeric comparison.
OSS_SYSTEM_INFO OSS_SystemInfo;
// -1 means no search has been made yet, 0 that the start or install directory was chosen, 1 that
// the current directory was.
int g_PathFound = -1;
char g_ConfigFilePath[256];

namespace {

const char kInstallDir[] = "/opt/Velnor_Corporation/DididoruREV/";
const char kInstalledProgram[] = "/opt/Velnor_Corporation/DididoruREV/lanvora";

// Release files in the order they are tried.
const char* const kReleaseFiles[] = {"/etc/SuSE-release", "/etc/redhat-release"};

// The array's size is taken from its type, so longer text is cut to fit and always terminated.
template <size_t N>
void copy_text(char (&dst)[N], const std::string& src) {
    std::snprintf(dst, N, "%s", src.c_str());
}

// Members of a group from the group database; false when there is no such group.
bool group_members(const char* group, std::vector<std::string>& members) {
    std::string data;
    if (!group || plat::read_file("/etc/group", data) != 0) return false;
    return hostos::group_members_in(data, group, members);
}

// Returns 0 for a member and -1 otherwise, with a missing group and a null user both counting as
// not a member. The level lets each caller decide how loudly a miss is traced.
int user_in_group(const char* user, const char* group, int level) {
    std::vector<std::string> members;
    if (!group_members(group, members)) {
        TRACEN_LOG(level, "ERROR - Admin Group does not exist");
        return -1;
    }
    for (const std::string& m : members)
        if (user && m == user) return 0;
    TRACEN_LOG(level, "ERROR - User is not of the Admin group");
    return -1;
}

// Dotted decimal numbers; missing ones count as 0.
std::vector<int> dotted(const char* text, size_t count) {
    // With a count of 4, "3.24" becomes 3, 24, 0, 0. Numbers past the count are ignored, and atoi
    // stops at the first character that is not a digit.
    std::vector<int> v(count, 0);
    const char* p = text;
    for (size_t i = 0; i < count && p && *p; ++i) {
        v[i] = std::atoi(p);
        p = std::strchr(p, '.');
        if (p) ++p;
    }
    return v;
}

// 1 when version < reference.
int below(const char* text, const std::vector<int>& reference) {
    if (!text) return 1;
    const std::vector<int> v = dotted(text, reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        // The first differing number decides, compared as a number: 3.9 is below 3.10 because 9 <
        // 10.
        if (v[i] != reference[i]) return v[i] < reference[i] ? 1 : 0;
    }
    return 0;
}

}  // namespace

// Leaves the description as it was when no release file can be read. A file that reads as empty
// ends the search too.
void GetLinuxDistributionType(char* description, size_t size) {
    if (!description || size == 0) return;
    for (const char* file : kReleaseFiles) {
        std::string data;
        if (plat::read_file(file, data) != 0) continue;
        if (data.empty()) return;
        std::snprintf(description, size, "%s", hostos::distribution_text(data, size).c_str());
        return;
    }
}

void OSS_initSystemInfo() {
    std::memset(&OSS_SystemInfo, 0, sizeof OSS_SystemInfo);
    struct utsname u;
    if (plat::host_uname(&u) != 0) return;
    copy_text(OSS_SystemInfo.host_name, u.nodename);
    copy_text(OSS_SystemInfo.os_description, u.sysname);
    copy_text(OSS_SystemInfo.kernel_release, u.release);
    // Runs after the system name was stored, so that name remains as the description when no
    // release file gives a better one.
    GetLinuxDistributionType(OSS_SystemInfo.os_description, sizeof OSS_SystemInfo.os_description);
}

int cfi_OSSInitialize() {
    OSS_initSystemInfo();
    return 0;
}

int cfi_OSSGetHostInformation(OSS_HOST_INFO* info) {
    if (!info) return 1;
    copy_text(info->host_name, OSS_SystemInfo.host_name);
    copy_text(info->os_description, OSS_SystemInfo.os_description);
    copy_text(info->kernel_release, OSS_SystemInfo.kernel_release);
    return 0;
}

const char* OSSGetHostName() { return OSS_SystemInfo.host_name; }
const char* cfi_OSSGetConfigPath() { return OSS_SystemInfo.config_dir; }

// The directory is settled by the first call, and later calls ignore start_dir until
// cfi_OSS_reset_config_file_path runs. After a first call that fell back to "./", later ones
// return 1.
int cfi_OSS_get_config_file_path(const char* start_dir, const char* file_name, char* path) {
    const std::string name = file_name ? file_name : "";
    int result = 0;
    if (g_PathFound == 0 || g_PathFound == 1) {
        result = g_PathFound;
    } else {
        std::string prefix;
        if (start_dir && *start_dir && std::strcmp(start_dir, ".") != 0) {
            prefix = std::string(start_dir) + "/";
            g_PathFound = 0;
        } else if (!plat::exists(kInstalledProgram)) {
            prefix = "./";
            g_PathFound = 1;
        } else {
            prefix = kInstallDir;
            g_PathFound = 0;
        }
        copy_text(g_ConfigFilePath, prefix);
        result = 0;  // the first search reports 0 in every case
    }
    // path must have room for 261 characters, whatever the length of the name.
    if (path) std::snprintf(path, 261, "%s%s", g_ConfigFilePath, name.c_str());
    return result;
}

void cfi_OSS_reset_config_file_path() {
    g_PathFound = -1;
    g_ConfigFilePath[0] = '\0';
}

// The program's pauses after an action (a team deletion, a VLAN change):
// a run told to end does not sit them out.
int OSS_Sleep(unsigned seconds) {
    // Widened before the multiplication, because from 4294968 seconds on the milliseconds no
    // longer fit in 32 bits.
    plat::sleep_unless_interrupted_ms(static_cast<uint64_t>(seconds) * 1000);
    return 0;
}

int OSS_SleepMilliseconds(unsigned milliseconds) {
    plat::sleep_unless_interrupted_ms(milliseconds);
    return 0;
}

void cfi_OSS_ClearScreen() {
    std::string output;
    int status = 0;
    if (plat::run({"clear"}, output, status) == 0 && !output.empty()) {
        // The command's output was captured, so the terminal clears only once it is written to the
        // console.
        plat::console_write(1, output);
    }
}

int cfi_OSS_FileExists(const char* path) { return path && plat::exists(path) ? 0 : -1; }

// Uses the real user id, while the privilege test uses the effective one. At most *size - 2
// characters are stored, and *size itself is not updated.
int cfi_OS_get_usr_name(char* buffer, int* size) {
    if (!buffer || !size || *size < 2) return -1;
    std::string name;
    if (!plat::user_name(plat::real_uid(), name) || name.empty()) return -1;
    std::snprintf(buffer, static_cast<size_t>(*size - 1), "%s", name.c_str());
    return 0;
}

int ValidateSystemUser(const char* user, const char* group) {
    return user_in_group(user, group, TRACEN_LEVEL_LOW);
}

int ValidateSystemUserIsAdmin(const struct passwd* entry) {
    return user_in_group(entry ? entry->pw_name : nullptr, "adm", TRACEN_LEVEL_ERROR);
}

// Returns 1 for root or a member of the adm or root group. A user id without a name counts as
// unprivileged.
int cfi_OSD_is_privileged_usr() {
    std::string name;
    if (!plat::user_name(plat::effective_uid(), name) || name.empty()) return 0;
    if (name == "root") return 1;
    if (ValidateSystemUser(name.c_str(), "adm") == 0) return 1;
    if (ValidateSystemUser(name.c_str(), "root") == 0) return 1;
    return 0;
}

// Returns 1 for versions below 3.10 and for null, and 0 from 3.10 on.
int OSD_iSNSSupported(const char* version) { return below(version, {3, 10}); }

int OSD_DriverSupportsRestoreDefaults(const char* version, int) {
    if (!version) return 1;
    // Major version 3 has its own limit: 3.23 gives 1 and 3.24 gives 0. The others are held
    // against 5.0.4, so 4.9 gives 1.
    if (dotted(version, 1)[0] == 3) return below(version, {3, 24});
    return below(version, {5, 0, 4});
}

int OSD_FWSupports(const char* version, int a, int b, int c, int d) {
    return below(version, {a, b, c, d});
}
