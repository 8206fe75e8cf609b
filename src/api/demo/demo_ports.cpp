// Demo ports: the index look-up with its registration of unknown ports, the
// port-ID seeding and the three openers.
#include "cna/cna_demo.h"

#include "cna/cna_handles.h"
#include "cna/cna_port.h"
#include "cna/cna_log.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <string>


namespace cna::demo {

// For example, adapter_key(0, "port.count") gives "host.cna.ethernet.hba.0.port.count". Adapter
// indexes start at 0.
std::string adapter_key(CNA_UINT32 a, const char* suffix) {
    return "host.cna.ethernet.hba." + std::to_string(a) + "." + suffix;
}
// For example, port_key(1, 0, "serial") gives "host.cna.ethernet.hba.1.port.0.serial". The serial
// is stored per port, although the look-ups use it to tell adapters apart.
std::string port_key(CNA_UINT32 a, CNA_UINT32 p, const char* suffix) {
    return "host.cna.ethernet.hba." + std::to_string(a) + ".port." + std::to_string(p) + "." + suffix;
}
// The WWPN lies under a second prefix with the same adapter and port numbers, so the openers
// combine an ethernet key and an fc key to describe one port.
std::string fc_key(CNA_UINT32 a, CNA_UINT32 p, const char* suffix) {
    return "host.cna.fc.hba." + std::to_string(a) + ".port." + std::to_string(p) + "." + suffix;
}

}  // namespace cna::demo

namespace {

using cna::demo::adapter_key;
using cna::demo::fc_key;
using cna::demo::port_key;

constexpr const char* kAdapterCountKey = "host.cna.ethernet.hba.count";
// Counts the terminator: a serial written by the registrations has at most 31 characters.
constexpr size_t kSerialSize = 32;

bool same_mac(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(a.Data, b.Data, 6) == 0; }

// The comparison ends at a terminator or after 32 bytes, so a serial that fills its array without
// a terminator can still be compared.
bool same_serial(const char* a, const CNA_UINT8* b) {
    return std::strncmp(a, reinterpret_cast<const char*>(b), kSerialSize) == 0;
}

// The adapter count with the one limit every reader applies. `missing` tells
// a file without the key (its status is then 0 and the count the limit).
CNA_STATUS read_adapter_count(CNA_PROP_FILE* fp, CNA_UINT32& count, bool* missing = nullptr) {
    CNA_STATUS st = cnaDemoGetUINT32(fp, kAdapterCountKey, &count);
    if (missing) *missing = st == CNA_STATUS_DEMO_NOT_FOUND;
    // Without `missing`, the not-found status goes back to the caller. Walks begun by
    // open_with_count therefore end on a file that has no count, while the two index look-ups go
    // on and scan up to the limit.
    if (st == CNA_STATUS_DEMO_NOT_FOUND && missing) {
        count = kDemoMaxAdapters;
        st = CNA_STATUS_SUCCESS;
    }
    // A larger number in the file is cut to the limit, which bounds the loops over adapters
    // whatever the file says.
    count = std::min(count, kDemoMaxAdapters);
    return st;
}

// The port count of adapter a; with `default_two` a missing key means 2.
CNA_STATUS read_port_count(CNA_PROP_FILE* fp, CNA_UINT32 a, CNA_UINT32& count, bool default_two) {
    CNA_STATUS st = cnaDemoGetUINT32(fp, adapter_key(a, "port.count").c_str(), &count);
    // The scans pass true so that an adapter without a port count still has its first two ports
    // examined. The openers pass false and get the not-found status instead.
    if (st == CNA_STATUS_DEMO_NOT_FOUND && default_two) {
        count = 2;
        st = CNA_STATUS_SUCCESS;
    }
    count = std::min(count, kDemoMaxPorts);
    return st;
}

// Writes the adapter count a scan observed when the file has none or a
// lower one. A scan only ever raises it: an adapter whose ports are
// unreadable just now keeps its place, and so do the adapters after it.
CNA_STATUS raise_adapter_count(CNA_PROP_FILE* fp, CNA_UINT32 observed) {
    // The stored number is read directly, without the cap of read_adapter_count. With 2 stored, an
    // observed 3 is written and an observed 1 leaves the file alone; a count that cannot be read
    // is replaced by the observed one.
    CNA_UINT32 written = 0;
    if (cnaDemoGetUINT32(fp, kAdapterCountKey, &written) == CNA_STATUS_SUCCESS && observed <= written)
        return CNA_STATUS_SUCCESS;
    return cnaDemoSetUINT32(fp, kAdapterCountKey, observed, CNA_TRUE);
}

// The store and its adapter count, the start of every walk over adapters.
CNA_STATUS open_with_count(cna::DemoStore& store, CNA_UINT32& count) {
    // The store is handed to the caller's variable because the raw pointer later taken from it is
    // used for the whole walk; the variable has to outlive that pointer.
    store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    return read_adapter_count(store.get(), count);
}

// Taking the array by reference ties the buffer's size to the limit passed on, so a shorter buffer
// does not compile.
CNA_STATUS read_serial(CNA_PROP_FILE* fp, CNA_UINT32 a, CNA_UINT32 p, char (&serial)[kSerialSize]) {
    return cnaDemoGetString(fp, port_key(a, p, "serial").c_str(), serial, kSerialSize);
}

// Shared last step of the openers. The indexes put into the record are what demoGetPortIndex tries
// first when it is given the new handle.
CNA_STATUS create_demo_handle(const char* serial, const CNA_MACADDR& mac, const CNA_WWN& wwpn, CNA_UINT32 a,
                              CNA_UINT32 p, CNA_HANDLE* portHandle) {
    // The record starts zeroed because the copy below leaves out the serial's terminator and takes
    // at most 31 characters.
    cna_port_data data{};
    std::memcpy(data.serialNo, serial, std::min(std::strlen(serial), kSerialSize - 1));
    data.portPhysAddr = mac;
    data.wwpn = wwpn;
    data.demoAdapterIndex = a;
    data.demoPortIndex = p;
    data.deviceID = kDemoDeviceID;
    data.accessMode = CNA_ACCESS_MODE_DEMO;
    return cnaCreatePortHandle(portHandle, &data);
}

// What a scan of the store found for one port identity.
struct ScanResult {
    CNA_UINT32 observedCount = 0;  // 1 + the last adapter with a valid port
    bool adapterFound = false;
    CNA_UINT32 adapter = 0, port = 0;  // the adapter's last valid port
    bool portFound = false;
    CNA_UINT32 foundAdapter = 0, foundPort = 0;  // the last match of serial and MAC
};

// Walks on after a match instead of returning, because observedCount has to cover the adapters
// behind it too. Ports without a readable serial or MAC address are skipped, but a port count that
// fails for a reason other than a missing key ends the scan.
CNA_STATUS scan_for_port(CNA_PROP_FILE* fp, CNA_UINT32 count, const cna_port_data& id, ScanResult& r) {
    for (CNA_UINT32 a = 0; a < count; ++a) {
        CNA_UINT32 ports = 0;
        // Here and below, a nonzero status is taken as a failure; the form depends on
        // CNA_STATUS_SUCCESS being 0.
        if (CNA_STATUS st = read_port_count(fp, a, ports, true)) return st;
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            char serial[kSerialSize];
            if (read_serial(fp, a, p, serial) != CNA_STATUS_SUCCESS) continue;
            CNA_MACADDR mac;
            if (cnaDemoGetMACADDR(fp, port_key(a, p, "mac.address").c_str(), &mac) != CNA_STATUS_SUCCESS) {
                CNA_LOG_DEBUG("Bad properties file, macaddr is missing for port");
                continue;
            }
            // Counted for a valid port of any serial. With valid ports on adapters 0 and 2 it ends
            // as 3, so a new adapter gets index 3 and the gap at 1 is not filled.
            r.observedCount = a + 1;
            // The serial alone settles the adapter, and the MAC address then settles the port. An
            // adapter match without a port match means a known adapter has a port that is not yet
            // in the file.
            if (!same_serial(serial, id.serialNo)) continue;
            // The last match in file order wins.
            r.adapterFound = true;
            r.adapter = a;
            r.port = p;
            if (!same_mac(mac, id.portPhysAddr)) continue;
            r.portFound = true;
            r.foundAdapter = a;
            r.foundPort = p;
        }
    }
    return CNA_STATUS_SUCCESS;
}

}  // namespace

// Tries the indexes remembered in the handle's data, then scans the file by serial and MAC
// address, and finally registers the port. A plain look-up can therefore write to the file, and so
// can every function that resolves its handle through this one.
CNA_STATUS demoGetPortIndex(CNA_HANDLE portHandle, CNA_UINT32* pAdapterIndex, CNA_UINT32* pPortIndex) {
    cna_port_data* id = nullptr;
    if (cnaParsePortHandle(portHandle, &id) != CNA_STATUS_SUCCESS || !id) return CNA_STATUS_INVALID_HANDLE;
    // The demo file describes demo ports only: a real port looked up there
    // would be registered in it as another demo adapter.
    if (cna::demo_mode() && id->accessMode != CNA_ACCESS_MODE_DEMO) return CNA_STATUS_INVALID_HANDLE;
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_PROP_FILE* fp = store.get();
    // Every successful path ends here, so the handle's data remembers the indexes for the next
    // call. Either output pointer may be null: some callers only want the handle checked.
    auto answer = [&](CNA_UINT32 a, CNA_UINT32 p) {
        id->demoAdapterIndex = a;
        id->demoPortIndex = p;
        if (pAdapterIndex) *pAdapterIndex = a;
        if (pPortIndex) *pPortIndex = p;
        return CNA_STATUS_SUCCESS;
    };

    // The remembered indexes may be out of date, so they count only if the file still has this
    // port's MAC address at that place. The serial is not compared on this path.
    CNA_MACADDR mac;
    if (cnaDemoGetMACADDR(fp, port_key(id->demoAdapterIndex, id->demoPortIndex, "mac.address").c_str(), &mac) ==
            CNA_STATUS_SUCCESS &&
        same_mac(mac, id->portPhysAddr))
        return answer(id->demoAdapterIndex, id->demoPortIndex);

    CNA_UINT32 stored = 0;
    bool missing = false;
    if (CNA_STATUS st = read_adapter_count(fp, stored, &missing)) return st;
    ScanResult r;
    if (CNA_STATUS st = scan_for_port(fp, stored, *id, r)) return st;
    // With no adapter of this serial, the new one takes the index after the last valid adapter,
    // and the count grows to include it. In a file without valid ports that is index 0 and a count
    // of 1.
    if (!r.adapterFound) r.adapter = r.observedCount++;

    // The registration is one change: its writes are made all or, told to
    // end before the first, none.
    const plat::WriteSequence registration;
    // Comes before the return for a found port, so a file that lacked the adapter count receives
    // it even when nothing has to be registered.
    if (CNA_STATUS st = raise_adapter_count(fp, r.observedCount)) return st;
    if (r.portFound) return answer(r.foundAdapter, r.foundPort);

    // Register the port under its adapter (a new one when none matched),
    // with its own port number.
    const CNA_UINT32 A = r.adapter, P = id->devicePortNo;
    // The count has to reach past the port's own number: port number 1 needs a count of 2, even if
    // port 0 is not in the file.
    CNA_UINT32 ports = P + 1;
    if (r.adapterFound) {
        CNA_UINT32 known = 0;
        cnaDemoGetUINT32(fp, adapter_key(A, "port.count").c_str(), &known);
        // An existing count must not shrink. With P = 0, the last matching port at 1 and a stored
        // count of 4, the result is max(1, 2, 4) = 4.
        ports = std::max({ports, r.port + 1, known});
    }
    // Zeroed, and filled with at most 31 bytes, so the text stays terminated even if the serial in
    // the handle's data fills its array.
    char serial[kSerialSize] = {};
    std::memcpy(serial, id->serialNo, kSerialSize - 1);
    if (CNA_STATUS st = cnaDemoSetUINT32(fp, adapter_key(A, "port.count").c_str(), ports, CNA_TRUE)) return st;
    // Both this key and the MAC address are needed: scan_for_port passes over a port that lacks
    // either one, and a later scan would not recognise the port.
    if (CNA_STATUS st = cnaDemoSetString(fp, port_key(A, P, "serial").c_str(), serial, CNA_TRUE)) return st;
    if (CNA_STATUS st = cnaDemoSetMACADDR(fp, port_key(A, P, "mac.address").c_str(), &id->portPhysAddr, CNA_TRUE))
        return st;
    return answer(A, P);
}

// Calls getPortID once for each port whose MAC address can be read and drops the returned ID. The
// final status is that of the last port count or MAC address read, or success when there was none.
CNA_STATUS demoInitPortIdentifiers(void) {
    cna::DemoStore store;
    CNA_UINT32 count = 0;
    CNA_STATUS status = open_with_count(store, count);
    if (status != CNA_STATUS_SUCCESS) return status;
    CNA_PROP_FILE* fp = store.get();
    for (CNA_UINT32 a = 0; a < count; ++a) {
        char serial[kSerialSize];
        // The serial of port 0 stands for the whole adapter. An adapter without it is passed over,
        // and the status stays as it was.
        if (read_serial(fp, a, 0, serial) != CNA_STATUS_SUCCESS) continue;
        CNA_UINT32 ports = 0;
        status = read_port_count(fp, a, ports, false);
        if (status != CNA_STATUS_SUCCESS) continue;
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            CNA_MACADDR mac;
            status = cnaDemoGetMACADDR(fp, port_key(a, p, "mac.address").c_str(), &mac);
            if (status == CNA_STATUS_SUCCESS) getPortID(serial, mac);
        }
    }
    return status;
}

// Opens the first port in file order that has this MAC address and also a WWPN. A missing adapter
// count or port count ends the search with its status.
CNA_STATUS demoOpenPortByPhysMACAddr(CNA_MACADDR macAddr, PCNA_HANDLE portHandle) {
    cna::DemoStore store;
    CNA_UINT32 count = 0;
    CNA_STATUS last = open_with_count(store, count);
    if (last != CNA_STATUS_SUCCESS) return last;
    CNA_PROP_FILE* fp = store.get();
    for (CNA_UINT32 a = 0; a < count; ++a) {
        CNA_UINT32 ports = 0;
        if (CNA_STATUS st = read_port_count(fp, a, ports, false)) return st;
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            CNA_MACADDR mac;
            CNA_WWN wwpn;
            last = cnaDemoGetMACADDR(fp, port_key(a, p, "mac.address").c_str(), &mac);
            if (last != CNA_STATUS_SUCCESS) continue;
            // Read before the addresses are compared, because the handle needs both values; a port
            // without a WWPN is passed over even if its MAC address matches.
            last = cnaDemoGetWWN(fp, fc_key(a, p, "wwpn").c_str(), &wwpn);
            if (last != CNA_STATUS_SUCCESS || !same_mac(mac, macAddr)) continue;
            char serial[kSerialSize];
            // The handle gets the serial of the adapter's port 0, whichever port matched.
            if (CNA_STATUS st = read_serial(fp, a, 0, serial)) return st;
            return create_demo_handle(serial, mac, wwpn, a, p, portHandle);
        }
    }
    // `last` holds the outcome of the last port read. If that read failed, its status is returned;
    // if the reads went well but nothing matched, the answer is not found.
    return last != CNA_STATUS_SUCCESS ? last : CNA_STATUS_NOT_FOUND;
}

// Searches by the WWPN and reads the MAC address only after a match. Port 0 of each adapter
// visited must have a serial, or the search ends there with that status.
CNA_STATUS demoOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle) {
    cna::DemoStore store;
    CNA_UINT32 count = 0;
    CNA_STATUS last = open_with_count(store, count);
    if (last != CNA_STATUS_SUCCESS) return last;
    CNA_PROP_FILE* fp = store.get();
    for (CNA_UINT32 a = 0; a < count; ++a) {
        char serial[kSerialSize];
        CNA_UINT32 ports = 0;
        if (CNA_STATUS st = read_serial(fp, a, 0, serial)) return st;
        if (CNA_STATUS st = read_port_count(fp, a, ports, false)) return st;
        bool stop = false;
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            CNA_WWN wwpn;
            last = cnaDemoGetWWN(fp, fc_key(a, p, "wwpn").c_str(), &wwpn);
            if (last != CNA_STATUS_SUCCESS || std::memcmp(wwpn.Data, portWWN.Data, sizeof wwpn.Data) != 0) continue;
            CNA_MACADDR mac;
            last = cnaDemoGetMACADDR(fp, port_key(a, p, "mac.address").c_str(), &mac);
            if (last != CNA_STATUS_SUCCESS) {
                // The WWPN matched but its MAC address could not be read. The adapter's remaining
                // ports are still tried, but no later adapter is.
                stop = true;
                continue;
            }
            if (CNA_STATUS st = read_serial(fp, a, 0, serial)) return st;
            return create_demo_handle(serial, mac, wwpn, a, p, portHandle);
        }
        if (stop) break;
    }
    return last != CNA_STATUS_SUCCESS ? last : CNA_STATUS_NOT_FOUND;
}

// *portCount is cleared first, so it reads 0 if the store cannot be opened. A missing count is
// reported as not found, not taken as 2, and a larger one is cut to the limit.
CNA_STATUS demoGetAdapterPortCount(CNA_UINT32 adapterIndex, CNA_UINT32* portCount) {
    if (!portCount) return CNA_STATUS_INVALID_PARAM;
    *portCount = 0;
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    return read_port_count(store.get(), adapterIndex, *portCount, false);
}

// The adapter is resolved first, which may register it in the file. The serial for the new handle
// then comes from the adapter handle's data, not from the file as in the two searches above.
CNA_STATUS demoOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle) {
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = getAdapterDemoIndex(adapterHandle, &a)) return st;
    cna_adapter_data* adapter = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &adapter) != CNA_STATUS_SUCCESS || !adapter)
        return CNA_STATUS_INVALID_HANDLE;
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_PROP_FILE* fp = store.get();
    CNA_UINT32 ports = 0;
    if (CNA_STATUS st = read_port_count(fp, a, ports, false)) return st;
    // Valid indexes run from 0 to ports - 1; with a count of 2, index 2 is not found.
    if (portIndex >= ports) {
        CNA_LOG_DEBUG("cnaOpenPortByAdapter() index %u does not match portcount %u", portIndex, ports);
        return CNA_STATUS_NOT_FOUND;
    }
    CNA_MACADDR mac;
    CNA_WWN wwpn;
    if (CNA_STATUS st = cnaDemoGetMACADDR(fp, port_key(a, portIndex, "mac.address").c_str(), &mac)) return st;
    if (CNA_STATUS st = cnaDemoGetWWN(fp, fc_key(a, portIndex, "wwpn").c_str(), &wwpn)) return st;
    return create_demo_handle(adapter->serialNo, mac, wwpn, a, portIndex, portHandle);
}

// Works in the stages of demoGetPortIndex, with the serial as the only identity: the remembered
// index, a scan, then a registration. The index found is stored in the adapter handle's data.
CNA_STATUS getAdapterDemoIndex(CNA_HANDLE adapterHandle, CNA_UINT32* pIndex) {
    cna_adapter_data* adapter = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &adapter) != CNA_STATUS_SUCCESS || !adapter)
        return CNA_STATUS_INVALID_HANDLE;
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_PROP_FILE* fp = store.get();
    auto answer = [&](CNA_UINT32 a) {
        adapter->demoIndex = a;
        if (pIndex) *pIndex = a;
        return CNA_STATUS_SUCCESS;
    };
    char serial[kSerialSize];
    const auto* own = reinterpret_cast<const CNA_UINT8*>(adapter->serialNo);
    // The remembered index holds if port 0 there still has this serial; otherwise the scan looks
    // at the adapter's other ports as well.
    if (read_serial(fp, adapter->demoIndex, 0, serial) == CNA_STATUS_SUCCESS && same_serial(serial, own))
        return answer(adapter->demoIndex);

    CNA_UINT32 count = 0;
    bool missing = false;
    // Passing `missing` lets a file without an adapter count be scanned up to the limit instead of
    // ending the look-up.
    if (CNA_STATUS st = read_adapter_count(fp, count, &missing)) return st;
    CNA_UINT32 observed = 0;
    for (CNA_UINT32 a = 0; a < count; ++a) {
        CNA_UINT32 ports = 0;
        if (CNA_STATUS st = read_port_count(fp, a, ports, true)) return st;
        for (CNA_UINT32 p = 0; p < ports; ++p) {
            if (read_serial(fp, a, p, serial) != CNA_STATUS_SUCCESS) continue;
            // A readable serial is enough to count here, whereas scan_for_port also asks for a MAC
            // address.
            observed = a + 1;
            // Returning early leaves `observed` incomplete, which does no harm because it is used
            // only when no serial matched.
            if (same_serial(serial, own)) return answer(a);
        }
    }
    // A new adapter: the slot after the last one with a port, registered
    // in one change.
    const CNA_UINT32 a = observed++;
    const plat::WriteSequence registration;
    if (CNA_STATUS st = raise_adapter_count(fp, observed)) return st;
    std::memcpy(serial, adapter->serialNo, kSerialSize);
    // The copy takes the full 32 bytes, which may hold no terminator, so the last byte is set
    // before the buffer is written as text.
    serial[kSerialSize - 1] = '\0';
    if (CNA_STATUS st = cnaDemoSetUINT32(fp, adapter_key(a, "port.count").c_str(), 1, CNA_TRUE)) return st;
    // Port 0's serial is the key the check at the top reads, so the next look-up with this handle
    // ends there without a scan.
    if (CNA_STATUS st = cnaDemoSetString(fp, port_key(a, 0, "serial").c_str(), serial, CNA_TRUE)) return st;
    return answer(a);
}
