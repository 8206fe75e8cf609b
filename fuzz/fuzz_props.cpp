// The shared properties file: "key=value" lines looked up by key.
#include "fuzz_support.h"

#include "cna/cna_util.h"

#include <cstring>

// Sends the same bytes down two routes: a work file that is opened, queried by key and closed
// through a handle, and the agent's file, which the typed readers find by its identifier. Checks
// cover the form of a result, not its content, because the input decides which keys exist.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string path = lanvora_fuzz::work_file(kAgentPropertiesName, data, size);
    CNA_PROP_FILE* file = cnaPropFileOpen(path.c_str(), false);
    lanvora_fuzz::check(file != nullptr, "an existing file opens");
    static const char* const kKeys[] = {"key", "a", "cna.trace.level", "", "x=y"};
    for (const char* key : kKeys) {
        if (const char* value = cnaPrefGetProperty(file, key)) {
            lanvora_fuzz::check(std::strlen(value) <= 1023, "value fits its buffer");
            lanvora_fuzz::check(std::strchr(value, '\n') == nullptr, "value holds no line end");
        }
    }
    cnaPropFileClose(file);

    // The agent's own file, through the typed readers.
    lanvora_fuzz::check(plat::write_file("/etc/agent.properties",
                                         std::string(reinterpret_cast<const char*>(data), size)) == 0,
                        "the agent's file is written");
    // Any 32-bit number is a possible result, so number goes unchecked.
    unsigned number = 0;
    getPropertyUINT32(CNA_PROPERTY_FILE_AGENT, "key", &number, 5);
    CNA_BOOLEAN flag = 0;
    getPropertyBOOLEAN(CNA_PROPERTY_FILE_AGENT, "a", &flag, 1);
    lanvora_fuzz::check(flag == 0 || flag == 1, "boolean is 0 or 1");
    char text[16];
    getPropertyString(CNA_PROPERTY_FILE_AGENT, "key", text, sizeof text, "default");
    // memchr stops at the buffer's end, where strlen would run on if the terminator were absent.
    lanvora_fuzz::check(std::memchr(text, '\0', sizeof text) != nullptr, "text ends within its buffer");
    return 0;
}
