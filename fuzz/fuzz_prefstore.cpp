// The properties store: the key scan, the typed readers and a rewrite by key
// over any file content.
#include "fuzz_support.h"

#include "cna/cna_pref.h"

#include <cstring>
#include <string_view>

namespace {

// The store's path in the host's work folder, made once.
const std::string& store_path() {
    static const std::string path = lanvora_fuzz::host() + "/work/prefstore.properties";
    return path;
}

// The store keeps the index of the text it last read of a file, for the
// whole process, and builds the next one in its memory. Every input ends by
// emptying the store and reading it: an index kept past a change of the
// file shows, and every input starts from the same one kept.
void settle(const std::string& path) {
    lanvora_fuzz::write_work_file(path, reinterpret_cast<const uint8_t*>(""), 0);
    CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(path.c_str());
    lanvora_fuzz::check(fp != nullptr, "an empty store opens");
    lanvora_fuzz::check(cnaPrefGetProperty(fp, "k") == nullptr, "an empty store holds no key");
    cnaPrefClosePreferenceFile(fp);
}

// `value` followed by a carriage return somewhere in `input`.
bool holds_with_cr(std::string_view input, std::string_view value) {
    for (size_t at = input.find(value); at != std::string_view::npos; at = input.find(value, at + 1))
        if (at + value.size() < input.size() && input[at + value.size()] == '\r') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::Input host;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string& path = store_path();
    lanvora_fuzz::write_work_file(path, data, size);
    CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(path.c_str());
    lanvora_fuzz::check(fp != nullptr, "an existing file opens");

    static const char* const kKeys[] = {"host.demomode", "k", "a", "host.cna.ethernet.hba.count", "x\ny"};
    for (const char* key : kKeys) {
        if (const char* value = cnaPrefGetProperty(fp, key)) {
            size_t len = std::strlen(value);
            lanvora_fuzz::check(len > 0 && len <= 1023, "a value is not empty and fits its buffer");
            lanvora_fuzz::check(std::strpbrk(value, "=\n") == nullptr, "a value holds no separator");
            // One final carriage return goes (a CR LF line end); any before it
            // are the value's.
            lanvora_fuzz::check(value[len - 1] != '\r' || holds_with_cr(input, std::string_view(value, len)),
                                "a value loses its final carriage return");
        }
        CNA_BOOLEAN b = 9;
        cnaDemoGetBOOLEAN(fp, key, &b);
        lanvora_fuzz::check(b == 0 || b == 1, "a boolean is 0 or 1");
        CNA_MACADDR mac;
        const CNA_MACADDR zero{};
        if (cnaDemoGetMACADDR(fp, key, &mac) != 0)
            lanvora_fuzz::check(std::memcmp(&mac, &zero, sizeof mac) == 0, "a bad address stays zero");
        CNA_IPADDR ip;
        cnaDemoGetIPADDR(fp, key, &ip);
        lanvora_fuzz::check(ip.Type <= 2 && ip.Prefix == 0 && ip.ScopeID == 0, "an address has a known type");
        char text[8];
        cnaDemoGetString(fp, key, text, sizeof text);
        lanvora_fuzz::check(std::memchr(text, '\0', sizeof text) != nullptr, "text ends within its buffer");
    }

    // A key the file does not hold is appended as one line and reads back;
    // setting it again replaces that line and leaves the rest as it was.
    const char* const key = "fuzz.added.key";
    if (input.find(key) == std::string_view::npos) {
        lanvora_fuzz::check(cnaPrefSetProperty(fp, key, "one") == 0, "a new key is written");
        // The file as it was, a line end where its last line had none, then
        // the new line.
        const bool ended = input.empty() || input.back() == '\n';
        auto is = [&](const std::string& text, std::string_view line) {
            const size_t head = input.size() + (ended ? 0 : 1);
            return text.size() == head + line.size() && text.compare(0, input.size(), input) == 0 &&
                   (ended || text[input.size()] == '\n') && text.compare(head, line.size(), line) == 0;
        };
        // Kept for the run, like the store's own buffers.
        static std::string text;
        plat::read_file(path, text);
        lanvora_fuzz::check(is(text, "fuzz.added.key=one\n"), "only the new line is added");
        const char* value = cnaPrefGetProperty(fp, key);
        lanvora_fuzz::check(value && std::strcmp(value, "one") == 0, "the new key reads back");
        lanvora_fuzz::check(cnaPrefSetProperty(fp, key, "two") == 0, "the key is rewritten");
        plat::read_file(path, text);
        lanvora_fuzz::check(is(text, "fuzz.added.key=two\n"), "the line is replaced in place");
    }
    lanvora_fuzz::check(cnaPrefSetProperty(fp, "k", "a\nb") == -1, "a line end in a value is refused");
    cnaPrefClosePreferenceFile(fp);
    settle(path);
    return 0;
}
