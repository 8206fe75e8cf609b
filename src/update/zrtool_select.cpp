// The card selection of the flash-support mode: one "-i" text names ports by
// bus:device.function, subsystem IDs, MAC, serial number, port number or
// interface ID; the per-port predicate and the identity texts go with it.
#include "update/zrtool.h"
#include "zrtool_internal.h"

#include "framework/cliret.h"
#include "framework/core.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace zrtool {

// Turns one selection text into a choice kept in pzrtool_globals: a port index, or a marker for
// all ports, for a subsystem ID pair, or for no port. zrtool_set_instance_for_interface_v2 tries
// the resolvers in a fixed order and stops at the first that returns 0; those that must search the
// ports do so through select_first. zrtool_isPortActive later reads the stored choice to answer
// for a single port, so the resolver has to run before the answer can reflect the text. The
// identity functions at the end format the same port records for display.
const char* const kNoCNAs = "No CNAs Detected in system";

// Gathers the three records of a port and succeeds when none of them is null. `out` is filled even
// on failure, so a caller must test the result before following a pointer; a null `out` turns the
// call into a plain existence test, as zrtool_printHeaderOfFoundPort uses it.
bool port_records(int instance, PortRecords* out) {
    PortRecords r{nicadapter_get_instance_struct(instance), nicadapter_get_instance_adapter(instance),
                  nicadapter_get_instance_port(instance)};
    if (out != nullptr) *out = r;
    return r.active != nullptr && r.adapter != nullptr && r.port != nullptr;
}

// Checks the model before the port count, so a missing model and an empty one give different
// codes. The resolvers pass the code on unchanged.
int model_state() {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (nicadapter_get_number_of_active_ports() <= 0) return CLI_ERR_CLI_NO_PORT;
    return 0;
}

// The adapter's text fields are fixed arrays that may be filled to the last byte without a
// terminator; strnlen keeps the read inside the array.
std::string fixed_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Joins a port to the loaded host interfaces by interface name. The result can be null, which the
// alias search treats as no match.
const CNA_INTERFACE_ATTR* host_interface(const NICADAPTER_PORT_ENTRY* port) {
    return findInterfaceForIfName(port->port.IfName, getLoaded_Interfaces(), getLoaded_Interfaces_Count());
}

}  // namespace zrtool

using namespace zrtool;

namespace {

// The resolvers' common start: 101 without a model, 103 without adapters.
int resolver_start() {
    const int rc = model_state();
    if (rc == CLI_ERR_CLI_NO_PORT) TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
    return rc;
}

// Cuts the text to the size of interface_text, terminator included.
void keep_text(const char* text) {
    std::snprintf(pzrtool_globals->interface_text, sizeof pzrtool_globals->interface_text, "%s", text);
}

// Walks the active ports in order and selects the first that `matches`;
// a port without records is reported, skipped, and makes the result 103.
template <typename Match>
int select_first(Match matches, bool keep, const char* text) {
    int rc = resolver_start();
    if (rc != 0) return rc;
    // Drops an earlier choice before the walk, so a failed search leaves no port selected. This
    // comes after resolver_start, so without a model or ports the old choice stays as it was.
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    int missing = 0;
    const int count = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < count; ++i) {
        PortRecords r;
        if (!port_records(i, &r)) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
            missing = CLI_ERR_CLI_NO_PORT;
            continue;
        }
        // The predicate gets the index and records already known to be non-null, so the lambdas
        // below can follow r.adapter and r.port without checks of their own.
        if (!matches(i, r)) continue;
        pzrtool_globals->instance = i;
        if (keep) keep_text(text);
        return missing;
    }
    // A walk without a match reports a port without records in preference to CLI_ERR_CLI_INV,
    // because the wanted card may be the one that could not be examined.
    return missing != 0 ? missing : CLI_ERR_CLI_INV;
}

// A field of a PCI location: hexadecimal digits only, at most eight.
bool hex_field(const std::string& field, uint32_t* value) {
    // Eight digits are exactly 32 bits, so the largest accepted text, "ffffffff", still fits the
    // result. The digit test also turns away signs, blanks and a "0x" prefix.
    if (field.empty() || field.size() > 8) return false;
    for (char c : field)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    uint32_t error = 0;
    *value = COREN_hex_to_bin_uint32(field.c_str(), &error);
    return error == 0;
}

// Splits as a C tokenizer does: runs of separators end a field, empty
// fields vanish.
struct Tokenizer {
    std::string text;
    size_t pos = 0;
    bool next(const char* separators, std::string* out) {
        // Once the text is used up, pos becomes npos and further calls keep returning false, so a
        // caller can go on asking without a check in between.
        pos = text.find_first_not_of(separators, pos);
        if (pos == std::string::npos) return false;
        size_t end = text.find_first_of(separators, pos);
        if (end == std::string::npos) end = text.size();
        *out = text.substr(pos, end - pos);
        // Steps over the one separator that ended the field, so the next call may use a different
        // set. For "1a:0.1", the ':' call yields "1a" and leaves pos at 3, and the '.' calls then
        // yield "0" and "1".
        pos = end < text.size() ? end + 1 : end;
        return true;
    }
};

// Strips blanks and tabs at both ends; a text of nothing else becomes empty. Past that test a last
// non-blank character must exist, so the length calculation cannot meet npos.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool same_mac(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies the adapter's properties out. On false `out` is untouched, and callers pass an
// uninitialised structure, so they must not read it then.
bool ids_of(int instance, CNA_ADAPTER_PROPERTIES* out) {
    PortRecords r;
    if (model_state() != 0) return false;
    if (!port_records(instance, &r)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
        return false;
    }
    *out = r.adapter->adapter;
    return true;
}

}  // namespace

// Stores both the marker and the text, because zrtool_isPortActive wants the two to agree before
// it lets all ports through. Case does not matter, and the model is not consulted.
int zrtool_set_instant_for_interface_with_ALL(const char* text) {
    if (text == nullptr || strcasecmp(text, "ALL") != 0) return CLI_ERR_CLI_INV;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_ALL;
    keep_text(text);
    return 0;
}

int zrtool_parse_to_numeric_values(const char* text, uint32_t* bus, int32_t* device, int32_t* function) {
    if (text == nullptr || bus == nullptr || device == nullptr || function == nullptr) return CLI_ERR_CLI_INV;
    // The shortest location, "0:0.0", has five characters.
    if (std::strlen(text) <= 4) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Bus:Device.Function = \"%s\" - too short \n", text);
        return CLI_ERR_CLI_INV;
    }
    Tokenizer t{text};
    std::string busText, deviceText, functionText, extra;
    if (!t.next(":", &busText)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Buss is NULL\n");
        return CLI_ERR_CLI_INV;
    }
    if (!t.next(".", &deviceText)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "DeviceNo is NULL \n");
        return CLI_ERR_CLI_INV;
    }
    if (!t.next(".", &functionText)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "FunctionNo is NULL \n");
        return CLI_ERR_CLI_INV;
    }
    // A fourth field means the text is longer than a location, as in "1:0.1.2", where "2" is left
    // over. The outputs are written after the last check, so a refused text leaves the caller's
    // values alone.
    if (t.next(".", &extra)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected tokean following FunctionNo token=%s\n", extra.c_str());
        return CLI_ERR_CLI_INV;
    }
    // A field that is no hexadecimal number makes the text no location at
    // all; read as zeros it would name some other card.
    uint32_t b = 0, d = 0, f = 0;
    if (!hex_field(busText, &b) || !hex_field(deviceText, &d) || !hex_field(functionText, &f)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Bus:Device.Function = \"%s\" - not hexadecimal\n", text);
        return CLI_ERR_CLI_INV;
    }
    *bus = b;
    *device = static_cast<int32_t>(d);
    *function = static_cast<int32_t>(f);
    return 0;
}

// Accepts ALL as well, so it can be called directly and not just through the combined resolver.
int zrtool_set_instance_for_interface_with_bus_device_fn(const char* text) {
    if (text == nullptr) return CLI_ERR_CLI_INV;
    if (zrtool_set_instant_for_interface_with_ALL(text) == 0) return 0;
    int rc = resolver_start();
    if (rc != 0) return rc;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    // The tokenizer swallows repeated separators, so "1::0.1" would parse as "1:0.1"; requiring
    // exactly one of each refuses it. A text with the two in the wrong order, such as "1.2:3",
    // passes here but fails later, since "1.2" is not hexadecimal.
    if (nicadapter_get_char_count_in_str(text, ':') != 1 || nicadapter_get_char_count_in_str(text, '.') != 1)
        return CLI_ERR_CLI_INV;
    uint32_t bus = 0;
    int32_t device = 0, function = 0;
    rc = zrtool_parse_to_numeric_values(text, &bus, &device, &function);
    if (rc != 0) return rc;
    return select_first(
        [&](int, const PortRecords& r) {
            // The location is asked of the interface for each port examined. A port whose
            // resources cannot be read counts as no match and does not change the result code.
            CNA_IF_RESOURCES res{};
            if (cnainterface_getIfResources(r.port->port.IfName, &res) != 0) return false;
            return res.BusNo == bus && res.DeviceNo == static_cast<CNA_UINT32>(device) &&
                   res.FunctionNo == static_cast<CNA_UINT32>(function);
        },
        true, text);
}

int zrtool_parse_to_numeric_values_SSVID_SSDID(const char* text, uint16_t* ssvid, uint16_t* ssdid) {
    if (text == nullptr || ssvid == nullptr || ssdid == nullptr) return CLI_ERR_CLI_INV;
    constexpr unsigned long kLength = 9;
    // The length is taken before trimming, so blanks count towards the nine characters:
    // "10ab:00c1" passes, and so does "10ab:c1" followed by two blanks, which gives 0x10ab and
    // 0x00c1. "10ab:c1" on its own is refused.
    if (std::strlen(text) != kLength) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "SSVID:SSDID = \"%s\" - incorrect length %lu; expecting %lu \n", text,
                   static_cast<unsigned long>(std::strlen(text)), kLength);
        return CLI_ERR_CLI_INV;
    }
    const std::string pair = trimmed(text);
    const size_t colon = pair.find(':');
    if (colon == std::string::npos || pair.find(':', colon + 1) != std::string::npos) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Missing ':' in string \n");
        return CLI_ERR_CLI_INV;
    }
    const std::string vendor = pair.substr(0, colon);
    const std::string device = pair.substr(colon + 1);
    // Only the first half must have four digits; the second may be shorter when blanks made up the
    // length.
    if (vendor.size() != 4) return CLI_ERR_CLI_INV;
    uint32_t v = 0, d = 0;
    if (!hex_field(vendor, &v)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "COREN_hex_to_bin_uint32 returned err=%d while checking SSVID: \n", 1);
        return CLI_ERR_CLI_INV;
    }
    if (!hex_field(device, &d)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "COREN_hex_to_bin_uint32 returned err=%d while checking SSDID: \n", 1);
        return CLI_ERR_CLI_INV;
    }
    if (v > 0xFFFF) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "SSVID: 0x%x is out of range.\n", v);
        return CLI_ERR_CLI_INV;
    }
    if (d > 0xFFFF) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "SSDID: 0x%x is out of range.\n", d);
        return CLI_ERR_CLI_INV;
    }
    *ssvid = static_cast<uint16_t>(v);
    *ssdid = static_cast<uint16_t>(d);
    return 0;
}

// Stores the pair without searching for a card that carries it, so 0 means the text is well
// formed, not that something matches. Several ports can share one pair; zrtool_isPortActive
// therefore compares the IDs of the port it is asked about.
int zrtool_set_instances_for_KRZ_with_SSVID_colon_SSDID(const char* text) {
    int rc = resolver_start();
    if (rc != 0) return rc;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    uint16_t ssvid = 0, ssdid = 0;
    rc = zrtool_parse_to_numeric_values_SSVID_SSDID(text, &ssvid, &ssdid);
    if (rc != 0) return rc;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_SSVID_SSDID;
    pzrtool_globals->ssvid = ssvid;
    pzrtool_globals->ssdid = ssdid;
    return 0;
}

int zrtool_set_instant_for_MAC(const char* text) {
    int rc = resolver_start();
    if (rc != 0) return rc;
    // Cleared here as well as in select_first, because a text that fails to parse returns before
    // the search starts.
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    char copy[32] = {};
    std::snprintf(copy, sizeof copy, "%s", text != nullptr ? text : "");
    CNA_MACADDR mac{};
    if (nicadapter_StrToMACADDR(copy, &mac) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Invalid input: %s\n", copy);
        return CLI_ERR_CLI_INV;
    }
    return select_first(
        [&](int, const PortRecords& r) {
            // A port is found by its physical address or by its locally administered one. If two
            // ports qualify, the lower index wins.
            return same_mac(r.port->port.PhysicalAddr, mac) || same_mac(r.port->port.LocalAdminAddr, mac);
        },
        false, text);
}

int zrtool_set_instant_for_SN(const char* text) {
    int rc = resolver_start();
    if (rc != 0) return rc;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    const std::string wanted = text != nullptr ? text : "";
    constexpr size_t kField = sizeof(CNA_ADAPTER_PROPERTIES::SerialNumber);
    // A text longer than the field can name no adapter; comparing only its
    // start would pick one whose number is a prefix of it.
    if (wanted.size() >= kField) return CLI_ERR_CLI_INV;
    return select_first(
        [&](int, const PortRecords& r) {
            // The whole text is compared and case counts. Ports of one adapter share the serial
            // number, so the first of them is selected.
            return fixed_text(r.adapter->adapter.SerialNumber, kField) == wanted;
        },
        false, text);
}

int zrtool_set_instant_for_port_instance(const char* text) {
    int rc = resolver_start();
    if (rc != 0) return rc;
    pzrtool_globals->instance = ZRTOOL_INSTANCE_NONE;
    const std::string digits = trimmed(text != nullptr ? text : "");
    // strtoll reports overflow through errno alone and does not clear it on success, so an old
    // ERANGE would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(digits.c_str(), &end, 10);
    if (digits.empty() || end == digits.c_str() || *end != '\0' || errno == ERANGE || number > INT_MAX)
        return CLI_ERR_CLI_INV;
    // The user counts ports from 1, the model from 0. With two active ports, "2" gives index 1 and
    // is accepted, "3" gives 2 and is refused, and "0" gives -1 and is refused.
    const long long index = number - 1;
    if (index < 0 || index >= nicadapter_get_number_of_active_ports()) return CLI_ERR_CLI_INV;
    pzrtool_globals->instance = static_cast<int32_t>(index);
    return 0;
}

// Looks for the port whose host interface has exactly this alias, case included. The text has no
// format to check, which is why the combined resolver leaves this form to the end.
int zrtool_set_instant_for_interface_iniifName(const char* text) {
    const std::string wanted = text != nullptr ? text : "";
    return select_first(
        [&](int, const PortRecords& r) {
            const CNA_INTERFACE_ATTR* attr = host_interface(r.port);
            return attr != nullptr && fixed_text(attr->Alias, sizeof attr->Alias) == wanted;
        },
        true, text);
}

// The order settles texts that fit more than one form: a digits-only text accepted as a serial
// number is looked up as one first, and is taken as a port number if no adapter has it. When all
// forms fail, the code returned is that of the last resolver tried.
int zrtool_set_instance_for_interface_v2(const char* text) {
    if (text == nullptr) return CLI_ERR_CLI_INV;
    int rc = zrtool_set_instant_for_interface_with_ALL(text);
    if (rc != 0) rc = zrtool_set_instance_for_interface_with_bus_device_fn(text);
    if (rc != 0) rc = zrtool_set_instances_for_KRZ_with_SSVID_colon_SSDID(text);
    // The two format validators answer 0 for an accepted text, while nutils_only_digits answers 1;
    // keep the comparisons apart when changing this chain.
    if (rc != 0 && nicadapter_validateMACFormat(text) == 0) rc = zrtool_set_instant_for_MAC(text);
    if (rc != 0 && nutils_validate_SN_format_simplified(text) == 0) rc = zrtool_set_instant_for_SN(text);
    if (rc != 0 && nutils_only_digits(text) == 1) rc = zrtool_set_instant_for_port_instance(text);
    if (rc != 0) rc = zrtool_set_instant_for_interface_iniifName(text);
    const zrtool_globals& g = *pzrtool_globals;
    // With one of these switches seen, the port header is not printed here. Otherwise it is
    // attempted even after a failed selection, before the complaint about the value.
    const bool ownHeader = g.boardcfg_seen || g.view_seen || g.flash_all_seen || g.repair_seen || g.info_seen ||
                           g.wol_off_seen || g.wol_on_seen || g.pxe_off_seen || g.pxe_on_seen;
    if (!ownHeader) zrtool_printHeaderOfFoundPort();
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected value following -i switch: %s\n", text);
    return rc;
}

// The tests go from the widest choice to the narrowest. After a failed selection with "-i" given,
// the stored marker is no port's index, so the final comparison turns the ports away.
int zrtool_isPortActive(int instance) {
    const zrtool_globals& g = *pzrtool_globals;
    if (g.instance == ZRTOOL_INSTANCE_ALL && strcasecmp(g.interface_text, "ALL") == 0) return 1;
    if (g.instance == ZRTOOL_INSTANCE_SSVID_SSDID && zrtool_is_SSVID_SSDID_match(instance) == 1) return 1;
    // Without "-i" all ports take part. The test is needed because zero-filled globals hold
    // instance 0, which the comparison below would read as the first port alone.
    if (g.interface_seen == 0) return 1;
    return instance == g.instance ? 1 : 0;
}

// Reports a missing model and missing records alike as CLI_ERR_CLI_NO_PORT. The IDs are written
// when all four pointers are given; with one of them null nothing is written and the result is
// still 0.
int zrtool_get_sub_ven_etc_info(int instance, uint16_t* deviceId, uint16_t* vendorId, uint16_t* subSystemId,
                                uint16_t* subVendorId) {
    if (model_state() != 0) return CLI_ERR_CLI_NO_PORT;
    CNA_ADAPTER_PROPERTIES a;
    if (!ids_of(instance, &a)) return CLI_ERR_CLI_NO_PORT;
    if (deviceId && vendorId && subSystemId && subVendorId) {
        *deviceId = a.DeviceID;
        *vendorId = a.VendorID;
        *subSystemId = a.SubSystemID;
        *subVendorId = a.SubVendorID;
    }
    return 0;
}

int zrtool_is_SSVID_SSDID_match(int instance) {
    uint16_t device = 0, vendor = 0, subSystem = 0, subVendor = 0;
    if (zrtool_get_sub_ven_etc_info(instance, &device, &vendor, &subSystem, &subVendor) != 0) return 0;
    return subVendor == pzrtool_globals->ssvid && subSystem == pzrtool_globals->ssdid ? 1 : 0;
}

// Vendor comes before device in both halves, for example "10ab.8000.10ab.00c1". The text lives in
// a static buffer that the next call overwrites, so copy it before asking about another port; it
// is empty when the port has no records.
const char* zrtool_get_device_id_value(int instance) {
    static char text[84];
    text[0] = '\0';
    CNA_ADAPTER_PROPERTIES a;
    if (ids_of(instance, &a))
        std::snprintf(text, sizeof text, "%04x.%04x.%04x.%04x", a.VendorID, a.DeviceID, a.SubVendorID,
                      a.SubSystemID);
    return text;
}

// Gives the form the subsystem resolver reads, such as "10ab:00c1", so the output can be passed
// back to "-i". The buffer is static and reused by the next call.
const char* zrtool_get_SSVID_SSDID(int instance) {
    static char text[84];
    text[0] = '\0';
    CNA_ADAPTER_PROPERTIES a;
    if (ids_of(instance, &a)) std::snprintf(text, sizeof text, "%04x:%04x", a.SubVendorID, a.SubSystemID);
    return text;
}

const char* zrtool_get_bus_device_function(int instance) {
    static char text[128];
    // The fallback is written first and stays if the model, the records or the resources cannot be
    // had; a caller cannot tell it from a real 0:0.0. Fields are hexadecimal without padding, so
    // bus 26, device 0, function 1 reads "1a:0.1", which the location parser accepts.
    std::snprintf(text, sizeof text, "0:0.0");
    if (model_state() != 0) return text;
    PortRecords r;
    if (!port_records(instance, &r)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
        return text;
    }
    CNA_IF_RESOURCES res{};
    if (cnainterface_getIfResources(r.port->port.IfName, &res) == 0)
        std::snprintf(text, sizeof text, "%x:%x.%x", res.BusNo, res.DeviceNo, res.FunctionNo);
    return text;
}

// The choice of all ports has no single header and counts as success. A stored value without port
// records, as after a failed selection, gives CLI_ERR_CLI_NO_PORT.
int zrtool_printHeaderOfFoundPort() {
    const int instance = pzrtool_globals->instance;
    if (instance == ZRTOOL_INSTANCE_ALL) return 0;
    if (port_records(instance, nullptr)) {
        zrtool_display_header_info(instance);
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n%s\n\n", kNoCNAs);
    return CLI_ERR_CLI_NO_PORT;
}
