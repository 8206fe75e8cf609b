// Return codes: descriptions, the API status mapping, the full listing and
// the messages of a failed flash update.
#include "framework/cliret.h"

#include "framework/cfi_bind.h"
#include "framework/cfi_mode.h"
#include "framework/cfi_ui.h"
#include "framework/tracen.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// API statuses that reach the user as they are; every other is 102.
constexpr unsigned kPassedApiStatuses[] = {
    0,  2,  3,  19, 26, 27, 29, 32, 33, 43, 44, 46, 49, 50, 52, 53, 54, 55, 56,
    57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 76,
};

// One failed update as the user and the trace see it: trace goes to the trace level, message to
// the user unless the tools are silent.
struct FlashUpdateText {
    int code;
    const char* trace;
    const char* message;
};

constexpr const char* kMsgIncorrectImage =
    "Unable to complete flash update. Incorrect flash image for this adapter.";
constexpr const char* kMsgSignature = "Unable to complete flash update. Incorrect Signature.";

// Searched by code from the top, so a code needs just one row. A code without a row is traced as
// an unknown error and shows the user nothing.
constexpr FlashUpdateText kFlashUpdateTexts[] = {
    {13, "iWQMAPI WQUpdateiSCSIFW returns Memory Allocation Error. returncode=CNA_STATUS_MALLOC_ERROR",
     "Unexpected VNFU error occurred. Please see trace message for more details."},
    // An update that could not read the identity it writes into the boot
    // code is refused before anything is written.
    {26, "Flash Read Error. returncode=CNA_STATUS_FLASH_READ_ERROR",
     "Unable to complete flash update. The adapter's identity could not be read; run the update again."},
    {32, "The flash update image does not match the adapter. returncode=CNA_STATUS_IMAGE_MISMATCH",
     kMsgIncorrectImage},
    {33, "The flash update image is corrupt. returncode=CNA_STATUS_IMAGE_CORRUPT", kMsgIncorrectImage},
    {47, "Corrupted VPD Error. returncode=CNA_STATUS_CORRUPTED_VPD",
     "Unable to complete flash update. Corrupted VPD."},
    {52, "Signature Mismatch Error. returncode=CNA_STATUS_ILT_SIGNATURE_MISMATCH", kMsgSignature},
    {53, "Flash Invalid Data Signature Error. returncode=CNA_STATUS_FLASH_INVALID_DATA_SIGNATURE",
     kMsgSignature},
    {54, "Validate Flash Image Error. returncode=CNA_STATUS_VALIDATE_FLASH_IMAGE", kMsgIncorrectImage},
    {55, "Update Region Error. returncode=CNA_STATUS_ERROR_UPDATE_PEGTUNE_REGION", kMsgIncorrectImage},
    {56, "Update Not Activated Error. returncode=CNA_STATUS_UPDATED_NOT_ACTIVATED", kMsgIncorrectImage},
    {57, "Blank VPD Error. returncode=CNA_STATUS_BLANK_VPD", kMsgIncorrectImage},
    {58, "Retrieving VPD Error. returncode=CNA_STATUS_ERROR_RETRIEVE_VPD", kMsgIncorrectImage},
    {59, "Checksum VPD Error. returncode=CNA_STATUS_BAD_CHECKSUM_VPD", kMsgIncorrectImage},
    {60, "Reading Flash Image Error. returncode=CNA_STATUS_ERROR_READ_FLT_IMAGE", kMsgIncorrectImage},
    {61, "Update Boot Code Error. returncode=CNA_STATUS_ERROR_UPDATE_BOOT_CODE_REGION",
     "Unable to complete flash update. Error Update Boot Code."},
    {62, "Update CRB Region Error. returncode=CNA_STATUS_ERROR_UPDATE_CRBINIT_REGION", kMsgIncorrectImage},
    {63, "Update NIC Boot Code Region Error. returncode=CNA_STATUS_ERROR_UPDATE_NIC_BOOT_CODE_REGION",
     kMsgIncorrectImage},
    {64, "Update iSCSI Boot Code Region Error. returncode=CNA_STATUS_ERROR_UPDATE_ISCSI_BOOT_CODE_REGION",
     kMsgIncorrectImage},
    {65, "Update FCoE Boot Code Region Error returncode=CNA_STATUS_ERROR_UPDATE_FCOE_BOOT_CODE_REGION",
     kMsgIncorrectImage},
    {66, "Validate Flash Image Error. returncode=CNA_STATUS_ERROR_UPDATE_FIRMWARE_REGION",
     kMsgIncorrectImage},
    {67, "Corrupt ILT Error returncode=CNA_STATUS_CORRUPT_ILT", kMsgIncorrectImage},
    {68, "Incorrect Chip Revision Error. returncode=CNA_STATUS_INCORRECT_CHIP_VERSION",
     "Unable to complete flash update. Card version does not match."},
};

constexpr int kListingPauseEvery = 20;
const std::string kDashes(78, '-');

// Finds the first row with the code by a linear search. A code of -1 marks the end of the table,
// so negative codes are turned away at once and cannot match the end mark.
int row_index_of(int code) {
    if (code < 0) return -1;
    for (int i = 0; i < CLIRET_ROWS && cliRets[i].code != -1; ++i)
        if (cliRets[i].code == code) return i;
    return -1;
}

}  // namespace

// The parameter is unsigned, so a negative status cast by a caller becomes a very large number, is
// not in the list and ends as CLI_ERR_CLI_WQMFAIL.
unsigned cliret_WQMErr2CLIErr(unsigned status) {
    TRACEN_ENTER();
    const bool passed = std::find(std::begin(kPassedApiStatuses), std::end(kPassedApiStatuses),
                                  status) != std::end(kPassedApiStatuses);
    return passed ? status : static_cast<unsigned>(CLI_ERR_CLI_WQMFAIL);
}

const char* cliret_getDescriptionForTableIndex(const CLIRET_ENTRY* table, int index) {
    // One buffer serves all calls: the next call may overwrite the text returned by this one, so
    // use or copy it before asking for another description.
    static char buffer[1024];
    if (table == nullptr || index < 0 || index > CLIRET_ROWS) return "";
    const CLIRET_ENTRY& row = table[index];
    // Rows with source 1 hold no text of their own here; the program's binding describes the code,
    // and a null answer becomes an empty string.
    if (row.source == 1) {
        const char* api = cfi_program().describeLibraryStatus(row.code);
        return api ? api : "";
    }
    if (row.description == nullptr) return "";
    std::string text = row.description;
    // Callers put their own line end after the text, as the listing does, so a newline stored in
    // the table would leave a blank line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Leaves a byte for the terminator: a text of 1023 characters fits whole, a longer one is cut
    // there.
    const size_t n = std::min(text.size(), sizeof(buffer) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

const char* cliret_getDescription(int code) {
    const int index = row_index_of(code);
    if (index < 0) return "Unknown";
    return cliret_getDescriptionForTableIndex(cliRets, index);
}

// quiet drops the heading and the dashed lines only; the rows are still printed at user level.
int cliret_listAllErrorReturns_Implementation(const CLIRET_ENTRY* table, int quiet) {
    TRACEN_ENTER();
    if (table == nullptr) return CLI_ERR_CLI_INV;
    if (!quiet) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kDashes.c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "Code  %-60s %s\n", "Name", "Description");
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kDashes.c_str());
    }
    int printed = 0;
    // Stops at the end mark, or after CLIRET_ROWS + 1 rows when no mark is met.
    for (int i = 0; i <= CLIRET_ROWS && table[i].code != -1; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_USER, " %4d %-60s %s\n", table[i].code, table[i].name,
                   cliret_getDescriptionForTableIndex(table, i));
        ++printed;
        // Pauses after rows 20, 40, 60 and so on, but only in interactive mode, because a scripted
        // run has nobody to press Enter.
        if (printed % kListingPauseEvery == 0 && cfi_in_interactive_mode())
            cfi_CORE_pause("Press the Enter key to continue.");
        // Draws a line under the success row, which sets it apart from the codes that follow.
        if (table[i].code == 0 && !quiet) TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kDashes.c_str());
    }
    return 0;
}

int cliret_listAllErrorReturns() { return cliret_listAllErrorReturns_Implementation(cliRets, 0); }

// Returns the mapped code whether or not a text was found, so the caller can use it directly as
// the command's result.
int cliret_getNICFlashUpdateStatusDescription(int status) {
    TRACEN_ENTER();
    // The table is searched with the mapped code, not the raw status. Status 54 passes unchanged
    // and finds its row; status 1 becomes 102, matches no row and leaves only "Unknown Error." in
    // the trace.
    const int code = static_cast<int>(cliret_WQMErr2CLIErr(static_cast<unsigned>(status)));
    for (const FlashUpdateText& t : kFlashUpdateTexts) {
        if (t.code != code) continue;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cliret_getNICFlashUpdateStatusDescription: %s\n", t.trace);
        // In silent mode the user's message is moved to the trace level, so it is not shown but
        // still reaches the trace call.
        const bool silent = cfi_toolsSilent();
        TRACEN_LOG(silent ? TRACEN_LEVEL_TRACE : TRACEN_LEVEL_USER, "%s\n", t.message);
        return code;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cliret_getNICFlashUpdateStatusDescription: %s\n", "Unknown Error.");
    return code;
}
