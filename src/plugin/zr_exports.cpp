// The plug-in's exports: preparation, the log, and the runs of the flash
// tool launcher whose reports the host reads.
#include "zr_internal.h"

#include "platform/platform.h"

#include <dlfcn.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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
// by others, and two calls never share them. Removed with everything in it
// when the call ends.
class PrivateFolder {
public:
    PrivateFolder() {
        // A TMPDIR naming no usable folder (missing, a file) gives way to /tmp.
        const char* base = std::getenv("TMPDIR");
        if (!(base && *base && make(base))) make("/tmp");
    }
    ~PrivateFolder() {
        if (path_.empty()) return;
        std::vector<std::string> names;
        plat::list_dir(path_, names);
        for (const auto& n : names) plat::remove_file(path_ + "/" + n);
        ::rmdir(path_.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    bool make(const std::string& base) {
        std::string tmpl = base + "/zrvenlib-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path_ = buf.data();
        return ok();
    }
    std::string path_;
};

// The one way a report reaches a name the host reads: written beside the
// name and renamed over it, so the host never sees half a report, and
// refused where a link, FIFO or folder stands at the name, so nothing is
// written or read through one. Mode 0644, as the launcher gives its own.
int leave_report(const std::string& path, const std::string& text) {
    plat::Replacement out;
    int rc = out.begin(path, 0644);
    if (rc == 0) rc = out.write(text);
    if (rc == 0) rc = out.commit();
    if (rc != 0) log_error("Unable to write the report " + path + ": " + std::strerror(-rc) + "\n");
    return rc;
}

std::string base_name(const char* path) {
    std::string s = path ? path : "";
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    return s.empty() || s == "." || s == ".." ? std::string("Velnor_disc.xml") : s;
}

// The discovery run into `folder` and its rewrite left at the host's
// name `xml_file`: 0, 6 or 12.
int discovery(const char* xml_file, const char* image_dir, const PrivateFolder& folder) {
    if (!usable_path(xml_file) || !usable_prefix(image_dir)) return 6;
    if (int rc = prepare(); rc != 0) return rc;
    copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, xml_file);
    const std::string output = folder.file(kLauncherReport);
    std::string text;
    const int status = run_launcher(launcher_command({"-d", image_path(image_dir), output, "-r4"}), text);
    if (status != 0 || plat::read_file(output, text) != 0) {
        log_status(status);
        return 12;
    }
    return leave_report(xml_file, rewrite_report(text, ZrCpVerRev, ZrCpXmlAltName)) == 0 ? 0 : 12;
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
    int rc = folder.ok() ? discovery(xmlFile, imageDir, folder) : 6;
    close_log();
    return rc;
}

int oem_do_flash_with_file(char* xmlFile, char* imageDir) {
    int rc = 6;
    PrivateFolder folder;
    if (folder.ok() && usable_path(xmlFile) && usable_prefix(imageDir) && (rc = prepare()) == 0) {
        copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, xmlFile);
        const std::string results = folder.file(kResults);
        std::string text;
        const int status =
            run_launcher(launcher_command({"-u", image_path(imageDir), xmlFile, results, "-r4"}), text);
        if (status == 0) {
            rc = 1;
        } else {
            log_status(status);
            // 1 is this export's success: a launcher failing with 1 must not read as one.
            rc = status == 1 ? 12 : status;
        }
        // The update report, whatever the run's result, is the host's to read
        // in its working folder; a run that wrote none leaves none.
        if (plat::read_file(results, text) == 0 && leave_report(kResults, text) != 0 && rc == 1) rc = 6;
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
    std::string report = folder.file(base_name(host_default));
    std::vector<char> during(report.begin(), report.end());
    during.push_back('\0');
    if (folder.ok() && count) {
        g_DefaultDiscoveryXmlFile = during.data();
        copy_field(g_DiscoveryXmlFile, sizeof g_DiscoveryXmlFile, report);
        rc = discovery(report.c_str(), imageDir, folder);
        if (rc == 0) {
            xmlCheckVersion(20708);
            // The parser's global state stays: the host or another of its
            // plug-ins may be using libxml2 in another thread.
            rc = read_discovery_report(report, records, count);
        }
        plat::remove_file(report);
        g_DefaultDiscoveryXmlFile = host_default;
    }
    if (enable_debug == 1 && log_enabled == 1) {
        log_enabled = 0;
    }
    log_locked = 0;
    return rc;
}
