// The properties store: "key=value" text files read and rewritten by key,
// the demo switch, and typed reads and writes of single keys.
//
// Two files are used, both named "agent.properties": the demo file in the
// working directory (the demo switch, and all data while demo mode is on)
// and the shared file "/etc/agent.properties" (aliases and registrations of
// real ports). The store never creates either. A stream (CNA_PROP_FILE) names
// an open file; every read starts again from the start of the file and every
// write replaces the whole file, so a stream stays usable after a write.
#pragma once

#include "cna/cna_types.h"
#include "cna/cna_util.h"

#include <memory>
#include <span>
#include <string>

// Decided by cnaInitDemo at every library load.
extern CNA_BOOLEAN gDemoEnabled;

inline constexpr const char* kSharedPropertiesPath = "/etc/agent.properties";

// ---- the file --------------------------------------------------------------
// Opens an existing file that the process may read and write; NULL otherwise.
CNA_PROP_FILE* cnaPrefOpenPreferenceFile(const char* preferenceFileName);
// 0, or -1 when closing fails; NULL gives 0.
int cnaPrefClosePreferenceFile(CNA_PROP_FILE* preferenceFile);
// cnaPrefGetProperty (cna_util.h) reads one key.
// Replaces every line holding `key` with key=value, or appends that line;
// 0 or -1. The new content goes to a temporary file in the same folder that
// is renamed over the old one, under an exclusive advisory lock, so a failed
// write leaves the old file whole and two writers never lose each other's
// keys. A key or value holding "=", CR or LF is refused. NULL stream: the
// demo file for this call.
int cnaPrefSetProperty(CNA_PROP_FILE* preferenceFile, const char* key, const char* value);
int cnaFixPathString(char* path);

namespace cna {
struct PropertyChange {
    std::string key, value;
};
// Sets every key of `changes` in one rewrite, as cnaPrefSetProperty sets one.
// With `existing_only` each key must hold a value in the file as read under
// the lock, else nothing is written and the answer is 1. 0 done, -1 failed.
int set_properties(CNA_PROP_FILE* preferenceFile, std::span<const PropertyChange> changes, bool existing_only);
}  // namespace cna

// ---- demo switch and store access -------------------------------------------
void cnaInitDemo(void);
// The demo file while demo mode is on, else the shared file; NULL when it
// cannot be opened.
CNA_PROP_FILE* cnaDemoOpen(void);
void cnaDemoClose(CNA_PROP_FILE* fp);

// ---- typed reads and writes --------------------------------------------------
// With fp NULL each call opens the store (cnaDemoOpen) for itself: 12 when it
// cannot. A missing key (or one without value) gives 25.
CNA_STATUS cnaDemoGetUINT32(CNA_PROP_FILE* fp, const char* key, CNA_UINT32* dest);
CNA_STATUS cnaDemoGetINT32(CNA_PROP_FILE* fp, const char* key, CNA_INT32* dest);
CNA_STATUS cnaDemoGetUINT64(CNA_PROP_FILE* fp, const char* key, CNA_UINT64* dest);
CNA_STATUS cnaDemoGetBOOLEAN(CNA_PROP_FILE* fp, const char* key, CNA_BOOLEAN* dest);
// 2 (and a cut copy) when the value does not fit with its terminator.
CNA_STATUS cnaDemoGetString(CNA_PROP_FILE* fp, const char* key, char* strbuf, CNA_SIZE bufsize);
// 25 unless the value is exactly 12 (16) characters.
CNA_STATUS cnaDemoGetMACADDR(CNA_PROP_FILE* fp, const char* key, CNA_MACADDR* addr);
CNA_STATUS cnaDemoGetWWN(CNA_PROP_FILE* fp, const char* key, CNA_WWN* wwn);
CNA_STATUS cnaDemoGetIPADDR(CNA_PROP_FILE* fp, const char* key, CNA_IPADDR* ipaddr);

// Without append the key must exist already (25 otherwise, nothing
// written). A value text holding "=", CR or LF gives 9; a failed write 25.
CNA_STATUS cnaDemoSetUINT32(CNA_PROP_FILE* fp, const char* key, CNA_UINT32 val, CNA_BOOLEAN append);
CNA_STATUS cnaDemoSetUINT64(CNA_PROP_FILE* fp, const char* key, CNA_UINT64 val);
CNA_STATUS cnaDemoSetINT32(CNA_PROP_FILE* fp, const char* key, CNA_INT32 val);
CNA_STATUS cnaDemoSetBOOLEAN(CNA_PROP_FILE* fp, const char* key, CNA_BOOLEAN val);
CNA_STATUS cnaDemoSetString(CNA_PROP_FILE* fp, const char* key, const char* val, CNA_BOOLEAN append);
CNA_STATUS cnaDemoSetMACADDR(CNA_PROP_FILE* fp, const char* key, const CNA_MACADDR* val, CNA_BOOLEAN append);
CNA_STATUS cnaDemoSetWWN(CNA_PROP_FILE* fp, const char* key, const CNA_WWN* val);
CNA_STATUS cnaDemoSetIPADDR(CNA_PROP_FILE* fp, const char* key, const CNA_IPADDR* val);

namespace cna {
// A stream from cnaDemoOpen, closed when it goes.
struct DemoStoreCloser {
    void operator()(CNA_PROP_FILE* fp) const { cnaDemoClose(fp); }
};
using DemoStore = std::unique_ptr<CNA_PROP_FILE, DemoStoreCloser>;
inline DemoStore open_demo_store() { return DemoStore(cnaDemoOpen()); }
}  // namespace cna
