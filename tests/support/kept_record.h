// Binding a copy of an upward record for tests: the copy is kept alive
// until the next bind, and a refused record ends the test program.
#pragma once

#include <cstdlib>
#include <memory>

template <typename Record>
void bind_kept_copy(std::unique_ptr<Record>& kept, const Record& record, bool (*bind)(const Record*)) {
    auto copy = std::make_unique<Record>(record);
    if (!bind(copy.get())) std::abort();
    kept = std::move(copy);
}
