// The API's calls about an image alone, with no adapter: which adapters it
// serves. The flash-update library does the work; its status is mapped.
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_vnfu.h"

namespace {

VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY** as_library(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** list) {
    // Same layout: the library's array is handed to the caller as it is.
    return reinterpret_cast<VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY**>(list);
}

}  // namespace

CNA_STATUS cnaGetFlashImageSupportedAdapters(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                             CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize) {
    if (!cardList || !cardCount) return CNA_STATUS_INVALID_PARAM;
    cnaVNFUInit();
    return cnaVNFUStatusToCNAStatus(
        vnfuGetFirmwareImageSupportedAdapters(as_library(cardList), cardCount, imageBuffer, imageBufferSize));
}

CNA_STATUS cnaGetFlashImageSupportedAdaptersV2(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                               char** chipIDs, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize) {
    if (!cardList || !cardCount) return CNA_STATUS_INVALID_PARAM;
    cnaVNFUInit();
    return cnaVNFUStatusToCNAStatus(vnfuGetFirmwareImageSupportedAdaptersV2(as_library(cardList), cardCount, chipIDs,
                                                                            imageBuffer, imageBufferSize));
}

CNA_STATUS cnaGetFlashImageSupportedAdaptersV3(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                               char** chipIDs, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize) {
    if (!cardList || !cardCount) return CNA_STATUS_INVALID_PARAM;
    cnaVNFUInit();
    return cnaVNFUStatusToCNAStatus(vnfuGetFirmwareImageSupportedAdaptersV3(as_library(cardList), cardCount, chipIDs,
                                                                            imageBuffer, imageBufferSize));
}
