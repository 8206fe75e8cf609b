// The port-argument validators that the argument functions share, and the
// selection state that argument functions and actions share.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/portmodel.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Turns command-line words for ports, image files and reset options into stored selections that
// the actions read later. The cl2_ validators send port words through cl2_port_word_instance,
// which maps the 1-based number typed to a 0-based instance; cfi_setInstParam then keeps that
// instance as text. Words are stored as they are accepted, so a refusal at a later word does not
// undo the earlier ones. The two static buffers are shared by all callers, and a new call
// overwrites what an earlier one left.
char global_selectedPortParam[256];
char g_populatedBuffer[128];

// Letter case does not matter here, so "NoReset" counts as well; a null word is simply not a reset
// word.
bool is_reset_word(const char* w) {
    return w != nullptr && (strcasecmp(w, "reset") == 0 || strcasecmp(w, "noreset") == 0);
}

// The word names an existing port: 0; not digits: 113; no such port: 103.
int check_port_word(const char* word) {
    int instance = -1;
    return cl2_port_word_instance(word, instance);
}

// Stores the 1-based port word as the 0-based selected instance: 0, or the
// word's error, or the store's.
int store_instance_from_word(const char* word) {
    int instance = -1;
    const int rc = cl2_port_word_instance(word, instance);
    return rc != 0 ? rc : cfi_setInstParam(std::to_string(instance).c_str());
}

int set_image_file(const char* word) {
    // A name the cell cannot hold is refused as a file name: cut short it
    // could name another file.
    if (word != nullptr && std::strlen(word) >= static_cast<size_t>(CFI_TEXT_VALUE_SIZE)) return CLI_ERR_CLI_INVFILE;
    // Store first, then check: cfi_checkFWFile takes no argument and so cannot be handed the word
    // itself.
    const int rc = cfi_setFWFile(word);
    if (rc != 0) return rc;
    return cfi_checkFWFile();
}

int set_reset_option(const char* word) {
    const int rc = setChipResetOpt(word);
    if (rc != 0) return rc;
    return checkChipResetOpt();
}

}  // namespace

// On success "3" gives instance 2; on every refusal instance is left at -1. A word that is not
// digits answers CLI_ERR_CLI_PORTINV, while "0" or a number past the last port answers
// CLI_ERR_CLI_NO_PORT.
int cl2_port_word_instance(const char* word, int& instance) {
    instance = -1;
    if (!nutils_only_digits(word)) return CLI_ERR_CLI_PORTINV;
    // The leading number, counted without wrapping: any number past the
    // last port is simply no port, however many digits it has.
    const char* p = word;
    while (*p != '\0' && (*p < '0' || *p > '9')) ++p;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Testing after each digit keeps n at INT_MAX or below before the next multiplication, so
        // the long long cannot overflow and the later casts to int fit. With a 32-bit int,
        // 2147483648 is refused at its last digit.
        if (n > INT_MAX) return CLI_ERR_CLI_NO_PORT;
    }
    if (n < 1 || !nicadapter_valid_instance(static_cast<int>(n - 1))) return CLI_ERR_CLI_NO_PORT;
    instance = static_cast<int>(n - 1);
    return 0;
}

int cl2_validate_port_args(int argc, char** argv) {
    // No word is valid and leaves the selection untouched.
    if (argc == 0) return 0;
    if (argc > 1) return CLI_ERR_CLI_INV;
    return store_instance_from_word(argv[0]);
}

int cl2_validate_port_args_when_no_args_needed(int argc, char** argv) {
    (void)argv;
    if (argc == 0) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Unexpected argument.\n");
    return CLI_ERR_CLI_INV;
}

// Takes either no words or a port followed by a parameter name; any other count is answered as a
// port error. Whether the name is a known parameter is not decided here.
int cl2_validate_port_args_for_val_switch(int argc, char** argv) {
    if (argc == 0) return 0;
    if (argc != 2) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "The value passed in argv[0] is %s\n", argv[0]);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "The value passed in argv[1] is %s\n", argv[1]);
    const int rc = store_instance_from_word(argv[0]);
    if (rc != 0) return rc;
    return cl2_setSelectedPortParam(argv[1]);
}

int cl2_validate_port_args_for_restoreportdefaults(unsigned argc, char** argv) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_restoreportdefaults: receives argc=%d\n",
               static_cast<int>(argc));
    if (argc >= 1)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_restoreportdefaults: argv[0] = %s\n",
                   argv[0]);
    // A wrong word count is refused: letting the action run with no port
    // selected would report success for a restore that never happened.
    if (argc != 1) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Missing parameter.\n");
        return CLI_ERR_CLI_MISSING_PARAM;
    }
    // The word is resolved here and not through store_instance_from_word, so that each kind of
    // refusal can log its own message before anything is stored.
    int instance = -1;
    const int rc = cl2_port_word_instance(argv[0], instance);
    if (rc == CLI_ERR_CLI_PORTINV) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Parameter %s is invalid.\n", argv[0]);
        return rc;
    }
    // The message shows the 0-based instance: word "9" is logged as 8 and word "0" as -1.
    if (rc != 0) {
        // strtoll stops at its largest value instead of wrapping.
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "CNA Port Instance %lld is invalid.\n",
                   std::strtoll(argv[0], nullptr, 10) - 1);
        return rc;
    }
    return cfi_setInstParam(std::to_string(instance).c_str());
}

// Accepts four forms: image; port and image; reset word and image; port, reset word and image. The
// image is always the last word.
int cl2_validate_port_args_for_images(int argc, char** argv) {
    // Sets the default for the forms without a reset word; a "noreset" further on replaces it.
    int rc = set_reset_option("reset");
    if (rc != 0) return rc;
    if (argc == 0) return CLI_ERR_CLI_INV;
    if (argc == 1) {
        // A lone number or reset word is read as a command line whose image name is missing, not
        // as a file of that name.
        if (nutils_only_digits(argv[0]) || is_reset_word(argv[0])) return CLI_ERR_CLI_INV;
        return set_image_file(argv[0]);
    }
    if (argc == 2) {
        const bool digits = nutils_only_digits(argv[0]) != 0;
        if (digits && is_reset_word(argv[1])) return CLI_ERR_CLI_INV;
        // With two words, a number that names no port falls through to CLI_ERR_CLI_INV. With three
        // words the same number returns the port's own code, CLI_ERR_CLI_NO_PORT.
        if (digits && check_port_word(argv[0]) == 0) {
            if ((rc = store_instance_from_word(argv[0])) != 0) return rc;
        } else if (is_reset_word(argv[0])) {
            if ((rc = set_reset_option(argv[0])) != 0) return rc;
        } else {
            return CLI_ERR_CLI_INV;
        }
        return set_image_file(argv[1]);
    }
    if (argc == 3) {
        if (!nutils_only_digits(argv[0])) return CLI_ERR_CLI_INV;
        if ((rc = store_instance_from_word(argv[0])) != 0) return rc;
        if (!is_reset_word(argv[1])) return CLI_ERR_CLI_INV;
        if ((rc = set_reset_option(argv[1])) != 0) return rc;
        return set_image_file(argv[2]);
    }
    return CLI_ERR_CLI_INV;
}

int cl2_validate_port_args_for_images_viewver(int argc, char** argv) {
    if (argc != 1) return CLI_ERR_CLI_INV;
    return set_image_file(argv[0]);
}

int cl2_validate_zvt_args(int argc, char** argv) { return cl2_validate_port_args_when_no_args_needed(argc, argv); }

int cl2_validate_port_args_for_loopback(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}

int cl_ReqPort(int count, char** list) {
    if (count == 0) return CLI_ERR_CLI_NO_PORT;
    // The word is passed on as typed, without the step from 1-based to 0-based that
    // cl2_port_word_instance makes; the verdict is that of cfi_checkInstParam.
    cfi_setInstParam(list[0]);
    return cfi_checkInstParam();
}

int cl_OptPort(int argc, char** argv) {
    if (argc == 0) return 0;
    cfi_setInstParam(argv[0]);
    return cfi_checkInstParam();
}

int initSelectedPortParam() {
    std::memset(global_selectedPortParam, 0, sizeof(global_selectedPortParam));
    return 0;
}

int cl2_setSelectedPortParam(const char* name) {
    if (name == nullptr) return CLI_ERR_CLI_INV;
    std::strncpy(global_selectedPortParam, name, sizeof(global_selectedPortParam) - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // names over 255 characters are cut.
    global_selectedPortParam[sizeof(global_selectedPortParam) - 1] = '\0';
    return 0;
}

// The caller gets the shared buffer and not a copy: its text changes with the next
// cl2_setSelectedPortParam or initSelectedPortParam.
const char* cl2_getSelectedPortParam() { return global_selectedPortParam; }

// Each call reuses the one buffer, so a caller that needs an earlier text has to copy it first.
// Null gives an empty string, and text beyond 127 characters is cut; the cleared last byte is
// never written and ends the string.
char* cfi_cl_getPopulatedBuffer(const char* text) {
    std::memset(g_populatedBuffer, 0, sizeof(g_populatedBuffer));
    if (text != nullptr) std::strncpy(g_populatedBuffer, text, sizeof(g_populatedBuffer) - 1);
    return g_populatedBuffer;
}
