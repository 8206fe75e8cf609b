/*
 * Builds a throwaway folder tree in which a private copy of the plug-in library is loaded and
 * watched. The constructor lays out folders, scripts and default texts, then saves and changes
 * PATH, TMPDIR and the working folder, and only then loads the library and looks up its exports;
 * the destructor undoes this. Setters and scripts meet in files under the root: the launcher reads
 * its exit codes, report and hooks afresh at each run, so a test may change them between two
 * calls, and it appends its command line to the file calls() returns. The environment belongs to
 * the whole process, so two hosts alive at once would overwrite each other's settings.
 */
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace plugintest {

namespace {

// Drops its driver arguments, then acts like the flash tool's support mode
// as far as the plug-in reads it.
constexpr const char* kLauncher = R"SH(#!/bin/sh
d=$(dirname "$0")/..
printf '%s\n' "$*" >> "$d/calls"
case "$1" in -noxdrv) shift ;; --file) shift 2 ;; esac
code() { if [ -f "$d/exit_$1" ]; then cat "$d/exit_$1"; else echo 0; fi; }
case "$1" in
-d) [ -x "$d/before" ] && "$d/before" "$3"
    [ -f "$d/report.xml" ] && cp "$d/report.xml" "$3"; [ -x "$d/hook" ] && "$d/hook" "$3"; exit $(code d) ;;
-u) [ -x "$d/before" ] && "$d/before" "$4"
    echo '<results/>' > "$4"; stat -c '%a %n' "$(dirname "$4")" >> "$d/private"
    [ -x "$d/hook" ] && "$d/hook" "$4"; exit $(code u) ;;
-i) if [ "$3" = -info ]; then cat "$d/info.txt"; exit 0; fi
    echo "$4" >> "$d/flashed"; exit $(code a) ;;
esac
exit 99
)SH";

// With no "modules" file only the header line is printed, a host with no module loaded; the
// closing exit 0 hides the failed file test.
constexpr const char* kLsmod = R"SH(#!/bin/sh
echo "Module                  Size  Used by"
d=$(dirname "$0")/..
[ -f "$d/modules" ] && cat "$d/modules"
exit 0
)SH";

constexpr const char* kInfo =
    " 1. CNA: 1 CNA Port index: 1 (CNA Physical Port: 1) CNA Model: R4V\n"
    "    Interface: MAC: 02:4C:56:10:00:00 Description: \"R4V Dual Port 10GbE\"\n"
    "    Interface ID : \"eth1\"\n"
    "Physical MAC Address        : 02:4C:56:10:00:00\n"
    "Interface ID                : \"eth1\"\n";

// The mode matters: the launcher tests its hooks with -x and passes over a script without the
// execute bit in silence.
void write_exec(const std::string& path, const std::string& text) {
    testsupport::write_text(path, text);
    ::chmod(path.c_str(), 0755);
}

// Unset and empty both come back as "", so the destructor removes TMPDIR in either case.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::string fixture(const std::string& name) { return testsupport::read_text(std::string(PLUGIN_FIXTURES) + "/" + name); }

PluginHost::PluginHost() {
    // Of the user's alone whatever the caller's umask: the plug-in takes no
    // private folder in a TMPDIR a group may write.
    for (const char* sub : {"lib", "bin", "cwd", "tmp", "images"}) {
        fs::create_directory(dir_.file(sub));
        // The umask still cuts the mode at creation: under umask 002 the folder starts as 0775,
        // and this brings it to 0755.
        fs::permissions(dir_.file(sub), fs::perms(0755));
    }
    // As a file of its own, the copy is mapped with its own globals, not shared with a library
    // loaded from another path.
    fs::copy_file(ZRVENLIB_PATH, dir_.file("lib/libzrvenlib.so"));
    write_exec(dir_.file("lib/vnflash"), kLauncher);
    write_exec(dir_.file("bin/lsmod"), kLsmod);
    testsupport::write_text(dir_.file("info.txt"), kInfo);
    set_report("two_devices.xml");
    old_path_ = env("PATH");
    old_tmpdir_ = env("TMPDIR");
    old_cwd_ = fs::current_path().string();
    ::setenv("PATH", (dir_.file("bin") + ":" + old_path_).c_str(), 1);
    ::setenv("TMPDIR", dir_.file("tmp").c_str(), 1);
    fs::current_path(dir_.file("cwd"));
    // Loaded last, so that code run at load time already sees the changed environment. RTLD_NOW
    // makes a missing symbol fail here, with a message, and not at some later call.
    handle_ = ::dlopen(dir_.file("lib/libzrvenlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // A fatal assertion cannot be used in a constructor, so the failure is recorded and every
    // pointer in x_ stays null.
    if (!handle_) {
        ADD_FAILURE() << ::dlerror();
        return;
    }
    auto sym = [&](const char* name) { return ::dlsym(handle_, name); };
    x_.get_debug_info = reinterpret_cast<int (*)(char*)>(sym("oem_get_debug_info"));
    x_.get_adapter_info = reinterpret_cast<int (*)(oem_adapter_info*, int*, char*)>(sym("oem_get_adapter_info"));
    x_.discovery_with_files = reinterpret_cast<int (*)(char*, char*)>(sym("oem_do_discovery_with_files"));
    x_.flash_with_file = reinterpret_cast<int (*)(char*, char*)>(sym("oem_do_flash_with_file"));
    x_.full_flash_pci = reinterpret_cast<int (*)(char*, char, int, int, int, int)>(sym("oem_do_full_flash_PCI"));
    x_.interface_list = reinterpret_cast<int (*)(char***, int*)>(sym("get_interface_list"));
    // For variables the symbol's address is the pointer itself: a char* variable is seen as
    // char**, a character array as char*.
    x_.ver_rev = static_cast<char**>(sym("ZrCpVerRev"));
    x_.alt_name = static_cast<char**>(sym("ZrCpXmlAltName"));
    x_.default_report = static_cast<char**>(sym("g_DefaultDiscoveryXmlFile"));
    x_.discovery_file = static_cast<char*>(sym("g_DiscoveryXmlFile"));
    x_.enable_debug = static_cast<int*>(sym("enable_debug"));
    x_.log_enabled = static_cast<int*>(sym("log_enabled"));
    x_.use_inbox = static_cast<int*>(sym("use_inbox_vncnic_drv"));
}

// The working folder is restored in the body, before the member dir_ is destroyed, so the process
// does not stay inside the temporary tree.
PluginHost::~PluginHost() {
    if (handle_) ::dlclose(handle_);
    fs::current_path(old_cwd_);
    ::setenv("PATH", old_path_.c_str(), 1);
    if (old_tmpdir_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
}

std::vector<oem_adapter_info> host_records(size_t n) {
    std::vector<oem_adapter_info> r(n);
    std::memset(r.data(), 0xA5, n * sizeof(oem_adapter_info));
    return r;
}

bool untouched(const oem_adapter_info& r) {
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    return std::all_of(p, p + sizeof r, [](unsigned char b) { return b == 0xA5; });
}

void PluginHost::set_report(const std::string& name) { set_report_text(fixture(name)); }
void PluginHost::set_report_text(const std::string& text) { testsupport::write_text(dir_.file("report.xml"), text); }
void PluginHost::no_report() { fs::remove(dir_.file("report.xml")); }
// The action is the letter without its dash: ("u", 3) writes "3" to exit_u, which the launcher's
// code() turns into exit status 3.
void PluginHost::set_exit(const char* action, int status) {
    testsupport::write_text(dir_.file(std::string("exit_") + action), std::to_string(status) + "\n");
}
void PluginHost::set_modules(const std::string& lines) { testsupport::write_text(dir_.file("modules"), lines); }
// The script's own exit status is dropped; the launcher still ends with the one from set_exit.
void PluginHost::set_hook(const std::string& script) { write_exec(dir_.file("hook"), script); }
void PluginHost::set_before_write(const std::string& script) { write_exec(dir_.file("before"), script); }
void PluginHost::install_driver_file() { testsupport::write_text(dir_.file("lib/vncnic.ko"), "module\n"); }

std::string PluginHost::calls() const {
    return fs::exists(dir_.file("calls")) ? testsupport::read_text(dir_.file("calls")) : std::string();
}

// Counts one level only: a folder left behind is one entry whatever it holds.
int PluginHost::temp_entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.file("tmp"))) ++n;
    return n;
}

}  // namespace plugintest
