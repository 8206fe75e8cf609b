// Firmware mini-dump and the dump capture settings of a port.
#include "update/minidump.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/core.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/portmodel.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kDumpSizeStart = 1000000000ull;
constexpr size_t kMaxTypedName = 255;
// Read with room to spare, so that a name too long to keep is seen whole
// and refused rather than cut into another name.
constexpr int kNameReadSize = 1024;
constexpr int kAnswerSize = 256;

const char* const kForceQuestion = "Do you want to retrieve available FW Mini Dump (Type no to force the dump)?";

// 3 and 29: the operating system, port or driver does not offer the call.
bool not_offered(int rc) { return rc == CLI_ERR_WQM_NOT_SUPPORTED || rc == 3; }

CNA_HANDLE port_handle(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

void trace_mac(const NICADAPTER_PORT_ENTRY* port) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Physical MAC    : %-19s", get_CNA_MACADDR_string(&port->port.PhysicalAddr));
}

// The instance a caller means (-1: the current one) with its port entry;
// null when there is none.
NICADAPTER_PORT_ENTRY* instance_port(int& instance) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    if (!nicadapter_valid_instance(instance)) return nullptr;
    return nicadapter_get_instance_port(instance);
}

// The port entry of adapter/port when it exists and has an instance.
NICADAPTER_PORT_ENTRY* port_with_instance(CNA_UINT32 adapter, CNA_UINT32 port, int& instance) {
    if (!nicadapter_port_exists(adapter, port)) return nullptr;
    instance = nicadapter_get_instance_based_on_adater(adapter, port);
    if (!nicadapter_valid_instance(instance)) return nullptr;
    return nicadapter_get_port_struct(adapter, port);
}

// The adapter index of the first port entry with `instance`; -1 when none.
int adapter_of_instance(int instance) {
    const CNA_UINT32 adapters = nicadapter_get_number_of_adapters();
    for (CNA_UINT32 a = 0; a < adapters; ++a) {
        const int ports = nicadapter_get_number_of_ports(a);
        for (int p = 0; p < ports; ++p) {
            int found = -1;
            NICADAPTER_PORT_ENTRY* entry = port_with_instance(a, static_cast<CNA_UINT32>(p), found);
            if (entry == nullptr || found != instance) continue;
            trace_mac(entry);
            return static_cast<int>(a);
        }
    }
    return -1;
}

// The name the dump goes to, in the buffer the API may write back into.
struct DumpFile {
    std::array<CNA_INT8, 256> name{};
    bool set(const char* text) {
        if (text == nullptr || std::strlen(text) >= name.size()) return false;
        std::memcpy(name.data(), text, std::strlen(text) + 1);
        return true;
    }
    bool empty() const { return name[0] == '\0'; }
    const char* text() const { return name.data(); }
};

// The file name and the dump type asked of an interactive user. Anything
// but a clear answer ends the request with nothing done, as a cancel.
int ask_dump_request(DumpFile& file, uint64_t& type) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Enter file name for FW Mini Dump: ");
    std::array<char, kNameReadSize> line{};
    const int rc = cfi_ui_readUserInput(line.data(), kNameReadSize);
    if (rc != 0) return rc;
    if (line[0] == '\0') {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No file name entered for the FW Mini Dump.\n");
        return CLI_ERR_CLI_USER_CANCELED;
    }
    if (std::strlen(line.data()) > kMaxTypedName || !file.set(line.data())) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "The file name is longer than %d characters.\n", static_cast<int>(kMaxTypedName));
        return CLI_ERR_CLI_INVFILE;
    }
    if (getSuppressionCode_ForceMiniDump() == 1) {
        type = 0;
        return 0;
    }
    const int answer = nutils_ProceedQuestion_with_Cancel(kForceQuestion);
    // Input that ran out is no "no": it must not force a dump.
    if (answer < 0 || cfi_ui_inputEnded()) return CLI_ERR_CLI_USER_CANCELED;
    type = answer == 1 ? 0 : 1;
    return 0;
}

// One request of the adapter's dump through one port: 0 or the wrapper's code.
int get_dump(const NICADAPTER_PORT_ENTRY* port, DumpFile& file, uint64_t type) {
    CNA_UINT64 size = kDumpSizeStart;
    CNA_UINT64 dump_type = type;
    CNA_UINT64 reserved = 0;
    const int rc = cnainterface_getetFirmwareDump(port_handle(port), file.name.data(), &size, &dump_type, &reserved);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FW Mini Dump size = %lld.\n", static_cast<long long>(size));
    return rc;
}

void report_dump(int level, int rc, const DumpFile& file) {
    if (rc == 0)
        TRACEN_LOG(level, "Successfully created FW minidump file: %s\n", file.text());
    else if (rc == CLI_ERR_WQM_NOT_AVAILABLE)
        TRACEN_LOG(level, "FW Mini Dump is not available for this port/adapter.\n");
    else
        TRACEN_LOG(level, "Failed to create FW minidump file: %s\n", file.text());
}

// A failed settings call: the not-offered line naming `feature`, else
// `failed` for the user and `trace` (when given) for the log.
void report_failure(int rc, const char* feature, const std::string& failed, const std::string& trace = "") {
    if (not_offered(rc)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Feature (%s) not supported for this OS/port/driver.\n", feature);
        return;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", failed.c_str());
    if (!trace.empty()) TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s", trace.c_str());
}

std::string state_read_trace(int rc, const char* end = "\n") {
    return "Failed to determine Port Capture Mask state. rc=" + std::to_string(rc) + end;
}

void report_state_read_failure(int rc, const char* feature) {
    report_failure(rc, feature, "Failed to determine Port Capture Mask state.\n", state_read_trace(rc));
}

// A typed or given value: 0 and the number, 100 after the message for one
// that is not all digits, or 1 when it is empty.
int parse_value(const char* text, int& value) {
    if (*text == '\0') return 1;
    if (!nutils_only_digits(text)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Entered value must be numeric.\n");
        return CLI_ERR_CLI_INV;
    }
    // Longer digit strings are out of range anyway; keep them from overflowing.
    value = std::strlen(text) > 3 ? 1000 : std::atoi(text);
    return 0;
}

// The value of one setting: the user's answer to `prompt` when interactive,
// else `given` as text. 0, or the read's code.
int setting_value(const char* prompt, const char* current, int given, std::array<char, kAnswerSize>& value) {
    value.fill('\0');
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, prompt, current);
        return cfi_ui_readUserInput(value.data(), kAnswerSize);
    }
    std::snprintf(value.data(), value.size(), "%d", given);
    return 0;
}

// Step of the settings: the new capture state. 0 to go on to the level,
// else the code to return.
int set_state(CNA_HANDLE handle, CNA_UINT32 current, int given) {
    std::array<char, kAnswerSize> value{};
    int rc = setting_value("State            (0=Disable, 1=Enable) [%s]: ", image_display_minidump_state(static_cast<int>(current)),
                           given, value);
    if (rc != 0) return rc;
    int state = 0;
    rc = parse_value(value.data(), state);
    if (rc == 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "State unchanged. Not saving.\n");
        return 0;
    }
    if (rc != 0) return rc;
    if (state != 0 && state != 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Entered value is out of range. Expected values: 0,1\n");
        return CLI_ERR_CLI_INV;
    }
    const char* text = image_display_minidump_state(state);
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to saved state to: %s. Please wait ...\n", text);
    rc = cnainterface_SetFwMiniDumpState(handle, static_cast<CNA_UINT32>(state));
    if (rc != 0) {
        const std::string failed = std::string("Failed to save state to: ") + text;
        report_failure(rc, "Set Capture Mask State", failed + "\n", failed + " rc=" + std::to_string(rc) + "\n");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved state to: %s\n", text);
    return 0;
}

// Step of the settings: the new dump level; the settings' result. `ended`:
// the value was unusable and no settings block follows.
int set_level(CNA_HANDLE handle, CNA_INT32 mask, int given, bool& ended) {
    ended = true;
    std::array<char, kAnswerSize> value{};
    int rc = setting_value("Dump Level   (0,1,2,3,4,5,6,7(max)) [%s]: ", image_display_minidump_mask_level(mask), given,
                           value);
    if (rc != 0) return rc;
    int level = 0;
    rc = parse_value(value.data(), level);
    if (rc == 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Dump mask level unchanged. Not saving.\n");
        ended = false;
        return 0;
    }
    if (rc != 0) return rc;
    ended = false;
    int new_mask = 0;
    if (cfi_MiniDump_Level_to_MASK(&level, &new_mask, 1) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Entered value is out of range. Expected values: 0,1,2,3,4,5,6,7\n");
        return CLI_ERR_CLI_INV;
    }
    const std::string text = image_display_minidump_mask_level(new_mask);
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to save dump mask level to: %s. Please wait ...\n", text.c_str());
    rc = cnainterface_SetFwMiniDumpCaptureMask(handle, new_mask);
    if (rc != 0) {
        report_failure(rc, "Set Capture Mask", "Failed to save dump mask level to: " + text + "\n");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved dump mask level to: %s\n", text.c_str());
    return 0;
}

}  // namespace

const char* image_display_minidump_state(int state) { return state != 0 ? "Enabled" : "Disabled"; }

const char* image_display_minidump_mask_level(int mask) {
    static char text[64];
    int level = 0;
    if (cfi_MiniDump_Level_to_MASK(&level, &mask, 0) == 0)
        std::snprintf(text, sizeof text, "%d", level);
    else
        std::snprintf(text, sizeof text, "NA");
    return text;
}

int image_get_fw_minidump_impl_v2(const char* dumpFile, int instance, uint64_t dumpType) {
    TRACEN_ENTER();
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (instance == -1) instance = nicadapter_get_current_instance();
    if (instance == -1) return CLI_ERR_CLI_NO_PORT;
    const int adapter = adapter_of_instance(instance);
    if (adapter < 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to find adapter corresponding to given requested_idx=%d\n", instance);
        return CLI_ERR_CLI_NO_PORT;
    }
    DumpFile file;
    uint64_t type = dumpType;
    if (cfi_in_interactive_mode()) {
        const int rc = ask_dump_request(file, type);
        if (rc != 0) return rc;
    } else if (dumpFile != nullptr && !file.set(dumpFile)) {
        return CLI_ERR_CLI_INVFILE;
    }
    if (file.empty()) return CLI_ERR_CLI_INV;

    int rc = CLI_ERR_CLI_NO_PORT;
    const int ports = nicadapter_get_number_of_ports(static_cast<CNA_UINT32>(adapter));
    for (int p = 0; p < ports; ++p) {
        int current_idx = -1;
        const NICADAPTER_PORT_ENTRY* port =
            port_with_instance(static_cast<CNA_UINT32>(adapter), static_cast<CNA_UINT32>(p), current_idx);
        if (port == nullptr) continue;
        trace_mac(port);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "*** Attempting to get core dump from port instnace current_idx=%d.\n", current_idx);
        rc = get_dump(port, file, type);
        report_dump(TRACEN_LEVEL_TRACE, rc, file);
        // Told to end, no further port is tried: the result so far is told
        // (where a forced dump made it a change) and the run ends.
        if (rc == 0 || cfi_signalPending() != 0) break;
    }
    report_dump(TRACEN_LEVEL_USER, rc, file);
    return rc;
}

int image_FWMiniDumpWithCaptureMask(const char* dumpFile, int instance, uint64_t dumpType) {
    TRACEN_ENTER();
    const NICADAPTER_PORT_ENTRY* port = instance_port(instance);
    if (port == nullptr) return CLI_ERR_CLI_NO_PORT;
    CNA_UINT32 state = 0;
    int rc = cnainterface_GetFwMiniDumpState(port_handle(port), &state);
    if (rc != 0) {
        report_state_read_failure(rc, "Capture Mask state");
        return rc;
    }
    // Read by scripts, so it goes to standard output whatever the trace settings.
    plat::console_printf(1, "cna_state=%d\n", static_cast<int>(state));
    plat::console_flush();

    DumpFile file;
    uint64_t type = dumpType;
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Enable Mini Dump (on, off) [%s]: ", state != 0 ? "on" : "");
        rc = ask_dump_request(file, type);
        if (rc != 0) return rc;
    } else if (dumpFile != nullptr && !file.set(dumpFile)) {
        return CLI_ERR_CLI_INVFILE;
    }
    if (file.empty()) return CLI_ERR_CLI_INV;
    rc = get_dump(port, file, type);
    report_dump(TRACEN_LEVEL_USER, rc, file);
    return rc;
}

int image_FWMiniDumpWithCaptureMask_Info(int instance) {
    const NICADAPTER_PORT_ENTRY* port = instance_port(instance);
    if (port == nullptr) return CLI_ERR_CLI_NO_PORT;
    CNA_UINT32 state = 0;
    int rc = cnainterface_GetFwMiniDumpState(port_handle(port), &state);
    TRACEN_LOG(TRACEN_LEVEL_USER, "State              : %s\n",
               rc == 0 ? image_display_minidump_state(static_cast<int>(state)) : "NA");
    if (rc != 0) {
        report_failure(rc, "Capture Mask State", "Failed to determine Port Mini Dump Capture Mask state.\n",
                       state_read_trace(rc));
        return rc;
    }
    CNA_INT32 mask = 0;
    rc = cnainterface_GetFwMiniDumpCaptureMask(port_handle(port), &mask);
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Dump Level         : %s (0x%x)\n", image_display_minidump_mask_level(mask),
                   static_cast<unsigned>(mask));
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Dump Level         : %s\n", "NA");
    report_failure(rc, "Get Capture Mask", "Failed to determine Port Mini Dump Capture Mask.", state_read_trace(rc, ""));
    return rc;
}

int image_disp_MiniDump_Info(int instance) {
    if (cfi_in_interactive_mode()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Mini Dump Capture Mask Info\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "===========================\n");
    // The block shows what it can; its own result does not end the caller.
    (void)image_FWMiniDumpWithCaptureMask_Info(instance);
    return 0;
}

int image_FWMiniDumpWithCaptureMask_Set(int instance, int state, int level) {
    TRACEN_ENTER();
    const NICADAPTER_PORT_ENTRY* port = instance_port(instance);
    if (port == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid cna_port_inst.\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    const CNA_HANDLE handle = port_handle(port);
    CNA_UINT32 current = 0;
    int rc = cnainterface_GetFwMiniDumpState(handle, &current);
    if (rc != 0) {
        report_state_read_failure(rc, "Capture Mask State");
        return rc;
    }
    rc = set_state(handle, current, state);
    if (rc != 0) return rc;

    CNA_INT32 mask = 0;
    rc = cnainterface_GetFwMiniDumpCaptureMask(handle, &mask);
    if (rc != 0) {
        report_failure(rc, "Get Capture Mask", "Unable to determine dump level.\n");
        return CLI_ERR_CLI_INV;
    }
    if (!cfi_in_interactive_mode() && level == -1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Dump mask level unchanged. Not saving.\n");
        image_disp_MiniDump_Info(instance);
        return rc;
    }
    bool ended = false;
    const int result = set_level(handle, mask, level, ended);
    if (ended) return result;
    image_disp_MiniDump_Info(instance);
    return result;
}

int image_FWMiniDumpWithCaptureMask_Generate() { return 0; }
