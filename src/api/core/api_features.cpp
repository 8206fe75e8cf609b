// The API's option mask: 2 (storage library allowed) until first set.
#include "cna/cna_features.h"
#include "cna/cna_status.h"

#include <atomic>

namespace {
// Holds one process-wide option mask, read and replaced as a whole. The atomic lets threads do
// both without a lock; a set overwrites the previous bits instead of merging.
std::atomic<CNA_UINT32> gAPIFeatures_BM1{CNA_API_FEATURES_DEFAULT};
}

CNA_STATUS cnaGetAPIFeatures(CNA_API_FEATURES* features) {
    if (!features) return CNA_STATUS_INVALID_PARAM;
    *features = CNA_API_FEATURES{};
    features->bitmask1 = gAPIFeatures_BM1.load();
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaSetAPIFeatures(CNA_API_FEATURES features) {
    gAPIFeatures_BM1.store(features.bitmask1);
    return CNA_STATUS_SUCCESS;
}
