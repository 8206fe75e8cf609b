// Helpers shared by the files of the older update path.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "flash/wqm_update.h"

namespace wqmflash {

// printf-style line into the library log.
void log(WQ_INT32 type, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* error_text(WQ_UINT32 status);

// The option-ROM layout of a device, read in two steps.
struct Layout {
    std::vector<WQM_OPT_ROM_REGION> regions;
    const WQM_OPT_ROM_REGION* find(WQ_UINT32 code) const;
};
// 0, 115 (no memory) or 38 (the full layout could not be read); `libStatus`
// receives the library's answer to the second call.
int32_t read_layout(const WQMDevice& device, Layout& out, WQ_UINT32* libStatus = nullptr);

// Subsystem IDs from the device's current NVRAM image.
WQ_UINT32 subsystem_device_id(WQMDevice* pDevice);
WQ_UINT32 subsystem_vendor_id(WQMDevice* pDevice);
int chx_type(const WQMDevice* pDevice);

// The device's model as its messages name it ("-S" added for LOX adapters).
std::string model_text(WQMDevice* pDevice);

// One component of the adapter's card type in the combined buffer.
struct WqmComponent {
    WQ_UINT32 region;
    WQ_UINT32 offset;
    WQ_UINT32 size;
};

// Checks the image against the adapter and combines it: 0; 450 layout table
// wrong; 451 no card type for the adapter; 452 a component (or none at all)
// fails; 453 not every component combined.
int32_t validate_and_combine(WQMDevice* device, WQ_UINT32 ssdid, WQ_UINT32 ssvid, const std::vector<WQ_UINT8>& image,
                             std::vector<WQ_UINT8>& combined, const sHbaIdentifiers& ids, WqmVpdVersions& versions,
                             int16_t& cardType);
std::vector<WqmComponent> components(const std::vector<WQ_UINT8>& combined, int16_t cardType);
WQ_UINT32 table_length(const std::vector<WQ_UINT8>& combined);

}  // namespace wqmflash
