// An open file as Windows sees it, and Windows' file times: for the Windows
// files of the library and of TX_CLEAN only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "handle.h"

namespace tx {

inline HANDLE handle_of(Handle h) { return reinterpret_cast<HANDLE>(h); }
inline Handle handle_from(HANDLE h) { return reinterpret_cast<Handle>(h); }

// Windows counts file times in 100 ns steps from 1601.
inline std::int64_t ns_of(FILETIME t) {
  const auto ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (ticks - 116'444'736'000'000'000) * 100;
}

}  // namespace tx
