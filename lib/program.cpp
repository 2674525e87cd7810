// The part of a program's start, end and console that every system shares:
// the state it keeps. The system calls themselves are in program_posix.cpp
// and program_win32.cpp.
#include "program.h"

#include <iterator>
#include <string>

#include "per_system.h"
#include "stop_files.h"

namespace tx {
namespace {

sys::ConsoleKind g_console;

// The temporary files alive: at most two at once (a copy, and while it is
// moved, the copy it is made from), with room to spare. A stop reads these on
// its own (in a signal handler, or on the thread of a console event), so
// they change only while stops are held off.
std::string g_remove_on_stop[4];

}  // namespace

void start_program() { g_console = sys::start_process(); }

std::vector<std::string_view> program_arguments(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') args.emplace_back(argv[i]);
  return args;
}

void stop_run(int code) {
  remove_stop_files();
  sys::exit_process(code);
}

int add_stop_file(const std::string& path) {
  int slot = -1;
  sys::hold_stops();
  for (std::size_t i = 0; i < std::size(g_remove_on_stop) && slot < 0; ++i) {
    if (!g_remove_on_stop[i].empty()) continue;
    g_remove_on_stop[i] = path;
    slot = static_cast<int>(i);
  }
  sys::release_stops();
  return slot;
}

void end_stop_file(int slot) {
  if (slot < 0) return;
  sys::hold_stops();
  g_remove_on_stop[static_cast<std::size_t>(slot)].clear();
  sys::release_stops();
}

void remove_stop_files() {
  for (const std::string& path : g_remove_on_stop)
    if (!path.empty()) sys::remove_now(path.c_str());
}

bool console_shows_counts() { return g_console.shows_counts; }

bool console_has_column60() { return g_console.has_column60; }

std::uint32_t run_nonce() {
  // The process number alone repeats across containers (each has its
  // process 1); the clock tells two such runs apart.
  const std::uint64_t t = sys::fine_clock();
  return sys::process_number() * 2654435761u ^ static_cast<std::uint32_t>(t >> 32) ^
         static_cast<std::uint32_t>(t) * 40503u;
}

}  // namespace tx
