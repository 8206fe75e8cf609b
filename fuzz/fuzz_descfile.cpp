// The adapter description file: enciphered "0xSSSS,0xVVVV,CHXDDDD,text"
// lines. The input is the file's plain text; it is enciphered with the
// default key (a trailing part block stays as it is, as a damaged file
// would) and looked up as the API does, and searched directly.
#include "fuzz_support.h"

#include "cna/cna_descfile.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct Ids {
    CNA_UINT16 sub_vendor, sub_system, device;
};
constexpr Ids kIds[] = {{0x1234, 0x0001, 0x8020}, {0x0000, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0xFFFF}};

void check_text(const char* text, size_t size) {
    lanvora_fuzz::check(std::memchr(text, '\0', size) != nullptr, "description ends within its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    cnaSetAdapterDescriptionKey("");

    // The key schedule once: it costs more than everything else of a run.
    static const BLOWFISH_CTX ctx = [] {
        const std::string key = kAdapterDescDefaultKey;
        BLOWFISH_CTX c;
        BlowfishInit(&c, reinterpret_cast<const CNA_UINT8*>(key.data()), static_cast<int16_t>(key.size()));
        return c;
    }();
    std::vector<CNA_UINT8> file(data, data + size);
    const size_t whole = std::min<size_t>(size / 8 * 8, 32768 - 8);
    if (whole) BlowfishEncryptBuffer(&ctx, file.data(), data, static_cast<int16_t>(whole));
    const std::string path = lanvora_fuzz::work_file(kAdapterDescFileName, file.data(), file.size());

    // Each lookup deciphers the whole file: one buffer size per identity.
    static const CNA_SIZE kSizes[] = {256, 8, 1};
    for (size_t i = 0; i < std::size(kIds); ++i) {
        const Ids& id = kIds[i];
        std::vector<char> description(static_cast<size_t>(kSizes[i]), 'x');
        cnaGetInterfaceDescription2(path.c_str(), id.sub_vendor, id.sub_system, id.device, description.data(),
                                    kSizes[i]);
        check_text(description.data(), description.size());
    }

    // The search alone, over the plain text as given (no terminator).
    static const char* const kPrefixes[] = {"0x0001,0x1234,CHX8020,", "", ","};
    for (const char* prefix : kPrefixes) {
        char description[16];
        std::memset(description, 'x', sizeof description);
        if (get_adapter_description(reinterpret_cast<const char*>(data), size, prefix, std::strlen(prefix),
                                    description, sizeof description))
            check_text(description, sizeof description);
    }
    return 0;
}
