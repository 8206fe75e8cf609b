// The API's option mask.
#pragma once

#include "cna/cna_types.h"

typedef struct CNA_API_FEATURES {
    CNA_UINT32 bitmask1;
} CNA_API_FEATURES;
static_assert(sizeof(CNA_API_FEATURES) == 4);

enum : CNA_UINT32 {
    CNA_API_FEATURE_BM1_SUPPRESS_KESTRA = 0x01,
    CNA_API_FEATURE_BM1_ALLOW_WQM = 0x02,  // the storage-management library may be loaded
    CNA_API_FEATURES_DEFAULT = 0x02,
};

// NULL gives 1; the mask is 2 until first set and survives frees and loads.
CNA_STATUS cnaGetAPIFeatures(CNA_API_FEATURES* features);
CNA_STATUS cnaSetAPIFeatures(CNA_API_FEATURES features);
