/*
 * Fills gaps in a cached adapter's identity before an update relies on it. Values already marked
 * as read cost nothing; otherwise one driver handle is opened and serves whichever reads are due.
 * Results go into the cache record first and then into its adapter properties. A failed read
 * returns at once, so subsystem IDs stored earlier in the same call stay even if the model then
 * fails.
 */
#include "cna_update_identity.h"

#include "cna/cna_adapter.h"
#include "cna/cna_flash_steps.h"
#include "cna/cna_log.h"
#include "cna/cna_refresh.h"
#include "cna/cna_status.h"
#include "driver/vn_flash.h"
#include "driver/vntools.h"

#include <cstring>

namespace cnaflash {

CNA_STATUS ensure_update_identity(CacheCNAPort& rec, const char* who, bool model) {
    // From here on the flag means "wanted and still missing", so a model read earlier does not
    // cause a handle to be opened.
    model = model && !rec.ModelRead;
    if (rec.SubsysIDsRead && !model) return CNA_STATUS_SUCCESS;
    const char* ifname = reinterpret_cast<const char*>(rec.WMI_GuidInstName);
    ToolHandle th;
    if (VN_STATUS vs = th.open(ifname)) {
        CNA_LOG_ERROR("%scna_open_handle(%s) failed with error %u", who, ifname, vs);
        return cnaVNStatusToCNAStatus(vs);
    }
    CNA_ADAPTER_PROPERTIES& p = rec.CnaAdapterProperty;
    if (!rec.SubsysIDsRead) {
        VN_UINT32 ssys = 0;
        if (VN_STATUS vs = vn_get_ssys_id(th.h, &ssys)) {
            CNA_LOG_ERROR("%sthe subsystem IDs of %s could not be read (error %u): the update is refused", who,
                          ifname, vs);
            return CNA_STATUS_FLASH_READ_ERROR;
        }
        cna::put_mk_subsystem_ids(rec, ssys);
        const CHIPPROPERTY& chip = rec.DeviceChipProperty;
        p.SubVendorID = chip.SubVendorID;
        cna::report_device_ids(chip.DeviceID, chip.SubVendorID, chip.SubSystemID, p.DeviceID, p.SubSystemID);
        CNA_LOG_INFO("%ssubsystem IDs of %s read again: %04x:%04x", who, ifname, p.SubVendorID, p.SubSystemID);
    }
    if (model) {
        VN_UINT8 text[VN_VPD_FIELD_SIZE] = {};
        if (VN_STATUS vs = vn_get_adapter_model(th.h, text)) {
            CNA_LOG_ERROR("%sthe model of %s could not be read (error %u): the update is refused", who, ifname, vs);
            return CNA_STATUS_FLASH_READ_ERROR;
        }
        cna::put_mk_model(rec, text, sizeof text);
        std::memset(p.Model, 0, sizeof p.Model);
        // The field was cleared and at most its size less one is copied, so the text stays
        // terminated even when the model is cut short.
        std::memcpy(p.Model, rec.DeviceNodeProperty.Model, strnlen(rec.DeviceNodeProperty.Model, sizeof p.Model - 1));
        CNA_LOG_INFO("%smodel of %s read again: %s", who, ifname, p.Model);
    }
    return CNA_STATUS_SUCCESS;
}

}  // namespace cnaflash
