// What the storage-management library answered, kept for one pass over the
// adapters.
//
// Discovery asks every adapter for its flash layout, the same few small
// regions and its VPD from a dozen callers, through handles of its own.
// While a pass (vn::read_once) lives on the calling thread, such an answer
// is asked of the library once per adapter (the instance a handle was
// opened for) and kept with the pass's other answers: it goes with the
// pass and with any flash write through the library
// (vn::read_once::flash_changed). Failed reads are never kept. Without a
// pass, or through a handle not opened through the binding, nothing is
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cna::wq_pass {

// What is asked: a flash region by its code, or one of these.
constexpr uint32_t kLayout = 0xFFFF0001u;
constexpr uint32_t kVpd = 0xFFFF0002u;

// True with the bytes kept in this pass for `what` of `device`: all of
// them, or exactly `size` into `buf`.
bool kept(int device, uint32_t what, std::vector<uint8_t>& bytes);
bool kept(int device, uint32_t what, void* buf, size_t size);
void keep(int device, uint32_t what, const void* data, size_t size);

// The handle `device` was opened for `instance`, or closed.
void device_opened(int device, uint32_t instance);
void device_closed(int device);
// The library was unloaded: no handle of it stands for an instance, and
// what was kept through its handles is not taken for a library loaded again.
void library_closed();

}  // namespace cna::wq_pass
