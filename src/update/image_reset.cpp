// Card reset after a flash update, the boot settings that forbid it, and
// the notice that asks for a reboot instead.
#include "update/image_update.h"
#include "image_internal.h"

#include <platform/platform.h>
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include <cstring>

namespace image_update {

// Resets an adapter's card to activate a change, provided the card supports it and its boot
// settings permit it, and otherwise tells the user what applies. The public reset functions lead
// into card_reset, differing in what they say is pending; it runs reset_and_tell as one change and
// then turns the outcome into a return code, resetDone and, in interactive mode, an adapter
// refresh. Instances are resolved through adapter_of, whose null result must be tested before the
// handle is used.
NICADAPTER_ADAPTER_ENTRY* adapter_of(int instance) {
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_port(instance) == nullptr)
        return nullptr;
    return nicadapter_get_instance_adapter(instance);
}

// `adapter` must not be null, as its handle is read untested. A failure leaves only a trace line,
// so callers have to carry the returned bool along with `info`.
bool read_boot_info(NICADAPTER_ADAPTER_ENTRY* adapter, CNA_BOOTINFO_T& info) {
    std::memset(&info, 0, sizeof info);
    if (cnainterface_getAdapterBootInfo(adapter->handle, &info) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getAdapterBootInfo() call fails\n");
        return false;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getAdapterBootInfo: ISCSI port bootmode set to 0x%2.2x",
               info.ISCSIMode);
    return true;
}

bool reset_allowed_by_boot(bool boot_read, const CNA_BOOTINFO_T& info) {
    // The order matters: a failed read can leave `info` all zero, and image_allowReset would
    // answer 1 for ISCSIMode 0x00 with FCBFSEnabled 0. Testing boot_read first turns that case
    // into a refusal.
    return boot_read && image_allowReset(info) == 1;
}

}  // namespace image_update

using image_update::adapter_of;

int image_msg_reboot_msg_implementation() {
    static const char* const kLines[] = {
        "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
        "!!!                                                                  !!!\n",
        "!!! Flash update was successful.                                     !!!\n",
        "!!! Reboot of Operating system is required to activate flash update. !!!\n",
        "!!!                                                                  !!!\n",
        "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
    };
    for (const char* line : kLines) TRACEN_LOG(TRACEN_LEVEL_USER, "%s", line);
    return 0;
}

int image_display_reboot_required_msg(int instance) {
    // A missing adapter or a failed support query also gives 0 here, so the notice appears in
    // those cases too.
    if (image_is_card_reset_supported(instance) == 0) image_msg_reboot_msg_implementation();
    return 0;
}

int image_is_card_reset_supported(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = adapter_of(instance);
    if (adapter == nullptr) return 0;
    CNA_BOOLEAN supported = CNA_FALSE;
    // The flag counts only if the call itself returned 0. The result is therefore 0 for a failed
    // call as well as for a card without reset support.
    return cnainterface_isChipResetSupported(adapter->handle, &supported) == 0 && supported ? 1 : 0;
}

// Tells only whether the boot information can be read; the values are dropped and say nothing here
// about whether a reset is allowed.
int image_boot_info_supported(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = adapter_of(instance);
    if (adapter == nullptr) return 0;
    CNA_BOOTINFO_T info;
    std::memset(&info, 0, sizeof info);
    return cnainterface_getAdapterBootInfo(adapter->handle, &info) == 0 ? 1 : 0;
}

int image_allowReset(CNA_BOOTINFO_T bootInfo) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "bootInfo.FCBFSEnabled=%d\n", bootInfo.FCBFSEnabled);
    // Only 0x00 and 0xFF get past this line. A mode of 0x01, for example, forbids the reset even
    // when FCBFSEnabled is 0.
    if (bootInfo.ISCSIMode != 0x00 && bootInfo.ISCSIMode != 0xFF) return 0;
    if (bootInfo.FCBFSEnabled == 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Not allowing reset because FCBFSEnabled is enabled (FCBFSEnabled=%d)\n",
                   bootInfo.FCBFSEnabled);
        return 0;
    }
    return 1;
}

// Returns 1 only for an adapter that exists, whose boot information was read and permits a reset.
// A missing adapter gives 0 without the trace line.
int image_allow_reset_from_SAN(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = adapter_of(instance);
    if (adapter == nullptr) return 0;
    CNA_BOOTINFO_T info;
    const bool read = image_update::read_boot_info(adapter, info);
    const bool allowed = image_update::reset_allowed_by_boot(read, info);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, allowed ? "Interactive Mode - image_allowReset returns TRUE based on the BootMode values.\n"
                                           : "Interactive Mode - image_allowReset returns FALSE based on the BootMode values.\n");
    return allowed ? 1 : 0;
}

void image_update::tell_reboot_activates(Pending pending) {
    switch (pending) {
    case Pending::Nothing: break;
    case Pending::Flash: image_msg_reboot_msg_implementation(); break;
    case Pending::Settings: TRACEN_LOG(TRACEN_LEVEL_USER, "Reboot is required for the changes to take effect.\n"); break;
    }
}

namespace {

// The reset and all it says; `done` when the card was reset.
int reset_and_tell(NICADAPTER_ADAPTER_ENTRY* adapter, int instance, int doReset, bool& done) {
    // Kept in a variable because the refusal below has to tell a card that cannot reset from one
    // whose boot settings forbid it. For the first kind the boot settings are not read at all.
    const bool supported = image_is_card_reset_supported(instance) == 1;
    if (!supported || image_allow_reset_from_SAN(instance) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "This card does not supprt reset ot its boot settings do not allow it.\n");
        // A card that could reset but boots from SAN says why nothing
        // happened; nothing was flashed, so no reboot is asked for.
        if (supported)
            TRACEN_LOG(TRACEN_LEVEL_USER, "NOTE: Boot From SAN mode is enabled, so card reset must not happen.\n");
        else
            image_msg_reboot_msg_implementation();
        return 0;
    }
    // Tested after the refusals, so a caller that wants no reset still gets their messages. Any
    // value other than 1 leaves the card alone and returns 0 with `done` false.
    if (doReset != 1) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to reset card. Please wait ...\n");
    const int rc = cnainterface_chipReset(adapter->handle);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to reset card.\n");
        return rc;
    }
    // Set only once the chip reset returned 0. card_reset needs it because refused and unrequested
    // resets return 0 as well.
    done = true;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully reset card.\n");
    return 0;
}

}  // namespace

int image_update::card_reset(int instance, int doReset, int* resetDone, Pending pending) {
    // Cleared before the first exit, so a missing port, a refusal or a failure leaves the caller
    // with 0.
    if (resetDone != nullptr) *resetDone = 0;
    // -1 stands for the current port.
    if (instance == -1) instance = nicadapter_get_current_instance();
    NICADAPTER_ADAPTER_ENTRY* adapter = adapter_of(instance);
    if (adapter == nullptr) return CLI_ERR_CLI_NO_PORT;
    bool done = false;
    int rc = 0;
    bool never_began = false;
    {
        // The reset is a change of its own: told to end at any moment before
        // its write, no card is reset and nothing of it is said; what is
        // said instead is what a reboot activates.
        const plat::OwnChange reset;
        rc = reset_and_tell(adapter, instance, doReset, done);
        // Has to be read while `reset` is still alive; rc, done and never_began are declared
        // outside the block to outlast it.
        never_began = reset.never_began();
    }
    // Comes before the look at rc: a reset that was ended before its write is no failure, so the
    // caller gets 0 and resetDone stays 0.
    if (never_began) {
        tell_reboot_activates(pending);
        return 0;
    }
    // A failed reset returns its own code, while a refused or unrequested one returns 0; neither
    // refreshes the adapters.
    if (rc != 0 || !done) return rc;
    // Set before the refresh, so the caller learns of the reset even if the refresh then returns
    // an error.
    if (resetDone != nullptr) *resetDone = 1;
    if (!cfi_in_interactive_mode()) return 0;
    // The reset was told; a run told to end by now refreshes no adapter.
    cfi_signalNext();
    return nicadapter_refreshAdapters();
}

int image_card_reset(int instance, int doReset) { return image_card_reset_v2(instance, doReset, nullptr); }

// A reset asked for on its own has no change waiting, so if it is ended before its write nothing
// is said about a reboot.
int image_card_reset_v2(int instance, int doReset, int* resetDone) {
    return image_update::card_reset(instance, doReset, resetDone, image_update::Pending::Nothing);
}

// The caller gets no resetDone here; if the run ends before the reset is written, the user is told
// that the changed settings need a reboot.
int image_card_reset_after_settings(int instance, int doReset) {
    return image_update::card_reset(instance, doReset, nullptr, image_update::Pending::Settings);
}
