// The update-inventory tool's state, its key=value arguments, its
// configuration file "zvqtool.cfg" and the selection of adapters by it.
#include "update/zvqtool.h"
#include "update/update.h"

#include "framework/cfgn.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "platform/device_path.h"
#include "platform/platform.h"

namespace {

xmltools_globs g_globs;

constexpr const char* kCfgName = "zvqtool.cfg";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_yes(const char* value) {
    static const char* const kYes[] = {"true", "on", "1", "yes", "y"};
    for (const char* yes : kYes)
        if (strcasecmp(value, yes) == 0) return true;
    return false;
}

// A path is kept whole or refused: a cut path would name another file.
bool keep_path(char (&field)[XMLTOOL_MAX_PATH + 1], const std::string& value) {
    if (value.size() > XMLTOOL_MAX_PATH) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "The file name is longer than %d characters.\n", XMLTOOL_MAX_PATH);
        return false;
    }
    std::snprintf(field, sizeof field, "%s", value.c_str());
    return true;
}

// A version of one to four dot-separated decimal numbers; anything else
// (letters, empty parts, a number past int) does not parse.
bool parse_version(const char* text, VT_VERSION* out) {
    if (text == nullptr || *text == '\0') return false;
    int parts = 0;
    size_t digits = 0;
    for (const char* p = text;; ++p) {
        if (*p == '.' || *p == '\0') {
            if (digits == 0 || ++parts > 4) return false;
            digits = 0;
            if (*p == '\0') break;
        } else if (std::isdigit(static_cast<unsigned char>(*p)) && ++digits <= 9) {
        } else {
            return false;
        }
    }
    return nutils_getVersionFromVerString(out, text) == 0;
}

// One hexadecimal ID of a row (a "0x" may lead). Eight digits are read; a
// longer token reads as 0, and so does one that is no hexadecimal number
// or does not fit the 16-bit ID: read digit by digit or cut to its low
// bits it would name another device.
uint16_t parse_id(std::string_view token) {
    constexpr size_t kMaxDigits = 8;
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token.remove_prefix(2);
    if (token.size() > kMaxDigits) return 0;
    unsigned value = 0;
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                 : (std::tolower(c) - 'a' + 10));
    }
    return value > 0xFFFF ? 0 : static_cast<uint16_t>(value);
}

// One line of the file (line end dropped): 0 kept, 1 not kept, -1 nothing
// on it.
int read_cfg_line(std::string_view line, xmltool_cfg_info& holder) {
    line = trimmed(line);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const size_t first = line.find('=');
    if (line.empty() || first == std::string_view::npos) return -1;
    const std::string_view name = trimmed(line.substr(0, first));
    const std::string_view value = trimmed(line.substr(line.rfind('=') + 1));
    if (name.empty()) return -1;
    if (holder.count >= XMLTOOL_MAX_CFG_ROWS) return 1;
    xmltool_pci_data& row = holder.pci_data[holder.count];
    row = xmltool_pci_data{};
    std::snprintf(row.version, sizeof row.version, "%.*s", static_cast<int>(value.size()), value.data());
    uint16_t* ids[] = {&row.VendorID, &row.SubVendorID, &row.DeviceID, &row.SubDeviceID};
    size_t tokens = 0;
    for (size_t pos = 0; pos < name.size();) {
        while (pos < name.size() && is_blank(name[pos])) ++pos;
        size_t end = pos;
        while (end < name.size() && !is_blank(name[end])) ++end;
        if (end == pos) break;
        if (tokens < 4) *ids[tokens] = parse_id(name.substr(pos, end - pos));
        ++tokens;
        pos = end;
    }
    if (tokens != 4) return 1;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Found:    %04x %04x %04x %04x = %s\n", row.VendorID, row.SubVendorID,
               row.DeviceID, row.SubDeviceID, row.version);
    ++holder.count;
    return 0;
}

// Takes the file's bytes as they come and hands each line to
// read_cfg_line in pieces of at most XMLTOOL_MAX_CFG_LINE characters, so
// a file of any size, or one endless line, is read in bounded memory.
// After a "#" the rest of the line is comment, whatever piece it falls in;
// a NUL byte ends the line's text, as it ends a C string, and the rest up
// to the line end is not read. Once XMLTOOL_MAX_CFG_ROWS rows are kept,
// nothing more is taken.
class CfgReader {
public:
    explicit CfgReader(xmltool_cfg_info& holder) : holder_(holder) {
        holder_ = xmltool_cfg_info{};
        piece_.reserve(XMLTOOL_MAX_CFG_LINE);
    }

    void feed(std::string_view bytes) {
        for (size_t i = 0; i < bytes.size() && !full(); ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                end_piece();
                rest_skipped_ = false;
            } else if (rest_skipped_) {
                // On to the line end at once: a file of zeros is one such
                // line.
                const size_t end = bytes.find('\n', i);
                if (end == std::string_view::npos) return;
                i = end - 1;
            } else if (c == '\0') {
                end_piece();
                rest_skipped_ = true;
            } else {
                piece_.push_back(c);
                if (piece_.size() == XMLTOOL_MAX_CFG_LINE) end_piece();
            }
        }
    }

    bool full() const { return holder_.count >= XMLTOOL_MAX_CFG_ROWS; }

    // The result of the last line holding "=": 1 not kept, else 0. A line
    // cut short by the end of what was read (`whole` false) is left out:
    // its version could be cut too.
    int finish(bool whole) {
        if (whole) end_piece();
        return rc_;
    }

private:
    void end_piece() {
        if (piece_.empty() || full()) return;
        rest_skipped_ = piece_.find('#') != std::string::npos;
        std::string_view piece(piece_);
        if (piece.back() == '\r') piece.remove_suffix(1);
        if (const int kept = read_cfg_line(piece, holder_); kept >= 0) rc_ = kept;
        piece_.clear();
    }

    xmltool_cfg_info& holder_;
    std::string piece_;
    bool rest_skipped_ = false;
    int rc_ = 0;
};

// The file is opened once, taken only under the settings files' rule (its
// rows choose what an update flashes), and read up to XMLTOOL_MAX_CFG_BYTES
// or until the rows are full: start-up reads it for every command, so a
// large (or sparse) file must not hold a run up. A termination signal is
// looked at before each piece. The rows' result, or a negative errno with
// the holder left empty.
int read_cfg_file(const std::string& path, xmltool_cfg_info& holder) {
    const plat::Fd fd(cfgn_open_settings_file(path.c_str()));
    if (!fd) return fd.error();
    CfgReader reader(holder);
    char buf[16384];
    size_t left = XMLTOOL_MAX_CFG_BYTES;
    bool whole = true;
    while (!reader.full()) {
        cfi_signalLook();
        // One byte past the bound tells a file that ends there from a
        // longer one.
        const size_t want = left == 0 ? 1 : std::min(sizeof buf, left);
        const ssize_t n = plat::read(fd.get(), buf, want);
        if (n < 0) {
            holder = xmltool_cfg_info{};
            return static_cast<int>(n);
        }
        if (n == 0) break;
        if (left == 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: only the first %zu bytes are read\n", path.c_str(),
                       XMLTOOL_MAX_CFG_BYTES);
            whole = false;
            break;
        }
        left -= static_cast<size_t>(n);
        reader.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    return reader.finish(whole);
}

}  // namespace

xmltools_globs* xmltools_get_xmltoolVars() { return &g_globs; }

// The silent flag lives with the run mode and outlives this.
int xmltool_Initialize() {
    g_globs = xmltools_globs{};
    return xmltool_read_ZVQTOOL_CFG() == 100 ? 100 : 0;
}

int xmltool_Cleanup() { return 0; }

int xmltool_parse_cfg_text(const std::string& data, xmltool_cfg_info& holder) {
    CfgReader reader(holder);
    reader.feed(data);
    return reader.finish(true);
}

int xmltool_read_ZVQTOOL_CFG() {
    xmltool_cfg_info& holder = g_globs.xmltool_cfg_info_holder;
    holder = xmltool_cfg_info{};
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", nutils_get_install_dir(), kCfgName);
    const int rc = read_cfg_file(path, holder);
    if (rc < 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open %s\n", path);
        return 100;
    }
    for (int i = 0; i < holder.count; ++i) {
        const xmltool_pci_data& row = holder.pci_data[i];
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%04x %04x %04x %04x = %s    (idx=%lld )\n", row.VendorID, row.SubVendorID,
                   row.DeviceID, row.SubDeviceID, row.version, static_cast<long long>(i));
    }
    return rc;
}

namespace {

int analyze_words(int argc, char** argv) {
    xmltools_globs& g = g_globs;
    int pending = 0;
    if (argc <= 0 || argv == nullptr) {
        g.mode = XMLTOOL_MODE_VERSION;
        g.output_flags |= XMLTOOL_OUT_STDOUT;
    }
    for (int i = 0; g.mode != XMLTOOL_MODE_VERSION && i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (strcasecmp(arg, "all") == 0 || strcasecmp(arg, "-all") == 0) {
            g.discover_all = 1;
            continue;
        }
        const std::string text(arg);
        const size_t eq = text.find('=');
        if (eq == std::string::npos || text.size() > XMLTOOL_MAX_ARGUMENT) return CLI_ERR_CLI_INV;
        const std::string key = text.substr(0, eq);
        // "=" after the key, once or several times, separates; the value is
        // all that follows, since a path may hold "=".
        const size_t start = text.find_first_not_of('=', eq);
        const std::string value = start == std::string::npos ? std::string() : text.substr(start);
        if (value.empty()) return CLI_ERR_CLI_INV;
        const char* k = key.c_str();
        const char* v = value.c_str();
        if (strcasecmp(k, "mode") == 0) {
            if (strcasecmp(v, "inventory") == 0) {
                g.mode = XMLTOOL_MODE_INVENTORY;
            } else if (strcasecmp(v, "update") == 0) {
                g.mode = XMLTOOL_MODE_UPDATE;
            } else if (strcasecmp(v, "version") == 0 || strcasecmp(v, "ver") == 0) {
                g.mode = XMLTOOL_MODE_VERSION;
                g.output_flags |= XMLTOOL_OUT_STDOUT;
            } else {
                return CLI_ERR_CLI_INV;
            }
        } else if (strcasecmp(k, "output") == 0) {
            if (strcasecmp(v, "stdout") == 0) {
                g.output_flags |= XMLTOOL_OUT_STDOUT;
            } else if (strcasecmp(v, "verbose") == 0) {
                g.output_flags |= XMLTOOL_OUT_STDOUT;
                xmltools_set_silent(0);
            } else if (strcasecmp(v, "stderr") == 0) {
                g.output_flags |= XMLTOOL_OUT_STDERR;
            } else {
                if (!keep_path(g.output_file_path, value)) return CLI_ERR_CLI_INV;
                g.output_flags |= XMLTOOL_OUT_FILE;
            }
        } else if (strcasecmp(k, "fwup") == 0) {
            if (value.size() > XMLTOOL_MAX_PATH) return CLI_ERR_CLI_INV;
            if (cfi_OSS_FileExists(v) != 0) return CLI_ERR_CLI_INVFILE;
            if (!keep_path(g.update_image_path, value)) return CLI_ERR_CLI_INV;
            pending = 0;
        } else if (strcasecmp(k, "fwdump") == 0) {
            if (!keep_path(g.dump_file_path, value)) return CLI_ERR_CLI_INV;
        } else if (strcasecmp(k, "mac") == 0) {
            std::snprintf(g.mac_text, sizeof g.mac_text, "%s", v);
            g.mac_given = 1;
            // A text too long for the field is no MAC address either.
            pending = value.size() < sizeof g.mac_text ? nicadapter_StrToMACADDR(g.mac_text, &g.mac) : 1;
            if (pending != 0) pending = 1;
        } else if (strcasecmp(k, "comment") == 0) {
            g.comment = is_yes(v) ? 1 : 0;
        } else if (strcasecmp(k, "discoverall") == 0) {
            g.discover_all = is_yes(v) ? 1 : 0;
        } else if (strcasecmp(k, "dbgfile") == 0) {
            if (!keep_path(g.debug_file_path, value)) return CLI_ERR_CLI_INV;
        }
    }
    if (g.mode == XMLTOOL_MODE_VERSION) {
        xmltool_doVersion();
        return XMLTOOL_VERSION_SHOWN;
    }
    return pending;
}

}  // namespace

int xmltool_analyze_user_input(int argc, char** argv) {
    xmltool_Initialize();
    return analyze_words(argc, argv);
}

int zvqtool::check_user_input(int argc, char** argv) {
    const xmltool_cfg_info rows = g_globs.xmltool_cfg_info_holder;
    g_globs = xmltools_globs{};
    g_globs.xmltool_cfg_info_holder = rows;
    return analyze_words(argc, argv);
}

int xmltool_flash_requires_update(uint16_t vendorID, uint16_t subVendorID, uint16_t deviceID, uint16_t subDeviceID,
                                  const char* imageVersion) {
    const xmltool_cfg_info& holder = g_globs.xmltool_cfg_info_holder;
    if (holder.count <= 0) return 0;
    const bool inventory = g_globs.mode == XMLTOOL_MODE_INVENTORY;
    VT_VERSION image{};
    if (!inventory) {
        if (imageVersion == nullptr || *imageVersion == '\0') return 0;
        if (!parse_version(imageVersion, &image)) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Image version %s does not parse\n", imageVersion);
            return 0;
        }
    }
    for (int idx = 0; idx < holder.count; ++idx) {
        const xmltool_pci_data& row = holder.pci_data[idx];
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Comparing: pglobs->xmltool_cfg_info_holder.pci_data[idx].VendorID = %04x  with %04x\n",
                   row.VendorID, vendorID);
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "Comparing: pglobs->xmltool_cfg_info_holder.pci_data[idx].SubVendorID = %04x  with %04x\n",
                   row.SubVendorID, subVendorID);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Comparing: pglobs->xmltool_cfg_info_holder.pci_data[idx].DeviceID = %04x  with %04x\n",
                   row.DeviceID, deviceID);
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "Comparing: pglobs->xmltool_cfg_info_holder.pci_data[idx].SubDeviceID = %04x  with %04x\n",
                   row.SubDeviceID, subDeviceID);
        const bool ids = row.VendorID == vendorID && row.SubVendorID == subVendorID && row.DeviceID == deviceID &&
                         row.SubDeviceID == subDeviceID;
        bool selects = ids;
        if (ids && !inventory) {
            // A row whose version does not parse selects nothing, and the
            // rows after it still may.
            VT_VERSION wanted{};
            if (!parse_version(row.version, &wanted)) {
                TRACEN_LOG(TRACEN_LEVEL_TRACE, "Row %d: version %s does not parse; skipped\n", idx, row.version);
                selects = false;
            } else {
                selects = vtdriver_compare_versions(&wanted, &image) == 0;
            }
        }
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Requires update = %lld \n", static_cast<long long>(selects ? 1 : 0));
        if (selects) return 1;
    }
    return 0;
}

int xmltool_adapter_in_cfg_file_requires_update(int instance) {
    if (g_globs.xmltool_cfg_info_holder.count <= 0) return 0;
    const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    if (adapter == nullptr || nicadapter_get_instance_port(instance) == nullptr) return 0;
    const CNA_ADAPTER_PROPERTIES& a = adapter->adapter;
    return xmltool_flash_requires_update(a.VendorID, a.SubVendorID, a.DeviceID, a.SubSystemID, g_globs.image_version);
}

const char* xmltool_format_version_string(const char* text) {
    static char formatted[32];
    VT_VERSION v{};
    if (text == nullptr || nutils_getVersionFromVerString(&v, text) != 0) v = VT_VERSION{};
    std::snprintf(formatted, sizeof formatted, "%02d.%02d.%02d", v.major, v.minor, v.sub);
    return formatted;
}

int xmltool_print(const char* text) {
    if (text == nullptr) return 0;
    const size_t len = std::strlen(text);
    if ((g_globs.output_flags & XMLTOOL_OUT_STDOUT) != 0) plat::console_write(1, text, len);
    if ((g_globs.output_flags & XMLTOOL_OUT_STDERR) != 0) plat::console_write(2, text, len);
    if ((g_globs.output_flags & XMLTOOL_OUT_FILE) != 0 && g_globs.output_file != nullptr &&
        g_globs.output_file->write(std::string(text, len)) != 0)
        g_globs.output_failed = 1;
    return 0;
}

int xmltool_println(const char* text) {
    if (text == nullptr) return 0;
    xmltool_print(text);
    xmltool_print("\n");
    return 0;
}

int xmltool_doVersion() {
    xmltool_println(cfi_getProgramVersion());
    return 0;
}
