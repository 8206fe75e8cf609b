// Family-dispatched register, hardware and flash tests.
#include "vn_dispatch.h"

using vn::dispatch::call;
using vn::family::Ops;

// Only the Ops slot is chosen here, by member pointer; the family follows from the handle, so
// these three name no chip.
VN_STATUS vn_cr_test(VN_ADAPTER_HANDLE h, PVN_UINT32 status) { return call(h, &Ops::cr_test, status); }
VN_STATUS vn_hw_test(VN_ADAPTER_HANDLE h, PVN_UINT32 status) { return call(h, &Ops::hw_test, status); }
VN_STATUS vn_eeprom_test(VN_ADAPTER_HANDLE h, VN_UINT32* status, char* info, unsigned int* size_str) { return call(h, &Ops::eeprom_test, status, info, size_str); }
