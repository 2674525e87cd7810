// What each system's file (platform_posix.cpp, platform_win32.cpp) gives the
// code the systems share (platform.cpp). Only the library includes this.
#pragma once

#include <cstdint>

#include "handle.h"
#include "site.h"

namespace tx::sys {

// What the console is, decided once at the start.
struct ConsoleKind {
  bool shows_counts = false;  // a terminal
  bool has_column60 = false;  // a terminal of 60 columns or more
};

// Standard descriptors that were closed, signals and console events, and a
// look at the console: the system's part of platform_init.
ConsoleKind start_process();

// Ends the process at once with code; whatever the program changed of the
// console is given back first.
[[noreturn]] void exit_process(int code);

// Removes the file path names; fit for a signal handler and for the thread
// Windows hands console events to.
void remove_now(const char* path);

// Keeps every stop (a signal, a console event) away while the names of the
// files a stop removes are changed, so that none sees a name half made.
void hold_stops();
void release_stops();

// The separator that join_path puts between a directory and a name.
char path_separator();

// The process's number, and a clock that runs fast enough to tell two runs
// started in the same second apart.
std::uint32_t process_number();
std::uint64_t fine_clock();

// Copies up to length bytes of from, starting at offset, to the end of to by
// the system's own means, without the bytes passing through the program;
// returns how many it copied, which falls short where the system cannot go
// on (another file system, an old kernel) and the rest goes through a buffer.
std::uint64_t system_copy(Handle from, std::uint64_t offset, std::uint64_t length, Handle to,
                          Site read_site, Site write_site);

}  // namespace tx::sys

namespace tx {

// Removes the files named for removal on a stop; for the stops each system
// handles itself, and for stop_run.
void remove_stop_files();

}  // namespace tx
