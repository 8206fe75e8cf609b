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

// Whether `rc` is write_step's answer for a step told to end before its
// first write: that device never began and has nothing to tell; the run's
// report or summary counts it as not begun.
bool never_began(int rc);

// Whether a run that goes from device to device may begin the next one.
// Told to end before a step of the run wrote, the run ends here (nothing
// changed); after one, false: the caller reports the device as not begun and
// finishes its report, which tells what the written ones became.
bool further_update_may_begin();

// What a reboot activates when the card reset that was to follow a change
// does not run: nothing (a reset asked for on its own), the new flash, or
// changed settings (a parity change).
enum class Pending { Nothing, Flash, Settings };
void tell_reboot_activates(Pending pending);
// The card reset of image_card_reset_v2, `pending` being what it was to
// activate.
int card_reset(int instance, int doReset, int* resetDone, Pending pending);

}  // namespace image_update
