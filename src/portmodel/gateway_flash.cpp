// Flash-update wrappers: what the user reads after an update, the optional
// outcome record, board configuration and the firmware mini-dump.
#include "gateway_internal.h"

#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

namespace {

// Runs flash and board-configuration writes inside cfi_signalWriteStep() and turns the API's
// status into messages, a return code and, for the newer image loads, an outcome record. Those
// loads differ only in the API call they make and share report_update(), while the two
// board-configuration wrappers share board_config(). Status 46 is handled apart from the other
// errors: the image is in place, so the user gets a reboot note and the caller gets 0. The
// firmware dump runs outside the write step and traces its arguments before and after the call.
constexpr CNA_STATUS kChipResetError = 46;  // image written, the card reset after it failed

// Each value needs a row in fill(); without one the caller's record stays unchanged.
enum class Outcome { ResetDone, NoReset, RebootNeeded, Failed };

void fill(CNAINTERFACE_FLASH_RESULT* result, Outcome outcome) {
    // The record is optional, and callers that want only the return code pass null.
    if (result == nullptr) return;
    struct Row {
        Outcome outcome;
        CNAINTERFACE_FLASH_RESULT record;
    };
    // The records are filled by position, so reordering the fields of CNAINTERFACE_FLASH_RESULT
    // would silently change what each row says. Status 46, for example, ends as {0, 1, 1}, and a
    // completed reset as {0, 0, 1}.
    static constexpr Row kRows[] = {
        {Outcome::ResetDone, {0, 0, 1}},
        {Outcome::NoReset, {0, 1, 0}},
        {Outcome::RebootNeeded, {0, 1, 1}},
        {Outcome::Failed, {1, 0, 0}},
    };
    for (const Row& row : kRows)
        if (row.outcome == outcome) *result = row.record;
}

// The messages and the record after a file update answered with `status`.
int report_update(const char* name, int level, CNA_STATUS status, CNA_BOOLEAN resetChip,
                  CNAINTERFACE_FLASH_RESULT* result) {
    if (status == 0) {
        TRACEN_LOG(gw::kTrace, "%s\n", "Successfully updated flash. returncode=CNA_STATUS_SUCCESS");
        TRACEN_LOG(level, "%s\n", "Successfully updated flash (Boot & Firmware images).");
        // resetChip is what the caller requested, not something the API reports. Status 0 can be
        // read as a completed reset because a failed one arrives as status 46.
        if (resetChip) {
            TRACEN_LOG(level, "Successfully reset card.\n");
            fill(result, Outcome::ResetDone);
        } else {
            TRACEN_LOG(gw::kTrace, "(Card reset not performed.)\n");
            fill(result, Outcome::NoReset);
        }
        return 0;
    }
    // Returns 0 like a full success, so only the record lets the caller tell that a reboot is
    // still needed.
    if (status == kChipResetError) {
        cnainterface_printMsg1();
        fill(result, Outcome::RebootNeeded);
        return 0;
    }
    // Called for its trace; the code returned comes from the flash-specific conversion on the next
    // line.
    GW_FAIL(name, status);
    const int rc = cliret_getNICFlashUpdateStatusDescription(static_cast<int>(status));
    fill(result, Outcome::Failed);
    return rc;
}

// Statuses whose own meaning the caller explains; any other gets the API's
// text under the caller's message.
bool board_status_speaks_for_itself(CNA_STATUS status) {
    return status == CNA_STATUS_FLASH_READ_ERROR || status == CNA_STATUS_FLASH_WRITE_ERROR ||
           status == CNA_STATUS_IMAGE_MISMATCH || status == CNA_STATUS_IMAGE_CORRUPT;
}

// name is the wrapper and apiName the API function, both used as text only; the function that runs
// is call, which the wrapper takes from the call table.
int board_config(const char* name, const char* apiName, CNA_STATUS (*call)(CNA_HANDLE, CNA_UINT8*),
                 CNA_HANDLE adapterHandle, CNA_UINT8* filePath) {
    GW_ENTER(name);
    TRACEN_LOG(gw::kTrace, "About to call %s() function with handle: 0x%x; filePath=\"%s\" \n", apiName,
               adapterHandle, filePath ? reinterpret_cast<const char*>(filePath) : "");
    const CNA_STATUS status = cfi_signalWriteStep([&] { return call(adapterHandle, filePath); });
    TRACEN_LOG(gw::kTrace, "%s() function returned result=%d (0x%x)\n", apiName, static_cast<int>(status),
               status);
    if (status == 0) return 0;
    // Traced for any failure, while the user line below is left out for the four statuses the
    // caller explains. CNA_STATUS_IMAGE_CORRUPT, for example, prints nothing here but still
    // returns its converted code.
    cnainterface_LOG_WITH_FN(__LINE__, __FILE__, gw::kTrace, name, status);
    if (!board_status_speaks_for_itself(status))
        TRACEN_LOG(gw::kUser, "%s%s\n", "     ", gw::status_text(status));
    return static_cast<int>(cliret_WQMErr2CLIErr(status));
}

// Called with the same pointers before and after the dump, so comparing the two blocks shows which
// values the API changed.
void trace_dump_arguments(const char* when, CNA_HANDLE portHandle, const CNA_INT8* file, const CNA_UINT64* dumpSize,
                          const CNA_UINT64* dumpType, const CNA_UINT64* reserved) {
    TRACEN_LOG(gw::kTrace, "%s cnaGetFirmwareDump: portHandle = %lld; minidump_file = %s \n", when,
               static_cast<long long>(portHandle), file ? file : "");
    const struct {
        const char* label;
        const CNA_UINT64* value;
    } lines[] = {{"dumpSize", dumpSize}, {"dumpType", dumpType}, {"reserved", reserved}};
    for (const auto& line : lines) {
        // A null argument is traced as NULL instead of being dereferenced.
        if (line.value)
            TRACEN_LOG(gw::kTrace, "    %s = %lld\n", line.label, static_cast<long long>(*line.value));
        else
            TRACEN_LOG(gw::kTrace, "    %s = NULL\n", line.label);
    }
}

}  // namespace

int cnainterface_printMsg1() {
    // In the silent tool modes the note goes out at the level that stays on
    // the console there.
    const int level = gw::update_message_level() == gw::kUser ? gw::kUser : TRACEN_LEVEL_USER_KEEP;
    TRACEN_LOG(level, "\n%s\n\n",
               "NOTE: Unable to activate the flash update image automatically, a reboot is required to "
               "activate this flash update.");
    // cnainterface_loadFlashImage() returns this 0 as its own result, so a nonzero value here
    // would turn a written image into a failure.
    return 0;
}

int cnainterface_loadFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_UINT32 region) {
    GW_ENTER("cnainterface_loadFlashImage");
    const CNA_STATUS status =
        cfi_signalWriteStep([&] { return cnainterface_calls().loadFlashImage(adapterHandle, imagePath, region); });
    // Has to come before GW_FINISH, which would report status 46 as an error.
    if (status == kChipResetError) return cnainterface_printMsg1();
    return GW_FINISH("cnainterface_loadFlashImage", status);
}

int cnainterface_loadFlashImageV2(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                                  CNA_LOADFLASH_UPDATE_HANDLER callback, CNAINTERFACE_FLASH_RESULT* result) {
    const int level = gw::update_message_level();
    GW_ENTER("cnainterface_loadFlashImageV2");
    const CNA_STATUS status = cfi_signalWriteStep(
        [&] { return cnainterface_calls().loadFlashImageV2(adapterHandle, imagePath, resetChip, callback); });
    // resetChip goes both to the API and to the report; the two must agree, or the message about
    // the card reset would be wrong.
    return report_update("cnainterface_loadFlashImageV2", level, status, resetChip, result);
}

int cnainterface_loadFlashImageV3(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                                  CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                                  CNA_LOADFLASH_UPDATE_HANDLER callback, CNAINTERFACE_FLASH_RESULT* result) {
    const int level = gw::update_message_level();
    GW_ENTER("cnainterface_loadFlashImageV3");
    const CNA_STATUS status = cfi_signalWriteStep([&] {
        return cnainterface_calls().loadFlashImageV3(adapterHandle, imagePath, resetChip, disableHealthM,
                                                     postValidate, callback);
    });
    return report_update("cnainterface_loadFlashImageV3", level, status, resetChip, result);
}

int cnainterface_loadFlashImageBufferV3(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                        CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                                        CNA_LOADFLASH_UPDATE_HANDLER callback, CNAINTERFACE_FLASH_RESULT* result) {
    const int level = gw::update_message_level();
    GW_ENTER("cnainterface_loadFlashImageBufferV3");
    const CNA_STATUS status = cfi_signalWriteStep([&] {
        return cnainterface_calls().loadFlashImageBufferV3(adapterHandle, imageBuffer, imageBufferSize, resetChip,
                                                           disableHealthM, postValidate, callback);
    });
    // The in-memory image gets the same messages and record as the file updates, so a change in
    // report_update() affects all three wrappers.
    return report_update("cnainterface_loadFlashImageBufferV3", level, status, resetChip, result);
}

int cnainterface_updateBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath) {
    return board_config("cnainterface_updateBoardConfig", "cnaUpdateBoardConfig",
                        cnainterface_calls().updateBoardConfig, adapterHandle, filePath);
}

int cnainterface_replaceBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath) {
    return board_config("cnainterface_replaceBoardConfig", "cnaReplaceBoardConfig",
                        cnainterface_calls().replaceBoardConfig, adapterHandle, filePath);
}

int cnainterface_getetFirmwareDump(CNA_HANDLE portHandle, CNA_INT8* minidump_file, CNA_UINT64* dumpSize,
                                   CNA_UINT64* dumpType, CNA_UINT64* reserved1) {
    GW_ENTER("cnainterface_getetFirmwareDump");
    trace_dump_arguments("Passing to", portHandle, minidump_file, dumpSize, dumpType, reserved1);
    const CNA_STATUS status =
        cnainterface_calls().getetFirmwareDump(portHandle, minidump_file, dumpSize, dumpType, reserved1);
    // Traced before the status is looked at, so the values are on record for a failed dump too.
    trace_dump_arguments("After calling", portHandle, minidump_file, dumpSize, dumpType, reserved1);
    return GW_FINISH("cnainterface_getetFirmwareDump", status);
}
