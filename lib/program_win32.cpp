// A program's start, end and console on Windows: the standard handles that
// were not given, the console events (Ctrl-C among them) and the console.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "per_system.h"
#include "program.h"
#include "run_error.h"

// The C runtime hands the arguments over as typed: a "*" or "?" in them is
// never expanded into file names.
extern "C" {
int _dowildcard = 0;
}

namespace tx {
namespace {

// Decided once at the start: the console, when standard error is one; and
// whether it takes the escape sequence that moves the cursor to column 60
// itself, or the move goes through the console API.
HANDLE g_console = INVALID_HANDLE_VALUE;
bool g_console_sequences = false;
// The console's mode as the program found it, given back at every end: the
// console belongs to the command prompt, which goes on after the run.
DWORD g_console_mode = 0;
bool g_console_mode_changed = false;

// Console events arrive on a thread of their own: the names of the files a
// stop removes change only under this lock, which an event takes too.
SRWLOCK g_stop_lock = SRWLOCK_INIT;

void write_ignoring_errors(HANDLE out, const char* p, std::size_t n) {
  while (n > 0) {
    DWORD written = 0;
    const DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
    if (!::WriteFile(out, p, chunk, &written, nullptr) || written == 0) return;
    p += written;
    n -= written;
  }
}

void restore_console() {
  if (g_console_mode_changed) ::SetConsoleMode(g_console, g_console_mode);
}

// Console events arrive on a thread of their own. Ctrl-C and Ctrl-Break end
// the run there; a closed console window, a logoff or a shutdown take the
// half-written copy with them, then end the run as Windows would.
BOOL WINAPI on_console_event(DWORD event) {
  const bool ends_session =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  const bool keyboard_break = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!ends_session && !keyboard_break) return FALSE;
  if (keyboard_break) write_ignoring_errors(::GetStdHandle(STD_ERROR_HANDLE), "^C\r\n", 4);
  // Held to the end: the run is over, and no name may change any more.
  ::AcquireSRWLockExclusive(&g_stop_lock);
  remove_stop_files();
  restore_console();
  if (ends_session) return FALSE;
  ::ExitProcess(255);
}

// Console text with every column-60 sequence carried out through the console
// API, for consoles that do not take escape sequences.
void console_write_moving_cursor(std::string_view text) {
  for (;;) {
    const std::size_t at = text.find(kColumn60);
    write_ignoring_errors(g_console, text.data(), at == std::string_view::npos ? text.size() : at);
    if (at == std::string_view::npos) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(g_console, &info)) {
      info.dwCursorPosition.X = 59;
      ::SetConsoleCursorPosition(g_console, info.dwCursorPosition);
    }
    text.remove_prefix(at + kColumn60.size());
  }
}

// The error of a failed call as the run-time error report shows it.
int error_number(DWORD e) {
  if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL || e == 0) return kDiskFull;
  return static_cast<int>(e);
}

// Standard handles that whoever started us did not give are opened on the
// null device, so that console text and the run-time error report go
// nowhere rather than fail.
void open_missing_standard_handles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE h = ::GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE null =
        ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null);
  }
}

}  // namespace

namespace sys {

ConsoleKind start_process() {
  open_missing_standard_handles();
  ::SetConsoleCtrlHandler(on_console_event, TRUE);

  ConsoleKind console;
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err != INVALID_HANDLE_VALUE && err != nullptr && ::GetConsoleMode(err, &mode)) {
    g_console = err;
    console.shows_counts = true;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(err, &info) && info.dwSize.X >= 60)
      console.has_column60 = true;
    g_console_mode = mode;
    g_console_sequences = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    if (!g_console_sequences && ::SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT |
                                                          ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      g_console_sequences = true;
      g_console_mode_changed = true;
      std::atexit(restore_console);  // the end of a run that returns from main
    }
  }
  return console;
}

void exit_process(int code) {
  restore_console();
  ::ExitProcess(static_cast<UINT>(code));
}

void remove_now(const char* path) { ::DeleteFileA(path); }

void hold_stops() { ::AcquireSRWLockExclusive(&g_stop_lock); }

void release_stops() { ::ReleaseSRWLockExclusive(&g_stop_lock); }

std::uint32_t process_number() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::uint64_t fine_clock() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  return static_cast<std::uint64_t>(counter.QuadPart);
}

}  // namespace sys

int last_error_code() { return error_number(::GetLastError()); }

void stdout_write(std::string_view text) {
  write_ignoring_errors(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size());
}

void console_write(std::string_view text) {
  if (console_shows_counts() && console_has_column60() && !g_console_sequences)
    console_write_moving_cursor(text);
  else
    write_ignoring_errors(::GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
}

}  // namespace tx
