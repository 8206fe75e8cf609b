// Lowest helpers of the command-line program: memory, hexadecimal text,
// answers, source base names, durations, stopwatches, mini-dump levels.
#pragma once

#include <cstddef>
#include <cstdint>

// malloc with traced failures; size 0 gives nullptr. Release with free().
void* Core_Malloc(size_t size);
void* Coren_ZMalloc(size_t size);

// Up to 8 hex digits, right-aligned; 9+ characters set *error to 1 and give 0.
// *error is only written on failure (callers clear it first).
uint32_t COREN_hex_to_bin_uint32(const char* text, uint32_t* error);
// "0x"/"0X" plus 1..8 hex digits: value stored, 0; otherwise 100 (value 0).
int COREN_verifyRestrictedHexStr(const char* text, uint32_t* value);
int COREN_only_hex_chars(const char* text);
int COREN_get_char_count_in_string(const char* text, char c);

// Answer tests on a typed line, case ignored.
int Coren_utils_theAnswerIsYES(const char* text);
int Coren_utils_theAnswerIsNO(const char* text);
int Coren_utils_theAnswerIsCANCEL(const char* text);

// The part after the last '/' or '\\' (points into `path`); "" for a missing path.
const char* Coren_utils_get_file_strip_path(const char* path);

// Duration as "1 day 2 hours 3 minutes 4 seconds" (see the rules in core.cpp);
// at most size - 1 characters are written. 64 bytes hold every duration.
void COREN_format_secs(uint64_t seconds, char* buffer, size_t size = 64);
// Local time "%a %b %d, %Y %I:%M:%S %p", at most size - 2 characters.
void COREN_getCurrentTime(char* buffer, int size);

// Two process-wide stopwatches (A and B), whole seconds.
void utime_start();
void utime_startB();
void utime_print_since_startD(const char* label);

// Firmware mini-dump level <-> capture mask: direction 1 level to mask,
// any other mask to level. 0, or 100 for a missing pointer or unknown value.
int cfi_MiniDump_Level_to_MASK(int* level, int* mask, int direction);
