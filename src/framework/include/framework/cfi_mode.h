// The tool mode of a run. Start-up sets it from the first switch; the
// update tools, the diagnostic tool, the trace and the return codes read it.
// Kept here, below all of them, so that none has to ask a layer above.
#pragma once

struct CFI_RUN_MODE {
    unsigned xmltoolsSilent = 0;     // "-zvqtool": results only as XML
    unsigned char zrtoolSilent = 0;  // OEM flash-support modes
    unsigned char zrtoolDebug = 0;   // "-dbg" of "-flashsupport" lifts the silence
    unsigned char netutils = 0;      // "-netutils"
    unsigned vndiagActive = 0;       // "-vndiag"
};

CFI_RUN_MODE& cfi_runMode();

// One of the update tools' silent modes is on: their progress and result
// lines go to the trace only.
bool cfi_toolsSilent();
bool cfi_zrtoolSilent();

// The OEM update tool's modes start afresh with each run.
void cfi_resetZrtoolMode();

// The OEM tool's debug switches of a "-flashsupport" run; "-dbg1000" also
// opens the whole trace.
void cfi_setFlashsupportDebug(int argc, char** argv);
