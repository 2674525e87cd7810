// What a log line is, byte by byte.
//
// A line is the run of bytes up to the next CR; the CR and an LF right after
// it are the line end. A Ctrl-Z ends the log wherever it stands.
//
// Bytes 1-9 of a line are the date, 11-15 the time, and from byte 17 on
// stands the file field: optionally "D:" and a path ending in "\",
// then the file name; a " -" after it begins the rest of the line.
#pragma once

#include <cstddef>

namespace tx {

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
inline constexpr char kCtrlZ = '\x1a';

// Where the fields start, as 0-based indexes into the line: the date at
// byte 1, the time at byte 11, the file field at byte 17.
inline constexpr std::size_t kDateStart = 0;
inline constexpr std::size_t kTimeStart = 10;
inline constexpr std::size_t kFileFieldStart = 16;
// A drive letter's colon stands at byte 18, and the first backslash of a
// path behind it at byte 19 at the earliest.
inline constexpr std::size_t kColonAt = 17;
inline constexpr std::size_t kFirstBackslash = 18;

}  // namespace tx
