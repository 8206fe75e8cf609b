// Helpers the flash update files share.
#pragma once

#include "portmodel/nicadapter.h"

#include <functional>

namespace image_update {

// The adapter entry of an instance whose port entries all exist, else null.
NICADAPTER_ADAPTER_ENTRY* adapter_of(int instance);
// Zero-fills `info` and reads the adapter's boot information: true when read.
bool read_boot_info(NICADAPTER_ADAPTER_ENTRY* adapter, CNA_BOOTINFO_T& info);
// A reset is allowed only on boot information that was read and allows it:
// what a failed read leaves proves nothing about a boot from SAN.
bool reset_allowed_by_boot(bool boot_read, const CNA_BOOTINFO_T& info);
// Paths longer than this are refused, never cut to another file's name.
constexpr size_t kMaxImagePath = 255;

// Runs one flash-writing step of the run (an update attempt, a board
// configuration): none begins once the run is told to end; otherwise as
// cfi_signalWriteStep.
int write_step(const std::function<int()>& step);

// Whether a run that goes from device to device may begin the next one.
// Told to end before a step of the run wrote, the run ends here (nothing
// changed); after one, false: the caller reports the device as not begun and
// finishes its report, which tells what the written ones became.
bool further_update_may_begin();

// Whether a card reset that was to follow a change may begin: told to end,
// none begins, and the notice says that a reboot activates what changed.
bool reset_may_begin();

}  // namespace image_update
