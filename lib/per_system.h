// What each system's files (program_posix.cpp, program_win32.cpp,
// file_posix.cpp, file_win32.cpp) give the code the systems share
// (program.cpp, file.cpp). Only the library includes this.
#pragma once

#include <cstdint>

namespace tx::sys {

// ---- The program ---------------------------------------------------------

// What the console is, decided once at the start.
struct ConsoleKind {
  bool shows_counts = false;  // a terminal
  bool has_column60 = false;  // a terminal of 60 columns or more
};

// Standard descriptors that were closed, signals and console events, and a
// look at the console: the system's part of start_program.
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

// The process's number, and a clock that runs fast enough to tell two runs
// started in the same second apart.
std::uint32_t process_number();
std::uint64_t fine_clock();

// ---- Files ---------------------------------------------------------------

// The separator that join_path puts between a directory and a name.
char path_separator();

}  // namespace tx::sys

namespace tx {

// Removes the files named for removal on a stop; for the stops each system
// handles itself, and for stop_run.
void remove_stop_files();

}  // namespace tx
