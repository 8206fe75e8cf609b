// The port arguments of a command line: the instance number ("-I"), a list
// of port numbers or "ALL", and the restore-defaults letters. All work on
// memory and the process's parameter table.
#include "fuzz_support.h"

#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();  // an argument ends at its first zero byte

    cfi_setInstParam(c);
    int rc = cfi_checkInstParam();
    int instance = cfi_paramInt(CFI_PARAM_INSTANCE, -1);
    lanvora_fuzz::check(rc != 0 || (instance >= 0 && instance <= 31), "an accepted instance is a port 0..31");
    cfi_FW_clearParam(cfi_paramTable, CFI_PARAM_INSTANCE);

    constexpr int kMax = 32;
    std::vector<int> numbers(kMax + 1, -7);
    int n = cfi_app_ALL_or_numberS(c, numbers.data(), kMax);
    lanvora_fuzz::check(numbers[kMax] == -7, "the list stays inside its room");
    (void)n;

    std::vector<char> letters(text.begin(), text.end());
    letters.push_back('\0');
    cfi_app_setRestoreDefaults(letters.data());
    cfi_app_checkRestoreDefaults();
    cfi_FW_clearParam(cfi_paramTable, CFI_PARAM_RESTORE_DEFAULTS);
    return 0;
}
