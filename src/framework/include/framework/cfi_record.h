// A record of functions that a lower layer runs of the layers above it,
// bound once at start-up with every member required.
#pragma once

// Ends the process: a layer ran before its record was bound, a fault of the
// program that no answer may hide. `what` names the record in the message.
[[noreturn]] void cfi_noRecordBound(const char* what);

// Every member of a record the program fills is checked when the program is
// built. Sanitizer builds do not fold a function's address into a constant,
// so there the check falls to the bind, which refuses a null member at
// start-up.
#if defined(__SANITIZE_ADDRESS__)
#define CFI_RECORD_COMPLETE(check) static_assert(true)
#else
#define CFI_RECORD_COMPLETE(check) static_assert(check)
#endif

template <typename Record>
class CFI_UPWARD_RECORD {
public:
    constexpr CFI_UPWARD_RECORD(bool (*complete)(const Record&), const char* what) : complete_(complete), what_(what) {}
    // Kept by pointer (it must outlive the run). False, and nothing bound,
    // for null or a record with a null member.
    [[nodiscard]] bool bind(const Record* record) {
        if (record == nullptr || !complete_(*record)) return false;
        bound_ = record;
        return true;
    }
    const Record& get() const {
        if (bound_ == nullptr) cfi_noRecordBound(what_);
        return *bound_;
    }
    void unbind() { bound_ = nullptr; }

private:
    bool (*complete_)(const Record&);
    const char* what_;
    const Record* bound_ = nullptr;
};
