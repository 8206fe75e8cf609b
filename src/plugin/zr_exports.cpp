// The plug-in's exports: preparation, the log, and the runs of the flash
// tool launcher whose reports the host reads.
#include "zr_internal.h"

#include "platform/device_path.h"
#include "platform/held_folder.h"
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libxml/parser.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
char* ZrCpVerRev = nullptr;
char* ZrCpXmlAltName = nullptr;
char* ZrCpXmlSwKeyExpPath = nullptr;
char* ZrLogFileName = nullptr;
char* g_DefaultDiscoveryXmlFile = const_cast<char*>("./Velnor_disc.xml");
char g_DiscoveryXmlFile[4096] = "";
int enable_debug = 0;
int log_enabled = 0;
int log_locked = 0;
int use_inbox_vncnic_drv = 0;
int eth_intf_name_not_added = 0;
}

namespace zrven {

namespace {

constexpr const char* kLauncher = "vnflash";
constexpr const char* kDriver = "vncnic";
constexpr const char* kImage = "r4v27105.bin";
// The update report, left for the host in its working folder.
constexpr const char* kResults = "results.xml";
// The name the launcher writes a discovery report to in the call's folder.
constexpr const char* kLauncherReport = "discovery.xml";
constexpr size_t kMaxPath = 4096;
// A launcher or module lister that cannot be started, like a shell's.
constexpr int kNotRun = 127;

// The folder this library was loaded from, taken once at load time: the
// launcher and the driver file are the ones installed beside the library,
// never whatever the host's current folder or search path offers.
std::string library_folder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&library_folder), &info) == 0 || !info.dli_fname) return {};
    char* real = ::realpath(info.dli_fname, nullptr);
    std::string path = real ? real : info.dli_fname;
    std::free(real);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
const std::string& lib_folder() {
    static const std::string folder = library_folder();
    return folder;
}
// Resolved while the library is loaded, before the host can change folder.
[[maybe_unused]] const std::string& kLibFolderAtLoad = lib_folder();

std::string launcher_path() { return lib_folder() + "/" + kLauncher; }
std::string driver_path() { return lib_folder() + "/" + kDriver + ".ko"; }

void log_line(const char* prefix, const std::string& text) {
    if (enable_debug != 1 || log_enabled != 1 || !ZrLogFileName) return;
    plat::append_log_file(ZrLogFileName, prefix + text);
}

// Opens the log when debugging asked for it; false when it cannot be.
bool open_log() {
    if (enable_debug != 1 || log_enabled == 1) return true;
    const char* path = ZrLogFileName ? ZrLogFileName : "";
    if (int rc = plat::append_log_file(path, ""); rc < 0) {
        std::fprintf(stderr, "ERROR: could not open %s (%d), %s,%d\n", path, -rc, __FILE__, __LINE__);
        return false;
    }
    log_enabled = 1;
    return true;
}

void close_log() {
    if (enable_debug == 1 && log_enabled == 1 && log_locked == 0) log_enabled = 0;
}

std::string join(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
    return line;
}

// Runs a program by argument vector; its exit status, or 127 when it
// could not be started.
int run_program(const std::vector<std::string>& argv, std::string& output) {
    if (enable_debug == 1) {
        std::printf("Command:%s \n", join(argv).c_str());
        std::fflush(stdout);
    }
    int status = 0;
    if (plat::run(argv, output, status) < 0) return kNotRun;
    return status;
}

// True when the module lister names the driver in its module column.
bool driver_loaded() {
    std::string out;
    if (run_program({"lsmod"}, out) != 0) return false;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string module;
        if (f >> module && module == kDriver) return true;
    }
    return false;
}

// Log and driver check at the start of an export; 0 or 6.
int prepare() {
    if (!open_log()) return 6;
    if (driver_loaded()) {
        use_inbox_vncnic_drv = 1;
        log_info(std::string("Vendor library will use the in box ") + kDriver + " driver\n");
        return 0;
    }
    if (plat::exists(driver_path())) return 0;
    log_error(std::string("Missing the required local ") + kDriver + " driver\n");
    return 6;
}

std::vector<std::string> launcher_command(std::initializer_list<std::string> rest) {
    std::vector<std::string> argv{launcher_path()};
    if (use_inbox_vncnic_drv == 1) {
        argv.push_back("-noxdrv");
    } else {
        argv.push_back("--file");
        argv.push_back(driver_path());
    }
    argv.insert(argv.end(), rest);
    return argv;
}

int run_launcher(const std::vector<std::string>& argv, std::string& output) {
    log_info("Command: " + join(argv) + "\n");
    return run_program(argv, output);
}

void log_status(int status) { log_error(std::string(kLauncher) + " return code: " + std::to_string(status) + "\n"); }

// A host's file path: given, not empty, and short enough for the host's
// fields.
bool usable_path(const char* path) { return path && *path && std::strlen(path) < kMaxPath; }
// The image folder, put in front of the image's name: may be empty (the
// working folder), not missing.
bool usable_prefix(const char* dir) { return dir && std::strlen(dir) + std::strlen(kImage) < kMaxPath; }

std::string image_path(const char* image_dir) { return std::string(image_dir) + kImage; }

// A folder of the call's own below the system's temporary folder: the
// launcher writes its reports there, where they cannot be planted or linked
// by others, and two calls never share them. The plug-in reaches what is in
// it only through the folder held open, so a name swapped in for it (a link
// to another user's folder) is never read, written or emptied. Removed with
// everything in it when the call ends.
class PrivateFolder {
public:
    PrivateFolder() {
        // A TMPDIR naming no usable folder (missing, a file), or one whose
        // path, its links followed once here, passes through a folder of
        // another user's or one others may rename names in, or is too long
        // to name the files in it by, gives way to /tmp: the launcher looks
        // the path up again later.
        const char* base = std::getenv("TMPDIR");
        if (!(base && *base && make(base))) make("/tmp");
    }
    ~PrivateFolder() {
        if (!ok()) return;
        std::vector<std::string> names;
        if (plat::list_in(own_.get(), names) == 0)
            for (const auto& n : names) (void)plat::remove_in(own_.get(), n);
        own_.close();
        (void)plat::remove_folder_in(base_.get(), name_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool ok() const { return own_.ok(); }
    int fd() const { return own_.get(); }
    // The name the launcher is given.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    // The launcher is given the path the checks walked, free of links, so
    // that it reaches this very folder.
    bool make(const std::string& base) {
        std::string resolved, name;
        plat::Fd folder(plat::open_trusted_folder(base, resolved));
        if (!folder) return false;
        plat::Fd own(plat::make_private_folder_in(folder.get(), "zrvenlib-", name));
        if (!own) return false;
        std::string path = (resolved == "/" ? "" : resolved) + "/" + name;
        // Every name the folder can hold must make a path the launcher can open.
        if (path.size() + 1 + NAME_MAX >= PATH_MAX) {
            own.close();
            (void)plat::remove_folder_in(folder.get(), name);
            return false;
        }
        base_ = std::move(folder);
        own_ = std::move(own);
        name_ = name;
        path_ = std::move(path);
        return true;
    }
    plat::Fd base_, own_;
    std::string name_, path_;
};

// A written report put in place: its content renamed over the name begun,
// so the host never sees half a report. 0 or a negative errno, logged.
int finish_report(plat::Replacement& out, const std::string& path, const std::string& text) {
    int rc = out.write(text);
    if (rc == 0) rc = out.commit();
    if (rc != 0) log_error("Unable to write the report " + path + ": " + std::strerror(-rc) + "\n");
    return rc;
}

// A report begun at a name the host reads (mode 0644, as the launcher gives
// its own): refused where a link, FIFO or folder stands at the name, so
// nothing is written or read through one.
int begin_report(plat::Replacement& out, const std::string& path) {
    const int rc = out.begin(path, 0644);
    if (rc != 0) log_error("Unable to write the report " + path + ": " + std::strerror(-rc) + "\n");
    return rc;
}

int leave_report(const std::string& path, const std::string& text) {
    plat::Replacement out;
    const int rc = begin_report(out, path);
    return rc == 0 ? finish_report(out, path, text) : rc;
}

std::string base_name(const char* path) {
    std::string s = path ? path : "";
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    return s.empty() || s == "." || s == ".." ? std::string("Velnor_disc.xml") : s;
}

// The discovery run into `folder`, its report rewritten for the host into
// `report`; `xml_file` is the name the host will find it at. 0, 6 or 12.
int discovery(const char* xml_file, const char* image_dir, const PrivateFolder& folder, std::string& report) {
    if (!usable_path(xml_file) || !usable_prefix(image_dir)) return 6;
    if (int rc = prepare(); rc != 0) return rc;
    copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, xml_file);
    std::string text;
    const int status =
        run_launcher(launcher_command({"-d", image_path(image_dir), folder.file(kLauncherReport), "-r4"}), text);
    if (status != 0 || plat::read_in(folder.fd(), kLauncherReport, text) != 0) {
        log_status(status);
        return 12;
    }
    report = rewrite_report(text, ZrCpVerRev, ZrCpXmlAltName);
    return 0;
}

}  // namespace

void log_info(const std::string& text) { log_line("[VLNR_INFO]     ", text); }

void log_error(const std::string& text, bool print) {
    if (enable_debug != 1 || log_enabled != 1) return;
    log_line("[VLNR_ERROR]    ", text);
    if (print) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace zrven

using namespace zrven;

int oem_get_debug_info(char* logFile) {
    ZrLogFileName = logFile;
    enable_debug = 1;
    return 0;
}

int oem_do_discovery_with_files(char* xmlFile, char* imageDir) {
    PrivateFolder folder;
    std::string report;
    int rc = folder.ok() ? discovery(xmlFile, imageDir, folder, report) : 6;
    if (rc == 0 && leave_report(xmlFile, report) != 0) rc = 12;
    close_log();
    return rc;
}

int oem_do_flash_with_file(char* xmlFile, char* imageDir) {
    int rc = 6;
    PrivateFolder folder;
    plat::Replacement report;
    if (folder.ok() && usable_path(xmlFile) && usable_prefix(imageDir) && (rc = prepare()) == 0) {
        // The update report is the host's to read in its working folder: a
        // name it cannot be left at (a link, FIFO or folder) refuses the
        // update before anything is flashed.
        if (begin_report(report, kResults) != 0) rc = 6;
    }
    if (rc == 0) {
        copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, xmlFile);
        std::string text;
        const int status =
            run_launcher(launcher_command({"-u", image_path(imageDir), xmlFile, folder.file(kResults), "-r4"}), text);
        if (status == 0) {
            rc = 1;
        } else {
            log_status(status);
            // 1 is this export's success: a launcher failing with 1 must not read as one.
            rc = status == 1 ? 12 : status;
        }
        // Whatever the run's result; a run that wrote none leaves none.
        if (plat::read_in(folder.fd(), kResults, text) == 0 && finish_report(report, kResults, text) != 0 && rc == 1)
            rc = 6;
    }
    close_log();
    return rc;
}

namespace {

// The value of the "-info" lines holding `key`: the text after the first
// ':' (or between the first and second), blanks removed, the last line's.
std::string info_value(const std::string& output, const char* key, bool between, size_t piece) {
    std::istringstream in(output);
    std::string line, value;
    while (std::getline(in, line)) {
        if (line.find(key) == std::string::npos) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string part = line.substr(colon + 1);
        if (between) part = part.substr(0, part.find(':'));
        std::string v;
        for (char c : part)
            if (c != ' ' && c != '\t' && c != '\r') v += c;
        value = v.substr(0, piece);
    }
    return value;
}

}  // namespace

int oem_do_full_flash_PCI(char* image, char, int, int bus, int device, int function) {
    int rc = 6;
    if (usable_path(image) && (rc = prepare()) == 0) {
        char pci[32];
        std::snprintf(pci, sizeof pci, "%02x:%02x.%x", bus, device, function);
        std::string mac, ifid, output;
        const auto info = launcher_command({"-i", pci, "-info"});
        if (run_program(info, output) == kNotRun) log_error("Failed to run command: " + join(info) + "\n");
        else mac = info_value(output, "Physical MAC Address   ", false, 17);
        if (run_program(info, output) == kNotRun) log_error("Failed to run command: " + join(info) + "\n");
        else ifid = info_value(output, "Interface ID", true, 10);
        const int status = run_launcher(launcher_command({"-i", pci, "-a", image}), output);
        if (status == 0) {
            rc = 1;
        } else {
            char line[512];
            std::snprintf(line, sizeof line, "Command to upgrade firmware failed on %s (MAC:%-17s BUS:%s)\n\n",
                          ifid.c_str(), mac.c_str(), pci);
            log_error(line, true);
            log_status(status);
            rc = 6;
        }
    }
    close_log();
    return rc;
}

int oem_get_adapter_info(oem_adapter_info* records, int* count, char* imageDir) {
    if (!open_log()) return 6;
    log_locked = 1;
    int rc = 6;
    PrivateFolder folder;
    // Every call discovers afresh into its own folder; the host's default
    // name only names the file there.
    char* host_default = g_DefaultDiscoveryXmlFile;
    const std::string name = base_name(host_default);
    std::string report = folder.file(name);
    std::vector<char> during(report.begin(), report.end());
    during.push_back('\0');
    if (folder.ok() && count) {
        g_DefaultDiscoveryXmlFile = during.data();
        copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, report);
        std::string text;
        rc = discovery(report.c_str(), imageDir, folder, text);
        if (rc == 0) {
            plat::Replacement out;
            rc = out.begin_in(folder.fd(), name, 0644) == 0 && finish_report(out, report, text) == 0 ? 0 : 12;
        }
        if (rc == 0) {
            xmlCheckVersion(20708);
            // The parser's global state stays: the host or another of its
            // plug-ins may be using libxml2 in another thread.
            const plat::Fd in(plat::open_in(folder.fd(), name, O_RDONLY | O_CLOEXEC));
            rc = read_discovery_report(in.get(), report, records, count);
        }
        (void)plat::remove_in(folder.fd(), name);
        g_DefaultDiscoveryXmlFile = host_default;
    }
    if (enable_debug == 1 && log_enabled == 1) {
        log_enabled = 0;
    }
    log_locked = 0;
    return rc;
}
