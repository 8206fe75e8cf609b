// One port's whole property record, and the per-port reads that go with it:
// interface name and current address.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_status.h"
#include "cna/cna_types.h"

// Fills the record from the port cache or the port's back end, leaving the
// fields no getter writes as the caller set them. 0, or the first getter
// failure; a getter whose setting the port does not offer is no failure.
CNA_STATUS cnaGetPortPropertiesV2(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaGetPortProperties(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties);
CNA_STATUS cnaGetIfName(CNA_HANDLE portHandle, char* ifName, CNA_UINT32 ifNameSize, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaGetCurrentAddress(CNA_HANDLE portHandle, CNA_MACADDR* macAddr, CNA_BOOLEAN forceNonCache);

namespace cna {
// Folds one getter's status into a snapshot's: the first failure stays;
// "not supported" answers are skipped.
inline CNA_STATUS fold_snapshot_status(CNA_STATUS sofar, CNA_STATUS next) {
    if (sofar != 0 || cnaStatusMeansNotSupported(next)) return sofar;
    return next;
}
}  // namespace cna
