// Hands the API's cross-process semaphore down to the tool library, which
// holds it around every flash read-modify-write.
#pragma once

// Installed at the library's load, removed at its free.
void cnaInstallDriverFlashLock(void);
void cnaRemoveDriverFlashLock(void);
