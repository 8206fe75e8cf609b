// Words of an R4V adapter's board record, for callers that look at a few
// of its fields.
#pragma once

#include "driver/vn_flash.h"

// `count` words of the board record from byte `offset` on (a multiple of 4),
// as vn_get_boardinfo reads them and with its statuses, without the rest of
// the record.
VN_STATUS vn_get_board_words(char* hDevice, VN_UINT32 offset, VN_UINT32 count, VN_UINT32* words);
