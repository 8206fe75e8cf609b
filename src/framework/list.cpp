// Growable list of fixed-size elements.
#include "framework/cfi_list.h"

#include "framework/cfgn.h"
#include "framework/cfi_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Ends the process with code 101, so callers go on without testing for failure. The message is
// built in a small stack buffer and needs no heap.
[[noreturn]] void out_of_memory(uint64_t bytes) {
    char line[96];
    std::snprintf(line, sizeof line, "Unable to allocate memory for size %u\n",
                  static_cast<unsigned>(bytes));
    plat::console_write(2, line, std::strlen(line));
    CORE_onExit(101);
}

// capacity * elementSize, refusing sizes that would wrap.
bool storage_bytes(uint64_t capacity, uint64_t element_size, uint64_t& bytes) {
    // Dividing avoids the wrap that testing the product would suffer; an element size of 0 must
    // not reach the division.
    if (element_size != 0 && capacity > UINT64_MAX / element_size) return false;
    bytes = capacity * element_size;
    return true;
}

}  // namespace

CFI_LISTM* cfi_listm_init(CFI_LISTM* list, uint64_t capacity, uint64_t growStep,
                          uint64_t elementSize) {
    if (!list) return nullptr;
    std::memset(list, 0, sizeof *list);
    list->capacity = capacity;
    list->growStep = growStep;
    list->elementSize = elementSize;
    uint64_t bytes = 0;
    if (!storage_bytes(capacity, elementSize, bytes)) out_of_memory(UINT64_MAX);
    // At least one byte is requested, because malloc(0) may return null and would look like a
    // failure. The storage is not zeroed.
    list->data = std::malloc(bytes ? bytes : 1);
    if (!list->data) out_of_memory(bytes);
    return list;
}

// Grows only; a smaller or equal capacity changes nothing. The added bytes are zeroed. The block
// may move, so pointers into `data` do not survive a call.
uint64_t nlistm_resize(CFI_LISTM* list, uint64_t newCapacity) {
    if (!list) return 0;
    if (newCapacity <= list->capacity) return list->capacity;
    uint64_t old_bytes = 0, new_bytes = 0;
    storage_bytes(list->capacity, list->elementSize, old_bytes);
    if (!storage_bytes(newCapacity, list->elementSize, new_bytes)) out_of_memory(UINT64_MAX);
    void* grown = std::realloc(list->data, new_bytes ? new_bytes : 1);
    if (!grown) out_of_memory(new_bytes);
    std::memset(static_cast<char*>(grown) + old_bytes, 0, new_bytes - old_bytes);
    list->data = grown;
    list->capacity = newCapacity;
    return list->capacity;
}

CFI_LISTM* nlistm_append(CFI_LISTM* list, const void* element) {
    if (!list || !element) return list;
    // Grows one element early: with capacity 4, the fourth append already makes room. `element`
    // must not point into the list's own storage, which may move here.
    if (list->count + 1 >= list->capacity) {
        // A step of 0 would never make room; grow by one element at least.
        uint64_t step = list->growStep ? list->growStep : 1;
        nlistm_resize(list, list->capacity + step);
    }
    std::memcpy(static_cast<char*>(list->data) + list->count * list->elementSize, element,
                list->elementSize);
    ++list->count;
    return list;
}

int cfi_listm_get_node_at_idx(CFI_LISTM* list, void* element, uint64_t index) {
    if (!list || !element) return 0;
    // Cleared before the range check, so a bad index yields a zeroed element and 0.
    std::memset(element, 0, list->elementSize);
    if (list->count == 0 || index >= list->count) return 0;
    std::memcpy(element, static_cast<const char*>(list->data) + index * list->elementSize,
                list->elementSize);
    return 1;
}

uint64_t cfi_nlistm_get_size(CFI_LISTM* list) { return list ? list->count : 0; }

void cfi_listm_free(CFI_LISTM* list) {
    if (!list) return;
    // Needs the elements, so it runs before the storage is freed. The zeroed list must be
    // initialised again before reuse.
    cfgn_free_name_value_from_list(list);
    std::free(list->data);
    std::memset(list, 0, sizeof *list);
}

int CORE_set_dump_leaks_on_eny_exit() { return 0; }
int CORE_dump_leaks(const char*) { return 0; }
