// The end of every run: the shutdown sequence, the description of the return
// code and the one exit routine.
#include "framework/cfi_main.h"

#include "framework/cfi_bind.h"
#include "framework/cfi_list.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <platform/platform.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string g_extErrStr;  // the text shown for return code 99
}  // namespace

int final_cleanup(int rc) {
    // A signal taken during the command is acted on here, while the trace
    // file still takes its line.
    cfi_signalNext();
    // Once per run: a signal taken after the normal end finds the model
    // already unloaded and the handles closed.
    static bool done = false;
    if (done) return rc;
    done = true;
    TRACEN_ENTER();
    // The end marker closes the run's record in the trace file.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n");
    tracen_LogRunMarker(__LINE__, __FILE__, "*** LANVORA RUN END ***\n");
    tracen_close_file();
    std::fflush(stdout);
    // From here on, trace lines reach only the console.
    const int unload = cfi_program().unloadModel();
    if (unload != 0)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unloading adapters failed with rc=%lld\n",
                   static_cast<long long>(unload));
    cfi_program().freeCaches();
    CORE_dump_leaks("sumping leaks ... just before final exit.");
    return rc;
}

void cfi_signalShutdown(int sig) {
    // The shutdown's own lines show; the command's stopped at the signal.
    const plat::ConsoleKept keep;
    // Taken after the run's end closed the trace file, the line still goes
    // there.
    const bool reopened = tracen_reopen_closed_file() == 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "CTRL-C triggered - Shutting Down... \n");
    if (reopened) tracen_close_file();
    (void)sig;
    tracen_flush_console();
    std::fflush(stdout);
    std::fflush(stderr);
    cfi_program().freeLibrary();
    final_cleanup(0);
    tracen_flush_console();
    std::fflush(stdout);
    std::fflush(stderr);
}

void cfi_CORE_setExtErrStr(const char* text) { g_extErrStr = text ? text : ""; }

void cfi_CORE_printErr(int rc) {
    if (rc == 0) return;
    // Code 1 is shown as "see above"; the exit status stays 1.
    const int shown = rc == 1 ? static_cast<int>(CLI_ERR_CLI_SEE_ABOVE_ERR_DESC) : rc;
    if (shown == 99) {
        if (!g_extErrStr.empty()) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "%s\n", g_extErrStr.c_str());
            g_extErrStr.clear();
            return;
        }
        TRACEN_LOG(TRACEN_LEVEL_ERROR,
                   "The error that occurred does not have a message in the catalog.\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s\n", cliret_getDescription(shown));
    }
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "rc=%d (0x%x)\n", shown, static_cast<unsigned>(shown));
}

void CORE_onExit(int status) {
    // A signal taken on the way out still ends the run by the signal.
    cfi_signalNext();
    if (status != 0) cfi_CORE_printErr(status);
    tracen_flush_console();
    std::fflush(stdout);
    std::fflush(stderr);
    cfi_signalLastLook();
    std::exit(status);
}

void CORE_dbg_pause(const char* text) { (void)text; }
