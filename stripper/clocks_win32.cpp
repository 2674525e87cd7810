// The wall clock and the step of file times on Windows.
#include "clocks.h"
#include "handle_win32.h"

namespace tx {

std::int64_t wall_clock_ns() {
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  return ns_of(now);
}

// FAT keeps the time of a write to 2 seconds; NTFS takes it from the system
// time, which moves once a tick of about 16 ms.
std::int64_t time_step_ns(Handle h, const FileInfo&) {
  wchar_t fs[MAX_PATH + 1] = {};
  if (::GetVolumeInformationByHandleW(handle_of(h), nullptr, 0, nullptr, nullptr, nullptr, fs,
                                      MAX_PATH) &&
      fs[0] == L'F' && fs[1] == L'A' && fs[2] == L'T')
    return 2'000'000'000;
  return 40'000'000;
}

}  // namespace tx
