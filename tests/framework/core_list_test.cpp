// Growable list.
#include "framework/cfi_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Item {
    uint64_t a, b, c;  // not the size of a name/value element
};

TEST(CoreList, GrowsBeforeTheAppendThatWouldFillIt) {
    CFI_LISTM list;
    // The arguments are the starting capacity, the growth step and the element size. The loop
    // stops at 249 elements, one short of full.
    cfi_listm_init(&list, 250, 100, sizeof(Item));
    for (uint64_t i = 0; i < 249; ++i) {
        Item it{i, i * 2, 0};
        nlistm_append(&list, &it);
    }
    EXPECT_EQ(list.capacity, 250u);
    Item it{249, 0, 0};
    nlistm_append(&list, &it);
    // The 250th append would fill the list, so it grows by 100 first and one slot stays free.
    EXPECT_EQ(list.capacity, 350u);
    EXPECT_EQ(cfi_nlistm_get_size(&list), 250u);
    // These 100 appends bring the count to 350. The last of them would fill the list again, hence
    // 450.
    for (uint64_t i = 250; i < 350; ++i) nlistm_append(&list, &it);
    EXPECT_EQ(list.capacity, 450u);

    Item out;
    // Read after two growths, so it also shows that earlier elements survive them.
    ASSERT_EQ(cfi_listm_get_node_at_idx(&list, &out, 123), 1);
    EXPECT_EQ(out.a, 123u);
    EXPECT_EQ(out.b, 246u);
    cfi_listm_free(&list);
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.count, 0u);
}

TEST(CoreList, IndexOutOfRangeGivesZeroAndAZeroFilledElement) {
    CFI_LISTM list;
    cfi_listm_init(&list, 4, 2, sizeof(Item));
    Item out;
    // Filled with a pattern first, so zeros afterwards must come from the call.
    std::memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(cfi_listm_get_node_at_idx(&list, &out, 0), 0);  // empty
    EXPECT_EQ(out.a, 0u);
    Item it{7, 7, 7};
    nlistm_append(&list, &it);
    std::memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(cfi_listm_get_node_at_idx(&list, &out, 1), 0);  // index == count
    EXPECT_EQ(out.c, 0u);
    cfi_listm_free(&list);
}

TEST(CoreList, ResizeNeverShrinksAndZeroFillsTheNewPart) {
    CFI_LISTM list;
    cfi_listm_init(&list, 2, 1, sizeof(Item));
    // The return value is the capacity in force: a smaller request leaves it at 2.
    EXPECT_EQ(nlistm_resize(&list, 1), 2u);
    EXPECT_EQ(nlistm_resize(&list, 10), 10u);
    // Taken after the last resize, since growing may move the block.
    const auto* bytes = static_cast<const unsigned char*>(list.data);
    for (size_t i = 2 * sizeof(Item); i < 10 * sizeof(Item); ++i) ASSERT_EQ(bytes[i], 0u);
    cfi_listm_free(&list);
    EXPECT_EQ(CORE_set_dump_leaks_on_eny_exit(), 0);
    EXPECT_EQ(CORE_dump_leaks("x"), 0);
}

}  // namespace
