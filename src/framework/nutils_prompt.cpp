// Yes/no/cancel prompts of the interactive dialogues.
#include "framework/nutils.h"

#include "framework/cfi_menu.h"
#include "framework/core.h"
#include "framework/tracen.h"

namespace {

// Shows a question, reads one line and sorts it into an Answer, which each prompt maps to its own
// return code. The codes differ: prompts defaulting to yes return 1 to proceed, while those
// defaulting to no return 0 for yes. Ended input is kept apart from an empty line so that it
// cannot pick a yes default.
enum Answer { ANSWER_EMPTY, ANSWER_YES, ANSWER_NO, ANSWER_CANCEL, ANSWER_OTHER, ANSWER_ENDED };

Answer ask(const char* format, const char* text) {
    TRACEN_LOG(TRACEN_LEVEL_USER, format, text ? text : "");
    tracen_flush_console();  // the question must show before the answer is read
    char line[128] = {};
    if (cfi_ui_readUserInput(line, sizeof line) != 0) {
        // Nobody is left to confirm anything: never take a "yes" default.
        if (cfi_ui_inputEnded()) return ANSWER_ENDED;
        // A failed read with input still open counts as an empty line, so the prompt's default
        // applies.
        line[0] = '\0';
    }
    cfi_ui_strToUpper(line);
    if (!line[0]) return ANSWER_EMPTY;
    if (Coren_utils_theAnswerIsYES(line)) return ANSWER_YES;
    if (Coren_utils_theAnswerIsNO(line)) return ANSWER_NO;
    if (Coren_utils_theAnswerIsCANCEL(line)) return ANSWER_CANCEL;
    return ANSWER_OTHER;
}

}  // namespace

int nutils_ProceedQuestion(const char* text) {
    Answer a = ask("%s (yes, no) [yes]: ", text);
    return a == ANSWER_EMPTY || a == ANSWER_YES ? 1 : 0;
}

int nutils_ProceedQuestion_with_Cancel(const char* text) {
    switch (ask("%s (yes, no, cancel) [yes]: ", text)) {
    case ANSWER_EMPTY:
    case ANSWER_YES: return 1;
    case ANSWER_NO:
    case ANSWER_ENDED: return 0;
    // Cancel and unrecognized answers both end here.
    default: return -1;
    }
}

int nutils_ProceedQuestion_NO_default(const char* text) {
    return ask("%s (yes, no) [no]: ", text) == ANSWER_YES ? 0 : 1;
}

int nutils_ProceedQuestion_NO_default_with_Cancel(const char* text) {
    switch (ask("%s (yes, no, cancel) [no]: ", text)) {
    case ANSWER_CANCEL: return -1;
    case ANSWER_YES: return 0;
    // Everything but a clear yes or cancel means no.
    default: return 1;
    }
}
