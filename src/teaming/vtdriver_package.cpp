// The version of a VLAN/teaming driver package: a folder whose driver
// information file names it. Zip packages would need a work folder to be
// unpacked into, which this platform does not provide.
#include "teaming/vtdriver.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "vt_lines.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kInfLine = 255;  // the reader takes a line in pieces of this size
constexpr int kVersionText = 64;

bool ends_with_ci(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

int vtdriver_determine_file_type(const char* name) {
    if (name == nullptr || *name == '\0') return 1;
    std::string text(name);
    if (text.back() == '\n') text.pop_back();
    if (text.size() < 5) return 1;
    if (ends_with_ci(text, ".zip")) return 2;
    if (ends_with_ci(text, ".inf")) return 3;
    return 1;
}

int vtdriver_get_verstr_from_file(const char* path, char* out, int size) {
    if (path == nullptr || out == nullptr || size < 1) return 1;
    std::memset(out, 0, static_cast<size_t>(size));
    // Lines are far shorter than this bound; one past it is no version line.
    vt::TextLines lines(path, 64 * 1024);
    if (!lines.is_open()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open %s\n", path);
        return 1;
    }
    std::string line;
    bool overlong = false;
    while (lines.next(line, overlong)) {
        // A long line is looked at in pieces, each on its own.
        for (size_t at = 0; at < line.size(); at += kInfLine) {
            std::string piece = line.substr(at, kInfLine);
            for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (piece.find("driverver") == std::string::npos) continue;
            const size_t comma = piece.find(',');
            const std::string value = comma == std::string::npos ? std::string() : piece.substr(comma + 1);
            std::snprintf(out, static_cast<size_t>(size), "%s", value.c_str());
            return 0;
        }
    }
    return 0;
}

int vtdriver_get_driver_version_from_inf_file(const char* package, VT_VERSION* version) {
    if (package == nullptr || version == nullptr) return 1;
    if (vtdriver_determine_file_type(package) == 2) {
        if (!nutils_file_exists(package)) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to find: %s\n", package);
            return 1;
        }
        return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
    }
    const std::string inf = std::string(package) + "/" + "vnvtidmp.inf";
    if (!nutils_file_exists(inf.c_str())) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to find file %s\n", inf.c_str());
        return 1;
    }
    char text[kVersionText];
    if (const int rc = vtdriver_get_verstr_from_file(inf.c_str(), text, sizeof text); rc != 0) return rc;
    std::memset(version, 0, sizeof *version);
    return nutils_getVersionFromVerString(version, text);
}

int vtdriver_unzip_file(const char*, const char*) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int vtdriver_clean_wip_dir() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
