// A NOR flash chip kept in <adapter_dir>/flash.bin, shared by the R4V SPI
// controller model and the Kestra/Vintra "flash" attribute.
//
// NOR rules: an erase sets a whole 64 KiB sector to 0xFF; programming only
// clears bits (new = old AND data).
//
// Files in the adapter folder:
//   flash.bin       the content (4 MiB)
//   flash_counters  "erases=N" and "programs=N" lines, counting operations
//   flash_ops       one line per operation: "erase 0xADDR", "program 0xADDR LEN";
//                   the lines of a run under the flash semaphore go in
//                   together (see hold_log)
//   flash_faults    one-shot faults, "<kind> <n>" a line: the operation after
//                   the next n of its kind is hit, then the line goes; a
//                   later line of the same kind counts from then on.
//                   Kinds: fail_erase and fail_program (the operation fails
//                   and changes nothing), bad_program (it reports success and
//                   changes nothing), refuse_wren (the R4V controller leaves
//                   write enable off once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::sim::nor {

constexpr uint32_t kFlashSize = 0x400000;
constexpr uint32_t kSectorSize = 0x10000;

std::string image_path(const std::string& adapter_dir);

// Bytes read (0 past the end), or a negative errno.
ssize_t read(const std::string& adapter_dir, uint64_t addr, void* buf, size_t len);
// 0, or -EIO when an injected fault hit (nothing changed).
int erase_sector(const std::string& adapter_dir, uint64_t addr);
int program(const std::string& adapter_dir, uint64_t addr, const void* data, size_t len);

// Takes one armed fault of `kind` if it is due now; true when it fires.
bool take_fault(const std::string& adapter_dir, const std::string& kind);

// While this process holds the adapter's flash semaphore its op log lines
// are gathered (an R4V write is one line a word) and written in order when
// it lets the semaphore go, before an injected fault refuses one of the
// adapter's requests (the driver may then never let it go), when the log
// file is replaced, or when the process ends (write_out_logs, also before it
// is ended by a signal). No one else gives the flash a command meanwhile, so
// the log reads as if each line went at once.
void hold_log(const std::string& adapter_dir, bool hold);
void flush_log(const std::string& adapter_dir);
void write_out_logs();

// Writes a fresh image (generator use).
bool write_image(const std::string& adapter_dir, const std::string& content);

// The adapter's state files stay open between operations of a process (a
// flash read is one positioned read, not an open, a read and a close), and
// the image and the small state files are mapped shared as well: a word
// programmed, a status read or written, a count is a memory access, and two
// processes still see each other's changes at once. Each file name is
// always opened with the same flags (the op log for appending). revalidate,
// run whenever a device attribute is opened, drops files that were replaced
// (a host written again) so the next use opens the new file, and mappings of
// files that someone else cut shorter.
void revalidate(const std::string& adapter_dir);
// The text of the small state file <adapter_dir>/<name> (its first 31
// bytes), empty when there is none.
std::string read_text(const std::string& adapter_dir, const char* name);
// Puts `text` in the small state file <adapter_dir>/<name> (created when
// missing); the file ends at the text.
void write_text(const std::string& adapter_dir, const char* name, const std::string& text);

}  // namespace plat::sim::nor
