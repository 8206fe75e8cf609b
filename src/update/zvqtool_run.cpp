// The update-inventory tool's run: its output and dump files, the inventory
// and execution XML and the flash update of the selected adapters.
#include "update/zvqtool.h"

#include "update/image_update.h"
#include "image_internal.h"

#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "framework/xmlw.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <string>

#include "platform/platform.h"

namespace zvqtool {
namespace {

xmltools_globs& globs() { return *xmltools_get_xmltoolVars(); }

std::string fixed_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// One tag formatted in the line buffer and written as a line.
__attribute__((format(printf, 1, 2))) void tag(const char* format, ...) {
    char* line = globs().line_buffer;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof globs().line_buffer, format, args);
    va_end(args);
    xmltool_println(line);
}

struct PortView {
    const NICADAPTER_ADAPTER_ENTRY* adapter;
    const NICADAPTER_PORT_ENTRY* port;
    int position;  // of the port entry in its adapter
    int instance;  // -1: the entry is no active port
};

// Adapters' texts go into attributes as entities, whatever they hold.
std::string display_text(const NICADAPTER_ADAPTER_ENTRY& adapter) {
    return CorenXmlEscape("Velnor " + fixed_text(adapter.adapter.Model, sizeof adapter.adapter.Model) + " Adapter");
}

void tool_comment() {
    if (globs().comment == 0) return;
    xmltool_print("<!-- Quillon (zvqtool) version=\"");
    xmltool_print(CorenXmlCommentSafe(cfi_getProgramVersion()).c_str());
    xmltool_println("\" -->");
}

void device_comments(const PortView& v) {
    if (globs().comment == 0) return;
    const CNA_ADAPTER_PROPERTIES& a = v.adapter->adapter;
    std::string version = nutils_get_trimmed_fw_version(fixed_text(a.MPIFirmwareVersion, sizeof a.MPIFirmwareVersion).c_str());
    if (version.size() > 31) version.resize(31);
    xmltool_print(nicadapter_isTazmirAdapter(v.adapter) ? "\t<!-- MP_IFW_Version=\"" : "\t<!-- Active_FW_Version=\"");
    xmltool_print(CorenXmlCommentSafe(version).c_str());
    xmltool_println("\" -->");
    if (v.position > 1 || v.instance < 0) return;
    xmltool_print("\t\t<!-- MAC: ");
    xmltool_print(get_CNA_MACADDR_string(&v.port->port.PhysicalAddr));
    xmltool_print(nicadapter_isR4VGenerationHBA(v.adapter) ? " (R4V)" : " (Tazmir)");
    xmltool_println(" -->");
}

void device_start(const PortView& v) {
    const CNA_ADAPTER_PROPERTIES& a = v.adapter->adapter;
    CNA_IF_RESOURCES res{};
    if (cnainterface_getIfResources(v.port->port.IfName, &res) != 0) res = CNA_IF_RESOURCES{};
    tag("\t<Device vendorID=\"%04x\" subVendorID=\"%04x\" deviceID=\"%04x\" subDeviceID=\"%04x\" bus=\"%x\" "
        "device=\"%x\" function=\"%x\" display=\"%s\" >",
        a.VendorID, a.SubVendorID, a.DeviceID, a.SubSystemID, res.BusNo, res.DeviceNo, res.FunctionNo,
        display_text(*v.adapter).c_str());
    device_comments(v);
}

// Calls `each` for every port entry of every adapter, in model order; it
// answers false to end the walk of that adapter.
template <typename Each>
void for_each_port(Each each) {
    const CNA_UINT32 adapters = nicadapter_get_number_of_adapters();
    const NICADAPTER_ADAPTER_ENTRY* entries = nicadapter_get_adapters();
    const int active = nicadapter_get_number_of_active_ports();
    for (CNA_UINT32 a = 0; a < adapters && entries != nullptr; ++a) {
        const NICADAPTER_ADAPTER_ENTRY& adapter = entries[a];
        if (adapter.pportentry == nullptr) continue;
        for (int p = 0; p < adapter.port_count; ++p) {
            if (!nicadapter_port_exists(a, static_cast<CNA_UINT32>(p))) continue;
            int instance = nicadapter_get_instance_based_on_adater(a, static_cast<CNA_UINT32>(p));
            if (instance < 0 || instance >= active) instance = -1;
            if (!each(PortView{&adapter, &adapter.pportentry[p], p, instance})) break;
        }
    }
}

// With "mac=": whether the adapter carries the address on one of its ports.
bool adapter_has_mac(const NICADAPTER_ADAPTER_ENTRY& adapter) {
    const xmltools_globs& g = globs();
    for (int p = 0; p < adapter.port_count; ++p) {
        const CNA_MACADDR& mac = adapter.pportentry[p].port.PhysicalAddr;
        const bool equal = nicadapter_equal_MACs(mac.Data, g.mac.Data) != 0;
        if (g.comment != 0) {
            xmltool_print("\t<!-- comparing ");
            xmltool_print(get_CNA_MACADDR_string(&mac));
            xmltool_print(" with ");
            xmltool_print(get_CNA_MACADDR_string(&g.mac));
            xmltool_print(equal ? " (equal)" : " (NOT equal)");
            xmltool_println(" -->");
        }
        if (equal) return true;
    }
    return false;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace
}  // namespace zvqtool

using namespace zvqtool;

int xmltool_doInventory() {
    const xmltools_globs& g = globs();
    xmltool_println(kXmlHead);
    tool_comment();
    if (nicadapter_get_number_of_adapters() == 0 || nicadapter_get_adapters() == nullptr) {
        xmltool_println("<ZVQInventory lang=\"en\" />");
        return 0;
    }
    xmltool_println("<ZVQInventory lang=\"en\">");
    for_each_port([&](const PortView& v) {
        cfi_signalNext();  // an inventory told to end is not written
        const bool listed = g.discover_all != 0 || g.update_image_path[0] != '\0' ||
                            g.xmltool_cfg_info_holder.count == 0 || v.instance < 0 ||
                            xmltool_adapter_in_cfg_file_requires_update(v.instance) != 0;
        if (!listed) return true;
        device_start(v);
        const CNA_ADAPTER_PROPERTIES& a = v.adapter->adapter;
        const std::string version = xmltool_format_version_string(fixed_text(a.FlashVersion, sizeof a.FlashVersion).c_str());
        tag("\t\t<Application componentType=\"%s\" version=\"%s\" display=\"%s\"/>", "FRMW", version.c_str(),
            display_text(*v.adapter).c_str());
        xmltool_println("\t</Device>");
        return true;
    });
    xmltool_println("</ZVQInventory>");
    cfi_signalNext();  // nor put in place once told to end after its last port
    return 0;
}

int xmltool_doExecution() {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    xmltools_globs& g = globs();
    if (image_GetImageVersions(g.update_image_path, g.image_version, sizeof g.image_version) != 0)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No image version read from %s\n", g.update_image_path);
    std::snprintf(g.formatted_image_version, sizeof g.formatted_image_version, "%s",
                  xmltool_format_version_string(g.image_version));
    xmltool_println(kXmlHead);
    tool_comment();
    xmltool_println("<ZVQExecution lang=\"en\">");
    int reported = 0;
    int result = 0;
    const NICADAPTER_ADAPTER_ENTRY* current = nullptr;
    int adapter_reported = 0;
    int flash_rc = 0;
    for_each_port([&](const PortView& v) {
        if (v.adapter != current) {
            current = v.adapter;
            adapter_reported = 0;
            flash_rc = 0;
        }
        if (v.instance < 0 || nicadapter_isR4VGeneration(v.instance) == 0 ||
            xmltool_adapter_in_cfg_file_requires_update(v.instance) == 0)
            return false;
        if (g.mac_given != 0 && !adapter_has_mac(*v.adapter)) return true;
        ++reported;
        device_start(v);
        tag("\t\t<Application componentType=\"%s\" version=\"%s\" display=\"%s\" >", "FRMW", g.formatted_image_version,
            display_text(*v.adapter).c_str());
        tag("\t\t\t<Package version=\"%s\"/>", g.formatted_image_version);
        if (adapter_reported++ == 0) {
            if (g.comment != 0) xmltool_println("\t\t\t<!-- Updating flash ... -->");
            if (!image_update::further_update_may_begin()) {
                flash_rc = CLI_ERR_CLI_USER_CANCELED;
            } else {
                // One update per adapter; its other ports report the same result.
                flash_rc = image_update_images_by_instance_implementation(v.instance, g.update_image_path, 1, nullptr);
            }
        }
        if (flash_rc == 0) {
            xmltool_println("\t\t\t<SPStatus result=\"true\">");
            tag("\t\t\t\t<Message id=\"%d\">%s</Message>", 0, "Update success.");
        } else {
            xmltool_println("\t\t\t<SPStatus result=\"false\">");
            tag("\t\t\t\t<Message id=\"%d\">%s</Message>", 1, "Update failed.");
        }
        xmltool_println("\t\t\t</SPStatus>");
        xmltool_println("\t\t</Application>");
        xmltool_println("\t</Device>");
        // A later success must not hide an earlier failure.
        if (result == 0) result = flash_rc;
        return true;
    });
    if (reported > 0) tag("\t<RebootRequired>%d</RebootRequired>", 1);
    xmltool_println("</ZVQExecution>");
    return result;
}

namespace zvqtool {
namespace {

int fail_open(const char* path) {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to open file for writing: %s\n", path);
    return CLI_ERR_CLI_WRITE_FAILED;
}

// Both files before any adapter is touched: an output that cannot be
// written would lose the record of what the run flashed.
int open_files(xmltools_globs& g, plat::Replacement& output) {
    const char* dump = g.dump_file_path;
    std::string target;
    // The dump file is made new, never through a name already there: a
    // run as root must not empty a file it was pointed at.
    if (dump[0] != '\0' && (plat::exists(dump) || plat::read_link(dump, target) == 0)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "The file %s already exists.\n", dump);
        return CLI_ERR_CLI_INVFILE;
    }
    if ((g.output_flags & XMLTOOL_OUT_FILE) != 0 && g.output_file_path[0] != '\0') {
        if (output.begin(g.output_file_path) != 0) return fail_open(g.output_file_path);
        g.output_file = &output;
    }
    if (dump[0] != '\0') {
        // Nothing is ever written to it: it is put in place empty at once.
        plat::Replacement empty;
        if (empty.begin(dump, 0600) != 0 || empty.commit() != 0) {
            // The run does not start, so no report of it is put in place.
            output.cancel();
            g.output_file = nullptr;
            return fail_open(dump);
        }
    }
    return 0;
}

void close_files(xmltools_globs& g) {
    if (g.output_file == nullptr) return;
    plat::Replacement& output = *g.output_file;
    g.output_file = nullptr;
    if (g.output_failed != 0 || output.commit() != 0) {
        g.output_failed = 1;
        output.cancel();
        fail_open(g.output_file_path);
    }
}

int run_mode(const xmltools_globs& g) {
    switch (g.mode) {
    case XMLTOOL_MODE_VERSION: return xmltool_doVersion();
    case XMLTOOL_MODE_INVENTORY: return xmltool_doInventory();
    case XMLTOOL_MODE_UPDATE:
        if (g.update_image_path[0] != '\0') return xmltool_doExecution();
        return CLI_ERR_CLI_INV;
    default: return CLI_ERR_CLI_INV;
    }
}

}  // namespace
}  // namespace zvqtool

int xmltool_process() {
    xmltools_globs& g = globs();
    g.output_failed = 0;
    plat::Replacement output;
    int rc = open_files(g, output);
    if (rc == 0) rc = run_mode(g);
    close_files(g);
    if (rc == 0 && g.output_failed != 0) rc = CLI_ERR_CLI_WRITE_FAILED;
    return rc;
}
