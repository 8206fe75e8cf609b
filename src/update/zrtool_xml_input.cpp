// The update input of the flash-support mode: a discovery report edited by
// a framework into the list of adapters to flash. It is read line by line
// with substring searches, as the frameworks write it.
#include "update/zrtool.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counted after the line end is removed: 4095 characters pass, 4096 make the whole file be
// refused.
constexpr size_t kLineMax = 4095;
// 16 MiB, the limit handed to the file reader.
constexpr size_t kInputMax = 16u << 20;
const char* const kType = "VELNOR_NIC";

// Finds the text anywhere in the line, with case respected and no XML parsing, so a tag inside an
// XML comment counts too.
bool holds(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// Logs the same line at two trace levels. The format is not a literal here, so each caller must
// pass one with exactly one %s.
void both(const char* format, const char* value) {
    TRACEN_LOG(TRACEN_LEVEL_ERROR, format, value);
    TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, format, value);
}

// The file's lines, each whole; 100 for a missing or unreadable file or a
// line longer than the reader takes (a piece of a long value must never be
// taken for a tag).
int read_lines(const char* inXml, std::vector<std::string>& lines) {
    if (inXml == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to determine file for reading. File name is NULL.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to determine file for reading. File name is NULL.\n");
        return CLI_ERR_CLI_INV;
    }
    std::string text;
    if (plat::read_input_file(inXml, text, kInputMax) != 0) {
        both("Unable to open file for reading: %s\n", inXml);
        return CLI_ERR_CLI_INV;
    }
    lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline. Then start ends up past the text and the loop stops; a
        // text that does end in a newline adds no empty line.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kLineMax) {
            both("Line too long in file: %s\n", inXml);
            return CLI_ERR_CLI_INV;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return 0;
}

// Both parts are needed: the firmware items carry a type tag as well, with the value ROM, and must
// not pass for the report's own type.
bool is_type_line(const std::string& line) { return holds(line, "type value=") && holds(line, kType); }

// Copies a value into its field; false when it does not fit.
template <size_t N>
bool keep(char (&field)[N], const char* value) {
    // The field is terminated even when the value is cut. With a field of N characters, N - 1 fit;
    // a value of length N is cut and gives false.
    std::snprintf(field, N, "%s", value);
    return std::strlen(value) < N;
}

}  // namespace

// Returns the first quoted text of the line, so an action line holding the value upgrade yields
// upgrade. The result is never null: without the word value, an equals sign or a quote it is
// empty. It lives in one static buffer, so it must be copied before the next call.
const char* zrtool_get_tag_value(const char* line) {
    static char value[256];
    value[0] = '\0';
    if (line == nullptr || std::strstr(line, "value") == nullptr || std::strchr(line, '=') == nullptr) return value;
    const char* open = std::strchr(line, '"');
    if (open == nullptr) return value;
    const char* begin = open + 1;
    const char* close = std::strchr(begin, '"');
    // Without a closing quote the rest of the line is taken; either way at most 255 characters are
    // kept.
    size_t length = close != nullptr ? static_cast<size_t>(close - begin) : std::strlen(begin);
    if (length > sizeof value - 1) length = sizeof value - 1;
    std::memcpy(value, begin, length);
    value[length] = '\0';
    return value;
}

// A first pass that only counts, so the caller can size the list for zrtool_get_device_info(). The
// count is 0 on each failure after the null check, and 0 devices with a valid root and type is a
// success.
int zrtool_get_device_count(const char* inXml, int32_t* count) {
    if (count == nullptr) return CLI_ERR_CLI_INV;
    *count = 0;
    std::vector<std::string> lines;
    if (const int rc = read_lines(inXml, lines); rc != 0) return rc;
    int devices = 0, closings = 0;
    bool type = false, root = false;
    for (const std::string& line : lines) {
        // One line adds to one tally only. An opening and a closing device tag on the same line
        // count as 1 against 0 and end in the mismatch error, so each tag needs its own line.
        if (holds(line, "<device>")) ++devices;
        else if (holds(line, "</device>")) ++closings;
        else if (is_type_line(line)) type = true;
        else if (holds(line, "<zr_rom_discovery")) root = true;
    }
    if (!root) {
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <zr_rom_discovery ... /> \n");
        return CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
    }
    if (!type) {
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <type value=\"%s\" /> \n", kType);
        return CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
    }
    if (devices != closings) {
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Mismatch between count for tags: <device>(%d) vs. </device>(%d) /> \n",
                   devices, closings);
        return CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
    }
    *count = devices;
    return 0;
}

// The second pass. The entries must come in zeroed, because the found and overlong marks are only
// ever set here. If a tag occurs twice within a device the later value wins, but an overlong mark
// stays.
int zrtool_get_device_info(const char* inXml, zrtool_device_entry* entries, int count) {
    if (entries == nullptr || count <= 0) return CLI_ERR_CLI_INV;
    if (pzrtool_globals == nullptr) return CLI_ERR_CLI_MEMFAIL;
    std::vector<std::string> lines;
    if (const int rc = read_lines(inXml, lines); rc != 0) return rc;
    const bool r4 = zrtool_get_r4_compatibility() == 1;
    bool type = false;
    // Minus one means no device has begun, so header lines before the first device are not stored.
    int index = -1;
    for (const std::string& line : lines) {
        if (is_type_line(line)) type = true;
        if (holds(line, "<device>")) {
            ++index;
            continue;
        }
        // The file is read again after counting, so it may now hold more devices than the list;
        // the extra ones are dropped instead of written past its end.
        if (index < 0 || index >= count) continue;
        zrtool_device_entry& e = entries[index];
        const char* value = zrtool_get_tag_value(line.c_str());
        // An identity value cut to its field would match a different adapter.
        if (holds(line, "<device_id")) {
            if (!keep(e.device_id, value)) e.overlong = 1;
            e.device_id_found = 1;
        } else if (holds(line, "<device_sn")) {
            if (!keep(e.device_sn, value)) e.overlong = 1;
            e.device_sn_found = 1;
        } else if (holds(line, "<action")) {
            if (!keep(e.action, value)) e.overlong = 1;
            e.action_found = 1;
        } else if (holds(line, "<activate_now")) {
            // A cut value sets no overlong mark here, because this field plays no part in finding
            // the adapter.
            keep(e.activate_now, value);
        } else if (holds(line, "<activate_requires_reboot")) {
            keep(e.activate_requires_reboot, value);
        } else if (r4 && holds(line, "<venid")) {
            keep(e.activate_now, "false");
            keep(e.activate_requires_reboot, "false");
        }
    }
    if (!type) {
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <type value=\"%s\" /> \n", kType);
        return CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
    }
    if (index < 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <device>\n");
        return CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
    }
    int rc = 0;
    // Goes over all entries expected, not just those the file filled, and does not stop at the
    // first gap, so one run logs each missing tag. Device numbers in the messages start at 1.
    for (int i = 0; i < count; ++i) {
        const zrtool_device_entry& e = entries[i];
        if (e.action_found == 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <action value ... /> for device %d\n", i + 1);
            rc = CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
        }
        if (e.device_id_found == 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <device_id ... /> for device %d\n", i + 1);
            rc = CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
        }
        // The serial number is not required in R4 input, where adapters are matched by device id
        // alone.
        if (!r4 && e.device_sn_found == 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to find mandatory tag: <device_sn ... /> for device %d\n", i + 1);
            rc = CLI_ERR_CLI_XML_TAG_MISSING_ERROR;
        }
    }
    return rc;
}

// Logs the entries as stored, so a value too long for its field appears cut.
int ptool_display_device_info(const zrtool_device_entry* entries, int count) {
    if (entries == nullptr || count <= 0) return CLI_ERR_CLI_INV;
    for (int i = 0; i < count; ++i) {
        const zrtool_device_entry& e = entries[i];
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02d: %s=%s\n", i + 1, "action", e.action);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02d: %s=%s\n", i + 1, "device_id", e.device_id);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02d: %s=%s\n", i + 1, "device_sn", e.device_sn);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02d: %s=%s\n", i + 1, "activate_now", e.activate_now);
    }
    return 0;
}

int zrtool_main_update(const char* imagePath, const char* outXml, const char* inXml) {
    if (inXml == nullptr) return CLI_ERR_CLI_INV;
    if (pzrtool_globals == nullptr) return CLI_ERR_CLI_MEMFAIL;
    zrtool_globals& g = *pzrtool_globals;
    // Cleared before the input is read, so no versions of an earlier image remain; the later call
    // passes keep as 1 and does not clear again.
    std::memset(g.image_version, 0, sizeof g.image_version);
    std::memset(&g.image_versions, 0, sizeof g.image_versions);
    int32_t count = 0;
    if (const int rc = zrtool_get_device_count(inXml, &count); rc != 0) return rc;
    // Nothing to flash is a success, and no report file is written in that case.
    if (count == 0) return 0;
    // Value-initialised, which gives the zeroed marks that zrtool_get_device_info() depends on.
    std::vector<zrtool_device_entry> entries(static_cast<size_t>(count), zrtool_device_entry{});
    int rc = zrtool_get_device_info(inXml, entries.data(), count);
    // Runs even when reading failed, so the log shows what was taken from the input.
    ptool_display_device_info(entries.data(), count);
    // Reached only when each entry has its required tags; one incomplete device keeps all adapters
    // from being flashed.
    if (rc == 0) rc = zrtool_main_discovery(imagePath, outXml, inXml, 1, entries.data(), count, 1);
    return rc;
}
