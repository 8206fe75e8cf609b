// The XML discovery and update report of the flash-support mode: one device
// element per adapter with the image's version, the adapter's version and
// the action an update would take (discovery) or took (update). Frameworks
// parse these lines, so every line keeps its exact spacing.
#include "update/image_update.h"
#include "update/zrtool.h"
#include "zrtool_internal.h"
#include "image_internal.h"

#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "framework/xmlw.h"
#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>

using namespace zrtool;

namespace {

// Starting value of Decision::duration. It stays in a discovery and after a failed flash or bad
// input; only an update step that ends without an error code replaces it with a measured time.
constexpr int kDiscoveryDuration = 220;
// Limit in characters for the message text before escaping, so the attribute in the report can be
// longer than this.
constexpr size_t kMessageMax = 127;
const char* const kType = "VELNOR_NIC";

// Formats one report line into the line buffer and writes it.
__attribute__((format(printf, 1, 2))) void report_line(const char* format, ...) {
    char* buffer = zrtool_getbuffer(1);
    va_list args;
    va_start(args, format);
    // The size passed is one more than zrtool_getbuffersize(), so the buffer must hold that many
    // characters plus the terminator. A longer line is cut, not overrun.
    std::vsnprintf(buffer, static_cast<size_t>(zrtool_getbuffersize()) + 1, format, args);
    va_end(args);
    zrtool_println(buffer);
}

// An outside text as an attribute value.
std::string attr(const char* text) { return CorenXmlEscape(text == nullptr ? "" : text); }
// The returned string is a temporary. Callers pass its c_str() straight into report_line, where it
// lives until the call has returned; keeping that pointer for a later line would leave it
// dangling.
std::string attr(const std::string& text) { return CorenXmlEscape(text); }

// What the report shows of one port: its PCI location and host interface.
struct PortView {
    CNA_IF_RESOURCES res{};
    std::string alias;
    std::string description;
};

// Failures degrade the view instead of stopping the report: without resources all fields stay zero
// or empty, and without interface attributes only the two texts are empty while the PCI location
// is kept.
PortView view_of(const NICADAPTER_PORT_ENTRY* port) {
    PortView v;
    if (cnainterface_getIfResources(port->port.IfName, &v.res) != 0) {
        // Zeroed again because the failed call was handed this struct and may have written part of
        // it.
        v.res = CNA_IF_RESOURCES{};
        return v;
    }
    CNA_INTERFACE_ATTR a{};
    if (cnainterface_getInterface(port->port.IfName, &a) == 0) {
        v.alias = fixed_text(a.Alias, sizeof a.Alias);
        v.description = fixed_text(a.Description, sizeof a.Description);
    }
    return v;
}

// The port instance of an adapter's port with all its records, or -1.
int usable_instance(CNA_UINT32 adapter, CNA_UINT32 port) {
    // Both arguments are zero-based indexes, and the result indexes the table of active ports.
    // Callers dereference the port and adapter records of the instance without a null check, so
    // they rely on the range test and on port_records() here.
    const int instance = nicadapter_get_instance_based_on_adater(adapter, port);
    if (instance < 0 || instance >= nicadapter_get_number_of_active_ports()) return -1;
    return port_records(instance, nullptr) ? instance : -1;
}

// Port 0 in the ordinary form; in the R4 form the first port on PCI
// function 0, else port 0. -1 when the adapter has none.
int representative_port(CNA_UINT32 adapter, bool r4) {
    if (r4) {
        const int ports = nicadapter_get_number_of_ports(adapter);
        for (int p = 0; p < ports; ++p) {
            const int instance = usable_instance(adapter, static_cast<CNA_UINT32>(p));
            if (instance < 0) continue;
            CNA_IF_RESOURCES res{};
            // The return code has to be tested together with the number: res starts zeroed, so a
            // failed query would otherwise look like function 0.
            if (cnainterface_getIfResources(nicadapter_get_instance_port(instance)->port.IfName, &res) == 0 &&
                res.FunctionNo == 0)
                return instance;
        }
    }
    // Also the fallback when the R4 search finds nothing. In the ordinary form no other port is
    // tried, so an adapter whose port 0 is unusable yields -1 even if port 1 would do.
    return usable_instance(adapter, 0);
}

// The first entry that fits wins, and case is ignored. The ordinary form needs device id and
// serial number to agree; R4 input is matched by device id alone, so two adapters with the same id
// both get the first such entry. Entries marked overlong are passed over because their cut values
// cannot identify an adapter.
const zrtool_device_entry* matching_entry(const std::string& deviceId, const std::string& serial, bool r4,
                                          const zrtool_device_entry* entries, int count) {
    for (int i = 0; entries != nullptr && i < count; ++i) {
        const zrtool_device_entry& e = entries[i];
        if (e.overlong != 0 || strcasecmp(deviceId.c_str(), e.device_id) != 0) continue;
        if (!r4 && strcasecmp(serial.c_str(), e.device_sn) != 0) continue;
        return &e;
    }
    return nullptr;
}

// Outcome for one device, filled by decide() and printed by write_device() as the action, duration
// and message values.
struct Decision {
    std::string action;
    long long duration = kDiscoveryDuration;
    std::string message;
};

// Works in two stages: first the entry's words become the flags flash, reset and error, then the
// flags lead to a result code, and that code selects what is reported. In a discovery the entry is
// null, so no flag is set and control reaches the version comparison at the end. The flash itself
// happens in here, between the two stages.
Decision decide(const char* imagePath, int instance, int update, const zrtool_device_entry* entry, bool r4,
                const CNA_ADAPTER_PROPERTIES& a) {
    Decision d;
    bool flash = false;
    bool reset = false;
    bool error = false;
    if (update != 0 && entry != nullptr) {
        // The three words start the same flash; which of them fits the image is not checked here.
        // The word is only echoed as the action when the flash succeeds.
        if (strcasecmp(entry->action, "upgrade") == 0 || strcasecmp(entry->action, "downgrade") == 0 ||
            strcasecmp(entry->action, "rewrite") == 0) {
            flash = true;
        } else if (strcasecmp(entry->action, "skip") != 0) {
            error = true;
            d.message = "User Error. Suspected action command value.";
        }
        if (strcasecmp(entry->activate_now, "true") == 0) {
            // Handed to the flash call as 1. It has no effect when the action is skip, since no
            // flash is started then.
            reset = true;
        } else if (!r4 && strcasecmp(entry->activate_now, "false") != 0) {
            // The first complaint is kept: with a bad action and a bad activate_now, the report
            // names the action. The R4 form accepts other values here and simply leaves reset off.
            if (!error) d.message = "User or application Error. Suspected activate_now value.";
            error = true;
        }
    }
    // With the no-update setting the adapter is not touched, yet rc stays 0 and the entry's action
    // is reported as if carried out. Input errors found above are still reported.
    if (zrtool_get_no_update() != 0) flash = false;
    int rc = 0;
    if (error) {
        rc = CLI_ERR_CLI_INV;
    } else if (flash) {
        // Asked right before each flash, so a cancelled run refuses the devices still to be
        // flashed while entries with skip pass through unchanged.
        if (!image_update::further_update_may_begin()) {
            rc = CLI_ERR_CLI_USER_CANCELED;
        } else {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Flash image\n");
            rc = zrtool_update_images_by_instance_implementation(instance, imagePath, reset ? 1 : 0);
        }
    }
    // A failure replaces the requested action with error. A message set above is kept; otherwise
    // the text of the result code is used.
    if (rc != 0) {
        d.action = "error";
        if (d.message.empty()) d.message = std::string("Flash update Error: ") + cliret_getDescription(rc);
    } else if (update != 0) {
        if (entry != nullptr) {
            d.action = entry->action;
        } else {
            // An adapter with no entry in the input is never flashed. The code is still 0 here,
            // but the word error makes write_device() count the device as failed.
            d.action = "error";
            d.message = "Error. Unable to find matching adapter in input xml file";
        }
        // Reads the timer that write_device() sets with nutils_get_time_diff(0) just before
        // calling decide(), so the two calls must stay paired with no other use between them.
        d.duration = nutils_get_time_diff(1);
    } else {
        unsigned char mismatch = 0;
        // The mismatch flag counts only when validation itself returned 0. In the other cases the
        // action comes from comparing the image's version with the one on the adapter.
        if (image_ValidateImage(imagePath, instance, &mismatch) == 0 && mismatch != 0)
            d.action = "skip";
        else
            d.action = zrtool_get_action_value(pzrtool_globals->image_version,
                                               fixed_text(a.FlashVersion, sizeof a.FlashVersion).c_str());
    }
    // Cut before attr() escapes it; cutting afterwards could split an escape sequence and leave
    // broken XML.
    if (d.message.size() > kMessageMax) d.message.resize(kMessageMax);
    return d;
}

void write_ports(CNA_UINT32 adapter) {
    report_line("\t\t<ports>");
    const int ports = nicadapter_get_number_of_ports(adapter);
    for (int p = 0; p < ports; ++p) {
        // Skips a number with no port behind it, so gaps in the numbering do not end the list.
        if (nicadapter_port_exists(adapter, static_cast<CNA_UINT32>(p)) == 0) continue;
        // A port without an instance is left out; the ports after it are not.
        const int instance = usable_instance(adapter, static_cast<CNA_UINT32>(p));
        if (instance < 0) continue;
        const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
        const PortView v = view_of(port);
        report_line("\t\t\t<port>");
        report_line("\t\t\t\t<port_id value=\"%s\" />", attr(v.alias).c_str());
        report_line("\t\t\t\t<macaddress value=\"%s\" />", attr(get_CNA_MACADDR_string(&port->port.PhysicalAddr)).c_str());
        report_line("\t\t\t\t<product_id value=\"%s\" />", attr(v.description).c_str());
        report_line("\t\t\t\t<funcnumber value=\"%02x\" />", v.res.FunctionNo);
        report_line("\t\t\t</port>");
    }
    report_line("\t\t</ports>");
}

// One device element; true when its action is "error".
bool write_device(const char* imagePath, CNA_UINT32 adapterIdx, int instance, int update,
                  const zrtool_device_entry* entries, int count) {
    // Selects the tag set for this device: the R4 form drops the activation tags, the serial
    // number and the ports list, and puts MAC address, product id and function number on the
    // device itself.
    const bool r4 = zrtool_get_suppress_tag_active_now_etc(instance);
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    const CNA_ADAPTER_PROPERTIES& a = nicadapter_get_instance_adapter(instance)->adapter;
    const PortView v = view_of(port);
    const std::string deviceId = zrtool_get_device_id_value(instance);
    const std::string serial = fixed_text(a.SerialNumber, sizeof a.SerialNumber);
    // Stays null in a discovery, which is how the code below and decide() tell that there is no
    // request to follow.
    const zrtool_device_entry* entry = update != 0 ? matching_entry(deviceId, serial, r4, entries, count) : nullptr;

    report_line("\t\t<device>");
    report_line("\t\t\t<device_id value=\"%s\"  />", attr(deviceId).c_str());
    if (!r4) {
        std::string now, reboot;
        // An update echoes what the input asked for. Without an entry the two values are opposites
        // derived from card reset support: a resettable card gives activate_now true and reboot
        // false, another card the reverse.
        if (entry != nullptr) {
            now = entry->activate_now;
            reboot = entry->activate_requires_reboot;
        } else {
            const bool resettable = image_is_card_reset_supported(instance) != 0;
            now = resettable ? "true" : "false";
            reboot = resettable ? "false" : "true";
        }
        report_line("\t\t\t<activate_now value=\"%s\"  />", attr(now).c_str());
        report_line("\t\t\t<activate_requires_reboot value=\"%s\"  />", attr(reboot).c_str());
        report_line("\t\t\t<device_sn value=\"%s\"  />", attr(serial).c_str());
    }
    report_line("\t\t\t<venid value=\"%04x\"  />", a.VendorID);
    report_line("\t\t\t<devid value=\"%04x\"  />", a.DeviceID);
    report_line("\t\t\t<subvenid value=\"%04x\"  />", a.SubVendorID);
    report_line("\t\t\t<subdevid value=\"%04x\"  />", a.SubSystemID);
    if (r4) {
        report_line("\t\t\t<macaddress value=\"%s\" />", attr(get_CNA_MACADDR_string(&port->port.PhysicalAddr)).c_str());
        report_line("\t\t\t<product_id value=\"%s\" />", attr(v.description).c_str());
    }
    report_line("\t\t\t<busnumber value=\"%02x\"  />", v.res.BusNo);
    report_line("\t\t\t<devicenumber value=\"%02x\"  />", v.res.DeviceNo);
    if (r4) report_line("\t\t\t<funcnumber value=\"%02x\" />", v.res.FunctionNo);
    report_line("\t\t\t<slotnumber value=\"%02x\"  />", v.res.FunctionNo);
    report_line("\t\t\t<nictype value=\"%s\"  />", attr(fixed_text(a.Model, sizeof a.Model)).c_str());
    report_line("\t\t\t<fw_item>");
    report_line("\t\t\t\t<type value=\"%s\" />", "ROM");
    const std::string nicFw = nutils_get_trimmed_fw_version(
        fixed_text(pzrtool_globals->image_versions.NICFirmwareVersion,
                   sizeof pzrtool_globals->image_versions.NICFirmwareVersion)
            .c_str());
    // Joins the adapter's firmware version and the image's NIC firmware version: 1.2 on the
    // adapter and 1.3 in the image give c1.2-f1.3.
    report_line("\t\t\t\t<firmware_id value=\"c%s-f%s\" />",
                attr(fixed_text(a.FlashFWVersion, sizeof a.FlashFWVersion)).c_str(), attr(nicFw).c_str());
    report_line("\t\t\t\t<version value=\"%s\" />", attr(zrtool_reformat_ver(pzrtool_globals->image_version)).c_str());
    // Held in a named string because zrtool_reformat_ver() may return its argument. This line is
    // also written before decide() runs, so an update reports the version read before the flash.
    const std::string active = fixed_text(a.FlashVersion, sizeof a.FlashVersion);
    report_line("\t\t\t\t<active_version value=\"%s\" />", attr(zrtool_reformat_ver(active.c_str())).c_str());
    // Sets the timer for the duration. It sits directly before decide() so that writing the lines
    // above is not measured.
    nutils_get_time_diff(0);
    const Decision d = decide(imagePath, instance, update, entry, r4, a);
    report_line("\t\t\t\t<action value=\"%s\" />", attr(d.action).c_str());
    report_line("\t\t\t\t<duration value=\"%lld\" />", d.duration);
    report_line("\t\t\t\t<message value=\"%s\" />", attr(d.message).c_str());
    report_line("\t\t\t\t<shared value=\"%s\" />", "no");
    report_line("\t\t\t</fw_item>");
    if (!r4) write_ports(adapterIdx);
    report_line("\t\t</device>");
    return d.action == "error";
}

void report_failed(const char* outXml) {
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to open file for writing: %s\n", outXml);
    TRACEN_LOG(TRACEN_LEVEL_USER_KEEP, "Unable to open file for writing: %s\n", outXml);
}

// Starts the named report file; false when it cannot be written. Its old
// content stays until the whole report is there (finish_report).
bool open_report(const char* outXml) {
    // Static because g.output_file keeps pointing to it after this function returns, until
    // finish_report() clears the pointer.
    static plat::Replacement report;
    zrtool_globals& g = *pzrtool_globals;
    g.output_flags |= 2u;
    // A report that is already open is reused, and its failure mark is left as it is; only a newly
    // begun one starts with a clean mark.
    if (g.output_file == nullptr) {
        if (report.begin(outXml) != 0) {
            report_failed(outXml);
            return false;
        }
        g.output_file = &report;
        g.output_failed = 0;
    }
    // Set only once a file is there to write to; finish_report() clears this bit again. The bit
    // with value 2 is set before the attempt and remains even if it fails.
    g.output_flags |= 1u;
    return true;
}

// Puts the written report in place: 0, or 125 when a write or the commit
// failed (the file then keeps what it held).
int finish_report(const char* outXml) {
    zrtool_globals& g = *pzrtool_globals;
    if (outXml == nullptr || g.output_file == nullptr) return 0;
    plat::Replacement& report = *g.output_file;
    // Detached before the commit, so a later open_report() begins a new replacement whatever the
    // outcome here. The reference stays valid because the object is static.
    g.output_file = nullptr;
    g.output_flags &= ~1u;
    // The failure mark is tested first, so a report with a lost write is never committed, even if
    // the commit would succeed.
    if (g.output_failed == 0 && report.commit() == 0) return 0;
    report_failed(outXml);
    report.cancel();
    return CLI_ERR_CLI_WRITE_FAILED;
}

}  // namespace

// Rewrites a dotted version as plain numbers, dropping leading zeros: 07.04.01 becomes 7.4.1.
// Null, empty, negative or more than four parts return the argument itself. Other results sit in
// one static buffer that the next call overwrites, so copy them before calling again.
const char* zrtool_reformat_ver(const char* version) {
    static char out[32];
    if (version == nullptr || version[0] == '\0') return version;
    long long parts[4] = {0, 0, 0, 0};
    int count = 0;
    const char* p = version;
    while (true) {
        const char* dot = std::strchr(p, '.');
        const std::string part = dot != nullptr ? std::string(p, dot) : std::string(p);
        // Tested before storing, so a fifth part returns the input instead of writing past the
        // array.
        if (count == 4) return version;
        parts[count++] = std::atoll(part.c_str());
        if (parts[count - 1] < 0) return version;
        if (dot == nullptr) break;
        p = dot + 1;
    }
    // Three parts stay three; other counts are printed as four with zeros filled in, so 7.10
    // becomes 7.10.0.0.
    if (count == 3)
        std::snprintf(out, sizeof out, "%lld.%lld.%lld", parts[0], parts[1], parts[2]);
    else
        std::snprintf(out, sizeof out, "%lld.%lld.%lld.%lld", parts[0], parts[1], parts[2], parts[3]);
    return out;
}

// Says what flashing the image would mean for the adapter: a newer image gives upgrade, an older
// one downgrade, an equal one rewrite. If either text cannot be parsed the word is error, which
// makes the device count as failed. The result is a static buffer, overwritten by the next call.
const char* zrtool_get_action_value(const char* imageVersion, const char* activeVersion) {
    static char out[64];
    VT_VERSION image{}, active{};
    const char* action = "error";
    if (nutils_getVersionFromVerString(&image, imageVersion) == 0 &&
        nutils_getVersionFromVerString(&active, activeVersion) == 0) {
        const int cmp = vtdriver_compare_versions(&image, &active);
        action = cmp > 0 ? "upgrade" : cmp < 0 ? "downgrade" : "rewrite";
    }
    std::snprintf(out, sizeof out, "%s", action);
    return out;
}

int zrtool_get_infile_flash_version_v2(const char* imagePath) {
    zrtool_globals& g = *pzrtool_globals;
    if (imagePath == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected flash file name: %s\n", "NULL");
        return CLI_ERR_CLI_INV;
    }
    // Read into a local first, so a file that cannot be read leaves the global versions as they
    // were.
    CNA_IMAGEVERSIONS versions{};
    if (image_GetImageVersions_all(imagePath, &versions) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected flash file name: %s\n", imagePath);
        return CLI_ERR_CLI_INV;
    }
    g.image_versions = versions;
    std::snprintf(g.image_version, sizeof g.image_version, "%s",
                  fixed_text(versions.ImageVersion, sizeof versions.ImageVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "ImageVersion=%s\n", g.image_version);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FCFirmwareVersion=%s\n",
               fixed_text(versions.FCFirmwareVersion, sizeof versions.FCFirmwareVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FCoEFirmwareVersions=%s\n",
               fixed_text(versions.FCoEFirmwareVersions, sizeof versions.FCoEFirmwareVersions).c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "NICFirmwareVersion=%s\n",
               fixed_text(versions.NICFirmwareVersion, sizeof versions.NICFirmwareVersion).c_str());
    return 0;
}

int zrtool_discover_and_update(const char* imagePath) { return zrtool_get_infile_flash_version_v2(imagePath); }

// Writes one element for each adapter that has a usable port. A failed device does not stop the
// loop; the failures are counted and collapse into a single result code, so the details are found
// only in the device elements.
int zrtool_iterate_devices(const char* imagePath, int update, zrtool_device_entry* entries, int count) {
    if (update != 0 && (entries == nullptr || count <= 0)) return CLI_ERR_CLI_INV;
    if (pzrtool_globals == nullptr || get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const bool r4 = zrtool_get_r4_compatibility() == 1;
    int errors = 0;
    const CNA_UINT32 adapters = nicadapter_get_number_of_adapters();
    for (CNA_UINT32 a = 0; a < adapters; ++a) {
        // A discovery told to end reports nothing; an update's report still
        // tells the devices begun (its flash decides, further_update_may_begin).
        if (update == 0) cfi_signalNext();
        // An adapter without a usable port is left out; later ones still count.
        const int instance = representative_port(a, r4);
        if (instance < 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Adapter %u has no usable port; not reported\n", static_cast<unsigned>(a));
            continue;
        }
        if (write_device(imagePath, a, instance, update, entries, count)) ++errors;
    }
    return errors > 0 ? CLI_ERR_CLI_FLASH_UPDATE_ERROR : 0;
}

// Runs in a fixed order: open the report, read the image's versions, write header and devices,
// then put the file in place. The device lines and the decisions read the global image versions,
// so these must be loaded first. pzrtool_globals must be set before the call.
int zrtool_main_discovery(const char* imagePath, const char* outXml, const char* inXml, int update,
                          zrtool_device_entry* entries, int count, int keep) {
    (void)inXml;
    if (update != 0 && (entries == nullptr || count <= 0)) return CLI_ERR_CLI_INV;
    zrtool_globals& g = *pzrtool_globals;
    // zrtool_main_update() passes 1 because it has cleared these fields itself.
    if (keep == 0) {
        std::memset(g.image_version, 0, sizeof g.image_version);
        std::memset(&g.image_versions, 0, sizeof g.image_versions);
    }
    if (update == 0) g.output_flags |= 1u;
    // Without a report the frameworks cannot tell what was flashed: stop
    // before any adapter is touched.
    if (outXml != nullptr && !open_report(outXml)) return CLI_ERR_CLI_WRITE_FAILED;
    zrtool_discover_and_update(imagePath);
    const char* version = cfi_getProgramVersion();
    report_line("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    report_line("<zr_rom_discovery version=\"%s\">", attr(version).c_str());
    report_line("\t<type value=\"%s\"  />", kType);
    report_line("\t<alt_name value=\"%s\"  />", "ZR VN5xxx Series Velnor Online Firmware Upgrade Utility");
    report_line("\t<version value=\"%s\"  />", attr(version).c_str());
    report_line("\t<takes_effect value=\"%s\" />", "deferred");
    report_line("\t<devices>");
    // The code is held back until the end, so the closing tags are written and the report is put
    // in place even when devices failed.
    const int rc = zrtool_iterate_devices(imagePath, update, entries, count);
    report_line("\t</devices>");
    report_line("</zr_rom_discovery>");
    // Nor is a discovery told to end after its last device put in place.
    if (update == 0) cfi_signalNext();
    // A report that did not reach its file must not pass for one.
    const int written = finish_report(outXml);
    // A device failure takes precedence over a failed report file.
    return rc != 0 ? rc : written;
}
