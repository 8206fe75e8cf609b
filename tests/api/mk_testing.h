// mk port identities and handles for the tests of the mk back end: a port of
// the simulated host named by its interface and chip.
#pragma once

#include "cna/cna_handles.h"
#include "cna/cna_port_records.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mktest {

inline cna_port_data mk_port(const char* ifName, CNA_UINT16 deviceID, CNA_UINT32 portNo = 0,
                             CNA_UINT8 mode = CNA_ACCESS_MODE_MK) {
    cna_port_data d{};
    std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", ifName);
    d.deviceID = deviceID;
    d.devicePortNo = portNo;
    d.accessMode = mode;
    return d;
}

// A port handle of that identity (the API library loaded).
inline CNA_HANDLE mk_handle(const cna_port_data& d) {
    cna_port_data copy = d;
    CNA_HANDLE h = 0;
    EXPECT_EQ(cnaCreatePortHandle(&h, &copy), 0u);
    return h;
}

inline CNA_HANDLE mk_handle(const char* ifName, CNA_UINT16 deviceID, CNA_UINT8 mode = CNA_ACCESS_MODE_MK) {
    return mk_handle(mk_port(ifName, deviceID, 0, mode));
}

}  // namespace mktest
