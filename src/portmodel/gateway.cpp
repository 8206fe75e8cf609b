// The gateway's library state: the failure trace, the API load with the
// feature masks of the configuration, the free, the wrappers that load the
// API on demand, and the calls that answer without the API.
#include "gateway_internal.h"

#include "framework/cfgn.h"
#include "framework/cfi_mode.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <cna/cna_descfile.h>

#include <cstring>
#include <string>

// Keeps one process-wide record of whether the API is loaded and passes calls on through the table
// that cnainterface_calls() returns. Wrappers that need the API ask load_on_demand(), which starts
// the load only while the loaded flag is not 1. The load sends three feature masks through
// run_mask_step() before it calls the API's own loadLibrary. A failing status is traced together
// with its text and, in the usual path through gw::fail(), converted to a CLI code.
// cnainterface_init() resets the state and the first-read flag but leaves the mask words, which
// each mask step zeroes for itself.
CNAINTERFACE_STATE cna_interface{};
// The code here reads and sets fields through this pointer, while cnainterface_init() assigns to
// the object itself; both reach the same state only as long as the pointer keeps this target.
CNAINTERFACE_STATE* pcna_interface = &cna_interface;

namespace {

// The first IP read of a process is never served from the cache.
bool g_firstIPPropertiesCall = true;

// Exactly 1 counts as loaded; any other value makes the next on-demand wrapper run the load.
bool loaded() { return pcna_interface->loaded == 1; }

// 0 when the library is loaded already, else the load's result.
int load_on_demand() { return loaded() ? 0 : cnainterface_loadLibrary(); }

// One mask step of the load: the library's mask word is read, the built-in
// default and the configured bits are laid over it, and it is written back.
struct MaskStep {
    const char* name;   // of the step, in the load's traces
    const char* label;  // of the library, in the mask lines
    int type;           // configuration numbering of the mask
    int (*superimpose_defaults)(uint32_t* mask, int mask_num, int announce);
    // A nonzero result ends the step before set is called.
    int (*get)(uint32_t* mask);
    int (*set)(uint32_t mask);
};

// Adapts the struct of the API call to the plain word a MaskStep works on. The word is stored even
// when the call fails, so the caller must go by rc and not by the mask.
int vntools_get(uint32_t* mask) {
    CNA_VNTOOLS_API_FEATURES f{};
    const int rc = cnainterface_VNToolsGetAPIFeatures(&f);
    *mask = f.bitmask1;
    return rc;
}
int vntools_set(uint32_t mask) { return cnainterface_VNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{mask}); }
int npar_get(uint32_t* mask) {
    CNA_NPAR_API_FEATURES f{};
    const int rc = cnainterface_NparGetAPIFeatures(&f);
    *mask = f.bitmask1;
    return rc;
}
int npar_set(uint32_t mask) { return cnainterface_NparSetAPIFeatures(CNA_NPAR_API_FEATURES{mask}); }
// cnainterface_getAPIFeatures() turns CNA_STATUS_NOT_SUPPORTED and 3 into 0, so for these the step
// carries on with the word as the call left it, lays the defaults over it and still calls the
// setter.
int api_get(uint32_t* mask) {
    CNA_API_FEATURES f{};
    const int rc = cnainterface_getAPIFeatures(&f);
    *mask = f.bitmask1;
    return rc;
}
int api_set(uint32_t mask) { return cnainterface_setAPIFeatures(CNA_API_FEATURES{mask}); }

// The steps differ only in this data. All members of one entry must belong to the same library,
// because run_mask_step() feeds the word from get through the overlays straight into set.
const MaskStep kVNToolsStep{"cnainterface_setVNToolsSetAPIFeatures", "VNTools", CFGN_MASK_TYPE_VNTOOLS,
                            cfgn_superimpose_mask_defaults_4_vntools, vntools_get, vntools_set};
const MaskStep kNparStep{"cnainterface__setNparAPIFeatures", "NPAR", CFGN_MASK_TYPE_NPAR,
                          cfgn_superimpose_mask_defaults_4_npar, npar_get, npar_set};
const MaskStep kApiStep{"cnainterface__setCNAFeatures", "nteWQMAPI", CFGN_MASK_TYPE_NETWQMAPI,
                        cfgn_superimpose_mask_defaults_4_netwqmapi, api_get, api_set};

// word is the library's file-level mask and is changed in place, so it still holds the last
// computed value after the step, even if the final set fails.
int run_mask_step(const MaskStep& step, uint32_t& word) {
    GW_ENTER(step.name);
    word = 0;
    const int rc = step.get(&word);
    if (rc != 0) return rc;
    // Saved before the overlays change word, as the messages show the old value next to the new
    // one.
    const uint32_t read = word;
    // The defaults go on first and the configured bits second; in the opposite order a default
    // could overwrite what the configuration asked for.
    step.superimpose_defaults(&word, 1, 1);
    cfgn_update_mask(&word, step.type, 1, 1);
    const std::string bin = cfgn_get_bin_str(word);
    if (cfgn_display_extra_messages_for_mask_setting())
        TRACEN_LOG(gw::kUser, "\nGot %s bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (%s)\n\n", step.label,
                   read, word, bin.c_str());
    TRACEN_LOG(gw::kTrace, "Got %s bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (%s)\n", step.label, read,
               word, bin.c_str());
    return step.set(word);
}

// A failing mask step leaves that library's mask as it was; the load goes on.
void run_ignoring_failure(int (*step)(), const char* traced_as) {
    // The result is traced and then dropped, so the load cannot see that a mask step failed.
    const int rc = step();
    TRACEN_LOG(gw::kTrace, "%s returned rc = 0x%x; %s\n", traced_as, static_cast<unsigned>(rc),
               rc != 0 ? "Ignoring it." : "Feature set correctly.");
}

// Each word is zeroed at the start of its own step, so a second load does not build on the mask
// computed by the first.
uint32_t g_vntoolsMask = 0;
uint32_t g_nparMask = 0;
uint32_t g_apiMask = 0;

// A failure-trace-only wrapper body: the call is not offered here.
int refuse(int64_t line, const char* name, CNA_STATUS status) {
    gw::enter(line, __FILE__, name);
    cnainterface_LOG_WITH_FN(static_cast<CNA_UINT32>(line), __FILE__, gw::kTrace, name, status);
    // The raw status is returned, not the CLI code that gw::fail() would give, so callers of the
    // refused functions see CNA_STATUS_NOT_SUPPORTED or 3 itself.
    return static_cast<int>(status);
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------------

namespace gw {

void enter(int64_t line, const char* file, const char* name) { tracen_entering(line, file, name, name, nullptr); }

// Traces the raw status before converting it, because the caller gets only the converted code.
int fail(int64_t line, const char* file, const char* name, CNA_STATUS status) {
    cnainterface_LOG_WITH_FN(static_cast<CNA_UINT32>(line), file, kTrace, name, status);
    return static_cast<int>(cliret_WQMErr2CLIErr(status));
}

int finish(int64_t line, const char* file, const char* name, CNA_STATUS status) {
    return status == 0 ? 0 : fail(line, file, name, status);
}

// CNA_STATUS_NOT_SUPPORTED is shown to the user and returned unconverted, so a caller can compare
// against it directly; any other status takes the usual path through finish().
int finish_note29(int64_t line, const char* file, const char* name, CNA_STATUS status) {
    if (status != CNA_STATUS_NOT_SUPPORTED) return finish(line, file, name, status);
    TRACEN_LOG(kUser, "%s\n", status_text(status));
    return CNA_STATUS_NOT_SUPPORTED;
}

void closing(const char* name, int rc) {
    TRACEN_LOG(kTrace, "%s() function returns rc=%x (%d)\n", name, static_cast<unsigned>(rc), rc);
}

const char* status_text(CNA_STATUS status) {
    // A null description becomes an empty string, since the result is printed with %s.
    const char* text = cnainterface_getNETWQMAPIErrorDescription(static_cast<int>(status));
    return text ? text : "";
}

int update_message_level() {
    return cfi_toolsSilent() ? kTrace : kUser;
}

}  // namespace gw

void cnainterface_LOG_WITH_FN(CNA_UINT32 sourceLine, const char* sourceFile, CNA_UINT32 level,
                              const char* functionName, CNA_STATUS status) {
    // Both names may be null; the replacement is needed for the %s below and for strcmp.
    const char* file = sourceFile ? sourceFile : "";
    const char* name = functionName ? functionName : "";
    const char* text = gw::status_text(status);
    // This line goes to the trace whatever level was asked for, so a call with level kTrace leaves
    // two lines there.
    TRACEN_LOG(gw::kTrace, "Call originated by fn: %s (%lld %s) result=%lld(0x%x) %s", name,
               static_cast<long long>(sourceLine), file, static_cast<long long>(status), status, text);
    // The comparison is with the literal text __FUNCTION__, for callers that pass that string as
    // their name. For other names the prefix is this function's own name, so the real caller
    // appears only in the trace line above.
    if (std::strcmp(name, "__FUNCTION__") == 0)
        TRACEN_LOG(static_cast<int>(level), "%s\n", text);
    else
        TRACEN_LOG(static_cast<int>(level), "%s: %s\n", "cnainterface_LOG_WITH_FN", text);
}

// ---- library state -------------------------------------------------------------------

void cnainterface_init() {
    // Resets the record only, force_reload included; the API's free function is not called.
    cna_interface = CNAINTERFACE_STATE{};
    g_firstIPPropertiesCall = true;
}

void cnainterface_set_force_reload(CNA_UINT32 forceReload) {
    pcna_interface->force_reload = static_cast<int32_t>(forceReload);
}

CNA_UINT32 cnainterface_get_force_reload() { return static_cast<CNA_UINT32>(pcna_interface->force_reload); }

// The API answers its version whether or not it is loaded, so the answer is
// the program's own record of the load.
CNA_BOOLEAN cnainterface_is_library_loaded() {
    GW_ENTER("cnainterface_is_library_loaded");
    static char version[32];
    std::memset(version, 0, sizeof version);
    cnainterface_calls().is_library_loaded(version, sizeof version);
    return loaded() ? CNA_TRUE : CNA_FALSE;
}

int cnainterface_setVNToolsSetAPIFeatures() { return run_mask_step(kVNToolsStep, g_vntoolsMask); }
int cnainterface__setNparAPIFeatures() { return run_mask_step(kNparStep, g_nparMask); }
int cnainterface__setCNAFeatures() { return run_mask_step(kApiStep, g_apiMask); }

// The API's mask calls may be missing on an older stack; that is no failure.
static int api_mask_result(int64_t line, const char* name, CNA_STATUS status) {
    // finish() runs first, so a status that is turned into 0 on the next line is still traced.
    // Status 3, for example, leaves its trace and then returns 0.
    int rc = gw::finish(line, __FILE__, name, status);
    if (status == CNA_STATUS_NOT_SUPPORTED || status == 3) rc = 0;
    gw::closing(name, rc);
    return rc;
}

int cnainterface_getAPIFeatures(CNA_API_FEATURES* api_features) {
    GW_ENTER("cnainterface_getAPIFeatures");
    return api_mask_result(__LINE__, "cnainterface_getAPIFeatures", cnainterface_calls().getAPIFeatures(api_features));
}

int cnainterface_setAPIFeatures(CNA_API_FEATURES features) {
    GW_ENTER("cnainterface_setAPIFeatures");
    return api_mask_result(__LINE__, "cnainterface_setAPIFeatures", cnainterface_calls().setAPIFeatures(features));
}

// The masks of the libraries below are set from the configuration as the
// API is loaded. The API's own mask goes first of all, since the API's load
// decides by it whether to open the storage-management library.
int cnainterface_loadLibrary() {
    GW_ENTER("cnainterface_loadLibrary");
    // A repeated call returns 0 without running the mask steps again; new masks take effect only
    // once the loaded flag has been cleared.
    if (loaded()) return 0;
    run_ignoring_failure(cnainterface_setVNToolsSetAPIFeatures, "cnainterface_setVNToolsSetAPIFeatures");
    // The trace names the setter at the end of the step, but what runs is the whole read, overlay
    // and write, so a nonzero result can also come from the read.
    run_ignoring_failure(cnainterface__setNparAPIFeatures, "cnainterface_NparSetAPIFeatures");
    // The API's mask is the last of the three but still comes before loadLibrary() below, and that
    // is the order the load depends on.
    run_ignoring_failure(cnainterface__setCNAFeatures, "cnainterface__setCNAFeatures");

    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    if (cfg->net_cli_api_adapters_description_key.active)
        cnaSetAdapterDescriptionKey(cfg->net_cli_api_adapters_description_key.value);

    // Set before the call and taken back on failure, so anything that asks for the flag while the
    // API is loading does not start a second load.
    pcna_interface->loaded = 1;
    int loadRc = 0;
    const CNA_STATUS status = cnainterface_calls().loadLibrary();
    if (status != 0) {
        loadRc = GW_FAIL("cnainterface_loadLibrary", status);
        // With the flag cleared, the next on-demand wrapper tries the whole load again, mask steps
        // included.
        pcna_interface->loaded = 0;
    }
    // Runs even after a failed load, but its result counts only if the load succeeded.
    int rc = cfgn_lanvora_feature_set();
    if (rc == CNA_STATUS_NOT_SUPPORTED || rc == 3) rc = 0;
    // The load's error wins. If the load succeeds and the feature set gives 7, this returns 7
    // while the flag stays 1, so the next load_on_demand() returns 0.
    return loadRc != 0 ? loadRc : rc;
}

int cnainterface_freeLibrary() {
    GW_ENTER("cnainterface_freeLibrary");
    // Cleared before the API is asked, so the library counts as unloaded even when the free fails.
    pcna_interface->loaded = 0;
    int rc = 0;
    const CNA_STATUS status = cnainterface_calls().freeLibrary();
    if (status != 0) {
        rc = GW_FAIL("cnainterface_freeLibrary", status);
        pcna_interface->loaded = 0;
    }
    tracen_exiting(__LINE__, __FILE__, "cnainterface_freeLibrary", "cnainterface_freeLibrary", nullptr);
    return rc;
}

// ---- loaded on demand ------------------------------------------------------------------

const char* cnainterface_getnetWQMAPIVersion() {
    GW_ENTER("cnainterface_getnetWQMAPIVersion");
    // One static buffer serves every call, so a later call overwrites the text an earlier caller
    // still points to. An empty string means that the load or the query failed.
    static char version[32];
    std::memset(version, 0, sizeof version);
    if (load_on_demand() != 0) return version;
    const CNA_STATUS status = cnainterface_calls().getnetWQMAPIVersion(version, sizeof version);
    if (status != 0) {
        GW_FAIL("cnainterface_getnetWQMAPIVersion", status);
        std::memset(version, 0, sizeof version);
    }
    return version;
}

int cnainterface_getIPPropertiesV2(const char* rawIFName, CNA_IF_IP_PROPERTIES** properties,
                                   CNA_BOOLEAN forceNonCache) {
    GW_ENTER("cnainterface_getIPPropertiesV2");
    // A failed load does not stop the call, unlike in the version query. The load's code is
    // returned only if the call itself succeeds; otherwise the call's own error replaces it.
    const int loadRc = load_on_demand();
    const CNA_BOOLEAN force = g_firstIPPropertiesCall ? CNA_TRUE : forceNonCache;
    // Dropped before the call, so a failed first read also uses up the forced one. With
    // forceNonCache false twice in a row, the API gets CNA_TRUE and then CNA_FALSE.
    g_firstIPPropertiesCall = false;
    const CNA_STATUS status = cnainterface_calls().getIPPropertiesV2(rawIFName, properties, force);
    if (status != 0) return GW_FAIL("cnainterface_getIPPropertiesV2", status);
    return loadRc;
}

int cnainterface_setEventLogFilter(CNA_UINT32 logLevel) {
    GW_ENTER("cnainterface_setEventLogFilter");
    // The same precedence as in the IP read: the filter is set even after a failed load, and the
    // call's error hides the load's.
    const int loadRc = load_on_demand();
    TRACEN_LOG(gw::kTrace, "Set cnaSetEventLogFilter logLevel = %d\n", static_cast<int>(logLevel));
    const CNA_STATUS status = cnainterface_calls().setEventLogFilter(logLevel);
    if (status != 0) return GW_FAIL("cnainterface_setEventLogFilter", status);
    return loadRc;
}

int cnainterface_setEventLogFile(const char* pathname) {
    GW_ENTER("cnainterface_setEventLogFile");
    const int loadRc = load_on_demand();
    const CNA_STATUS status = cnainterface_calls().setEventLogFile(pathname);
    if (status != 0) return GW_FAIL("cnainterface_setEventLogFile", status);
    return loadRc;
}

// ---- memory and texts ------------------------------------------------------------------

int cnainterface_freeMem(void* buffer) {
    GW_ENTER("cnainterface_freeMem");
    // Null is skipped here, whereas cnainterface_cnaFreeMem() hands it on to the API.
    if (buffer != nullptr) cnainterface_calls().freeMem(buffer);
    return 0;
}

int cnainterface_cnaFreeMem(void* buffer) {
    GW_ENTER("cnainterface_cnaFreeMem");
    // Any nonzero status becomes 1, so the caller learns that the free failed but not why.
    const int rc = cnainterface_calls().cnaFreeMem(buffer) != 0 ? 1 : 0;
    tracen_exiting(__LINE__, __FILE__, "cnainterface_cnaFreeMem", "cnainterface_cnaFreeMem", nullptr);
    return rc;
}

const char* cnainterface_getNETWQMAPIErrorDescription(int status) {
    // Must not load on demand: the mask steps trace their failures through this text before the
    // loaded flag is set, so a load started here would re-enter the running one.
    return cnainterface_calls().getNETWQMAPIErrorDescription(static_cast<CNA_STATUS>(status));
}

// ---- answers without the API -------------------------------------------------------------

int cnainterface_resetDCBX(CNA_HANDLE) { return refuse(__LINE__, "cnainterface_resetDCBX", CNA_STATUS_NOT_SUPPORTED); }
int cnainterface_runDiagLoopback(CNA_HANDLE, CNA_UINT32, void*) {
    return refuse(__LINE__, "cnainterface_runDiagLoopback", CNA_STATUS_NOT_SUPPORTED);
}
int cnainterface_getPortInterface(const char*, void*) { return refuse(__LINE__, "cnainterface_getPortInterface", 3); }
int cnainterface_saveConfigToFile(const char*) { return refuse(__LINE__, "cnainterface_saveConfigToFile", 3); }
int cnainterface_restoreConfigFromFile(const char*, CNA_HANDLE) {
    return refuse(__LINE__, "cnainterface_restoreConfigFromFile", 3);
}
int cnainterface_resetPort(CNA_HANDLE) {
    GW_ENTER("cnainterface_resetPort");
    // Answers 0 without touching the port, whereas the refusals above return a nonzero status.
    return 0;
}

CNA_STATUS cnaGetVLANMode_fake(CNA_HANDLE, CNA_UINT32* mode) {
    GW_ENTER("cnaGetVLANMode_fake");
    // The mode is a fixed answer, and a null pointer still gives success.
    if (mode) *mode = 1;
    return CNA_STATUS_SUCCESS;
}
// Nothing can be read for these; success would hand the caller's untouched
// record out as data.
CNA_STATUS cnaGetVirtualPortStatistics_fake(CNA_HANDLE, void*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaGetTCPIPCStatistics_fake(CNA_HANDLE, void*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaGetPortWOLFilters_fake(CNA_HANDLE, void*) { return CNA_STATUS_NOT_SUPPORTED; }

int cnainterface_getVLANMode(CNA_HANDLE portHandle, CNA_UINT32* mode) {
    GW_ENTER("cnainterface_getVLANMode");
    const CNA_STATUS status = cnaGetVLANMode_fake(portHandle, mode);
    if (status == CNA_STATUS_NOT_SUPPORTED) {
        if (mode) *mode = 0;
        return 0;
    }
    return GW_FINISH("cnainterface_getVLANMode", status);
}
int cnainterface_getVirtualPortStatistics(CNA_HANDLE portHandle, void* stats) {
    GW_ENTER("cnainterface_getVirtualPortStatistics");
    // The status is CNA_STATUS_NOT_SUPPORTED, so the caller gets a converted error code and must
    // not read stats, which nothing has filled.
    return GW_FINISH("cnainterface_getVirtualPortStatistics", cnaGetVirtualPortStatistics_fake(portHandle, stats));
}
int cnainterface_getTCPIPCStatistics(CNA_HANDLE portHandle, void* stats) {
    GW_ENTER("cnainterface_getTCPIPCStatistics");
    return GW_FINISH("cnainterface_getTCPIPCStatistics", cnaGetTCPIPCStatistics_fake(portHandle, stats));
}
int cnainterface_getPortWOLFilters(CNA_HANDLE portHandle, void* filters) {
    GW_ENTER("cnainterface_getPortWOLFilters");
    return GW_FINISH("cnainterface_getPortWOLFilters", cnaGetPortWOLFilters_fake(portHandle, filters));
}
