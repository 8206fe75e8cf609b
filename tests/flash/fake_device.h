// A device for the flash library's operations table in memory: regions by
// code, a log of the lines the library wrote, and failures to inject.
#pragma once

#include "image_builder.h"

#include "flash/vnfu_ops.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace flashtest {

struct FakeFlash {
    std::map<uint32_t, Buf> regions;         // the adapter's flash, region code -> bytes
    std::vector<std::pair<int, std::string>> log;
    std::vector<uint32_t> reads, writes;     // region codes in call order
    uint32_t fail_read_region = 0xFFFFFFFF;  // read of this region returns 1
    VNFU_STATUS write_status = 0;
    VNFU_STATUS flt_status = 0;
    uint32_t fw_version[3] = {1, 2, 3};
};

// The fake's state; install() resets it.
FakeFlash& fake();

// Empties the operations table and registers the fake for `devices`.
void install(const std::vector<uint32_t>& devices = {0x8020, 0x8030, 0x8040});

// The fake's row, for tests that build rows of their own.
DEVICE_UPDATE_FUNCTIONS fake_row(uint32_t device);

// True when a logged line contains `text`.
bool logged(const std::string& text);

}  // namespace flashtest
