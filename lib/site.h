// Where a run-time error happened, as its report names it: UUUU:SSSS, the
// unit and the operation in it. Each program numbers the sites of its own
// units beside its code; unit 0001, reading a log, is the library's and
// both programs use it.
#pragma once

#include <cstdint>

namespace tx {

struct Site {
  std::uint16_t unit = 0;
  std::uint16_t operation = 0;
};

// 0001: reading a log
inline constexpr Site kReadLog{0x0001, 0x0001};
inline constexpr Site kReadLogAt{0x0001, 0x0002};
inline constexpr Site kCloseLog{0x0001, 0x0003};
inline constexpr Site kStatLog{0x0001, 0x0004};

// The error number of a full disk, and of a write that stored fewer bytes
// than asked.
inline constexpr int kDiskFull = 101;
// The error number of a log that got shorter, or whose name came to lead to
// another file, while it was read for a copy.
inline constexpr int kLogChanged = 100;

}  // namespace tx
