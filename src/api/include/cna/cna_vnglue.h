// The API's glue to the hardware tool library: device handles and the MAC
// addresses of a NIC function.
#pragma once

#include "driver/vn_types.h"

VN_STATUS cna_open_handle(char* ifName, VN_ADAPTER_HANDLE* handle);
VN_STATUS cna_close_handle(VN_ADAPTER_HANDLE handle);
// Both write six bytes into `buf` (zeroed over `size` first); 2 for a
// buffer under 6 bytes, else the tool library's status.
VN_STATUS cna_get_permanent_mac(VN_ADAPTER_HANDLE handle, VN_UINT8* buf, VN_SIZE size);
VN_STATUS cna_get_current_mac(VN_ADAPTER_HANDLE handle, VN_UINT8* buf, VN_SIZE size);
