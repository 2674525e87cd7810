// Windows of a log file mapped into memory, so that a scan reads the file's
// bytes where the system keeps them instead of copying them into a buffer.
// One implementation per platform (file_map_posix.cpp, file_map_win32.cpp).
//
// One window is mapped at a time. If the file shrinks while a window of it
// is mapped, or the system cannot read a part of it, the bytes lost read as
// zeros and window_lost_bytes() says so; the run is not ended by a signal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "handle.h"

namespace tx {

struct MapWindow {
  const char* data = nullptr;
  std::size_t size = 0;
  // What the system mapped, which may reach past the window's bytes on
  // either side.
  void* mapped = nullptr;
  std::size_t mapped_size = 0;
  // The system keeps the window's bytes in small pages and maps them a few
  // at a time, with a fault for each few: as a log that was written a line
  // or a block at a time is kept. Such a log is read faster than mapped.
  // False where the system does not tell.
  bool small_pages = false;
};

// Window offsets are multiples of this.
std::uint64_t map_alignment();

// The size of the regular file h; false for anything else (a pipe, a
// device) or when the system cannot tell.
bool mappable_size(Handle h, std::uint64_t& size);

// Maps size bytes (at least 1) of h from offset for reading, for a scan
// from front to back. False when the system refuses.
bool map_window(Handle h, std::uint64_t offset, std::size_t size, MapWindow& w);

void unmap_window(MapWindow& w);

// True, once, when bytes of the mapped window could not be read since the
// last call, the file having shrunk or the system failing to read it; from
// is then the offset in the window of the first byte lost.
bool window_lost_bytes(std::size_t& from);

}  // namespace tx
