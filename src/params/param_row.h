// Row building and the per-row read and set handlers shared by the port and
// adapter parameter tables.
#pragma once

#include "framework/cfi_parser.h"
#include "framework/cfi_row.h"

// A named parameter row: flags 0, last field 1.
constexpr CFI_PARAM_ROW params_row(int32_t id, const char* name, const char* keyword, const char* text, int32_t type,
                                   uint64_t group, CFI_READ_FN read, CFI_SET_FN set, CFI_CHECK_FN check,
                                   CFI_PUT_FN put, CFI_GET_FN get, CFI_PARAM_ACTION_FN action = nullptr) {
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = name;
    r.keyword = keyword ? keyword : name;
    r.text = text;
    r.valueType = type;
    r.read = read;
    r.set = set;
    r.check = check;
    r.put = put;
    r.get = get;
    r.paramAction = action;
    r.groupMask = group;
    r.flags = 0;
    r.flags2 = 1;
    return r;
}

// Prompts for the row's value, stores it and checks it.
template <auto& Table, int Row>
int params_read_row() {
    return static_cast<int>(cfi_FW_readParamValue(Table, Row));
}
// Stores a text into the row's cell by the row's value type.
template <auto& Table, int Row>
int params_set_row(const char* text) {
    return cfi_FW_SetParam(text, Table[Row].valueType, &Table[Row].value);
}
