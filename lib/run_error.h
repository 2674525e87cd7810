// The run-time error report: every file operation other than the two expected
// failures ("Could not open", "Could not write to") is checked right after it,
// and a failure ends the run at once with
//   Runtime error NNN at UUUU:SSSS.
// on standard output and NNN as exit code. NNN is the operating system's error
// code, or 101 for a full disk or a write that stored fewer bytes than asked.
// UUUU:SSSS names the call site: UUUU the unit, SSSS the operation.
#pragma once

#include <cstdint>
#include <string>

namespace tx {

enum class Site : std::uint32_t {
  // 0001: reading a log
  kReadLog = 0x0001'0001,
  kReadLogAt = 0x0001'0002,
  kCloseLog = 0x0001'0003,
  kStatLog = 0x0001'0004,
  // 0002: the report files of TX_VIEW
  kWriteAsc = 0x0002'0001,
  kWriteAns = 0x0002'0002,
  kCloseAsc = 0x0002'0003,
  kCloseAns = 0x0002'0004,
  // 0003: the rewrite of a log by TX_CLEAN
  kWriteTemp = 0x0003'0001,
  kSyncTemp = 0x0003'0002,
  kCloseTemp = 0x0003'0003,
  kReplaceLog = 0x0003'0004,
  kSyncLogDir = 0x0003'0005,
  kKeepMode = 0x0003'0006,
  kStatCurrentDir = 0x0003'0007,
  kResolveLog = 0x0003'0008,
  kCheckLog = 0x0003'0009,
  kMoveCopy = 0x0003'000A,
};

inline constexpr int kDiskFull = 101;
// A log got shorter, or its name came to lead to another file, while it was
// being rewritten.
inline constexpr int kLogChanged = 100;

// Ends the run with the report for error number code at site.
[[noreturn]] void RUNERROR(int code, Site site);

// Ends the run with the report for the operating system's last error.
[[noreturn]] void IOFAIL(Site site);

// The report's text, without the line end.
std::string RUNERROR_TEXT(int code, Site site);

}  // namespace tx
