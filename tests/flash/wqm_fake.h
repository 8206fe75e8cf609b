// A scripted storage-management library for the older update path: regions
// with sizes and contents, queued answers for writes, and a record of every
// write.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "flash/wqm_update.h"

namespace wqmfake {

struct Write {
    std::string entry;  // "Ex" or "Ex2"
    WQ_UINT32 region;
    std::vector<WQ_UINT8> bytes;
};

struct Library {
    std::vector<WQM_OPT_ROM_REGION> layout;
    std::map<WQ_UINT32, std::vector<WQ_UINT8>> flash;  // region contents
    std::deque<WQ_UINT32> writeAnswers;                // answered before writing, 0 writes
    std::map<WQ_UINT32, WQ_UINT32> failWrite;          // region -> status, every time
    std::map<WQ_UINT32, WQ_UINT32> failRead;
    WQ_UINT32 failLayout = 0;
    WQ_UINT32 ssdid = 0x0100, ssvid = 0x1077;
    int chx = 15;
    int generation = 0;  // the 4 Gb / 8 Gb CHX type
    int nodeRefreshes = 0;
    std::vector<Write> writes;
    std::vector<std::string> log;
    bool wasRead(WQ_UINT32 region) const;
    std::vector<WQ_UINT32> readRegions;
};

// Installs a fresh library as the flash library's entry points.
Library& install();
Library& lib();

WQMDevice device(WQ_UINT16 deviceId = 0x8001, WQ_UINT32 portCount = 2, WQ_UINT32 portIndex = 1);

}  // namespace wqmfake
