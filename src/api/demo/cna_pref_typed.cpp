// The demo switch, store access and the typed reads and writes of one key.
#include "cna/cna_pref.h"

#include "cna/cna_demo.h"
#include "cna/cna_ipaddr_api.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna_pref_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <strings.h>

// Reads and writes single properties as typed values, and decides at start-up whether demo mode is
// on. The flag selects the file cnaDemoOpen uses, so cnaInitDemo has to run before calls that rely
// on that choice. A getter goes through typed_get, which finds the text and hands it to a
// converter; a setter formats its value and goes through typed_set. Both accept an open file or,
// given null, open one for just that call.
CNA_BOOLEAN gDemoEnabled = CNA_FALSE;

namespace cna_pref {

// Base 0 lets the prefix choose the base: "10" is 10, "0x10" is 16 and "010" is 8.
CNA_UINT32 to_uint32(const char* text) { return static_cast<CNA_UINT32>(std::strtoul(text, nullptr, 0)); }
CNA_INT32 to_int32(const char* text) { return static_cast<CNA_INT32>(std::strtol(text, nullptr, 0)); }
CNA_UINT64 to_uint64(const char* text) { return static_cast<CNA_UINT64>(std::strtoull(text, nullptr, 0)); }

CNA_BOOLEAN to_boolean(const char* text) {
    if (strcasecmp(text, "true") == 0) return CNA_TRUE;
    if (strcasecmp(text, "false") == 0) return CNA_FALSE;
    // Decimal only, unlike the number conversions: "2" is true, while "yes" has no digits and
    // "0x1" stops after its 0, so both are false.
    return std::strtol(text, nullptr, 10) != 0 ? CNA_TRUE : CNA_FALSE;
}

bool to_hex_bytes(const char* text, CNA_UINT8* out, size_t n) {
    // The length test keeps the pair reads below inside the text, and a refusal leaves out
    // untouched. With n = 2, "0a1f" gives 0x0a and 0x1f.
    if (std::strlen(text) != 2 * n) return false;
    for (size_t i = 0; i < n; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        out[i] = static_cast<CNA_UINT8>(std::strtoul(pair, nullptr, 16));
    }
    return true;
}

void to_ipaddr(const char* text, CNA_IPADDR& out) {
    out = CNA_IPADDR{};
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", text);
    int type = 0;
    // Parsed from the local copy, which is cut to 255 characters. On failure the whole record is
    // cleared again, so no bytes of a partial conversion stay in Data.
    if (cnaIPaddStrToUintWithProtType(buf, out.Data, 0, &type) == 0 && (type == 1 || type == 2))
        out.Type = static_cast<CNA_UINT8>(type);
    else
        out = CNA_IPADDR{};
}

std::string hex_text(const CNA_UINT8* bytes, size_t n) {
    std::string out;
    char cell[3];
    for (size_t i = 0; i < n; ++i) {
        // Two digits for each byte, leading zero included, keep the text at the 2*n characters
        // to_hex_bytes demands: 0x00 0x0a becomes "000a".
        std::snprintf(cell, sizeof cell, "%2.2x", bytes[i]);
        out += cell;
    }
    return out;
}

std::string ipaddr_text(const CNA_IPADDR& addr) {
    char buf[64];
    if (addr.Type == CNA_IPADDR_TYPE_IPV4) {
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", addr.Data[0], addr.Data[1], addr.Data[2], addr.Data[3]);
        return buf;
    }
    std::string out;
    // Zero groups are written in full, not shortened to "::". Bytes 0x20 0x01 make the group
    // "2001", and every group but the first has a colon before it. A zero record of type 0 also
    // takes this form.
    for (int g = 0; g < 8; ++g) {
        std::snprintf(buf, sizeof buf, "%s%2.2x%2.2x", g ? ":" : "", addr.Data[2 * g], addr.Data[2 * g + 1]);
        out += buf;
    }
    return out;
}

}  // namespace cna_pref

namespace {

// The caller's stream, or one opened for this call and closed with it.
class Store {
public:
    // owned_ records that no file was given, even if the open then fails. The destructor then
    // closes a null pointer, for which cnaPropFileClose deletes nothing.
    explicit Store(CNA_PROP_FILE* given) : fp_(given ? given : cnaDemoOpen()), owned_(!given) {}
    ~Store() {
        if (owned_) cnaDemoClose(fp_);
    }
    // A copy would close the same file a second time.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    CNA_PROP_FILE* get() const { return fp_; }

private:
    CNA_PROP_FILE* fp_;
    bool owned_;
};

// Reads `key` and hands its value to `convert`, which returns the status.
template <typename Convert>
CNA_STATUS typed_get(CNA_PROP_FILE* fp, const char* key, bool log_missing, Convert&& convert) {
    Store store(fp);
    if (!store.get()) return CNA_STATUS_FILE_ACCESS;
    // The value lies in a per-thread buffer that the next cnaPrefGetProperty call overwrites, so
    // convert must finish with it before reading another key. A null key, an absent key and a key
    // with an empty value all count as not found.
    const char* value = key ? cnaPrefGetProperty(store.get(), key) : nullptr;
    if (!value) {
        if (log_missing) CNA_LOG_DEBUG("Property %s was not found", key ? key : "(null)");
        return CNA_STATUS_DEMO_NOT_FOUND;
    }
    return convert(value);
}

CNA_STATUS typed_set(CNA_PROP_FILE* fp, const char* key, const std::string& text, CNA_BOOLEAN append) {
    if (!key) return CNA_STATUS_INVALID_PARAM;
    // A value with "=" or a line end would write further keys.
    if (text.find_first_of("=\r\n") != std::string::npos) {
        CNA_LOG_DEBUG("Property %s value holds \"=\" or a line end", key);
        return CNA_STATUS_OUT_OF_RANGE;
    }
    Store store(fp);
    if (!store.get()) return CNA_STATUS_FILE_ACCESS;
    const cna::PropertyChange change{key, text};
    // append is passed inverted, as existing_only: without it, a key that is absent or has no
    // value is refused and the file stays as it was. Every failure of set_properties, a failed
    // write included, comes back as not found.
    return cna::set_properties(store.get(), std::span(&change, 1), !append) == 0 ? CNA_STATUS_SUCCESS
                                                                                 : CNA_STATUS_DEMO_NOT_FOUND;
}

template <typename T, typename Convert>
CNA_STATUS get_number(CNA_PROP_FILE* fp, const char* key, T* dest, Convert convert) {
    // The destination is zeroed before the look-up, so a missing file or key leaves 0 there and
    // not the caller's old value.
    if (!dest) return CNA_STATUS_INVALID_PARAM;
    *dest = 0;
    return typed_get(fp, key, true, [&](const char* v) {
        *dest = convert(v);
        return CNA_STATUS_SUCCESS;
    });
}

// n counts bytes, so the value must have 2*n characters. A wrong length is reported like a missing
// key, with dest zeroed.
CNA_STATUS get_hex(CNA_PROP_FILE* fp, const char* key, CNA_UINT8* dest, size_t n, const char* form) {
    return typed_get(fp, key, true, [&](const char* v) {
        if (cna_pref::to_hex_bytes(v, dest, n)) return CNA_STATUS_SUCCESS;
        std::memset(dest, 0, n);
        CNA_LOG_DEBUG("Property %s value \"%s\" does not match format: \"%s\"", key, v, form);
        return CNA_STATUS_DEMO_NOT_FOUND;
    });
}

// Whether the count under `key` (absent: fits) is at most `limit`; logs
// the one that is not.
bool count_fits(CNA_PROP_FILE* fp, const std::string& key, CNA_UINT32 limit, CNA_UINT32& count) {
    // An absent count stays 0 and fits, so a file without an adapter count has no port counts to
    // check.
    count = 0;
    const char* text = cnaPrefGetProperty(fp, key.c_str());
    if (!text) return true;
    // Read wide, so a count past 32 bits (or a negative one, which wraps)
    // is not taken as its low bits.
    const unsigned long long wide = std::strtoull(text, nullptr, 0);
    if (wide > limit) {
        CNA_LOG_ERROR("Demo file %s is damaged: %s=%s, at most %u; demo mode stays off", kAgentPropertiesName,
                      key.c_str(), text, limit);
        return false;
    }
    count = static_cast<CNA_UINT32>(wide);
    return true;
}

// The adapter and port counts of a demo file fit what the adapter cache
// holds: a larger count is a damaged file, not a host to walk.
bool demo_counts_fit(CNA_PROP_FILE* fp) {
    // The adapter count is checked first because it bounds the loop: a damaged huge value ends the
    // check before any per-adapter key is looked up.
    CNA_UINT32 adapters = 0, ports = 0;
    if (!count_fits(fp, "host.cna.ethernet.hba.count", kDemoMaxAdapters, adapters)) return false;
    for (CNA_UINT32 a = 0; a < adapters; ++a)
        if (!count_fits(fp, cna::demo::adapter_key(a, "port.count"), kDemoMaxPorts, ports)) return false;
    return true;
}

}  // namespace

void cnaInitDemo(void) {
    gDemoEnabled = CNA_FALSE;
    // Opened by name, not through cnaDemoOpen, which would pick the shared file while the flag is
    // still off.
    if (CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(kAgentPropertiesName)) {
        const char* mode = cnaPrefGetProperty(fp, "host.demomode");
        // Only the exact text "1" turns the mode on; "01" or "true" leave it off. mode is compared
        // before demo_counts_fit runs, whose look-ups reuse the buffer it points into.
        if (mode && std::strcmp(mode, "1") == 0 && demo_counts_fit(fp)) gDemoEnabled = CNA_TRUE;
        cnaPrefClosePreferenceFile(fp);
    } else {
        CNA_LOG_ERROR("Failed to open preference file %s", kAgentPropertiesName);
    }
    CNA_LOG_DEBUG("DemoMode is %s", gDemoEnabled ? "Enabled" : "Disabled");
}

CNA_PROP_FILE* cnaDemoOpen(void) {
    const char* name = gDemoEnabled ? kAgentPropertiesName : kSharedPropertiesPath;
    if (!gDemoEnabled) CNA_LOG_INFO("Opening shared properties file %s", name);
    CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(name);
    if (!fp) CNA_LOG_DEBUG("Failed to open preference file (%s)", name);
    return fp;
}

void cnaDemoClose(CNA_PROP_FILE* fp) { cnaPrefClosePreferenceFile(fp); }

CNA_STATUS cnaDemoGetUINT32(CNA_PROP_FILE* fp, const char* key, CNA_UINT32* dest) {
    return get_number(fp, key, dest, cna_pref::to_uint32);
}
CNA_STATUS cnaDemoGetINT32(CNA_PROP_FILE* fp, const char* key, CNA_INT32* dest) {
    return get_number(fp, key, dest, cna_pref::to_int32);
}
CNA_STATUS cnaDemoGetUINT64(CNA_PROP_FILE* fp, const char* key, CNA_UINT64* dest) {
    return get_number(fp, key, dest, cna_pref::to_uint64);
}
CNA_STATUS cnaDemoGetBOOLEAN(CNA_PROP_FILE* fp, const char* key, CNA_BOOLEAN* dest) {
    return get_number(fp, key, dest, cna_pref::to_boolean);
}

// With a buffer of 8, "abcdefg" fits along with its NUL, while "abcdefgh" returns the too-small
// status and leaves the cut text "abcdefg". A size of 0 writes nothing and gives that same status
// for any value found.
CNA_STATUS cnaDemoGetString(CNA_PROP_FILE* fp, const char* key, char* strbuf, CNA_SIZE bufsize) {
    if (!strbuf && bufsize > 0) return CNA_STATUS_INVALID_PARAM;
    if (bufsize > 0) std::memset(strbuf, 0, static_cast<size_t>(bufsize));
    return typed_get(fp, key, true, [&](const char* v) {
        size_t len = std::strlen(v);
        if (bufsize > 0 && len < static_cast<size_t>(bufsize)) {
            std::memcpy(strbuf, v, len + 1);
            return CNA_STATUS_SUCCESS;
        }
        CNA_LOG_DEBUG("Property %s value too large for %d char buffer", key, static_cast<int>(bufsize));
        if (bufsize > 0) {
            std::memcpy(strbuf, v, static_cast<size_t>(bufsize) - 1);
            strbuf[bufsize - 1] = '\0';
        }
        return CNA_STATUS_BUFFER_TOO_SMALL;
    });
}

CNA_STATUS cnaDemoGetMACADDR(CNA_PROP_FILE* fp, const char* key, CNA_MACADDR* addr) {
    if (!addr) return CNA_STATUS_INVALID_PARAM;
    *addr = CNA_MACADDR{};
    return get_hex(fp, key, addr->Data, sizeof addr->Data, "xxxxxxxxxxxx");
}

CNA_STATUS cnaDemoGetWWN(CNA_PROP_FILE* fp, const char* key, CNA_WWN* wwn) {
    if (!wwn) return CNA_STATUS_INVALID_PARAM;
    *wwn = CNA_WWN{};
    return get_hex(fp, key, wwn->Data, sizeof wwn->Data, "xxxxxxxxxxxxxxxx");
}

// An absent address is not logged. Text that is no address still returns success with Type 0, so
// the caller has to look at Type as well as the status.
CNA_STATUS cnaDemoGetIPADDR(CNA_PROP_FILE* fp, const char* key, CNA_IPADDR* ipaddr) {
    if (!ipaddr) return CNA_STATUS_INVALID_PARAM;
    *ipaddr = CNA_IPADDR{};
    return typed_get(fp, key, false, [&](const char* v) {
        cna_pref::to_ipaddr(v, *ipaddr);
        return CNA_STATUS_SUCCESS;
    });
}

// A true append adds the key when the file lacks it. The setters without this parameter pass
// CNA_FALSE and change only keys that already have a value.
CNA_STATUS cnaDemoSetUINT32(CNA_PROP_FILE* fp, const char* key, CNA_UINT32 val, CNA_BOOLEAN append) {
    return typed_set(fp, key, std::to_string(val), append);
}
CNA_STATUS cnaDemoSetUINT64(CNA_PROP_FILE* fp, const char* key, CNA_UINT64 val) {
    return typed_set(fp, key, std::to_string(val), CNA_FALSE);
}
CNA_STATUS cnaDemoSetINT32(CNA_PROP_FILE* fp, const char* key, CNA_INT32 val) {
    return typed_set(fp, key, std::to_string(val), CNA_FALSE);
}
// Stored as a number, not as "true" or "false"; to_boolean reads any non-zero number back as true.
CNA_STATUS cnaDemoSetBOOLEAN(CNA_PROP_FILE* fp, const char* key, CNA_BOOLEAN val) {
    return typed_set(fp, key, std::to_string(static_cast<unsigned>(val)), CNA_FALSE);
}
CNA_STATUS cnaDemoSetString(CNA_PROP_FILE* fp, const char* key, const char* val, CNA_BOOLEAN append) {
    // Tested before the call because typed_set takes a std::string, which must not be built from a
    // null pointer.
    if (!val) return CNA_STATUS_INVALID_PARAM;
    return typed_set(fp, key, val, append);
}
CNA_STATUS cnaDemoSetMACADDR(CNA_PROP_FILE* fp, const char* key, const CNA_MACADDR* val, CNA_BOOLEAN append) {
    if (!val) return CNA_STATUS_INVALID_PARAM;
    return typed_set(fp, key, cna_pref::hex_text(val->Data, sizeof val->Data), append);
}
CNA_STATUS cnaDemoSetWWN(CNA_PROP_FILE* fp, const char* key, const CNA_WWN* val) {
    if (!val) return CNA_STATUS_INVALID_PARAM;
    return typed_set(fp, key, cna_pref::hex_text(val->Data, sizeof val->Data), CNA_FALSE);
}
CNA_STATUS cnaDemoSetIPADDR(CNA_PROP_FILE* fp, const char* key, const CNA_IPADDR* val) {
    if (!val) return CNA_STATUS_INVALID_PARAM;
    return typed_set(fp, key, cna_pref::ipaddr_text(*val), CNA_FALSE);
}
