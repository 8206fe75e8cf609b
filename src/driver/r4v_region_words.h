// Part of an R4V flash region, read as a read of the whole region reads it.
#pragma once

#include "driver/vn_flash.h"

// `size` bytes (whole words) at `offset` of `region`, from the words a read
// of the whole region from its start would take them from, and with its
// statuses: callers that look at a few fields of a record leave the rest of
// it unread. Within a pass each word is read from the chip once.
VN_STATUS r4v_read_region_words(char* device, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size, PVN_UINT32 out);
