// The API's VPD calls on a buffer the caller read: one keyword's value, or
// the whole VPD as a list of entries with descriptions.
#pragma once

#include "cna/cna_types.h"

#include <cstddef>

typedef struct CNA_VPD_ENTRY {
    CNA_INT8 Tag[4];            // keyword, or "00" for the identifier string
    CNA_INT8 FieldData[128];    // value as text
    CNA_INT8 Description[81];
} CNA_VPD_ENTRY;

typedef struct CNA_VPD_INFO {
    CNA_UINT32 NumEntries;
    CNA_VPD_ENTRY Entries[30];
} CNA_VPD_INFO;
static_assert(sizeof(CNA_VPD_ENTRY) == 213 && sizeof(CNA_VPD_INFO) == 6396);

// 0 found; 5 not found; 47 no start or end tag; 1 null buffer or output.
CNA_STATUS cnaGetVpdFieldFromBuf(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, const char* keyword, char* out,
                                 CNA_UINT32 outSize);
// 0; 47 no start or end tag (record untouched); 1 null buffer or record.
CNA_STATUS cnaGetVPDInfoFromBuf(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, CNA_VPD_INFO* info);
CNA_BOOLEAN cnaIsVPDTagAlreadyDiscovered(const CNA_VPD_INFO* info, const char* tag);
const char* cnaGetVPDFieldDescripton(const char* keyword);
// 0 found, 47 not found, 1 null buffer; the end-tag check gives its position.
CNA_STATUS cnaVerifyVpdStartTag(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize);
CNA_STATUS cnaVerifyVpdEndTag2(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, CNA_UINT32* position);
