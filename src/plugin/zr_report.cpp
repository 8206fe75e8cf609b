// Reading the discovery report into the host's records, and the rewrite
// that prepares a fresh report for the host.
#include "zr_internal.h"

#include "platform/platform.h"

#include <libxml/xmlstring.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace zrven {

namespace {

// The last "ROM" type seen in the pass; it carries over to later devices.
std::string remembered_type;

// At up to 15 characters the number stays far inside the range of long long, so strtoll cannot
// saturate and the later comparison with INT_MAX sees the true value.
constexpr size_t kMaxVersionPart = 15;

// A null name becomes "--", which no XML element can be called, so callers can compare the result
// without a null check and simply match nothing.
std::string node_name(xmlTextReaderPtr reader) {
    const xmlChar* name = xmlTextReaderConstName(reader);
    return name ? reinterpret_cast<const char*>(name) : "--";
}

// The number fields an element fills from its hexadecimal text.
struct HexField {
    const char* element;
    // The pointer to member lets one loop in process_discovery_xml write whichever field the row
    // names, so a new number element needs only a new row in the table.
    int32_t oem_adapter_info::*field;
};
// Matched against the element name, not the attribute name: the value of an attribute on a listed
// element lands in that row's field.
constexpr HexField kHexFields[] = {
    {"venid", &oem_adapter_info::venid},
    {"devid", &oem_adapter_info::devid},
    {"subvenid", &oem_adapter_info::subvenid},
    {"subdevid", &oem_adapter_info::subdevid},
    {"busnumber", &oem_adapter_info::busnumber},
    {"devicenumber", &oem_adapter_info::devicenumber},
    {"funcnumber", &oem_adapter_info::funcnumber},
};

// Leading hexadecimal digits, as strtol base 16 reads them, without its
// overflow to LONG_MAX on long texts being cut into the field.
int32_t read_hex(const char* text) {
    return static_cast<int32_t>(std::strtol(text, nullptr, 16));
}

// Works character by character, so the ampersands it inserts are not escaped a second time: R&D
// becomes R&amp;D. Single quotes pass unchanged because the values are placed between double
// quotes. A null text gives an empty string.
std::string escape_attribute(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p;
        }
    }
    return out;
}

// In `line`, the quoted value after the first `marker` becomes `value`.
void replace_value_after(std::string& line, const char* marker, const std::string& value) {
    size_t at = line.find(marker);
    if (at == std::string::npos) return;
    // The marker has to end with the opening quote, so that this position is the first character
    // of the old value.
    size_t start = at + std::strlen(marker);
    size_t end = line.find('"', start);
    // Without a closing quote on the same line, everything up to the end of the line counts as the
    // old value.
    if (end == std::string::npos) end = line.size();
    line.replace(start, end - start, value);
}

// The host's standard error carries only the plug-in's own messages; a
// parse failure reaches it as the export's status and the log line.
void ignore_parse_error(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

}  // namespace

// The size must be at least 1, because size - 1 is computed unsigned. A field of 5 bytes given
// "abcdef" holds "abcd" and the terminator.
void copy_field(char* field, size_t size, const std::string& text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// read_pass calls this before the first node, so a ROM type seen in an earlier pass cannot make
// this pass accept version elements ahead of its own type element.
void reset_reading_state() { remembered_type.clear(); }

// Works on text lines and not on parsed XML: a value is replaced only where the tag, its attribute
// and the opening quote stand on one line exactly as the marker spells them. Both host texts are
// escaped once, before the loop, as they go into quoted attributes.
std::string rewrite_report(const std::string& text, const char* ver_rev, const char* alt_name) {
    const std::string ver = escape_attribute(ver_rev);
    const std::string alt = escape_attribute(alt_name);
    std::istringstream in(text);
    std::string out, line;
    bool in_header = true;
    while (std::getline(in, line)) {
        replace_value_after(line, "<zr_rom_discovery version=\"", "2.0.0.0");
        replace_value_after(line, "<alt_name value=\"", alt);
        // Only the first line containing a version tag can receive the host's version. That line
        // ends the header, so the version lines of the firmware items further down keep their own
        // values.
        if (in_header) {
            replace_value_after(line, "<version value=\"", ver);
            if (line.find("<version") != std::string::npos) in_header = false;
        }
        // getline drops the line break, so it is put back here; a last line that had none gains
        // one.
        out += line + "\n";
        // The added element follows the firmware_id line directly and carries its name in an
        // attribute, the form from which process_discovery_xml fills firmware_file.
        if (line.find("<firmware_id") != std::string::npos)
            out += "\t\t\t\t<firmware_file value=\"r4v27105.bin\"/>\n";
    }
    return out;
}

namespace {

// The count or fill pass over a report opened for `path` (null: it could
// not be opened); the reader is freed.
int read_pass(xmlTextReaderPtr reader, const std::string& path, oem_adapter_info* records, int* count) {
    // Nothing has been counted or filled at this point, and there is no reader to free.
    if (!reader) {
        log_error("read_discovery_report: Failed to open " + path + "\n");
        return 6;
    }
    // Installed before the first read, since that read can already meet a syntax error which
    // libxml2 would otherwise print itself.
    xmlTextReaderSetErrorHandler(reader, ignore_parse_error, nullptr);
    reset_reading_state();
    int index = 0;
    int result = 0;
    // xmlTextReaderRead gives 1 for a node, 0 at the end of the document and a negative number on
    // an error, so the loop ends on either of the last two and rc tells them apart afterwards.
    int rc = xmlTextReaderRead(reader);
    while (rc == 1) {
        // The same count is an output in the count pass and the capacity of the record array in
        // the fill pass. A caller therefore counts first, allocates that many records, and hands
        // the count back unchanged.
        if (!records) {
            read_num_device_elements(reader, count);
        } else if (process_discovery_xml(reader, records, &index, count) == 1) {
            // A version that get_fw_version refuses ends the whole pass with 3; records filled
            // before it keep their contents.
            result = 3;
            break;
        }
        rc = xmlTextReaderRead(reader);
    }
    xmlFreeTextReader(reader);
    // A parse error can appear after many good nodes, so with result 6 the count or the records
    // may already be partly written.
    if (result == 0 && rc < 0) {
        log_error("read_discovery_report: Failed to parse " + path + "\n");
        result = 6;
    }
    return result;
}

}  // namespace

// A count pass adds to the caller's count and does not clear it, so the count has to start at
// zero.
int read_discovery_report(const std::string& path, oem_adapter_info* records, int* count) {
    return read_pass(xmlReaderForFile(path.c_str(), nullptr, 0), path, records, count);
}

int read_discovery_report(int fd, const std::string& path, oem_adapter_info* records, int* count) {
    // A negative descriptor is turned into a null reader, so it takes the same path in read_pass
    // as a file that could not be opened: a log line and 6.
    return read_pass(fd >= 0 ? xmlReaderForFd(fd, path.c_str(), nullptr, 0) : nullptr, path, records, count);
}

}  // namespace zrven

using zrven::copy_field;

// Node type 1 is an opening tag. The closing tag has the same name but type 15, so testing the
// type keeps a device from being counted twice.
void read_num_device_elements(xmlTextReaderPtr reader, int* count) {
    if (zrven::node_name(reader) == "device" && xmlTextReaderNodeType(reader) == 1) ++*count;
}

// Handles one node per call. The index counts closing device tags seen so far: nodes up to the
// first closing tag belong to record 0, those up to the second to record 1. Returns 1 only when a
// firmware version was refused, which makes read_pass stop; otherwise 0.
int process_discovery_xml(xmlTextReaderPtr reader, oem_adapter_info* record, int* index, int* count) {
    const std::string name = zrven::node_name(reader);
    const int type = xmlTextReaderNodeType(reader);
    const int current = *index;
    // The index moves on after current was taken, so the closing tag itself still belongs to the
    // device it ends. It also moves for devices beyond the count, which keeps later nodes out of
    // range.
    if (name == "device" && type == 15) ++*index;
    // Devices beyond the host's records are left out.
    if (current < 0 || current >= *count) return 0;
    oem_adapter_info& rec = record[current];
    rec.word_544 = 1;
    rec.word_510 = 0;
    // Only opening tags carry attributes to read; text and closing tags stop here.
    if (type != 1) return 0;

    int result = 0;
    // The element name was fetched before this loop because the reader, once on an attribute,
    // would report the attribute's name. The attribute names are not looked at, so the values are
    // told apart by their element alone.
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        xmlChar* raw = xmlTextReaderValue(reader);
        if (!raw) continue;
        const std::string value = reinterpret_cast<const char*>(raw);
        // xmlTextReaderValue hands over an allocated string that the caller must release; the copy
        // above is taken first so that no later branch has to free it.
        xmlFree(raw);
        // rfind with position 0 is a test for a prefix: "eth0" and "ens3f1" are taken as interface
        // names, while an identifier such as "0000:03:00.0" is not.
        if (name == "device_id" &&
            (value.rfind("eth", 0) == 0 || value.rfind("eno", 0) == 0 || value.rfind("ens", 0) == 0)) {
            copy_field(rec.ifname, sizeof rec.ifname, value);
            continue;
        }
        eth_intf_name_not_added = 1;
        bool hex = false;
        for (const auto& f : zrven::kHexFields)
            if (name == f.element) {
                // The text is hexadecimal even without a prefix: "10" is stored as 16 and "1f" as
                // 31.
                rec.*f.field = zrven::read_hex(value.c_str());
                hex = true;
            }
        if (hex) continue;
        if (name == "macaddress") {
            std::string upper = value;
            // The cast to unsigned char is required, since toupper is undefined for negative
            // values other than EOF.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The address must be in the record before the lookup below, because
            // get_interface_ethname compares against record->mac. That lookup also clears ifname,
            // so it replaces a name stored from device_id.
            copy_field(rec.mac, sizeof rec.mac, upper);
            if (eth_intf_name_not_added == 1) get_interface_ethname(&rec);
        } else if (name == "product_id") {
            copy_field(rec.product, sizeof rec.product, value);
        } else if (name == "slotnumber") {
            copy_field(rec.slot, sizeof rec.slot, value);
        } else if (name == "type") {
            // Any other type leaves both the field and the remembered type as they were.
            if (value == "ROM") {
                copy_field(rec.fwtype, sizeof rec.fwtype, value);
                zrven::remembered_type = value;
            }
        } else if (name == "firmware_file") {
            copy_field(rec.firmware_file, sizeof rec.firmware_file, value);
        } else if (name == "version") {
            // Until a ROM type has been seen, version elements are skipped; this keeps the
            // report's own header version out of record 0.
            if (zrven::remembered_type == "ROM")
                result = get_fw_version(&rec, zrven::remembered_type.c_str(), value.c_str(), "version");
        } else if (name == "active_version") {
            if (result == 0)
                result = get_fw_version(&rec, zrven::remembered_type.c_str(), value.c_str(), "active_version");
        }
    }
    return result;
}

int parseversions(const char* text, int* major, int* minor, int* sub) {
    int* out[3] = {major, minor, sub};
    for (int* o : out) *o = 0;
    const std::string s = text ? text : "";
    size_t start = 0;
    // A start equal to the size is allowed and gives an empty piece that reads as 0: "7." yields
    // 7, 0, 0. A null or empty text passes the same way as 0, 0, 0.
    for (int part = 0; part < 3 && start <= s.size(); ++part) {
        size_t dot = s.find('.', start);
        const std::string piece = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A number that is negative or does not fit an int would be stored
        // as another one: refused like an over-long part.
        const long long number = std::strtoll(piece.c_str(), nullptr, 10);
        if (piece.size() > zrven::kMaxVersionPart || number < 0 || number > INT_MAX) return 1;
        *out[part] = static_cast<int>(number);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return 0;
}

int get_fw_version(oem_adapter_info* record, const char* type, const char* value, const char* elementName) {
    // Checked ahead of the parsing, because parseversions reads a piece without leading digits as
    // 0 and would accept "n/a" as version 0.0.0.
    if (std::strstr(value, "n/a")) {
        zrven::log_error("get_fw_version: Error - ROM image version not present\n", true);
        return 1;
    }
    // Parsed into a local array so that a refused value leaves the record's version untouched; the
    // record is written only after all three checks have passed.
    int v[3];
    if (parseversions(value, &v[0], &v[1], &v[2]) != 0) {
        zrven::log_error(std::string("get_fw_version: Error - version not readable ") + value + "\n", true);
        return 1;
    }
    if (!std::strstr(type, "ROM")) {
        zrven::log_error(std::string("get_fw_version: Error - Wrong image type ") + type + "\n", true);
        return 1;
    }
    const bool image = std::strcmp(elementName, "version") == 0;
    int32_t* dst = image ? &record->image_major : &record->active_major;
    // Writes three numbers starting at the major field, so the major, minor and sub fields of each
    // group must stay adjacent and in this order in oem_adapter_info.
    for (int i = 0; i < 3; ++i) dst[i] = v[i];
    return 0;
}

// Returns 0 when the interface has the given hardware address, and only then writes out. A failed
// query and a different address both give 1, so a caller looping over names simply goes on to the
// next.
int get_ethname(const char* ifName, const char* macText, char* out) {
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    // An over-long name is refused and not shortened, since a shortened one could name another
    // interface. The zeroed structure supplies the terminator after strncpy.
    if (std::strlen(ifName) >= sizeof ifr.ifr_name) return 1;
    std::strncpy(ifr.ifr_name, ifName, sizeof ifr.ifr_name - 1);
    // The wrapper reports failure as a negative errno, hence the sign change wherever the code is
    // printed.
    if (int rc = plat::if_ioctl(SIOCGIFHWADDR, &ifr); rc < 0) {
        std::fprintf(stderr, "ERROR: ioctl(SIOCGIFHWADDR) for %s: errno=%d, %s, %s,%d\n", ifName, -rc,
                     std::strerror(-rc), __FILE__, __LINE__);
        return 1;
    }
    // Read as unsigned bytes: a signed char 0xab would be widened with its sign and print as
    // ffffffab, not ab.
    const auto* a = reinterpret_cast<const unsigned char*>(ifr.ifr_hwaddr.sa_data);
    // Six pairs of digits, five colons and the terminator make 18 bytes.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    // Case has to be ignored, as the text built here is lower case while process_discovery_xml
    // stores the report's address in upper case.
    if (strcasecmp(text, macText) != 0) return 1;
    if (out) std::strcpy(out, ifName);  // callers hand a name field of 256 bytes; IFNAMSIZ fits
    return 0;
}

void get_interface_ethname(oem_adapter_info* record) {
    // Cleared first, so the name stays empty when the list cannot be read or no interface has the
    // address. With several matches the first in the list is kept.
    record->ifname[0] = '\0';
    char** names = nullptr;
    int count = 0;
    if (get_interface_list(&names, &count) != 0) return;
    for (int i = 0; i < count; ++i)
        if (get_ethname(names[i], record->mac, record->ifname) == 0) break;
    // One free is enough, because get_interface_list puts the pointers and the texts into a single
    // block.
    std::free(names);
}

// On success the caller owns one block, released with a single free of *names; the strings must
// not be freed one by one. On failure nothing is owned, and whichever output pointers were given
// hold null and 0. An empty list counts as failure.
int get_interface_list(char*** names, int* count) {
    if (names) *names = nullptr;
    if (count) *count = 0;
    if (!names || !count) return 1;
    std::vector<std::string> all;
    if (plat::list_dir("/sys/class/net", all) < 0) return 1;
    std::vector<std::string> list;
    for (auto& n : all)
        if (!n.empty() && n[0] != '.') list.push_back(n);
    if (list.empty()) return 1;
    size_t size = 0;
    // Room for each text, its terminator and its pointer: with 8-byte pointers "lo" and "eth0"
    // need 11 + 13 = 24 bytes.
    for (const auto& n : list) size += n.size() + 1 + sizeof(char*);
    void* block = std::malloc(size);
    if (!block) {
        std::fprintf(stderr, "ERROR: malloc failed (errno=%d), %s,%d\n", errno, __FILE__, __LINE__);
        return 1;
    }
    char** ptrs = static_cast<char**>(block);
    // The pointer table comes first, where malloc's alignment suits it; the characters behind it
    // need none.
    char* text = reinterpret_cast<char*>(ptrs + list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        ptrs[i] = text;
        std::memcpy(text, list[i].c_str(), list[i].size() + 1);
        text += list[i].size() + 1;
    }
    *names = ptrs;
    *count = static_cast<int>(list.size());
    return 0;
}
