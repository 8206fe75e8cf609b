// Family-dispatched register, hardware and flash tests.
#include "vn_dispatch.h"

using vn::dispatch::by_family;

VN_STATUS vn_cr_test(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return by_family(h, [&] { return vn_r4v_cr_test(h, status); },
                     [&](VN_UINT32) { return vn_63xx_reg_test(h, status); });
}

VN_STATUS vn_hw_test(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return by_family(h, [&] { return vn_r4v_hw_test(h, status); },
                     [&](VN_UINT32) { return vn_kestra_hw_test(h, status); });
}

VN_STATUS vn_eeprom_test(VN_ADAPTER_HANDLE h, VN_UINT32* status, char* info, unsigned int* size_str) {
    return by_family(h, [&] { return vn_r4v_eeprom_test(h, status, info, size_str); },
                     [&](VN_UINT32) { return vn_kestra_eeprom_test(h, status, info, size_str); });
}
