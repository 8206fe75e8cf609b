// A host framework's view of the plug-in for the tests: a private copy of
// the built library loaded with dlopen from a folder that also holds a
// scripted flash tool launcher, a scripted module lister first in PATH, a
// working folder for the host and a temporary folder of its own.
#pragma once

#include "plugin/zrvenlib.h"
#include "testsupport.h"

#include <string>
#include <vector>

namespace plugintest {

struct Exports {
    int (*get_debug_info)(char*) = nullptr;
    int (*get_adapter_info)(oem_adapter_info*, int*, char*) = nullptr;
    int (*discovery_with_files)(char*, char*) = nullptr;
    int (*flash_with_file)(char*, char*) = nullptr;
    int (*full_flash_pci)(char*, char, int, int, int, int) = nullptr;
    int (*interface_list)(char***, int*) = nullptr;
    char** ver_rev = nullptr;
    char** alt_name = nullptr;
    char** default_report = nullptr;
    char* discovery_file = nullptr;
    int* enable_debug = nullptr;
    int* log_enabled = nullptr;
    int* use_inbox = nullptr;
};

class PluginHost {
public:
    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const Exports& x() const { return x_; }
    void* handle() const { return handle_; }
    std::string root(const std::string& name) const { return dir_.file(name); }
    // The launcher copies this report on a discovery (none: it writes none).
    void set_report(const std::string& fixture);
    void set_report_text(const std::string& text);
    void no_report();
    // Exit status of the launcher's "-d", "-u" or "-a" run.
    void set_exit(const char* action, int status);
    void set_modules(const std::string& lsmod_lines);
    // A shell script the launcher runs once it has written a discovery or
    // update report, given the report's name.
    void set_hook(const std::string& script);
    // The same, run when the launcher starts, before it writes its report.
    void set_before_write(const std::string& script);
    void install_driver_file();
    // Command lines the launcher was started with, one a line.
    std::string calls() const;
    // Files left in the plug-in's temporary folder.
    int temp_entries() const;
    std::string image_dir() const { return dir_.file("images") + "/"; }

private:
    testsupport::TempDir dir_;
    std::string old_path_, old_tmpdir_, old_cwd_;
    void* handle_ = nullptr;
    Exports x_;
};

std::string fixture(const std::string& name);

// Records as the host hands them in, every byte 0xA5; untouched() when the
// plug-in wrote none of a record's bytes.
std::vector<oem_adapter_info> host_records(size_t n);
bool untouched(const oem_adapter_info& r);

}  // namespace plugintest
