/*
 * Answers the flash library's entry points from one scripted object in memory. install() resets
 * that object, gLib, and hands the functions here over in an ops table, through which the code
 * under test reaches them. A test scripts sizes, contents and failures in gLib and later reads the
 * recorded reads, writes, refreshes and log lines from it. Scripting must follow install(), which
 * wipes what was set before.
 */
#include "wqm_fake.h"

#include "cna/cna_util.h"
#include "testsupport.h"

#include <algorithm>
#include <cstring>

namespace wqmfake {
namespace {

Library gLib;

WQ_UINT32 layout(int, WQ_UINT16, WQM_OPT_ROM_LAYOUT* p) {
    WQ_UINT32 room = p->NoOfRegions;
    WQ_UINT32 n = static_cast<WQ_UINT32>(gLib.layout.size());
    p->NoOfRegions = n;
    // The status comes back only when the caller's room equals the region count, so a first call
    // with another room still learns the count. A one-region layout is exempt, because room 1 then
    // matches at once.
    if (gLib.failLayout && room == n && room != 1) return gLib.failLayout;
    auto* entries = reinterpret_cast<WQ_UINT8*>(p) + 8;
    for (WQ_UINT32 i = 0; i < std::min(room, n); ++i) std::memcpy(entries + 8 * i, &gLib.layout[i], 8);
    return 0;
}

WQ_UINT32 read(int, WQ_UINT16, WQ_PUINT8 buf, WQ_UINT32 size, WQ_UINT32 region) {
    // Recorded before the failure check, so wasRead() is also true for a read that failed.
    gLib.readRegions.push_back(region);
    if (auto f = gLib.failRead.find(region); f != gLib.failRead.end()) return f->second;
    std::vector<WQ_UINT8>& data = gLib.flash[region];
    // Bytes beyond the stored contents read as 0xFF, and a region with no contents reads as 0xFF
    // throughout.
    std::memset(buf, 0xFF, size);
    std::memcpy(buf, data.data(), std::min<size_t>(size, data.size()));
    return 0;
}

WQ_UINT32 write(const char* entry, WQ_PUINT8 buf, WQ_UINT32 size, WQ_UINT32 region) {
    // Each write uses up one queued answer, and 0 lets it go on to the per-region check. With {0,
    // 5} queued, the first write can succeed and the second returns 5, logged with "!" and no
    // bytes.
    if (!gLib.writeAnswers.empty()) {
        WQ_UINT32 a = gLib.writeAnswers.front();
        gLib.writeAnswers.pop_front();
        if (a != 0) {
            gLib.writes.push_back({std::string(entry) + "!", region, {}});
            return a;
        }
    }
    if (auto f = gLib.failWrite.find(region); f != gLib.failWrite.end()) {
        gLib.writes.push_back({std::string(entry) + "!", region, {}});
        return f->second;
    }
    gLib.writes.push_back({entry, region, std::vector<WQ_UINT8>(buf, buf + size)});
    // Replaces the whole region, so a shorter write also shortens its contents.
    gLib.flash[region].assign(buf, buf + size);
    return 0;
}

WQ_UINT32 writeEx(int, WQ_UINT16, WQ_PUINT8 b, WQ_UINT32 s, WQ_UINT32 r) { return write("Ex", b, s, r); }
WQ_UINT32 writeEx2(int, WQ_UINT16, WQ_PUINT8 b, WQ_UINT32 s, WQ_UINT32 r) { return write("Ex2", b, s, r); }
WQ_PINT8 errorString(WQ_UINT32) { return const_cast<WQ_PINT8>("fake library error"); }
WQ_UINT32 variable(int, WQ_PVOID, EnumNVRAMVar v) {
    return v == NVRAMVarSubSystemDeviceID1 ? gLib.ssdid : v == NVRAMVarSubSystemVendorID1 ? gLib.ssvid : 0;
}
int chx(const WQMDevice*) { return gLib.chx; }
int generation(WQMDevice*) { return gLib.generation; }
WQ_UINT32 refresh(WQMDevice*) {
    ++gLib.nodeRefreshes;
    return 0;
}
void logLine(WQ_INT32, const char* text) { gLib.log.emplace_back(text); }

}  // namespace

bool Library::wasRead(WQ_UINT32 region) const {
    return std::find(readRegions.begin(), readRegions.end(), region) != readRegions.end();
}

Library& install() {
    gLib = Library{};
    WQM_FLASH_OPS ops{};
    ops.GetOptionRomLayout = layout;
    ops.GetOptionRomEx = read;
    ops.UpdateOptionRomEx = writeEx;
    ops.UpdateOptionRomEx2 = writeEx2;
    ops.GetErrorString = errorString;
    ops.GetVariableValue = variable;
    ops.GetCHXType = chx;
    ops.UpdateNodeProperty = refresh;
    ops.LogMessage = logLine;
    ops.Get4GbAnd8GbCHXType = generation;
    // The API's own text helpers, as the API hands them over.
    ops.CleanStr = CleanStr;
    ops.getVersion = getVersion;
    ops.isFcodeVersion = isFcodeVersion;
    wqmFlashSetOps(ops);
    testsupport::undo_at_test_end([] { wqmFlashSetOps(WQM_FLASH_OPS{}); });
    return gLib;
}

Library& lib() { return gLib; }

WQMDevice device(WQ_UINT16 deviceId, WQ_UINT32 portCount, WQ_UINT32 portIndex) {
    WQMDevice d{};
    d.DeviceHandle = 7;
    d.DeviceNumber = 3;
    d.DeviceChipProperty.DeviceID = deviceId;
    std::memcpy(d.DeviceNodeProperty.Model, "VC8152 ", 7);
    d.PortCount = portCount;
    d.PortIndex = portIndex;
    return d;
}

}  // namespace wqmfake
