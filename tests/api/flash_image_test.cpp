/*
 * Hands the three supported-adapter queries 256 bytes that hold no usable image and checks which
 * status each gives for unreadable data, a missing chip list and other missing outputs.
 */
#include "cna/cna_flash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FlashImageApi, SupportedAdaptersMapTheLibraryStatus) {
    std::vector<CNA_UINT8> garbage(256, 0x5A);
    CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY* list = nullptr;
    // Preset to 9 so that the zero expected after the failed query shows the call cleared it.
    CNA_UINT32 count = 9;
    char* chips = nullptr;
    EXPECT_EQ(cnaGetFlashImageSupportedAdapters(&list, &count, garbage.data(), 256), 67u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(cnaGetFlashImageSupportedAdaptersV2(&list, &count, &chips, garbage.data(), 256), 67u);
    EXPECT_EQ(cnaGetFlashImageSupportedAdaptersV3(&list, &count, nullptr, garbage.data(), 256), 49u);
    EXPECT_EQ(cnaGetFlashImageSupportedAdapters(nullptr, &count, garbage.data(), 256), 1u);
    EXPECT_EQ(cnaGetFlashImageSupportedAdaptersV3(&list, nullptr, &chips, garbage.data(), 256), 1u);
}

}  // namespace
