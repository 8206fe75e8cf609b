// Identity of a converged-adapter port among the storage library's
// instances: adapter serial number plus the port's flash MAC. A port handle
// keeps the instance, the port number and an open library device; the
// library may renumber its instances, so every use checks the identity and
// finds the port again when it moved.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_port_records.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"
#include "cna/vn_lock.h"
#include "cna/wqm_binding.h"


#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr WQ_UINT32 kInstances = 128;
constexpr CNA_UINT16 kConvergedPortId = 0x8000;
constexpr CNA_UINT16 kConvergedFunctionId = 0x8001;
constexpr size_t kSerialSize = 32;

bool same_mac(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(a.Data, b.Data, 6) == 0; }
bool zero_mac(const CNA_MACADDR& a) {
    static const CNA_MACADDR kZero{};
    return same_mac(a, kZero);
}
bool same_serial(const void* a, const void* b) {
    return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), kSerialSize) == 0;
}

// A library device closed at the end of the scope unless released.
class Device {
public:
    Device() = default;
    explicit Device(int h) : h_(h) {}
    ~Device() {
        if (h_) wqWQCloseDevice(h_);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    int get() const { return h_; }
    void reset(int h = 0) {
        if (h_) wqWQCloseDevice(h_);
        h_ = h;
    }
    int release() {
        int h = h_;
        h_ = 0;
        return h;
    }

private:
    int h_ = 0;
};

// A converged instance found by a scan: its open device, node record and
// serial number.
struct Probe {
    WQ_UINT32 instance = 0;
    Device device;
    DEVICENODEPROPERTY node{};
    char serial[kSerialSize]{};
    WQ_UINT32 open_status = 0;
    WQ_UINT32 node_status = 0;
};

// Opens instance i and keeps it open in p when it is a converged function;
// anything else is closed again.
// The open's and the node read's statuses stay in p for the callers' logs.
bool probe(WQ_UINT32 i, Probe& p) {
    int h = 0;
    p.open_status = wqWQOpenDevice(i, &h);
    p.node_status = WQ_STATUS_SUCCESS;
    if (p.open_status != WQ_STATUS_SUCCESS) return false;
    p.device.reset(h);
    std::memset(&p.node, 0, sizeof p.node);
    p.node_status = wqWQGetHbaDeviceNodeProperty(h, &p.node);
    if (p.node_status != WQ_STATUS_SUCCESS || !wqIsEthernetAdapter(h)) {
        p.device.reset();
        return false;
    }
    std::memcpy(p.serial, wqGetNodeSerialNo(h, &p.node), kSerialSize);
    p.serial[kSerialSize - 1] = '\0';
    p.instance = i;
    return true;
}

// 0 when the stored device still shows the stored identity; 10 when it
// shows another adapter or port; else the error of the flash MAC read.
CNA_STATUS check_identity(const cna_port_data& id) {
    DEVICENODEPROPERTY node{};
    const bool node_read = wqWQGetHbaDeviceNodeProperty(id.deviceHandle, &node) == WQ_STATUS_SUCCESS;
    if (node_read && !same_serial(wqGetNodeSerialNo(id.deviceHandle, &node), id.serialNo))
        return CNA_STATUS_INVALID_HANDLE;
    CNA_MACADDR mac{};
    if (CNA_STATUS s = wqGetDevicePhysMacAddr(id.deviceHandle, id.devicePortNo, &mac)) {
        CNA_LOG_ERROR("wqGetDevicePhysMacAddr() failed with error %u:%s", s, cnaGetStatusDescription(s));
        // A device that answers neither read is gone (the library dropped or
        // renumbered it): look for the port again.
        return node_read ? s : CNA_STATUS_INVALID_HANDLE;
    }
    return same_mac(mac, id.portPhysAddr) ? CNA_STATUS_SUCCESS : CNA_STATUS_INVALID_HANDLE;
}

struct Refound {
    WQ_UINT32 instance = 0;
    CNA_UINT32 portNo = 0;
    int handle = 0;  // kept open only when asked
};

// Scans the instances for the adapter's serial number and the port's flash
// MAC; the instances of one adapter are its ports 0, 1, ... in order.
CNA_STATUS refind(const cna_port_data& id, bool keep_open, Refound& out) {
    wqWQFindAllInstances();
    CNA_STATUS result = CNA_STATUS_SUCCESS;
    CNA_UINT32 counter = 0;
    for (WQ_UINT32 i = 0; i < kInstances; ++i) {
        Probe p;
        if (!probe(i, p) || !same_serial(p.serial, id.serialNo)) continue;
        CNA_MACADDR mac{};
        result = wqGetDevicePhysMacAddr(p.device.get(), counter, &mac);
        if (result == CNA_STATUS_SUCCESS && same_mac(mac, id.portPhysAddr)) {
            out.instance = i;
            out.portNo = counter;
            out.handle = keep_open ? p.device.release() : 0;
            return CNA_STATUS_SUCCESS;
        }
        ++counter;
    }
    return result == CNA_STATUS_SUCCESS ? CNA_STATUS_INVALID_HANDLE : result;
}

}  // namespace

int wqIsEthernetAdapter(int handle) {
    CHIPPROPERTY chip{};
    if (WQ_UINT32 st = wqWQGetHbaDeviceChipProperty(handle, &chip); st != WQ_STATUS_SUCCESS) {
        CNA_LOG_DEBUG("wqIsEthernetAdapter::wqWQGetHbaDeviceChipProperty() Failed Status=0x%x, Handle=%d, ErrorMsg=%s",
                      st, handle, wqWQGetErrorString(st));
        return 0;
    }
    const bool match = chip.DeviceID == kConvergedFunctionId;
    CNA_LOG_DEBUG("wqIsEthernetAdapter() DeviceID=0x%04x, Handle=%d %s", chip.DeviceID, handle,
                  match ? "MATCHED" : "NOT MATCHED");
    return match ? 1 : 0;
}

char* wqGetNodeSerialNo(int deviceHandle, PDEVICENODEPROPERTY node) {
    char* sn = reinterpret_cast<char*>(node->SerialNumber);
    if (deviceHandle > 0) {
        char vpd_sn[80] = {};
        if (wqGetVPDField2(deviceHandle, "SN", vpd_sn, sizeof vpd_sn) == CNA_STATUS_SUCCESS && vpd_sn[0])
            std::memcpy(sn, vpd_sn, kSerialSize);
    }
    for (size_t i = 0; i < kSerialSize - 1 && sn[i]; ++i) {
        if (!std::isprint(static_cast<unsigned char>(sn[i]))) {
            std::memset(sn, 0, kSerialSize);
            std::strcpy(sn, "invalid sn");
            break;
        }
    }
    sn[kSerialSize - 1] = '\0';
    return sn;
}

namespace {

// The identity of a converged port found by a scan.
cna_port_data scanned_identity(const Probe& p, WQ_UINT32 instance, CNA_UINT32 portNo, const CNA_MACADDR& flash,
                               const CNA_MACADDR& clp, const CNA_WWN& wwpn, int handle) {
    cna_port_data id{};
    safeStrCpy(reinterpret_cast<char*>(id.serialNo), p.serial, kSerialSize);
    id.portPhysAddr = flash;
    id.portCurrAddr = zero_mac(clp) ? flash : clp;
    id.wwpn = wwpn;
    id.deviceInstance = instance;
    id.deviceID = kConvergedPortId;
    id.devicePortNo = portNo;
    id.deviceHandle = handle;
    id.accessMode = CNA_ACCESS_MODE_WQ;
    return id;
}

// The identity of a cached converged port opened on `handle`.
cna_port_data cached_identity(const CacheCNAPort& c, int handle) {
    cna_port_data id{};
    safeStrCpy(reinterpret_cast<char*>(id.serialNo), reinterpret_cast<const char*>(c.DeviceNodeProperty.SerialNumber),
               kSerialSize);
    id.portPhysAddr = c.CnaFlashMacAddr;
    id.portCurrAddr = c.CnaCurrentMacAddr;
    std::memcpy(id.wwpn.Data, c.DevicePortProperty.WWN, 8);
    id.deviceInstance = c.bus_instance;
    id.deviceID = kConvergedPortId;
    id.devicePortNo = c.PortNumber;
    id.deviceHandle = handle;
    id.accessMode = CNA_ACCESS_MODE_WQ;
    return id;
}

CNA_WWN port0_wwn(int handle, bool& ok) {
    DEVICEPORTPROPERTY prop{};
    ok = wqWQGetHbaDevicePortProperty(handle, 0, &prop) == WQ_STATUS_SUCCESS;
    CNA_WWN w{};
    if (ok) std::memcpy(w.Data, prop.WWN, 8);
    return w;
}

// Serial numbers met by a scan: instances of one adapter follow each other,
// and an adapter met again (its second function seen as a new adapter)
// continues at the next port.
class SerialBook {
public:
    SerialBook() { last_.assign(kSerialSize - 1, 'Z'); }
    // The port number the instance starts at, or -1 to keep counting.
    int next(const char* serial, CNA_UINT32 start_port, WQ_UINT32 instance, const char* model) {
        if (serial == last_) return -1;
        // An adapter met before continues at its next port; the last serial
        // number stays the one that started a new adapter.
        for (const auto& [known, first_instance] : seen_)
            if (known == serial) {
                CNA_LOG_DEBUG("Duplicate Adapter(thisDevIndex=%d, matchDevIndex=%d) serialNo = \"%s\", model=%s",
                              static_cast<int>(instance), static_cast<int>(first_instance), serial, model);
                return static_cast<int>(start_port + 1);
            }
        CNA_LOG_DEBUG("New Adapter(devIndex=%d) serialNoChange from \"%s\" to \"%s\", model=%s",
                      static_cast<int>(instance), last_.c_str(), serial, model);
        if (seen_.size() < kInstances) seen_.emplace_back(serial, instance);
        last_ = serial;
        return static_cast<int>(start_port);
    }

private:
    std::string last_;
    std::vector<std::pair<std::string, WQ_UINT32>> seen_;  // serial, first instance
};

// What a scan that found nothing answers: the failure of the last MAC read,
// except that a port number past the adapter's two (an adapter's third
// function) only means the MAC is not there.
CNA_STATUS not_found_status(CNA_STATUS last_read) {
    return last_read == CNA_STATUS_SUCCESS || last_read == CNA_STATUS_OUT_OF_RANGE ? CNA_STATUS_NOT_FOUND : last_read;
}

// The adapter's port count: the node record of its first converged
// instance.
CNA_STATUS adapter_port_count(const cna_adapter_data& adapter, CNA_UINT32& count) {
    for (WQ_UINT32 i = 0; i < kInstances; ++i) {
        Probe p;
        if (probe(i, p) && same_serial(p.serial, adapter.serialNo)) {
            count = p.node.NumberOfPorts;
            return CNA_STATUS_SUCCESS;
        }
    }
    return CNA_STATUS_SYSTEM_ERROR;
}

}  // namespace

CNA_STATUS getWQPortIndex(CNA_HANDLE portHandle, CNA_UINT32* pPortDevice, CNA_UINT32* pPortIndex) {
    cna_port_data* port = nullptr;
    if (cnaParsePortHandle(portHandle, &port) != CNA_STATUS_SUCCESS || !port) return CNA_STATUS_INVALID_HANDLE;
    cna_port_data id;
    {
        ProcessLockGuard lock;
        id = *port;
    }
    if (cnaIsCacheDataMode()) {
        const CacheCNAPort* c = FindCacheCNAPortByMacAddr(id.portPhysAddr);
        if (!c) c = FindCacheCNAPortBySNAndPortNumber(reinterpret_cast<const char*>(id.serialNo), id.devicePortNo);
        if (c) {
            if (pPortDevice) *pPortDevice = c->bus_instance;
            if (pPortIndex) *pPortIndex = c->PortNumber;
            return CNA_STATUS_SUCCESS;
        }
    }
    CNA_STATUS result = check_identity(id);
    if (result == CNA_STATUS_INVALID_HANDLE) {
        Refound f;
        result = refind(id, false, f);
        if (result == CNA_STATUS_SUCCESS) {
            ProcessLockGuard lock;
            port->deviceInstance = f.instance;
            port->devicePortNo = f.portNo;
            id.deviceInstance = f.instance;
            id.devicePortNo = f.portNo;
        }
    }
    if (result != CNA_STATUS_SUCCESS) return result;
    if (pPortDevice) *pPortDevice = id.deviceInstance;
    if (pPortIndex) *pPortIndex = id.devicePortNo;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetPortDeviceHandle(CNA_HANDLE portHandle, int* deviceHandle) {
    cna_port_data* port = nullptr;
    if (cnaParsePortHandle(portHandle, &port) != CNA_STATUS_SUCCESS || !port) {
        CNA_LOG_DEBUG("wqGetPortDeviceHandle() - invalid handle");
        return CNA_STATUS_INVALID_HANDLE;
    }
    // Device numbers are reused once closed: a check that passed on a copy
    // taken before another thread replaced the device may have seen a new
    // device under the old number. The answer is only the device the handle
    // still keeps; otherwise the check runs again on the current one.
    constexpr int kAttempts = 4;
    CNA_STATUS result = CNA_STATUS_INVALID_HANDLE;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        cna_port_data id;
        {
            ProcessLockGuard lock;
            id = *port;
        }
        result = check_identity(id);
        if (result == CNA_STATUS_INVALID_HANDLE) {
            Refound f;
            result = refind(id, true, f);
            if (result != CNA_STATUS_SUCCESS) return result;
            int replaced = 0;
            {
                // The identity changes under the lock; a thread that re-found
                // the port first wins and this device goes.
                ProcessLockGuard lock;
                if (port->deviceHandle == id.deviceHandle) {
                    replaced = port->deviceHandle;
                    port->deviceHandle = f.handle;
                    port->deviceInstance = f.instance;
                    port->devicePortNo = f.portNo;
                } else {
                    replaced = f.handle;
                }
                id.deviceHandle = port->deviceHandle;
            }
            if (replaced) wqWQCloseDevice(replaced);
            if (deviceHandle) *deviceHandle = id.deviceHandle;
            return CNA_STATUS_SUCCESS;
        }
        ProcessLockGuard lock;
        if (port->deviceHandle == id.deviceHandle) {
            if (result != CNA_STATUS_SUCCESS) return result;
            if (deviceHandle) *deviceHandle = id.deviceHandle;
            return CNA_STATUS_SUCCESS;
        }
        // Replaced meanwhile: a failed read may have met the old number
        // closed, or reused and closed again, by another thread.
    }
    return result == CNA_STATUS_SUCCESS ? CNA_STATUS_INVALID_HANDLE : result;
}

CNA_STATUS wqOpenPortByPhysMACAddr(CNA_MACADDR macAddr, PCNA_HANDLE portHandle) {
    if (!portHandle) return CNA_STATUS_INVALID_PARAM;
    if (cnaIsCacheDataMode()) {
        if (const CacheCNAPort* c = FindCacheCNAPortByMacAddr(macAddr)) {
            if (!c->isAnEthernetAdapter) return CNA_STATUS_NOT_FOUND;
            int h = 0;
            if (wqWQOpenDevice(c->bus_instance, &h) == WQ_STATUS_SUCCESS) {
                cna_port_data id = cached_identity(*c, h);
                CNA_STATUS s = cnaCreatePortHandle(portHandle, &id);
                if (s != CNA_STATUS_SUCCESS) wqWQCloseDevice(h);
                return s;
            }
        }
    }
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    // The second pass starts each adapter at port 1: an adapter that shows
    // one instance may hold the MAC asked for as its port-1 address.
    for (CNA_UINT32 start_port : {0u, 1u}) {
        wqWQFindAllInstances();
        SerialBook book;
        CNA_UINT32 counter = start_port;
        for (WQ_UINT32 i = 0; i < kInstances; ++i) {
            Probe p;
            if (!probe(i, p)) {
                if (p.open_status != WQ_STATUS_SUCCESS)
                    CNA_LOG_DEBUG("cnaOpenPortByPhysMACAddr::wqWQOpenDevice() ***No Device At Instance=%d",
                                  static_cast<int>(i));
                continue;
            }
            const int first = book.next(p.serial, start_port, i, p.node.Model);
            if (first >= 0) counter = static_cast<CNA_UINT32>(first);
            bool wwn_ok = false;
            const CNA_WWN wwpn = port0_wwn(p.device.get(), wwn_ok);
            if (!wwn_ok) CNA_LOG_DEBUG("wqWQGetHbaDevicePortProperty(%d) failed", static_cast<int>(i));
            CNA_MACADDR flash{}, clp{};
            status = wqGetDeviceFlashMacAddrs(p.device.get(), counter, &flash, &clp);
            if (status == CNA_STATUS_SUCCESS && same_mac(flash, macAddr)) {
                cna_port_data id = scanned_identity(p, i, counter, flash, clp, wwpn, p.device.get());
                status = cnaCreatePortHandle(portHandle, &id);
                if (status == CNA_STATUS_SUCCESS) {
                    p.device.release();
                    return status;
                }
            }
            ++counter;
        }
    }
    return not_found_status(status);
}

CNA_STATUS wqOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle) {
    if (!portHandle) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* adapter = nullptr;
    const CNA_STATUS parsed = cnaParseAdapterHandle(adapterHandle, &adapter);
    if (cnaIsCacheDataMode()) {
        if (parsed != CNA_STATUS_SUCCESS || !adapter) return CNA_STATUS_INVALID_HANDLE;
        if (const CacheCNAPort* c = FindCacheCNAPortBySNAndPortIndex(adapter->serialNo, portIndex)) {
            if (!c->isAnEthernetAdapter) return CNA_STATUS_NOT_FOUND;
            int h = 0;
            if (wqWQOpenDevice(c->bus_instance, &h) != WQ_STATUS_SUCCESS) return CNA_STATUS_SYSTEM_ERROR;
            cna_port_data id = cached_identity(*c, h);
            CNA_STATUS s = cnaCreatePortHandle(portHandle, &id);
            if (s != CNA_STATUS_SUCCESS) wqWQCloseDevice(h);
            return s;
        }
    }
    if (parsed != CNA_STATUS_SUCCESS || !adapter) return CNA_STATUS_INVALID_HANDLE;
    char serial[kSerialSize] = {};
    safeStrCpy(serial, adapter->serialNo, sizeof serial);
    CNA_UINT32 port_count = 0;
    if (CNA_STATUS s = adapter_port_count(*adapter, port_count)) {
        CNA_LOG_ERROR("cnaGetAdapterProperties() failed with error %lu:%s", static_cast<unsigned long>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    if (portIndex >= port_count) {
        CNA_LOG_ERROR("cnaOpenPortByAdapter() index %u does not match portcount %u", portIndex, port_count);
        return CNA_STATUS_NOT_FOUND;
    }

    wqWQFindAllInstances();
    CNA_STATUS last_read = CNA_STATUS_SUCCESS;
    bool have_fallback = false;
    cna_port_data fallback{};
    Device fallback_device;
    CNA_UINT32 counter = 0;
    for (WQ_UINT32 i = 0; i < kInstances; ++i) {
        Probe p;
        if (!probe(i, p)) {
            if (p.open_status != WQ_STATUS_SUCCESS) {
                CNA_LOG_DEBUG("wqWQOpenDevice(%d) failed with error %d:%s", static_cast<int>(i),
                              static_cast<int>(p.open_status), wqWQGetErrorString(p.open_status));
            } else if (p.node_status != WQ_STATUS_SUCCESS) {
                CNA_LOG_DEBUG("wqWQGetHbaDeviceNodeProperty( %d ) failed with error %d:%s", static_cast<int>(i),
                              static_cast<int>(p.node_status), wqWQGetErrorString(p.node_status));
            }
            continue;
        }
        if (!same_serial(p.serial, serial)) continue;
        if (counter == portIndex || counter + 1 == portIndex) {
            bool wwn_ok = false;
            const CNA_WWN wwpn = port0_wwn(p.device.get(), wwn_ok);
            CNA_MACADDR flash{}, clp{};
            if (counter == portIndex && wwn_ok) {
                last_read = wqGetDeviceFlashMacAddrs(p.device.get(), counter, &flash, &clp);
                if (last_read == CNA_STATUS_SUCCESS) {
                    cna_port_data id = scanned_identity(p, i, counter, flash, clp, wwpn, p.device.get());
                    CNA_STATUS s = cnaCreatePortHandle(portHandle, &id);
                    if (s == CNA_STATUS_SUCCESS) p.device.release();
                    return s;
                }
            }
            // This function's own port could not be read, or the port asked
            // for is the next one: its flash MAC stands in for the port.
            if (!have_fallback && wwn_ok) {
                last_read = wqGetDevicePhysMacAddr(p.device.get(), counter + 1, &flash);
                if (last_read == CNA_STATUS_SUCCESS) {
                    const CNA_MACADDR none{};
                    fallback = scanned_identity(p, i, counter + 1, flash, none, wwpn, p.device.get());
                    fallback.portCurrAddr = none;
                    if (counter == portIndex) fallback.deviceID = 0;
                    fallback_device.reset(p.device.release());
                    have_fallback = true;
                } else {
                    CNA_LOG_ERROR("wqGetDevicePhysMacAddr() failed with (count%s=%d; portIndex=%d) error %lu:%s",
                                  counter == portIndex ? "" : "+1", static_cast<int>(counter + 1),
                                  static_cast<int>(portIndex), static_cast<unsigned long>(last_read),
                                  cnaGetStatusDescription(last_read));
                }
            }
        }
        ++counter;
    }
    if (have_fallback) {
        CNA_STATUS s = cnaCreatePortHandle(portHandle, &fallback);
        if (s == CNA_STATUS_SUCCESS) fallback_device.release();
        return s;
    }
    return not_found_status(last_read);
}

CNA_STATUS wqOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle) {
    if (!portHandle) return CNA_STATUS_INVALID_PARAM;
    wqWQFindAllInstances();
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    std::string last;
    CNA_UINT32 counter = 0;
    for (WQ_UINT32 i = 0; i < kInstances; ++i) {
        Probe p;
        if (!probe(i, p)) continue;
        if (last != p.serial) {
            last = p.serial;
            counter = 0;
        }
        bool wwn_ok = false;
        const CNA_WWN wwpn = port0_wwn(p.device.get(), wwn_ok);
        if (wwn_ok && std::memcmp(wwpn.Data, portWWN.Data, 8) == 0) {
            CNA_MACADDR flash{}, clp{};
            status = wqGetDeviceFlashMacAddrs(p.device.get(), counter, &flash, &clp);
            if (status == CNA_STATUS_SUCCESS) {
                cna_port_data id = scanned_identity(p, i, counter, flash, clp, wwpn, p.device.get());
                status = cnaCreatePortHandle(portHandle, &id);
                if (status == CNA_STATUS_SUCCESS) p.device.release();
                return status;
            }
            CNA_LOG_ERROR("wqGetDevicePhysMacAddr() failed with error %lu:%s", static_cast<unsigned long>(status),
                          cnaGetStatusDescription(status));
        }
        ++counter;
    }
    return not_found_status(status);
}

CNA_STATUS wqClosePort(CNA_HANDLE portHandle) {
    int device = 0;
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &device)) {
        // The port is gone, but the device the handle opened is still this
        // process's to close.
        cna_port_data id{};
        if (cnaCopyPortHandleData(portHandle, &id) == CNA_STATUS_SUCCESS && id.deviceHandle)
            wqWQCloseDevice(id.deviceHandle);
        cnaDeleteHandle(portHandle);
        return s;
    }
    if (device) wqWQCloseDevice(device);
    return cnaDeleteHandle(portHandle);
}

CNA_STATUS wqInitPortIdentifiers(void) {
    // In cache mode the cache rebuild numbers the ports.
    if (cnaIsCacheDataMode()) return CNA_STATUS_SUCCESS;
    wqWQFindAllInstances();
    SerialBook book;
    CNA_UINT32 counter = 0;
    for (WQ_UINT32 i = 0; i < kInstances; ++i) {
        Probe p;
        if (!probe(i, p)) continue;
        const int first = book.next(p.serial, 0, i, p.node.Model);
        if (first >= 0) counter = static_cast<CNA_UINT32>(first);
        CNA_MACADDR mac{};
        if (CNA_STATUS s = wqGetDevicePhysMacAddr(p.device.get(), counter, &mac))
            CNA_LOG_DEBUG("wqGetDevicePhysMacAddr() failed with error %lu:%s", static_cast<unsigned long>(s),
                          cnaGetStatusDescription(s));
        else
            getPortID(p.serial, mac);
        ++counter;
    }
    return CNA_STATUS_SUCCESS;
}
