// What a program needs from the operating system before anything else: its
// start, its arguments, its end (a stop: the run-time error report, Ctrl-C,
// a termination signal or console event), and the console. One
// implementation per system (program_posix.cpp, program_win32.cpp, where the
// Ctrl-C handlers are), with what the systems share in program.cpp. Nothing
// here can fail in a way the run reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

// ---- Process -------------------------------------------------------------

// Sets up the console, the keyboard break, the handling of closed pipes and
// of termination signals, and standard descriptors that were closed. Call
// once at the start of a program.
void start_program();

// The program's arguments, without the program's name. An empty argument is
// no argument: the shell may hand one over, but it names nothing.
std::vector<std::string_view> program_arguments(int argc, char** argv);

// Ends the process with code, without running anything else; the files named
// for removal on a stop go first.
[[noreturn]] void stop_run(int code);

// The error number of the last failed call: the system's error code, or 101
// for a full disk.
int last_error_code();

// Writes to standard output (only the run-time error report goes there).
void stdout_write(std::string_view text);

// ---- Console -------------------------------------------------------------

// Console text; failures to write it are ignored.
void console_write(std::string_view text);

// True when the running line count is shown at all (a terminal).
bool console_shows_counts();

// True when the console is a terminal of 60 columns or more, where a count
// stands at column 60 of the current row; on a narrower one it stands where
// the cursor is.
bool console_has_column60();

// The sequence that moves the cursor to column 60 of the current row, in
// console text.
inline constexpr std::string_view kColumn60 = "\x1b[60G";

}  // namespace tx
