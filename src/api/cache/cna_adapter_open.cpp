// Adapters: the per-process adapter numbers, counting, the three opens, the
// close and the reachability check behind every adapter-level call.
#include "cna/cna_adapter.h"

#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "cna/cna_wq.h"
#include "cna/vn_lock.h"
#include "cna_adapter_scan.h"

#include "driver/vn_flash.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using cna::adapters::copy_serial;
using cna::adapters::Instance;
using cna::adapters::kSerialSize;
using cna::adapters::same_serial;
using cna::adapters::Visit;

namespace {

// Limits the entries kept in lAdapterList, not the numbers that getAdapterID can return.
constexpr size_t kMaxAdapterIds = 128;
constexpr const char* kAdapterCountKey = "host.cna.ethernet.hba.count";
// Device ID stored in handles opened from a live scan, and by MAC from a cached WQ record; the
// device itself is not asked for it.
constexpr CNA_UINT16 kConvergedDeviceID = 0x8000;

// Serial numbers already given an identifier. getAdapterID searches and extends the list while it
// holds gProcessLock.
std::vector<stor_adapter_entry> lAdapterList;
// The next number to try for an unknown serial; getAdapterID moves it past numbers already in the
// list.
CNA_UINT32 lNextAdapterID = 0;
// Set by initAdapterIdentifiers so that registration runs once, until reset_adapter_ids clears it.
bool lAdapterInitialized = false;

CNA_STATUS demo_adapter_count(CNA_PROP_FILE* fp, CNA_UINT32& count) {
    return cnaDemoGetUINT32(fp, kAdapterCountKey, &count);
}

// The demo store and its adapter count, where every walk over demo adapters
// starts.
CNA_STATUS demo_store_with_count(cna::DemoStore& store, CNA_UINT32& count) {
    // The store goes out through the caller's reference, so it stays open for the keys the caller
    // reads after the count.
    store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    return demo_adapter_count(store.get(), count);
}

// The serial is stored per port; the one of port 0 stands for the whole adapter.
CNA_STATUS demo_serial(CNA_PROP_FILE* fp, CNA_UINT32 a, char (&serial)[kSerialSize]) {
    return cnaDemoGetString(fp, cna::demo::port_key(a, 0, "serial").c_str(), serial, kSerialSize);
}

// A demo handle holds no open device. The index is kept in it because the demo keys are built from
// that index, not from the serial.
CNA_STATUS create_demo_adapter_handle(const char* serial, CNA_UINT32 index, CNA_HANDLE* adapterHandle) {
    cna_adapter_data d{};
    copy_serial(d.serialNo, serial);
    d.demoIndex = index;
    d.accessMode = CNA_ACCESS_MODE_DEMO;
    return cnaCreateAdapterHandle(adapterHandle, &d);
}

// How a cached record is opened: by index or WWN, or by MAC (which reports
// the converged device ID and asks a tool-library port for its chip).
enum class OpenFor { Index, Mac };

// Turns a cache record into an adapter handle. A WQ record leaves its device open inside the new
// handle, while an MK record is opened only to prove that it answers, and the handle keeps just
// its name. Other port types are refused.
CNA_STATUS open_cached_record(const CacheCNAPort& rec, OpenFor why, CNA_HANDLE* adapterHandle) {
    cna_adapter_data d{};
    copy_serial(d.serialNo, rec.DeviceNodeProperty.SerialNumber);
    d.deviceInstance = rec.bus_instance;
    if (rec.PortType == CNA_CACHE_PORT_TYPE_WQ) {
        // The instances are enumerated before the open by number, the same order as at the other
        // WQ opens here.
        wqWQFindAllInstances();
        int device = 0;
        WQ_UINT32 wq = wqWQOpenDevice(rec.bus_instance, &device);
        if (wq != WQ_STATUS_SUCCESS) {
            CNA_LOG_ERROR("wqWQOpenDevice failed");
            // By MAC, any failed open is a system error; otherwise open_failure chooses the status
            // from the WQ code, with the system error as its fallback.
            return why == OpenFor::Mac ? CNA_STATUS_SYSTEM_ERROR
                                       : cna::adapters::open_failure(wq, CNA_STATUS_SYSTEM_ERROR);
        }
        CNA_UINT16 id = why == OpenFor::Mac ? kConvergedDeviceID : rec.DeviceChipProperty.DeviceID;
        // From here the device belongs to create_wq_adapter_handle, which closes it if no handle
        // can be made.
        return cna::adapters::create_wq_adapter_handle(d.serialNo, rec.bus_instance, device, id, adapterHandle);
    }
    if (rec.PortType == CNA_CACHE_PORT_TYPE_MK) {
        char name[sizeof d.netCfgGuid] = {};
        safeStrCpy(name, reinterpret_cast<const char*>(rec.WMI_GuidInstName), sizeof name);
        VN_ADAPTER_HANDLE tool = nullptr;
        // A nonzero status means failure, so there is no tool handle to close on this path.
        if (VN_STATUS vs = cna_open_handle(name, &tool)) {
            if (why == OpenFor::Mac)
                CNA_LOG_ERROR("cnaOpenAdapterByMACAddr() : cna_open_handle(%s) failed with error %d", name,
                              static_cast<int>(vs));
            else
                CNA_LOG_ERROR("cna_open_handle(%s) failed with error %d", name, static_cast<int>(vs));
            return cnaVNStatusToCNAStatus(vs);
        }
        d.deviceID = rec.DeviceChipProperty.DeviceID;
        if (why == OpenFor::Mac) {
            VN_UINT32 model = 0;
            // By MAC the chip model replaces the cached ID, cut to 16 bits; if the model cannot be
            // read, the ID becomes 0 and the open still goes on.
            d.deviceID = vn_get_chip_model(tool, &model) == 0 ? static_cast<CNA_UINT16>(model) : 0;
        }
        d.accessMode = CNA_ACCESS_MODE_MK;
        std::memcpy(d.netCfgGuid, name, sizeof d.netCfgGuid);
        CNA_STATUS st = cnaCreateAdapterHandle(adapterHandle, &d);
        // The tool handle is closed whether or not the adapter handle was made. Later calls open
        // the adapter again by the stored name, in mkGetAdapterDeviceHandle.
        cna_close_handle(tool);
        return st;
    }
    return CNA_STATUS_NOT_SUPPORTED;
}

// Common start of the opens. The order decides which error is seen: library not loaded, then a
// null output pointer, then a failure to register the adapter numbers.
CNA_STATUS opening_prologue(const void* out) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!out) return CNA_STATUS_INVALID_PARAM;
    return initAdapterIdentifiers();
}

// Logs an instance the identifier initialisation registers.
void describe_instance(const Instance& i) {
    // Text of a port's WWN for the log line, or a fixed word when the port has no readable HBA
    // properties.
    auto wwpn = [&](CNA_UINT16 port) -> std::string {
        DEVICEPORTPROPERTY pp{};
        if (wqWQGetHbaDevicePortProperty(i.device, port, &pp) != WQ_STATUS_SUCCESS) return "NO_HBA_PORT";
        CNA_WWN w;
        std::memcpy(w.Data, pp.WWN, 8);
        return cnaWWNToStr(w);
    };
    auto mac = [&](CNA_UINT32 port) -> std::string {
        CNA_MACADDR m{};
        // The status is ignored because this is only for the log; the address starts as zeros.
        wqGetDevicePhysMacAddr(i.device, port, &m);
        return cnaMACAddrToStr(m);
    };
    std::string mac0 = mac(0), mac1 = mac(1), pwwn0 = wwpn(0), pwwn1 = wwpn(1);
    // The precision in %.32s stops the model text at 32 characters even if no NUL ends it.
    CNA_LOG_DEBUG("ADAPTER: %u portcount=%u, sn=%s, mac0=%s, mac1=%s, pwwn0=%s, pwwn1=%s, model=%.32s", i.number,
                  static_cast<unsigned>(i.node.NumberOfPorts), i.serial, mac0.c_str(), mac1.c_str(), pwwn0.c_str(),
                  pwwn1.c_str(), reinterpret_cast<const char*>(i.node.Model));
}

}  // namespace

namespace cna {
// Forgets all numbers, so the next initAdapterIdentifiers registers the adapters again, counting
// from 0. An adapter may then get another number than before.
void reset_adapter_ids() {
    lAdapterList.clear();
    lNextAdapterID = 0;
    lAdapterInitialized = false;
}
}  // namespace cna

namespace cna::adapters {

// A count of -1 means the number is unknown, so every slot up to kMaxInstances is tried; a real
// count is capped at the same limit.
WQ_UINT32 instance_count() {
    WQ_UINT32 n = wqWQGetNumberOfAdapters();
    return n == static_cast<WQ_UINT32>(-1) ? kMaxInstances : std::min(n, kMaxInstances);
}

// Opens each WQ instance in turn and shows the Ethernet ones to visit. The device is open during
// the visit: Next has it closed here, while Keep ends the scan and leaves the device to the
// visitor. Reaching the end is a success too, so a visitor that searches must record for itself
// whether it found anything.
CNA_STATUS scan_impl(Visit (*visit)(Instance&, void*), void* ctx, bool stopOnNoHandles) {
    wqWQFindAllInstances();
    const WQ_UINT32 n = instance_count();
    // Unused slots hold 'Z's, which no serial number read from a device equals.
    std::vector<std::string> seen;
    // The serial that was most recently met for the first time. Neighbouring instances of the same
    // adapter match it and get neither flag.
    std::string last_new(kSerialSize, 'Z');
    for (WQ_UINT32 i = 0; i < n; ++i) {
        Instance inst;
        inst.number = i;
        WQ_UINT32 wq = wqWQOpenDevice(i, &inst.device);
        if (wq != WQ_STATUS_SUCCESS) {
            // Running out of handles ends the scan only for callers that asked for it; for the
            // others this instance is skipped like any that cannot be opened.
            if (wq == WQ_STATUS_NO_MORE_HANDLES && stopOnNoHandles) return CNA_STATUS_RESOURCES;
            continue;
        }
        if (wqWQGetHbaDeviceNodeProperty(inst.device, &inst.node) != WQ_STATUS_SUCCESS ||
            !wqIsEthernetAdapter(inst.device)) {
            // Closed here because visit never sees this device, so nobody else would close it.
            wqWQCloseDevice(inst.device);
            continue;
        }
        copy_serial(inst.serial, wqGetNodeSerialNo(inst.device, &inst.node));
        std::string serial(inst.serial, strnlen(inst.serial, kSerialSize));
        // For serials A, A, B, A the flags are newAdapter, none, newAdapter, seenAgain: the last A
        // differs from last_new, which is B by then, but is found in seen. Counting newAdapter
        // therefore counts adapters, here 2, and not instances.
        if (serial != last_new) {
            if (std::find(seen.begin(), seen.end(), serial) == seen.end()) {
                inst.newAdapter = true;
                if (seen.size() < kMaxInstances) seen.push_back(serial);
                last_new = serial;
            } else {
                inst.seenAgain = true;
                CNA_LOG_DEBUG("instance %u: adapter %s seen again", i, inst.serial);
            }
        }
        // The device must not be closed on this path, since the visitor has already put it in a
        // handle or closed it.
        if (visit(inst, ctx) == Visit::Keep) return CNA_STATUS_SUCCESS;
        wqWQCloseDevice(inst.device);
    }
    return CNA_STATUS_SUCCESS;
}

// Takes over the open device: on success the adapter handle holds it until cnaCloseAdapter, on
// failure it is closed here. Callers must not close it in either case, which is why the visitors
// return Keep without looking at the result.
CNA_STATUS create_wq_adapter_handle(const char* serial, WQ_UINT32 instance, int device, CNA_UINT16 deviceID,
                                    CNA_HANDLE* adapterHandle) {
    cna_adapter_data d{};
    copy_serial(d.serialNo, serial);
    d.deviceInstance = instance;
    d.deviceID = deviceID;
    d.accessMode = CNA_ACCESS_MODE_WQ;
    d.deviceHandle = device;
    CNA_STATUS st = cnaCreateAdapterHandle(adapterHandle, &d);
    if (st != CNA_STATUS_SUCCESS) wqWQCloseDevice(device);
    return st;
}

}  // namespace cna::adapters

// Gives the same number for the same serial as long as the list keeps it. Returns 0 if the process
// lock is missing or cannot be taken. A null serial is treated as an empty text, and a long one is
// compared only by its first kSerialSize - 1 characters.
CNA_UINT32 getAdapterID(const char* serialNo) {
    if (!gProcessLock || !vnCloseLock(gProcessLock)) return 0;
    std::string serial = serialNo ? std::string(serialNo, strnlen(serialNo, kSerialSize - 1)) : std::string();
    CNA_UINT32 id = 0;
    auto known = std::find_if(lAdapterList.begin(), lAdapterList.end(),
                              [&](const stor_adapter_entry& e) { return serial == e.serialNo; });
    if (known != lAdapterList.end()) {
        id = known->identifier;
    } else {
        // Looks for a number no entry uses. Each step starts over, because the raised number may
        // belong to an entry already passed: with 0 and 1 taken and a start at 0, it goes to 1,
        // then to 2, and stops there.
        for (bool restart = true; restart;) {
            restart = false;
            for (const auto& e : lAdapterList)
                if (e.identifier == lNextAdapterID) {
                    ++lNextAdapterID;
                    restart = true;
                    break;
                }
        }
        id = lNextAdapterID;
        // A full table hands the number out without keeping it.
        if (lAdapterList.size() < kMaxAdapterIds) {
            stor_adapter_entry e{};
            e.identifier = id;
            // The text is copied without its NUL; the zeroed entry supplies it, which needs
            // serialNo to hold at least kSerialSize bytes.
            std::memcpy(e.serialNo, serial.data(), serial.size());
            lAdapterList.push_back(e);
            ++lNextAdapterID;
        }
    }
    // Pairs with vnCloseLock above, which takes the lock; both the known and the new serial pass
    // through here.
    vnOpenLock(gProcessLock);
    return id;
}

// Registers the adapters in the order they are found, so that their numbers follow that order. The
// opens and the count call it first; after the first run it returns at once.
CNA_STATUS initAdapterIdentifiers(void) {
    if (lAdapterInitialized) return CNA_STATUS_SUCCESS;
    if (cna::demo_mode()) {
        cna::DemoStore store = cna::open_demo_store();
        // The flag is still clear here, so a store that cannot be opened is tried again at the
        // next call.
        if (!store) return CNA_STATUS_FILE_ACCESS;
        lAdapterInitialized = true;
        CNA_UINT32 count = 0;
        if (CNA_STATUS st = demo_adapter_count(store.get(), count)) return st;
        // The count comes from the file, so it is capped before the loop. An adapter without a
        // readable serial gets no number and does not stop the others.
        for (CNA_UINT32 a = 0; a < std::min(count, kDemoMaxAdapters); ++a) {
            char serial[kSerialSize];
            if (demo_serial(store.get(), a, serial) == CNA_STATUS_SUCCESS) getAdapterID(serial);
        }
        return CNA_STATUS_SUCCESS;
    }
    lAdapterInitialized = true;
    // In cache mode no device is opened for registration; a serial gets its number when
    // getAdapterID is first asked for it.
    if (cnaIsCacheDataMode()) return CNA_STATUS_SUCCESS;
    cna::adapters::scan_instances([](Instance& i) {
        describe_instance(i);
        getAdapterID(i.serial);
        return Visit::Next;
    });
    return CNA_STATUS_SUCCESS;
}

int isNetDriverInstalled(void) { return 1; }

// The number comes from the demo file, the cache or a live scan, in that order of precedence. Only
// the demo and scan paths register adapter numbers on the way.
CNA_STATUS cnaGetNumberOfAdapters(CNA_UINT32* count) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!count) return CNA_STATUS_INVALID_PARAM;
    if (cna::demo_mode()) {
        if (CNA_STATUS st = initAdapterIdentifiers()) return st;
        cna::DemoStore store = cna::open_demo_store();
        if (!store) return CNA_STATUS_FILE_ACCESS;
        return demo_adapter_count(store.get(), *count);
    }
    if (cnaIsCacheDataMode()) {
        *count = getNumCNAAdapters();
        return CNA_STATUS_SUCCESS;
    }
    if (CNA_STATUS st = initAdapterIdentifiers()) return st;
    CNA_UINT32 n = 0;
    cna::adapters::scan_instances([&](Instance& i) {
        // Several instances with one serial are one adapter, so only the first of them is counted.
        if (i.newAdapter) ++n;
        return Visit::Next;
    });
    *count = n;
    return CNA_STATUS_SUCCESS;
}

// The index counts adapters, not instances, and must be below what cnaGetNumberOfAdapters reports.
// The caller closes the handle with cnaCloseAdapter.
CNA_STATUS cnaOpenAdapter(CNA_UINT32 adapterIndex, CNA_HANDLE* adapterHandle) {
    if (CNA_STATUS st = opening_prologue(adapterHandle)) return st;
    if (cna::demo_mode()) {
        cna::DemoStore store;
        CNA_UINT32 count = 0;
        if (CNA_STATUS st = demo_store_with_count(store, count)) return st;
        if (adapterIndex >= count) return CNA_STATUS_OUT_OF_RANGE;
        char serial[kSerialSize];
        if (CNA_STATUS st = demo_serial(store.get(), adapterIndex, serial)) return st;
        return create_demo_adapter_handle(serial, adapterIndex, adapterHandle);
    }
    if (cnaIsCacheDataMode()) {
        if (adapterIndex >= getNumCNAAdapters()) return CNA_STATUS_OUT_OF_RANGE;
        CacheCNAPort* rec = nullptr;
        // The cache is kept by port, so the first record found among port indexes 0 to 3 stands
        // for the adapter.
        for (CNA_UINT32 p = 0; p < 4 && !rec; ++p) rec = FindCacheCNAPortByAdapterAndPortIndex(adapterIndex, p);
        if (!rec) {
            CNA_LOG_ERROR("FindCacheCNAPortByAdapterAndPortIndex() failed");
            return CNA_STATUS_NOT_FOUND;
        }
        if (!rec->isAnEthernetAdapter) return CNA_STATUS_NOT_FOUND;
        return open_cached_record(*rec, OpenFor::Index, adapterHandle);
    }
    // Stays as it is when the scan ends before reaching the wanted adapter.
    CNA_STATUS result = CNA_STATUS_OUT_OF_RANGE;
    int counter = -1;
    CNA_STATUS scan = cna::adapters::scan_instances(
        [&](Instance& i) {
            // Starting from -1, the first new adapter becomes index 0. With serials A, A, B and
            // index 1, the counter is 0 at both A instances and 1 at B, which is opened.
            if (i.newAdapter) ++counter;
            if (!i.newAdapter || counter != static_cast<int>(adapterIndex)) return Visit::Next;
            result = cna::adapters::create_wq_adapter_handle(i.serial, i.number, i.device, kConvergedDeviceID,
                                                             adapterHandle);
            return Visit::Keep;
        },
        true);
    // A scan cut short by missing handles is reported as such, since the wanted adapter may lie
    // beyond the point it reached.
    return scan != CNA_STATUS_SUCCESS ? scan : result;
}

CNA_STATUS cnaOpenAdapterByWWN(CNA_WWN wwn, CNA_HANDLE* adapterHandle) {
    if (CNA_STATUS st = opening_prologue(adapterHandle)) return st;
    if (cna::demo_mode()) {
        cna::DemoStore store;
        CNA_UINT32 count = 0;
        if (CNA_STATUS st = demo_store_with_count(store, count)) return st;
        CNA_STATUS last = CNA_STATUS_SUCCESS;
        for (CNA_UINT32 a = 0; a < count; ++a) {
            CNA_WWN node{};
            last = cnaDemoGetWWN(store.get(), cna::demo::fc_key(a, 0, "wwnn").c_str(), &node);
            // An adapter whose WWN cannot be read is passed over; last keeps the status of the
            // latest read for the return after the loop.
            if (last != CNA_STATUS_SUCCESS || std::memcmp(node.Data, wwn.Data, 8) != 0) continue;
            char serial[kSerialSize];
            if (CNA_STATUS st = demo_serial(store.get(), a, serial)) return st;
            return create_demo_adapter_handle(serial, a, adapterHandle);
        }
        return last != CNA_STATUS_SUCCESS ? last : CNA_STATUS_NOT_FOUND;
    }
    if (cnaIsCacheDataMode()) {
        // A WWN that is not in the cache, or whose device does not open, falls through to the live
        // scan below.
        if (CacheCNAPort* rec = FindCacheCNAPortByWWN(wwn)) {
            if (!rec->isAnEthernetAdapter) return CNA_STATUS_NOT_FOUND;
            wqWQFindAllInstances();
            int device = 0;
            if (wqWQOpenDevice(rec->bus_instance, &device) == WQ_STATUS_SUCCESS) {
                char serial[kSerialSize];
                copy_serial(serial, rec->DeviceNodeProperty.SerialNumber);
                return cna::adapters::create_wq_adapter_handle(serial, rec->bus_instance, device,
                                                               rec->DeviceChipProperty.DeviceID, adapterHandle);
            }
        }
    }
    CNA_STATUS result = CNA_STATUS_NOT_FOUND;
    cna::adapters::scan_instances([&](Instance& i) {
        // Every instance is compared, not just the first one of an adapter.
        if (std::memcmp(i.node.WWN, wwn.Data, 8) != 0) return Visit::Next;
        result = cna::adapters::create_wq_adapter_handle(i.serial, i.number, i.device, kConvergedDeviceID,
                                                         adapterHandle);
        return Visit::Keep;
    });
    return result;
}

CNA_STATUS cnaOpenAdapterByMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* adapterHandle, CNA_UINT32* portIndex) {
    // Checked here as well as in opening_prologue, so that an unloaded library is reported before
    // a null portIndex.
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!portIndex) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = opening_prologue(adapterHandle)) return st;
    if (cna::demo_mode()) {
        cna::DemoStore store;
        CNA_UINT32 count = 0;
        if (CNA_STATUS st = demo_store_with_count(store, count)) return st;
        CNA_PROP_FILE* fp = store.get();
        for (CNA_UINT32 a = 0; a < count; ++a) {
            char serial[kSerialSize];
            CNA_UINT32 ports = 0;
            // Unlike the WWN search, a missing serial or port count ends the search with that
            // error instead of moving on to the next adapter.
            if (CNA_STATUS st = demo_serial(fp, a, serial)) return st;
            if (CNA_STATUS st = cnaDemoGetUINT32(fp, cna::demo::adapter_key(a, "port.count").c_str(), &ports))
                return st;
            for (CNA_UINT32 p = 0; p < ports; ++p) {
                CNA_MACADDR m{};
                bool match = false;
                // The first key that can be read decides: assigned.mac.address is consulted only
                // if mac.address cannot be read, not when it merely differs.
                for (const char* key : {"mac.address", "assigned.mac.address"}) {
                    if (cnaDemoGetMACADDR(fp, cna::demo::port_key(a, p, key).c_str(), &m) != CNA_STATUS_SUCCESS)
                        continue;
                    match = std::memcmp(m.Data, macAddr.Data, 6) == 0;
                    break;
                }
                if (!match) continue;
                *portIndex = p;
                return create_demo_adapter_handle(serial, a, adapterHandle);
            }
        }
        return CNA_STATUS_NOT_FOUND;
    }
    if (cnaIsCacheDataMode()) {
        CacheCNAPort* rec = FindCacheCNAPortByMacAddr(macAddr);
        if (!rec) return CNA_STATUS_NOT_FOUND;
        CNA_STATUS st = open_cached_record(*rec, OpenFor::Mac, adapterHandle);
        // The record's place among its adapter's ports, as the other two
        // sources report it.
        if (st == CNA_STATUS_SUCCESS) *portIndex = rec->PortIndex;
        return st;
    }
    CNA_STATUS result = CNA_STATUS_NOT_FOUND;
    // Port number of the instance being visited, handed back through portIndex on a match.
    CNA_UINT32 function = 0;
    CNA_STATUS scan = cna::adapters::scan_instances(
        [&](Instance& i) {
            // A new adapter starts at port 0, and one met again after another adapter is taken to
            // be at port 1. For serials A, A, B, A the ports tried are 0, 1, 0, 1.
            if (i.newAdapter) function = 0;
            if (i.seenAgain) function = 1;
            CNA_MACADDR m{};
            bool match = wqGetDevicePhysMacAddr(i.device, function, &m) == CNA_STATUS_SUCCESS &&
                         std::memcmp(m.Data, macAddr.Data, 6) == 0;
            if (!match) {
                ++function;
                return Visit::Next;
            }
            *portIndex = function;
            result = cna::adapters::create_wq_adapter_handle(i.serial, i.number, i.device, kConvergedDeviceID,
                                                             adapterHandle);
            return Visit::Keep;
        },
        true);
    return scan != CNA_STATUS_SUCCESS ? scan : result;
}

// Only WQ handles keep a device open between calls, so only they have one to close before the
// handle goes.
CNA_STATUS cnaCloseAdapter(CNA_HANDLE adapterHandle) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    if (d->accessMode == CNA_ACCESS_MODE_WQ && d->deviceHandle) {
        wqWQCloseDevice(d->deviceHandle);
        // Zero means no device, so the closed one cannot be closed or used again through this
        // data.
        d->deviceHandle = 0;
    }
    return cnaDeleteHandle(adapterHandle);
}

// Gives the open device behind a WQ handle, finding the adapter again if its instance has changed.
// It tries the device already held, then the cache record, then a scan by serial. The device still
// belongs to the adapter handle, so the caller must not close it.
CNA_STATUS wqGetAdapterDeviceHandle(CNA_HANDLE adapterHandle, int* deviceHandle) {
    if (!deviceHandle) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    // An open device alone is not enough: it must answer, be an Ethernet adapter and still carry
    // the handle's serial.
    auto shows_adapter = [&](int device) {
        DEVICENODEPROPERTY node{};
        return wqWQGetHbaDeviceNodeProperty(device, &node) == WQ_STATUS_SUCCESS && wqIsEthernetAdapter(device) &&
               same_serial(wqGetNodeSerialNo(device, &node), d->serialNo);
    };
    // Closes the old device before storing the new one, so that the handle owns exactly one.
    auto replace = [&](WQ_UINT32 instance, int device) {
        if (d->deviceHandle) wqWQCloseDevice(d->deviceHandle);
        d->deviceHandle = device;
        d->deviceInstance = instance;
        *deviceHandle = device;
        return CNA_STATUS_SUCCESS;
    };
    if (d->deviceHandle && shows_adapter(d->deviceHandle)) {
        *deviceHandle = d->deviceHandle;
        return CNA_STATUS_SUCCESS;
    }
    if (cnaIsCacheDataMode()) {
        const CacheCNAPort* rec = FindCacheCNAAdapterBySN(d->serialNo);
        // A record at instance 0 is not used; the scan below finds the adapter by its serial
        // instead.
        if (rec && rec->bus_instance != 0) {
            wqWQFindAllInstances();
            int device = 0;
            WQ_UINT32 wq = wqWQOpenDevice(rec->bus_instance, &device);
            // Once a record is used, its failure is final: neither a failed open nor a wrong
            // serial leads on to the scan.
            if (wq != WQ_STATUS_SUCCESS) return cna::adapters::open_failure(wq, CNA_STATUS_INVALID_HANDLE);
            if (shows_adapter(device)) return replace(rec->bus_instance, device);
            wqWQCloseDevice(device);
            return CNA_STATUS_INVALID_HANDLE;
        }
    }
    CNA_STATUS result = CNA_STATUS_INVALID_HANDLE;
    // Keep is needed because replace has stored the device in the handle; with Next the scan would
    // close it.
    cna::adapters::scan_instances([&](Instance& i) {
        if (!same_serial(i.serial, d->serialNo)) return Visit::Next;
        result = replace(i.number, i.device);
        return Visit::Keep;
    });
    return result;
}

// Opens the adapter afresh by its stored name at every call. Unlike the WQ variant, the tool
// handle belongs to the caller, who closes it with cna_close_handle; on failure nothing stays
// open.
CNA_STATUS mkGetAdapterDeviceHandle(CNA_HANDLE adapterHandle, VN_ADAPTER_HANDLE* deviceHandle) {
    if (!deviceHandle) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    char name[sizeof d->netCfgGuid] = {};
    safeStrCpy(name, d->netCfgGuid, sizeof name);
    VN_ADAPTER_HANDLE tool = nullptr;
    if (VN_STATUS vs = cna_open_handle(name, &tool)) {
        CNA_LOG_ERROR("mkGetAdapterDeviceHandle() : cna_open_handle() failed with error %d", static_cast<int>(vs));
        return cnaVNStatusToCNAStatus(vs);
    }
    char serial[64] = {};
    if (VN_STATUS vs = vn_get_serial_id(tool, serial)) {
        CNA_LOG_ERROR("mkGetAdapterDeviceHandle() : cna_open_handle(%s) failed with error %d", name,
                      static_cast<int>(vs));
        cna_close_handle(tool);
        return cnaVNStatusToCNAStatus(vs);
    }
    // The name may lead to another adapter by now, so the serial decides whether this is still the
    // one the handle was made for.
    if (!same_serial(serial, d->serialNo)) {
        cna_close_handle(tool);
        return CNA_STATUS_INVALID_HANDLE;
    }
    *deviceHandle = tool;
    return CNA_STATUS_SUCCESS;
}

// Checks that the handle parses and that its adapter can still be reached, by the means its access
// mode calls for. Demo handles need no further check.
CNA_STATUS validateAdapterHandle(CNA_HANDLE adapterHandle, cna_adapter_data** adapterData) {
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    // Set before the adapter is reached, so the caller gets the data even when the status returned
    // is a failure.
    if (adapterData) *adapterData = d;
    switch (d->accessMode) {
    case CNA_ACCESS_MODE_DEMO:
        return CNA_STATUS_SUCCESS;
    case CNA_ACCESS_MODE_WQ: {
        int device = 0;
        // This may also put a newly opened device into the handle's data, where it stays for later
        // calls.
        CNA_STATUS st = wqGetAdapterDeviceHandle(adapterHandle, &device);
        if (st != CNA_STATUS_SUCCESS)
            CNA_LOG_ERROR("wqGetAdapterDeviceHandle() failed with error %d:%s", static_cast<int>(st),
                          cnaGetStatusDescription(st));
        return st;
    }
    case CNA_ACCESS_MODE_MK: {
        VN_ADAPTER_HANDLE tool = nullptr;
        CNA_STATUS st = mkGetAdapterDeviceHandle(adapterHandle, &tool);
        if (st != CNA_STATUS_SUCCESS) {
            CNA_LOG_ERROR("mkGetAdapterDeviceHandle() failed with error %d:%s", static_cast<int>(st),
                          cnaGetStatusDescription(st));
            return st;
        }
        // Opened only to prove that the adapter answers, so it is closed again at once.
        cna_close_handle(tool);
        return CNA_STATUS_SUCCESS;
    }
    default:
        return CNA_STATUS_NOT_SUPPORTED;
    }
}
