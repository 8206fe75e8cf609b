// The card operations of the flash-support mode: flash update, validation
// and board configuration of the selected port or of every selected adapter
// (with a summary block), and the card reset by serial number.
#include "update/image_update.h"
#include "update/update.h"
#include "update/zrtool.h"
#include "image_internal.h"
#include "zrtool_internal.h"

#include "framework/cfgn.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace zrtool;

namespace {

// Runs flash updates, flash validations and board configuration writes on one card or a set of
// cards, and resets cards by serial number. For a set, selected_adapters picks one port instance
// per adapter, a per-card function does the work and reports it, and a Tally gathers the result
// codes for summary, which prints the totals and picks the final code. Tables of texts and
// function pointers keep update apart from validation and update apart from repair, so each pair
// shares one code path. The fake flags in pzrtool_globals replace the real call with a message.
// Resets build no Tally: their codes are added up directly.
const char* const kIndent = "    ";
const char* const kSeparator = "=======================================================";
constexpr int kSkipped = CLI_ERR_WQM_IMAGE_MISMATCH;  // the image does not serve this card
constexpr int kFlashWriteFailed = 27;                 // the API's flash write status, passed through

// ---- per-card messages ------------------------------------------------------------

struct ResultTexts {
    const char* success_trace;
    const char* success_user;
    const char* skip_trace;
    const char* skip_user;
    const char* fail_trace;
    // Takes a second %s only in the tables that are reported with with_api_text set, which are the
    // two flash tables.
    const char* fail_user;  // flash texts add the API text of the result
};

const ResultTexts kUpdateTexts = {
    "%sSuccessfully updated flash for %lld. CNA Port Index.\n",
    "%sSuccessfully updated flash.\n",
    "%sSkipping flash update(s) for %lld. CNA Port Index. The update is not supported for this card.\n",
    "%sSkipping flash update(s).\n",
    "%sFailed to update flash for %lld. CNA Port Index.\n",
    "%sFailed to update flash. %s\n",
};

const ResultTexts kValidateTexts = {
    "%sSuccessfully validated flash for %lld. CNA Port Index.\n",
    "%sSuccessfully validated flash.\n",
    "%sSkipping flash validation(s) for %lld. CNA Port Index. The validation is not supported for this card.\n",
    "%sSkipping flash validation(s).\n",
    "%sFailed to validate flash for %lld. CNA Port Index.\n",
    "%sFailed to validate flash. %s\n",
};

// The failure text has a single %s, since board results are reported without the API text; compare
// kUpdateTexts, where a second one receives it.
const ResultTexts kBoardUpdateTexts = {
    "%sSuccessfully updated board cfg for %lld. CNA Port Index.\n",
    "%sSuccessfully updated board cfg.\n",
    "%sSkipping update(s) for board cfg for %lld. CNA Port Index. The update is not supported for this card.\n",
    "%sSkipping update(s) for board cfg.\n",
    "%sFailed to update board cfg for %lld. CNA Port Index.\n",
    "%sFailed to update board cfg.\n",
};

const ResultTexts kBoardRepairTexts = {
    "%sSuccessfully repaired board cfg for %lld. CNA Port Index.\n",
    "%sSuccessfully repaired board cfg.\n",
    "%sSkipping update(s) for board cfg for %lld. CNA Port Index. The update is not supported for this card.\n",
    "%sSkipping update(s) for board cfg.\n",
    "%sFailed to repair board cfg for %lld. CNA Port Index.\n",
    "%sFailed to repair board cfg.\n",
};

// Flash errors a board-configuration write names on its own.
struct FlashErrorText {
    int result;
    const char* user;
};
// Consulted for board operations only. A flash update or validation that ends with one of these
// codes goes to the general failure text, which carries the API's own description instead.
const FlashErrorText kBoardFlashErrors[] = {
    {CLI_ERR_WQM_IMAGE_CORRUPT, "%sThe flash image is corrupt.\n"},
    {kFlashWriteFailed, "%sError writing to flash on device.\n"},
    {CLI_ERR_WQM_FLASH_READ_FAILED, "%sError reading from flash on device.\n"},
};

// Widens before adding, so even the largest int cannot overflow, and the result has the type that
// %lld in the texts expects. Instance 0 is shown as 1.
long long one_based(int instance) { return static_cast<long long>(instance) + 1; }

// Tests success first, then the mismatch code, then the named flash errors, then the general
// failure. A mismatch is reported as skipped here even when the tally counts the same card as a
// failure, because this function does not know how the card was selected.
void report_result(const ResultTexts& t, int rc, int instance, bool with_api_text) {
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, t.success_trace, kIndent, one_based(instance));
        TRACEN_LOG(TRACEN_LEVEL_USER, t.success_user, kIndent);
        return;
    }
    if (rc == kSkipped) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, t.skip_trace, kIndent, one_based(instance));
        TRACEN_LOG(TRACEN_LEVEL_USER, t.skip_user, kIndent);
        return;
    }
    // For a board write that returns 27, the loop finds the kFlashWriteFailed row, prints its line
    // and returns, so the general failure texts are not printed. A code without a row falls
    // through to them.
    if (!with_api_text) {
        for (const FlashErrorText& e : kBoardFlashErrors)
            if (e.result == rc) {
                TRACEN_LOG(TRACEN_LEVEL_USER, e.user, kIndent);
                return;
            }
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, t.fail_trace, kIndent, one_based(instance));
    if (with_api_text) {
        // A missing description becomes an empty string, because a null pointer must not reach %s.
        const char* text = cnainterface_getNETWQMAPIErrorDescription(rc);
        TRACEN_LOG(TRACEN_LEVEL_USER, t.fail_user, kIndent, text != nullptr ? text : "");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, t.fail_user, kIndent);
    }
}

// ---- the walk over the selected adapters -----------------------------------------

enum class Walk { All, Matching };

// The representative port of every selected adapter: its first port, as
// long as the model gives that port an instance (and, for the subsystem-ID
// selection, the adapter has the selected IDs).
std::vector<int> selected_adapters(Walk walk) {
    std::vector<int> ports;
    const NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr) return ports;
    // Usable instances run from 0 to active - 1; with 4 active ports, instance 4 is already out of
    // range.
    const int active = nicadapter_get_number_of_active_ports();
    for (CNA_UINT32 a = 0; a < g->adapter_count; ++a) {
        const int count = nicadapter_get_number_of_ports(a);
        for (int p = 0; p < count; ++p) {
            // Only a missing port moves the search on to the next one. The first existing port
            // decides for the whole adapter: if port 0 is absent and port 1 has instance 3, then 3
            // is taken and port 2 is not looked at.
            if (!nicadapter_port_exists(a, static_cast<CNA_UINT32>(p))) continue;
            const int instance = nicadapter_get_instance_based_on_adater(a, static_cast<CNA_UINT32>(p));
            // Leaves the inner loop, so the adapter is dropped but the adapters after it are still
            // examined.
            if (instance < 0 || instance >= active) break;
            if (walk == Walk::Matching && zrtool_is_SSVID_SSDID_match(instance) != 1) break;
            ports.push_back(instance);
            break;
        }
    }
    return ports;
}

// ---- the summary block ------------------------------------------------------------

struct SummaryTexts {
    // Returned for the whole set in place of the single cards' codes, which are visible only in
    // the per-card output.
    int failure_code;
    const char* done;
    const char* total;
    const char* successes;
    const char* failures;
    const char* skipped;
    const char* failed_closing;
    const char* success_closing;
};

const SummaryTexts kUpdateSummary = {
    CLI_ERR_CLI_UPDATE_FLASEH_ERROR,
    "%sDone with flash update(s).\n",
    "%s    Total number of processed cards             : %lld\n",
    "%s    Number of successfully flash updated cards : %lld\n",
    "%s    Number of cards with failed flash update   : %lld\n",
    "%s    Number of skipped cards                    : %lld\n",
    "%sFailed to update flash operation.\n",
    "%sSuccessfully completed flash update operation.\n",
};

const SummaryTexts kValidateSummary = {
    CLI_ERR_CLI_FLASH_VALIDATION_ERROR,
    "%sDone with flash validation(s).\n",
    "%s    Total number of processed cards               : %lld\n",
    "%s    Number of successfully flash validated cards  : %lld\n",
    "%s    Number of cards with failed flash validation  : %lld\n",
    "%s    Number of skipped cards                       : %lld\n",
    "%sFailed to validate flash operation.\n",
    "%sSuccessfully completed flash validation operation.\n",
};

const SummaryTexts kBoardUpdateSummary = {
    CLI_ERR_CLI_UPDATE_BOARD_CFG_ERROR,
    "%sDone with update(s).\n",
    "%s    Total number of processed cards      : %lld\n",
    "%s    Number of successfully updated cards : %lld\n",
    "%s    Number of cards with failed updates  : %lld\n",
    "%s    Number of skipped cards              : %lld\n",
    "%sFailed to update update cfg operation.\n",
    "%sSuccessfully completed update cfg operation.\n",
};

// Shares the failure code and the closing lines with kBoardUpdateSummary; only the count lines
// speak of repairs.
const SummaryTexts kBoardRepairSummary = {
    CLI_ERR_CLI_UPDATE_BOARD_CFG_ERROR,
    "%sDone with update(s).\n",
    "%s    Total number of processed cards       : %lld\n",
    "%s    Number of successfully repaired cards : %lld\n",
    "%s    Number of cards with failed repairs   : %lld\n",
    "%s    Number of skipped cards               : %lld\n",
    "%sFailed to update update cfg operation.\n",
    "%sSuccessfully completed update cfg operation.\n",
};

// Collects the outcome of one run. Each counted card lands in exactly one of successes, failures
// and skipped, and the counters are long long to suit the %lld of the summary texts.
struct Tally {
    long long successes = 0;
    long long failures = 0;
    long long skipped = 0;
    // Adds up the codes of failed cards only. Skipped cards leave it alone, so skips cannot turn a
    // run into a failed operation.
    long long sum = 0;
    // A card the image does not serve is skipped when every adapter was
    // asked for; one chosen by its subsystem IDs was meant to take it.
    void count(int rc, bool skip_allowed) {
        // With skip_allowed, the results 0, kSkipped and 27 give one success, one skip and one
        // failure with a sum of 27. Without it, the same three give one success and two failures,
        // and kSkipped goes into the sum as well.
        if (rc == 0) ++successes;
        else if (rc == kSkipped && skip_allowed) ++skipped;
        else {
            ++failures;
            sum += rc;
        }
    }
};

// Prints the summary; `no_card` is the line for a selection that matched
// nothing. The result: the operation's failure code, 201 or 0.
int summary(const SummaryTexts& t, const Tally& tally, const std::string& no_card) {
    // A nonzero sum outranks any successes: one good card and one that returned 27 give the
    // failure code, not 0.
    int rc = tally.sum != 0 ? t.failure_code : (tally.successes < 1 ? CLI_ERR_CLI_UNABLE_TO_MATCH_ANY_CARD : 0);
    TRACEN_LOG(TRACEN_LEVEL_USER, t.done, kIndent);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s%s\n", kIndent, kSeparator);
    TRACEN_LOG(TRACEN_LEVEL_USER, t.total, kIndent, tally.successes + tally.failures);
    if (tally.successes > 0) TRACEN_LOG(TRACEN_LEVEL_USER, t.successes, kIndent, tally.successes);
    if (tally.failures > 0) TRACEN_LOG(TRACEN_LEVEL_USER, t.failures, kIndent, tally.failures);
    if (tally.skipped > 0) TRACEN_LOG(TRACEN_LEVEL_USER, t.skipped, kIndent, tally.skipped);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s%s\n", kIndent, kSeparator);
    // Reached when the selection was empty and also when every card in it was skipped, so a run of
    // skips alone ends with the no-match line and the failed closing text.
    if (tally.successes == 0 && tally.failures == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", no_card.c_str());
        rc = CLI_ERR_CLI_UNABLE_TO_MATCH_ANY_CARD;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, rc != 0 ? t.failed_closing : t.success_closing, kIndent);
    return rc;
}

// Returns an owned string, so the text outlives the local buffer; snprintf cuts off whatever would
// exceed the buffer.
std::string no_card_by_ids() {
    char line[96];
    std::snprintf(line, sizeof line, "%s    No card found matching %0x:%04x\n", kIndent, pzrtool_globals->ssvid,
                  pzrtool_globals->ssdid);
    return line;
}

// Any selection other than the one by subsystem IDs walks all adapters, so flash_set is meant for
// sets; a single port goes through the one-card functions.
Walk walk_of_selection() {
    return pzrtool_globals->instance == ZRTOOL_INSTANCE_SSVID_SSDID ? Walk::Matching : Walk::All;
}

// One flash operation on every selected adapter, then the summary.
int flash_set(const char* imagePath, int (*one_card)(int, const char*), const SummaryTexts& texts,
              const std::string& no_card) {
    zrtool_set_silent(0);
    // Tested before the walk because selected_adapters returns an empty list without a model, and
    // that would be reported as no matching card.
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const Walk walk = walk_of_selection();
    Tally tally;
    // The list is complete before the first card starts, so work on one card cannot change which
    // others are visited. The stop request is asked for anew before each card, and a cancelled
    // card is counted with skips disallowed, so the summary shows it as failed.
    for (int instance : selected_adapters(walk)) {
        // No further card once the run is told to end; once one was written,
        // the set's summary still tells the cards not begun.
        if (!image_update::further_update_may_begin())
            tally.count(CLI_ERR_CLI_USER_CANCELED, false);
        else
            tally.count(one_card(instance, imagePath), walk == Walk::All);
    }
    return summary(texts, tally, no_card);
}

// ---- one card of a set ------------------------------------------------------------

struct CardOperation {
    const char* about_trace;
    const char* about_user;  // null: none
    const char* calling_trace;
    const char* returned_trace;
    const char* fake;
    // Receives the port instance, not the handle; the handle is used for the trace alone.
    int (*run)(int instance, const char* imagePath);
    const ResultTexts* texts;
};

// Fixes the third argument to 0 so that the function fits the two-argument run pointer. The
// validation function already has that shape and is stored directly.
int update_by_instance_without_reset(int instance, const char* imagePath) {
    return zrtool_update_images_by_instance_implementation(instance, imagePath, 0);
}

const CardOperation kUpdateCard = {
    "%sAbout to update flash for %lld. CNA Port Index.\n",
    "%sAbout to update flash.\n",
    "Calling ... zrtool_update_images_by_instance_implementation with handle: 0x%x and file=\"%s\" \n",
    "After call zrtool_update_images_by_instance_implementation returned rc=%d (0x%x) \n",
    "%sFaking flash update for testing only ...\n",
    &update_by_instance_without_reset,
    &kUpdateTexts,
};

const CardOperation kValidateCard = {
    "%sAbout to validate flash for %lld. CNA Port Index.\n",
    nullptr,
    "Calling ... zrtool_validate_images_by_instance_implementation with handle: 0x%x and file=\"%s\" \n",
    "After call zrtool_validate_images_by_instance_implementation returned rc=%d (0x%x) \n",
    "%sFaking flash validate for testing only ...\n",
    &zrtool_validate_images_by_instance_implementation,
    &kValidateTexts,
};

// The %x in the trace texts reads an unsigned int, so the handle is converted for printing; board
// writes receive the unconverted handle.
unsigned handle_bits(CNA_HANDLE handle) { return static_cast<unsigned>(handle); }

// Handles one card from header to result line. A null path or a port without records returns
// before anything is printed, so the card's header does not appear for them.
int one_card(const CardOperation& op, int instance, const char* imagePath) {
    if (imagePath == nullptr) return CLI_ERR_CLI_INV;
    PortRecords r;
    if (!port_records(instance, &r)) return CLI_ERR_CLI_NO_PORT;
    zrtool_display_header_info(instance);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, op.about_trace, kIndent, one_based(instance));
    if (op.about_user != nullptr) TRACEN_LOG(TRACEN_LEVEL_USER, op.about_user, kIndent);
    // Stays 0 in a faked run, so the card is reported and counted as a success.
    int rc = 0;
    if (pzrtool_globals->flash_fake == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, op.calling_trace, handle_bits(r.adapter->handle), imagePath);
        rc = op.run(instance, imagePath);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, op.returned_trace, rc, static_cast<unsigned>(rc));
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, op.fake, kIndent);
    }
    // When never_began holds for the result, the result line is left out, but the code still goes
    // back to the caller, where a set counts it.
    if (!image_update::never_began(rc)) report_result(*op.texts, rc, instance, true);
    return rc;
}

// ---- board configuration ----------------------------------------------------------

struct BoardOperation {
    const char* about_trace;
    const char* about_user;
    const char* calling_trace;
    const char* returned_trace;
    const char* fake;
    // A pointer to member, so update and repair can each be faked separately while sharing
    // board_by_instance; the flag is read from pzrtool_globals when the card is handled, not when
    // the table is built.
    uint32_t zrtool_globals::*fake_flag;
    int (*write)(CNA_HANDLE, CNA_UINT8*);
    const ResultTexts* texts;
    const SummaryTexts* summary;
};

const BoardOperation kBoardUpdate = {
    "%sAbout to update board cfg for %lld. CNA Port Index.\n",
    "%sAbout to update board cfg.\n",
    "Calling ... cnainterface_updateBoardConfig with handle: 0x%x and file=\"%s\" \n",
    "After call cnainterface_updateBoardConfig returned rc=%d (0x%x) \n",
    "%sFaking board update for testing only ...\n",
    &zrtool_globals::boardcfg_fake,
    &cnainterface_updateBoardConfig,
    &kBoardUpdateTexts,
    &kBoardUpdateSummary,
};

const BoardOperation kBoardRepair = {
    "%sAbout to repair board cfg for %lld. CNA Port Index.\n",
    "%sAbout to repair board cfg.\n",
    "Calling ... cnainterface_replaceBoardConfig with handle: 0x%x and file=\"%s\" \n",
    "After call cnainterface_replaceBoardConfig returned rc=%d (0x%x) \n",
    "%sFaking board repair for testing only ...\n",
    &zrtool_globals::repair_fake,
    &cnainterface_replaceBoardConfig,
    &kBoardRepairTexts,
    &kBoardRepairSummary,
};

// Serves both the single-port entry points and the sets of board_selection. It returns the raw
// result of the write, and the caller decides whether a mismatch counts as a skip.
int board_by_instance(const BoardOperation& op, int instance, const char* file) {
    PortRecords r;
    if (!port_records(instance, &r)) return CLI_ERR_CLI_NO_PORT;
    if (file == nullptr) return CLI_ERR_CLI_INV;
    zrtool_display_header_info(instance);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, op.about_trace, kIndent, one_based(instance));
    TRACEN_LOG(TRACEN_LEVEL_USER, op.about_user, kIndent);
    int rc = 0;
    if (pzrtool_globals->*op.fake_flag == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, op.calling_trace, handle_bits(r.adapter->handle), file);
        // The API takes a non-const byte pointer, so it gets a private copy and the caller's
        // string cannot be altered. The extra 1 copies the terminating NUL: "a.cfg" needs 6 bytes.
        std::vector<CNA_UINT8> path(file, file + std::strlen(file) + 1);
        // The lambda refers to r and path in this frame, so it must run before they go out of
        // scope and must not be kept for later.
        rc = image_update::write_step([&] { return op.write(r.adapter->handle, path.data()); });
        TRACEN_LOG(TRACEN_LEVEL_TRACE, op.returned_trace, rc, static_cast<unsigned>(rc));
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, op.fake, kIndent);
    }
    if (!image_update::never_began(rc)) report_result(*op.texts, rc, instance, false);
    return rc;
}

// Picks the cards from the global selection: all adapters, those with the given subsystem IDs, or
// one port. The checks of the path and the model come first, so these two errors return without a
// summary.
int board_selection(const BoardOperation& op, const char* file) {
    if (file == nullptr) return CLI_ERR_CLI_INV;
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const zrtool_globals& g = *pzrtool_globals;
    Tally tally;
    // No further card once the run is told to end; once one was written,
    // the set's summary still tells the cards not begun.
    const auto each = [&](Walk walk, bool skip_allowed) {
        for (int instance : selected_adapters(walk)) {
            if (!image_update::further_update_may_begin())
                tally.count(CLI_ERR_CLI_USER_CANCELED, false);
            else
                tally.count(board_by_instance(op, instance, file), skip_allowed);
        }
    };
    // With inventory_run set no card is touched, and the empty tally leads summary to its no-match
    // result.
    if (g.inventory_run == 0) {
        // Both the instance value and the interface text must say all; the text is compared
        // without regard to case.
        if (g.instance == ZRTOOL_INSTANCE_ALL && strcasecmp(g.interface_text, "ALL") == 0) {
            each(Walk::All, true);
        } else if (g.instance == ZRTOOL_INSTANCE_SSVID_SSDID) {
            // These cards were picked by their IDs, so an image mismatch counts as a failure here,
            // unlike in the branch above.
            each(Walk::Matching, false);
        } else {
            // A single port may be skipped. The tally then holds neither a success nor a failure,
            // so the operation returns the no-match code, not 0.
            tally.count(board_by_instance(op, g.instance, file), true);
        }
    }
    zrtool_set_silent(0);
    return summary(*op.summary, tally, no_card_by_ids());
}

// ---- card reset -------------------------------------------------------------------

// Resets the adapter of `instance`, which answers to `serial`.
int reset_adapter(int instance, const std::string& serial) {
    const char* sn = serial.c_str();
    // Lack of reset support is told to the user but returns 0, so such a card does not make a
    // reset of all adapters fail.
    if (image_is_card_reset_supported(instance) != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Adapter with sn %s does not support reset \n", sn);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter with serial number %s does not support reset.\n", sn);
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "About to reset card with sn: %s\n", sn);
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to reset card with serial number: %s\n", sn);
    // A card booting from SAN is not reset: the user asked for a reset and
    // must hear that none happened (not the notice after a flash update).
    int done = 0;
    // done starts at 0 and the reset call is skipped when the SAN check says no, so that case
    // arrives below as rc 0 with done 0. A reset call that returns 0 without setting done to 1 is
    // handled the same way.
    const int rc = image_allow_reset_from_SAN(instance) == 1 ? image_card_reset_v2(instance, 1, &done) : 0;
    if (rc == 0 && done == 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Successful reset for %s\n", sn);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successful reset for card with serial number: %s\n", sn);
        return 0;
    }
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Card with serial number %s was not reset because its boot settings do not allow it.\n", sn);
        // Returns an error code although no call failed, so the caller does not take the missing
        // reset for a completed one.
        return CLI_ERR_CLI_PORTRESET;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to reset card with serial number: %s\n", sn);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to reset card with serial number: %s\n", sn);
    return rc;
}

// The record field has a fixed size and may be filled to its last byte, so the size is passed
// along to stop the copy even without a NUL.
std::string serial_of(const NICADAPTER_ADAPTER_ENTRY* adapter) {
    return fixed_text(adapter->adapter.SerialNumber, sizeof adapter->adapter.SerialNumber);
}

}  // namespace

// ---- flash update -------------------------------------------------------------------

int zrtool_update_images_by_instance_implementation(int instance, const char* imagePath, int reset) {
    zrtool_display_header_info(instance);
    if (pzrtool_globals->flash_fake != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%sFaking board update for testing only ...\n", kIndent);
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%sAbout to update flash ...\n", kIndent);
    return image_update_images_by_instance_implementation(instance, imagePath, reset, nullptr);
}

// Has the signature flash_set expects, so it serves both as the single-card entry and as the
// per-card step of a set.
int zrtool_update_one_card_implementation(int instance, const char* imagePath) {
    return one_card(kUpdateCard, instance, imagePath);
}

int zrtool_update_mulitiple_cards(const char* imagePath) {
    return flash_set(imagePath, &zrtool_update_one_card_implementation, kUpdateSummary, no_card_by_ids());
}

// ---- validation ---------------------------------------------------------------------

int zrtool_validate_images_by_instance_implementation(int instance, const char* imagePath) {
    if (pzrtool_globals->flash_fake != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%sFaking board validation for testing only ...\n", kIndent);
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%sAbout to validate flash ...\n", kIndent);
    return image_validate_images_by_instance_implementation(instance, imagePath);
}

int zrtool_validate_one_card_implementation(int instance, const char* imagePath) {
    return one_card(kValidateCard, instance, imagePath);
}

int zrtool_validate_mulitiple_cards(const char* imagePath) {
    // The null test is needed because adding a null char pointer to a std::string is undefined
    // behaviour. The missing path itself is refused later, card by card.
    const std::string no_card = std::string(kIndent) + "    No card found matching flash image " +
                                (imagePath != nullptr ? imagePath : "") + ".\n";
    return flash_set(imagePath, &zrtool_validate_one_card_implementation, kValidateSummary, no_card);
}

// ---- board configuration -------------------------------------------------------------

int zrtool_update_board_cfg_by_instance_implementation(int instance, const char* file) {
    // Returns the result of the single card as it is, without a tally or summary.
    return board_by_instance(kBoardUpdate, instance, file);
}

int zrtool_update_board_cfg(const char* file) { return board_selection(kBoardUpdate, file); }

int zrtool_repair_board_cfg_by_instance_implementation(int instance, const char* file) {
    return board_by_instance(kBoardRepair, instance, file);
}

int zrtool_repair_board_cfg(const char* file) { return board_selection(kBoardRepair, file); }

// Reduces the bit test to exactly 1 or 0.
int zrtool_suppress_b_switch() { return cfgn_get_lanvora_bitmask1_bit_value_v2(3) ? 1 : 0; }

int zrtool_suppress_br_switch() { return cfgn_get_lanvora_bitmask1_bit_value_v2(5) ? 1 : 0; }

// ---- card reset -----------------------------------------------------------------------

int zrtool_main_activate_one_adapter(const char* serial) {
    if (serial == nullptr || serial[0] == '\0') return CLI_ERR_CLI_INV;
    const NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const int active = nicadapter_get_number_of_active_ports();
    for (CNA_UINT32 a = 0; a < g->adapter_count; ++a) {
        // An adapter whose first port has no instance cannot be reached;
        // the adapters after it still can.
        const int instance = nicadapter_get_instance_based_on_adater(a, 0);
        // The records must be known to exist before the next line, which reads the serial number
        // through the adapter pointer. port_records gets null here because only its yes or no
        // matters.
        if (instance < 0 || instance >= active || !port_records(instance, nullptr)) continue;
        const std::string sn = serial_of(nicadapter_get_instance_adapter(instance));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "adapter_idx=%d Comparing padapter->adapter.SerialNumber=\"%s\" with \"%s\"\n",
                   static_cast<int>(a), sn.c_str(), serial);
        if (strcasecmp(sn.c_str(), serial) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "adapter_idx=%d Comparing padapter->adapter.SerialNumber=\"%s\" with \"%s\" ==> DO NOT MATCH\n",
                       static_cast<int>(a), sn.c_str(), serial);
            continue;
        }
        return reset_adapter(instance, sn);
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No Adapter found with Serial Number: %s\n", serial);
    TRACEN_LOG(TRACEN_LEVEL_USER, "No Adapter found with Serial Number: %s\n", serial);
    return CLI_ERR_CLI_INV;
}

// Resets one adapter after another and carries on after a failure, so one bad card does not keep
// the others from being reset.
int zrtool_main_activate_all_adapters() {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    // Counts the adapters visited, including those that do not support a reset or were refused
    // one.
    int found = 0;
    long long sum = 0;
    // Each adapter through its own port: a serial number shared with an
    // earlier adapter would find that one again.
    for (int instance : selected_adapters(Walk::All)) {
        cfi_signalNext();
        const std::string sn = serial_of(nicadapter_get_instance_adapter(instance));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " Abaout to call zrtool_main_activate_one_adapter with SN=%s\n", sn.c_str());
        sum += reset_adapter(instance, sn);
        ++found;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Number of adapters that ware resetted = %d \n", found);
    if (found >= 1) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Number of adapter(s) found: %d\n", found);
    else TRACEN_LOG(TRACEN_LEVEL_USER, "No adapter was found to do reset.\n");
    // Any nonzero sum is reduced to one general code; the reason for each card was already printed
    // by reset_adapter. With no adapter found the sum is still 0, so the user sees the message and
    // the result is 0.
    if (sum != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "One or more adapters failed to be reset.\n");
        return CLI_ERR_CLI_RESET_ERROR;
    }
    return 0;
}

// Tests for the word ALL, in any case, before treating the argument as a serial number.
int zrtool_main_activate(const char* serialOrAll) {
    if (serialOrAll == nullptr || serialOrAll[0] == '\0') return CLI_ERR_CLI_INV;
    if (strcasecmp(serialOrAll, "ALL") == 0) return zrtool_main_activate_all_adapters();
    return zrtool_main_activate_one_adapter(serialOrAll);
}
