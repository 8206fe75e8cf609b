// A parameter value as typed on the command line or at a prompt, stored for
// every value type of the parameter tables (numbers, texts, wide texts,
// on/off, flags, 16-byte fields); the decimal check beside it.
#include "fuzz_support.h"

#include "framework/cfi_parser.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();  // typed text ends at its first zero byte
    for (int type : {CFI_VT_INT, CFI_VT_TEXT, CFI_VT_WTEXT, CFI_VT_ONOFF, CFI_VT_INT_KEEP, CFI_VT_ONOFF_KEEP,
                     CFI_VT_TEXT_KEEP, CFI_VT_WTEXT_KEEP, CFI_VT_FLAG, CFI_VT_BYTES16, CFI_VT_FLAG_KEEP,
                     CFI_VT_BYTES16_FREE}) {
        void* value = nullptr;
        int rc = cfi_FW_SetParam(c, type, &value);
        if ((type == CFI_VT_TEXT || type == CFI_VT_TEXT_KEEP) && rc == 0)
            lanvora_fuzz::check(std::strlen(static_cast<const char*>(value)) < CFI_TEXT_VALUE_SIZE,
                                "a text value fits its field");
        if ((type == CFI_VT_INT || type == CFI_VT_INT_KEEP) && rc == 0)
            lanvora_fuzz::check(cfi_CORE_verifyNumStr(c) == 0, "only digits become a number");
        std::free(value);
    }
    return 0;
}
