// The switch grammar of the flash-support and net-utilities mode: a
// pre-scan that notes which switches occur at all, then one walk over the
// tokens that lets the first operation switch decide the run.
#include "update/image_file.h"
#include "update/update.h"
#include "update/zrtool.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Up to eight spellings of one switch; the unused places stay null.
using Spellings = const char* const[9];

using zrtool::spelled;

// Lets a caller write the spellings inline. The span views the list's own array, which lives until
// the call returns, so it must not be kept beyond that.
bool spelled(const char* token, std::initializer_list<const char*> spellings) {
    return spelled(token, std::span<const char* const>(spellings.begin(), spellings.size()));
}

// ---- pre-scan ------------------------------------------------------------------------

struct ScanGroup {
    // Places left out of the initialiser are null, and the matcher skips them.
    Spellings spellings;
    uint32_t zrtool_globals::*flag;  // null: the debug flag
};

// A switch and its "no" form share a group, so a flag says that one of them occurs, not which. The
// handlers tell the two apart later from the token itself.
const ScanGroup kScanGroups[] = {
    {{"-dbg", "/dbg", "--debug", "/debug"}, nullptr},
    {{"-b", "/b", "--boardcfg", "/boardcfg", "-nob", "/nob", "--noboardcfg", "/noboardcfg"},
     &zrtool_globals::boardcfg_seen},
    {{"-br", "/br", "--boardcfg-repair", "/boardcfg-repair", "-nobr", "/nobr", "--noboardcfg-repair",
      "/noboardcfg-repair"},
     &zrtool_globals::repair_seen},
    {{"-a", "/a", "--all", "/all", "-noa", "/noa", "--noall", "/noall"}, &zrtool_globals::flash_all_seen},
    {{"-vi", "/vi", "--view-all-interfaces", "/view-all-interfaces"}, &zrtool_globals::view_seen},
    {{"-i", "/i", "--interface", "/interface"}, &zrtool_globals::interface_seen},
    {{"-info", "/info", "--information", "/information"}, &zrtool_globals::info_seen},
    {{"-w0", "/w0", "--wol-off", "/wol-off"}, &zrtool_globals::wol_off_seen},
    {{"-w1", "/w1", "--wol-on", "/wol-on"}, &zrtool_globals::wol_on_seen},
    {{"-p0", "/p0", "--pxe-off", "/pxe-off"}, &zrtool_globals::pxe_off_seen},
    {{"-p1", "/p1", "--pxe-on", "/pxe-on"}, &zrtool_globals::pxe_on_seen},
};

// Looks at every token, values included, before any switch is acted on, so that a handler can know
// of a switch standing further right. Flags are set here but not cleared.
void prescan(int argc, char** argv) {
    for (const ScanGroup& group : kScanGroups)
        for (int i = 0; i < argc; ++i) {
            if (!spelled(argv[i], group.spellings)) continue;
            // The null test must come first: a null member pointer cannot be applied to the
            // globals.
            if (group.flag == nullptr) zrtool_set_dbg(1);
            else pzrtool_globals->*group.flag = 1;
            // One occurrence settles the group; this leaves the token loop and goes on with the
            // next group.
            break;
        }
}

// ---- the walk ---------------------------------------------------------------------------

struct Walk {
    // Counts the switch itself, since the tokens begin with a switch and not a program name: "-d
    // image" is 2.
    int argc;
    char** argv;
    int pos;          // the token being handled
    // An "-i" that fails does not stop the walk; its code waits here for the handler of the
    // command after it.
    int result;       // 0, or the last "-i" resolution
    // Set by interface() alone. The image and board-file switches refuse to run without it.
    bool selected;    // an "-i" with a following command was processed
    // A value position beyond the tokens counts as absent.
    const char* at(int i) const { return i >= 0 && i < argc ? argv[i] : nullptr; }
    const char* next() const { return at(pos + 1); }
};

// Continue moves the walk to the token after w.pos; End makes w.result the answer of the whole
// run, and tokens further right are not looked at.
enum class Step { Continue, End };

// Replaces whatever an earlier "-i" left in w.result. A handler that wants to keep that code
// returns Step::End directly instead.
Step end_with(Walk& w, int rc) {
    w.result = rc;
    return Step::End;
}

Step help_and_invalid(Walk& w) {
    zrtool_set_silent(0);
    zrtool_dispaly_help();
    return end_with(w, CLI_ERR_CLI_INV);
}

bool is_r4(const char* token) { return token != nullptr && spelled(token, {"-r4", "/r4"}); }

// A file position holding an empty word names no file: the form is refused
// as a wrong one is, before any adapter is read or report begun.
bool names_a_file(const char* word) { return word == nullptr || word[0] != '\0'; }

// The counts are those of the whole command line. Two tokens are "-d image", three add a second
// file, and four add "-r4" at the end. "-d image -r4" is refused, because "-r4" would stand in the
// second file's place.
Step discovery(Walk& w, const char*) {
    const char* image = w.next();
    const char* third = w.at(w.pos + 2);
    bool ok = image != nullptr;
    switch (w.argc) {
    case 2: break;
    case 3: ok = ok && !is_r4(third); break;
    case 4: ok = ok && is_r4(w.at(w.pos + 3)); break;
    default: ok = false;
    }
    // An absent second file passes this test, as null counts as naming a file; an empty word does
    // not.
    ok = ok && names_a_file(image) && names_a_file(third);
    if (!ok) return help_and_invalid(w);
    if (w.argc == 4) zrtool_set_r4_compatibility(1);
    return end_with(w, zrtool_main_discovery(image, w.argc >= 3 ? third : nullptr, nullptr, 0, nullptr, 0, 0));
}

// Takes two or three files, and "-r4" only after the third: "-u a b" is 3 tokens, "-u a b c" is 4
// and "-u a b c -r4" is 5. "-nu" follows the same path with the no-update setting made first.
Step update(Walk& w, const char* token) {
    if (spelled(token, {"-nu"})) zrtool_set_no_update(1);
    bool ok = w.next() != nullptr && w.at(w.pos + 2) != nullptr;
    switch (w.argc) {
    case 3: break;
    case 4: ok = ok && !is_r4(w.at(w.pos + 3)); break;
    case 5: ok = ok && is_r4(w.at(w.pos + 4)); break;
    default: ok = false;
    }
    // Positions past the end give null and pass, so the loop can cover three places whatever the
    // form.
    for (int i = 1; i <= 3; ++i) ok = ok && names_a_file(w.at(w.pos + i));
    if (!ok) return help_and_invalid(w);
    if (w.argc == 5) zrtool_set_r4_compatibility(1);
    // The order changes here: the third file goes in the middle, or null when it was left out, and
    // the second file goes last.
    return end_with(w, zrtool_main_update(w.next(), w.argc >= 4 ? w.at(w.pos + 3) : nullptr, w.at(w.pos + 2)));
}

// The switch and its value must be the whole command line. A wrong count shows the help, while an
// empty value ends with the error code alone.
Step activate(Walk& w, const char*) {
    zrtool_set_silent(0);
    if (w.argc != 2) return help_and_invalid(w);
    const char* value = w.next();
    if (value == nullptr || value[0] == '\0') return end_with(w, CLI_ERR_CLI_INV);
    return end_with(w, zrtool_main_activate(value));
}

// Nothing runs here: the mode was set before this call, and the walk goes on. With "-v" alone the
// tokens run out and the result is 0; a later switch replaces the mode.
Step version(Walk&, const char*) { return Step::Continue; }

Step help(Walk& w, const char*) {
    zrtool_set_silent(0);
    zrtool_dispaly_help();
    return end_with(w, 0);
}

Step interface(Walk& w, const char* token) {
    // Noted before any check, so that interface_after can tell an "-i" already reached from one
    // still ahead.
    pzrtool_globals->interface_done = 1;
    // Catches "-ai" before "-i"; the opposite order is caught in all_interfaces through
    // w.selected.
    if (pzrtool_globals->instance == ZRTOOL_INSTANCE_ALL) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Switch \"%s\" and -ai/--all-interfaces are exclusive\n", token);
        return end_with(w, CLI_ERR_CLI_INV);
    }
    zrtool_set_silent(0);
    const char* value = w.next();
    if (value == nullptr || value[0] == '-') return help_and_invalid(w);
    // A failure is kept, not returned, so the command that follows decides what it means.
    w.result = zrtool_set_instance_for_interface_v2(value);
    // "-i" selects but does nothing by itself, so "-i eth0" alone is refused with the help.
    if (w.at(w.pos + 2) == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Error: Expecting command following %s\n", value);
        return help_and_invalid(w);
    }
    w.selected = true;
    // With "-i eth0 -info" the position goes from 0 to 1 here, and the loop's own step then lands
    // on "-info" at 2. Without this the value would be looked up as a switch and refused.
    ++w.pos;  // the value
    return Step::Continue;
}

Step all_interfaces(Walk& w, const char* token) {
    if (w.selected) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Switch \"%s\" and -i/--interface are exclusive\n", token);
        return end_with(w, CLI_ERR_CLI_INV);
    }
    zrtool_set_silent(0);
    pzrtool_globals->instance = ZRTOOL_INSTANCE_ALL;
    return Step::Continue;
}

// A file named on the command line must be there before anything starts.
bool readable(Walk& w, const char* file) {
    // On failure the error is already in w.result, so the caller just returns Step::End.
    if (nutils_file_exists(file) == 1) return true;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to find/read file: %s\n", file);
    end_with(w, CLI_ERR_CLI_INV);
    return false;
}

// Where "-a" and "-val" look for an image when none is named.
const char* const kDefaultImage = "./vn_romimage";

// An image nobody named is taken only when root or this user made it, no
// one else may change it and it has no other name: a run as root in a
// folder others may write to must not flash what another user left there,
// nor an older image of root's that another user linked there. The name is
// opened once, without following a link, and what that one descriptor reads
// is held for the run: nothing renamed over the name later reaches the flash.
bool take_default_image(Walk& w) {
    // O_NOFOLLOW makes a link at the name fail with ELOOP, and O_NONBLOCK keeps the open from
    // hanging on a FIFO placed there.
    const plat::Fd fd(plat::open(kDefaultImage, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    unsigned mode = 0;
    std::vector<uint8_t> bytes;
    // Any other failure to open leaves the reason null, and then just the "Unable to find/read"
    // line is shown.
    const char* why = fd.error() == -ELOOP ? "it is a link" : nullptr;
    // The assignment inside the condition is meant: null says there is no objection, other text is
    // the reason shown below. 022 is the write bits of group and others. When the open failed, the
    // right side is skipped and the reason set above stays.
    if (fd && (why = plat::distrust_of(fd.get(), 022, mode)) == nullptr) {
        if (image_read_whole_fd(fd.get(), bytes) == 0) {
            image_hold(kDefaultImage, std::move(bytes));
            return true;
        }
        why = "it could not be read whole";
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to find/read file: %s\n", kDefaultImage);
    if (why != nullptr)
        TRACEN_LOG(TRACEN_LEVEL_USER, "The default flash file %s is not used: %s.\n", kDefaultImage, why);
    end_with(w, CLI_ERR_CLI_INV);
    return false;
}

// These two values of instance stand for a group of adapters and not for one port, so they must
// not be passed on as a port's instance.
bool adapter_set_selected() {
    return pzrtool_globals->instance == ZRTOOL_INSTANCE_ALL || pzrtool_globals->instance == ZRTOOL_INSTANCE_SSVID_SSDID;
}

// The image argument of "-a" and "-val", then the operation on the set of
// adapters or on the one port selected.
Step image_operation(Walk& w, int (*on_set)(const char*), int (*on_port)(int, const char*)) {
    zrtool_set_silent(0);
    // Expects "-i value" earlier on the line, as in "-i eth0 -a image".
    if (!w.selected) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No interface specified.\n");
        return end_with(w, CLI_ERR_CLI_INV);
    }
    const char* file = w.next();
    if (file != nullptr) {
        if (!readable(w, file)) return Step::End;
    } else if (w.result != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to determine flash file\n");
        return end_with(w, CLI_ERR_CLI_INV);
    } else {
        if (!take_default_image(w)) return Step::End;
        file = kDefaultImage;
    }
    if (adapter_set_selected()) return end_with(w, on_set(file));
    return end_with(w, on_port(pzrtool_globals->instance, file));
}

// Fixes the third argument at 1, which gives the function the two-argument form that
// image_operation calls.
int update_port_with_reset(int instance, const char* file) {
    return zrtool_update_images_by_instance_implementation(instance, file, 1);
}

Step flash(Walk& w, const char* token) {
    // The flag must be set before image_operation, which runs the whole operation before it
    // returns. The "no" forms of "-val" use the same flag.
    if (spelled(token, {"-noa", "/noa", "--noall", "/noall"})) pzrtool_globals->flash_fake = 1;
    return image_operation(w, &zrtool_update_mulitiple_cards, &update_port_with_reset);
}

Step validate(Walk& w, const char* token) {
    if (spelled(token, {"-noval", "/noval", "--novalidate", "/novalidate"})) pzrtool_globals->flash_fake = 1;
    return image_operation(w, &zrtool_validate_mulitiple_cards, &zrtool_validate_images_by_instance_implementation);
}

// "-i" must stand before the port views and settings that it filters.
bool interface_after(Walk& w, const char* token) {
    // The pre-scan saw an "-i" somewhere but the walk has not reached it: "-info -i eth0" stops
    // here, "-i eth0 -info" passes. With no "-i" at all there is nothing to put in order.
    if (pzrtool_globals->interface_seen == 0 || pzrtool_globals->interface_done != 0) return false;
    TRACEN_LOG(TRACEN_LEVEL_USER, "When %s and -i switches are used concurrently, then -i must procede %s\n", token,
               token);
    end_with(w, CLI_ERR_CLI_INV);
    return true;
}

// A selection that named nothing must not let a port command answer 0.
bool selection_failed(const Walk& w) { return w.result != 0 && pzrtool_globals->instance == ZRTOOL_INSTANCE_NONE; }

Step port_view(Walk& w, const char* token, int (*run)()) {
    zrtool_set_silent(0);
    if (interface_after(w, token)) return Step::End;
    // Returns End without end_with, so the code from the failed "-i" becomes the answer.
    if (selection_failed(w)) return Step::End;
    // Unlike the settings below, a view needs neither "-i" nor "-ai".
    return end_with(w, run());
}

Step information(Walk& w, const char* token) {
    return port_view(w, token, &zrtool_display_info_For_all_available_interfaces);
}

Step view(Walk& w, const char* token) { return port_view(w, token, &zrtool_view_all_available_interfaces); }

// "-b" and "-br": a configuration may switch them off; then the file.
Step board_file(Walk& w, const char* token, int (*suppressed)(), int (*run)(const char*)) {
    zrtool_set_silent(0);
    // Asked before the interface and the file are checked, so a switch that is turned off gets
    // this answer however the rest of the line looks.
    if (suppressed() != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "This release does not suppor %s switch\n", token);
        return end_with(w, CLI_ERR_CLI_INV);
    }
    if (!w.selected) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No interface specified prior to -b/--boardcfg switch.\n");
        return end_with(w, CLI_ERR_CLI_INV);
    }
    const char* file = w.next();
    if (file == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Config file must be specified.\n");
        return end_with(w, CLI_ERR_CLI_INV);
    }
    if (!readable(w, file)) return Step::End;
    // The file has been found by now, but its content is left to the operation itself.
    return end_with(w, run(file));
}

Step boardcfg(Walk& w, const char* token) {
    if (spelled(token, {"-nob", "/nob", "--noboardcfg", "/noboardcfg"})) pzrtool_globals->boardcfg_fake = 1;
    return board_file(w, token, &zrtool_suppress_b_switch, &zrtool_update_board_cfg);
}

Step repair(Walk& w, const char* token) {
    if (spelled(token, {"-nobr", "/nobr", "--noboardcfg-repair", "/noboardcfg-repair"}))
        pzrtool_globals->repair_fake = 1;
    return board_file(w, token, &zrtool_suppress_br_switch, &zrtool_repair_board_cfg);
}

Step board_help(Walk& w, const char*) {
    zrtool_set_silent(0);
    zrtool_display_boardcfg_help();
    return end_with(w, 0);
}

Step port_setting(Walk& w, const char* token, int (*run)(uint8_t), uint8_t state) {
    zrtool_set_silent(0);
    if (interface_after(w, token)) return Step::End;
    // Seeing "-i" in the pre-scan is enough here, because interface_after has just ruled out one
    // that comes later. "-ai" is recognised by the instance it set, so it must stand before the
    // setting.
    if (pzrtool_globals->interface_seen == 0 && pzrtool_globals->instance != ZRTOOL_INSTANCE_ALL) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No interface specified.\n");
        return end_with(w, CLI_ERR_CLI_INV);
    }
    if (selection_failed(w)) return Step::End;
    return end_with(w, run(state));
}

// The last argument is the state to set: 0 for the "off" switches and 1 for the "on" ones.
Step wol_off(Walk& w, const char* token) { return port_setting(w, token, &zrtool_set_wol_selected, 0); }
Step wol_on(Walk& w, const char* token) { return port_setting(w, token, &zrtool_set_wol_selected, 1); }
Step pxe_off(Walk& w, const char* token) { return port_setting(w, token, &zrtool_set_pxe_selected, 0); }
Step pxe_on(Walk& w, const char* token) { return port_setting(w, token, &zrtool_set_pxe_selected, 1); }

Step supported(Walk& w, const char*) {
    zrtool_set_silent(0);
    if (pzrtool_globals->interface_seen != 0) TRACEN_LOG(TRACEN_LEVEL_USER, "The -i is ignored for option -s\n");
    const char* file = w.next();
    // A word starting with "-" is taken for another switch and not a file; one starting with "/"
    // is accepted, as it may be an absolute path.
    if (file == nullptr || file[0] == '-') return help_and_invalid(w);
    return end_with(w, zrtool_GetFlashImageSupportedAdapters(file));
}

struct SwitchRow {
    Spellings spellings;
    // Set as the mode before act runs. "-i" and "-ai" share one code.
    int32_t code;
    // Gets the token as typed, which is how a handler recognises a "no" spelling and quotes the
    // switch in messages.
    Step (*act)(Walk& w, const char* token);
};

// Whole words are compared, so "-i" does not catch "-info" and the order of rows is free as long
// as no spelling stands in two of them. A spelling added to a group that the pre-scan also lists
// has to be added there too.
const SwitchRow kSwitchRows[] = {
    {{"-d", "/d"}, ZRTOOL_MODE_DISCOVERY, &discovery},
    {{"-u", "/u", "-nu"}, ZRTOOL_MODE_UPDATE, &update},
    {{"-asn", "/asn", "--activate", "/activate"}, ZRTOOL_MODE_ACTIVATE, &activate},
    {{"-v", "/v"}, ZRTOOL_MODE_VERSION, &version},
    {{"-h", "/h"}, ZRTOOL_MODE_HELP, &help},
    {{"-i", "/i", "--interface", "/interface"}, ZRTOOL_MODE_INTERFACE, &interface},
    {{"-ai", "/ai", "--all-interfaces", "/all-interfaces"}, ZRTOOL_MODE_INTERFACE, &all_interfaces},
    {{"-a", "/a", "--all", "/all", "-noa", "/noa", "--noall", "/noall"}, ZRTOOL_MODE_FLASH, &flash},
    {{"-val", "/val", "--validate", "/validate", "-noval", "/noval", "--novalidate", "/novalidate"},
     ZRTOOL_MODE_VALIDATE, &validate},
    {{"-info", "/info", "--information", "/information"}, ZRTOOL_MODE_INFO, &information},
    {{"-vi", "/vi", "--view-all-interfaces", "/view-all-interfaces"}, ZRTOOL_MODE_VIEW, &view},
    {{"-b", "/b", "--boardcfg", "/boardcfg", "-nob", "/nob", "--noboardcfg", "/noboardcfg"}, ZRTOOL_MODE_BOARDCFG,
     &boardcfg},
    {{"-br", "/br", "--boardcfg-repair", "/boardcfg-repair", "-nobr", "/nobr", "--noboardcfg-repair",
      "/noboardcfg-repair"},
     ZRTOOL_MODE_REPAIR, &repair},
    {{"-bh", "/bh", "--boardcfg-help", "/boardcfg-help"}, ZRTOOL_MODE_BOARDCFG_HELP, &board_help},
    {{"-w0", "/w0", "--wol-off", "/wol-off"}, ZRTOOL_MODE_WOL_OFF, &wol_off},
    {{"-w1", "/w1", "--wol-on", "/wol-on"}, ZRTOOL_MODE_WOL_ON, &wol_on},
    {{"-p0", "/p0", "--pxe-off", "/pxe-off"}, ZRTOOL_MODE_PXE_OFF, &pxe_off},
    {{"-p1", "/p1", "--pxe-on", "/pxe-on"}, ZRTOOL_MODE_PXE_ON, &pxe_on},
    {{"-s", "/s", "--supported", "/supported"}, ZRTOOL_MODE_SUPPORTED, &supported},
};

// Null means an unknown word, which the walk answers with the help and an error; a stray value
// ends the run the same way.
const SwitchRow* row_of(const char* token) {
    for (const SwitchRow& row : kSwitchRows)
        if (spelled(token, row.spellings)) return &row;
    return nullptr;
}

}  // namespace

// Case does not matter, so "-BR" equals "-br". Null entries are passed over without ending the
// search, and a null token matches nothing.
bool zrtool::spelled(const char* token, std::span<const char* const> spellings) {
    for (const char* s : spellings)
        if (s != nullptr && token != nullptr && strcasecmp(token, s) == 0) return true;
    return false;
}

int zrtool_validate_and_process_args(int argc, char** argv) {
    // Cleared on entry, so that "-r4" from an earlier call does not carry over.
    zrtool_set_r4_compatibility(0);
    if (argc < 0 || (argc > 0 && argv == nullptr)) return CLI_ERR_CLI_INV;
    // Must come before the walk: interface_after and port_setting rely on the flags it sets.
    prescan(argc, argv);
    Walk w{argc, argv, 0, 0, false};
    for (; w.pos < argc; ++w.pos) {
        const char* token = argv[w.pos];
        const SwitchRow* row = token != nullptr ? row_of(token) : nullptr;
        if (row == nullptr) {
            help_and_invalid(w);
            return w.result;
        }
        // Set before the handler, since the handler may carry out the whole operation. With "-i
        // eth0 -info" the mode is first the interface one and then the information one.
        zrtool_set_mode(row->code);
        if (row->act(w, token) == Step::End) return w.result;
    }
    // Reached when no handler ended the run: 0 for no tokens, "-v" or "-ai" alone, or the code of
    // the last "-i" when one came before "-v".
    return w.result;
}

int zrtool_main_flashsupport(int argc, char** argv) { return zrtool_validate_and_process_args(argc, argv); }
