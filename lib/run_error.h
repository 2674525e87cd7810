// How a run ends when a file operation fails.
//
// Two failures are expected and have messages of their own: a log that
// cannot be opened ("Could not open ") and a file that cannot be created
// ("Could not write to "); the message names the path on the console, and
// the exit code is 1.
//
// Every other file operation is checked right after it, and a failure ends
// the run at once with the run-time error report
//   Runtime error NNN at UUUU:SSSS.
// on standard output and NNN as exit code. NNN is the operating system's error
// code, or 101 for a full disk or a write that stored fewer bytes than asked.
// UUUU:SSSS names the call site (site.h).
#pragma once

#include <string>

#include "site.h"

namespace tx {

enum class Refusal {
  kCannotOpen,   // "Could not open "
  kCannotWrite,  // "Could not write to "
};

// Ends the run with the message for an expected failure on path, exit code 1.
[[noreturn]] void refuse(Refusal what, const std::string& path);

// Ends the run with the report for error number code at site.
[[noreturn]] void run_error(int code, Site site);

// Ends the run with the report for the operating system's last error.
[[noreturn]] void io_error(Site site);

}  // namespace tx
