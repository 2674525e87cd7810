#include "file_map.h"
#include "handle_win32.h"

namespace tx {

std::uint64_t map_alignment() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwAllocationGranularity;
}

bool mappable_size(Handle h, std::uint64_t& size) {
  if (::GetFileType(handle_of(h)) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER s;
  if (!::GetFileSizeEx(handle_of(h), &s)) return false;
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

bool map_window(Handle h, std::uint64_t offset, std::size_t size, MapWindow& w) {
  HANDLE mapping = ::CreateFileMappingW(handle_of(h), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* p = ::MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                            static_cast<DWORD>(offset & 0xFFFFFFFFu), size);
  // The view keeps the mapping object alive.
  ::CloseHandle(mapping);
  if (p == nullptr) return false;
  w.data = static_cast<const char*>(p);
  w.size = size;
  w.mapped = p;
  w.mapped_size = size;
  return true;
}

void unmap_window(MapWindow& w) {
  if (w.data == nullptr) return;
  ::UnmapViewOfFile(w.mapped);
  w = MapWindow{};
}

// Windows does not let a file shrink while a view of it is mapped.
bool window_lost_bytes(std::size_t&) { return false; }

}  // namespace tx
