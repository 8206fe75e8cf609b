// Growable array of fixed-size elements stored by value.
#pragma once

#include <cstdint>

struct CFI_LISTM {
    uint64_t count;        // elements stored
    uint64_t capacity;     // elements the storage holds
    uint64_t growStep;     // elements added when the list grows
    uint64_t elementSize;  // bytes per element
    void* data;            // capacity * elementSize bytes, owned by the list
};
static_assert(sizeof(CFI_LISTM) == 40, "CFI_LISTM layout");

// Zeroes the record, stores the sizes and allocates the storage (not cleared).
// Running out of memory ends the program with return code 101.
CFI_LISTM* cfi_listm_init(CFI_LISTM* list, uint64_t capacity, uint64_t growStep, uint64_t elementSize);
// Appends a copy of elementSize bytes; grows first when the append would fill the list.
CFI_LISTM* nlistm_append(CFI_LISTM* list, const void* element);
// Grows (never shrinks) to newCapacity elements, zero-filling the new part; returns the capacity.
uint64_t nlistm_resize(CFI_LISTM* list, uint64_t newCapacity);
// Zero-fills `element`, then copies element `index` into it: 1, or 0 when there is none.
int cfi_listm_get_node_at_idx(CFI_LISTM* list, void* element, uint64_t index);
uint64_t cfi_nlistm_get_size(CFI_LISTM* list);
// Frees the texts of CFGN_NAME_VALUE elements (lists of another element size
// keep theirs), the storage, and zeroes the record.
void cfi_listm_free(CFI_LISTM* list);

// Leak-check hooks; they do nothing.
int CORE_set_dump_leaks_on_eny_exit();
int CORE_dump_leaks(const char* text);
