// The system layer on Windows: the system calls only (what every system
// shares is in platform.cpp).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "platform_system.h"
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

HANDLE handle_of(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle handle_from(HANDLE h) { return reinterpret_cast<Handle>(h); }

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

// Windows counts file times in 100 ns steps from 1601.
std::int64_t ns_of(FILETIME t) {
  const auto ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (ticks - 116'444'736'000'000'000) * 100;
}

bool info_of(HANDLE h, FileInfo& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.attributes = info.dwFileAttributes;
  id.owner = 0;
  id.group = 0;
  id.links = info.nNumberOfLinks;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  id.modified_ns = ns_of(info.ftLastWriteTime);
  id.changed_ns = id.modified_ns;
  return true;
}

// A handle that only asks about a file or directory, without following a
// link and without keeping others from anything.
HANDLE open_for_query(const char* path) {
  return ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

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

char path_separator() { return '\\'; }

std::uint32_t process_number() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::uint64_t fine_clock() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  return static_cast<std::uint64_t>(counter.QuadPart);
}

// Windows has no call that copies between two open files; the shared code
// copies through a buffer.
std::uint64_t system_copy(Handle, std::uint64_t, std::uint64_t, Handle, Site, Site) { return 0; }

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

Handle open_log(const std::string& path, Accept accept) {
  // The door may go on appending while the log is read, and a rewrite
  // replaces it once it is closed.
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoHandle;
  if (accept == Accept::kRegularFileOnly && ::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return kNoHandle;
  }
  return handle_from(h);
}

bool is_device(Handle h) { return ::GetFileType(handle_of(h)) == FILE_TYPE_CHAR; }

std::size_t read_some(Handle h, char* buf, std::size_t n, Site site) {
  DWORD got = 0;
  const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  if (!::ReadFile(handle_of(h), buf, want, &got, nullptr)) {
    // A pipe whose writer is gone has ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    io_error(site);
  }
  return got;
}

std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site) {
  // A read at an offset moves the position of a file opened for plain reads,
  // so the position is put back afterwards.
  LARGE_INTEGER zero{}, position{};
  if (!::SetFilePointerEx(handle_of(h), zero, &position, FILE_CURRENT)) io_error(site);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  if (!::ReadFile(handle_of(h), buf, want, &got, &at) && ::GetLastError() != ERROR_HANDLE_EOF)
    io_error(site);
  if (!::SetFilePointerEx(handle_of(h), position, nullptr, FILE_BEGIN)) io_error(site);
  return got;
}

void write_all(Handle h, const char* buf, std::size_t n, Site site) {
  while (n > 0) {
    DWORD written = 0;
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    if (!::WriteFile(handle_of(h), buf, chunk, &written, nullptr)) io_error(site);
    if (written == 0) run_error(kDiskFull, site);
    buf += written;
    n -= written;
  }
}

void sync_file(Handle h, Site site) {
  if (!::FlushFileBuffers(handle_of(h))) io_error(site);
}

void start_writeback(Handle, std::uint64_t, std::uint64_t) {
  // Windows has no call that starts writeback without waiting for it.
}

void close_file(Handle h, Site site) {
  if (!::CloseHandle(handle_of(h))) io_error(site);
}

FileInfo file_info(Handle h, Site site) {
  FileInfo id;
  if (!info_of(handle_of(h), id)) io_error(site);
  return id;
}

bool path_info(const std::string& path, FileInfo& id) {
  const HANDLE h = open_for_query(path.c_str());
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = info_of(h, id);
  ::CloseHandle(h);
  return ok;
}

std::uint64_t current_dir_device(Site site) {
  const HANDLE h = open_for_query(".");
  if (h == INVALID_HANDLE_VALUE) io_error(site);
  FileInfo id;
  const bool ok = info_of(h, id);
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (!ok) run_error(error_number(error), site);
  return id.device;
}

std::string resolved_path(const std::string& path, Site site, Missing missing) {
  // The final path of the open file, so that a log named through a link is
  // replaced where the link points.
  const HANDLE h =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && missing == Missing::kAllowed) return "";
  if (h == INVALID_HANDLE_VALUE) io_error(site);
  std::string final(32768, '\0');
  const DWORD n = ::GetFinalPathNameByHandleA(h, final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (n == 0 || n >= final.size()) run_error(error_number(error), site);
  final.resize(n);
  // "\\?\C:\..." names a drive path, "\\?\UNC\server\..." a share.
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final.substr(8);
  if (final.rfind("\\\\?\\", 0) == 0) return final.substr(4);
  return final;
}

std::string dir_prefix(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1]) && path[end - 1] != ':') --end;
  if (end == 0) return ".\\";
  return path.substr(0, end);
}

Handle create_new_file(const std::string& path, Readers) {
  // Shared for deletion, so that a stop can remove the copy while it is open.
  const HANDLE h =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoHandle : handle_from(h);
}

Renamed rename_over(const std::string& from, const std::string& to) {
  // A link of that name is replaced itself, not what it points to.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Renamed::kDone;
  const DWORD e = ::GetLastError();
  // A file that another program (another run) has open cannot be replaced.
  const DWORD attributes = ::GetFileAttributesA(to.c_str());
  const bool a_file =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if ((e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED) && a_file) return Renamed::kInUse;
  return Renamed::kFailed;
}

std::vector<std::string> names_in_dir(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE h = ::FindFirstFileA(join_path(dir, "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (::FindNextFileA(h, &found));
  ::FindClose(h);
  return names;
}

// The run's own open handle is the mark: while it is open, no other handle
// can be opened without sharing.
void mark_in_use(Handle) {}

bool remove_if_unused(const std::string& path) {
  // Opened without sharing, which fails while any other process has it open,
  // and removed as this handle closes.
  const HANDLE h = ::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_DISPOSITION_INFO gone{TRUE};
  const bool removed =
      ::GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.nNumberOfLinks == 1 &&
      ::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  ::CloseHandle(h);
  return removed;
}

bool remove_file(const std::string& path) {
  if (::DeleteFileA(path.c_str())) return true;
  // A link to a directory goes the way a directory does.
  return ::RemoveDirectoryA(path.c_str()) != 0;
}

namespace {

// The log's security descriptor onto the copy: its access rights (the
// discretionary access control list as it stands, inherited entries and
// protection included), and its owner and group where this account may give
// a file another owner (an administrator's may; otherwise the copy keeps
// those of whoever runs TX_CLEAN, as on POSIX without root). A file system
// without security descriptors (FAT, some network shares) has none to copy.
void keep_security(const std::string& copy_path, const std::string& log_path, Site site) {
  const SECURITY_INFORMATION all =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD need = 0;
  if (::GetFileSecurityA(log_path.c_str(), all, nullptr, 0, &need)) return;
  DWORD e = ::GetLastError();
  if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return;
  if (e != ERROR_INSUFFICIENT_BUFFER) io_error(site);
  std::string descriptor(need, '\0');
  if (!::GetFileSecurityA(log_path.c_str(), all, descriptor.data(), need, &need)) io_error(site);
  if (::SetFileSecurityA(copy_path.c_str(), all, descriptor.data())) return;
  e = ::GetLastError();
  if (e != ERROR_INVALID_OWNER && e != ERROR_INVALID_PRIMARY_GROUP && e != ERROR_ACCESS_DENIED &&
      e != ERROR_PRIVILEGE_NOT_HELD)
    io_error(site);
  if (!::SetFileSecurityA(copy_path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()))
    io_error(site);
}

}  // namespace

void copy_owner_and_attributes(Handle h, const std::string& copy_path, Handle,
                               const std::string& log_path, const FileInfo& id, Site site) {
  keep_security(copy_path, log_path, site);
  // Hidden and system stay as the log had them; the archive bit is set, as
  // the text has changed.
  FILE_BASIC_INFO info{};
  info.FileAttributes =
      (id.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_ARCHIVE;
  if (!::SetFileInformationByHandle(handle_of(h), FileBasicInfo, &info, sizeof info))
    io_error(site);
}

bool open_files_can_be_replaced() { return false; }

bool replace_file(const std::string& from, const std::string& to, Site site) {
  // One rename that replaces the log: the log's name never goes missing,
  // even when the run is killed in it. (ReplaceFile, which would also carry
  // the security descriptor over, does its work in steps: a run killed
  // between them was seen to leave no log under the name. copy_owner_and_attributes
  // has given the copy the log's access rights already.)
  // A read-only log cannot be replaced: it loses the attribute for the
  // rename, and the new log gets it after. (The copy itself stays writable,
  // so that it can be removed if the run stops.)
  const DWORD attributes = ::GetFileAttributesA(to.c_str());
  const bool read_only =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only && !::SetFileAttributesA(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
    io_error(site);
  // A door that has the log open for a moment, to append a line, is given
  // that moment.
  for (int tries = 0;; ++tries) {
    if (::MoveFileExA(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      if (read_only) {
        const DWORD now = ::GetFileAttributesA(to.c_str());
        if (now == INVALID_FILE_ATTRIBUTES ||
            !::SetFileAttributesA(to.c_str(), now | FILE_ATTRIBUTE_READONLY))
          io_error(site);
      }
      return true;
    }
    const DWORD e = ::GetLastError();
    if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) || tries >= 100) break;
    ::Sleep(10);
    ::SetLastError(e);
  }
  const DWORD e = ::GetLastError();
  if (read_only) ::SetFileAttributesA(to.c_str(), attributes);  // the log as it was
  if (e == ERROR_NOT_SAME_DEVICE) return false;
  ::SetLastError(e);
  io_error(site);
}

void append_from_now_on(Handle h, Site site) {
  // Only a handle opened for appending appends atomically on Windows; the
  // end is the best a plain handle can do.
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(handle_of(h), zero, nullptr, FILE_END)) io_error(site);
}

void sync_dir_of(const std::string&, Site) {
  // MOVEFILE_WRITE_THROUGH has already made the new entry durable.
}

Handle lock_dir(const std::string& dir) {
  // Windows cannot lock a directory: a mutex named after the directory's
  // identity (its volume and file index) stands in for it. A run that ended
  // without letting go leaves it abandoned, and the next run takes it.
  const HANDLE d = open_for_query(dir.c_str());
  if (d == INVALID_HANDLE_VALUE) return kNoHandle;
  FileInfo id;
  const bool ok = info_of(d, id);
  ::CloseHandle(d);
  if (!ok) return kNoHandle;
  char name[64];
  std::snprintf(name, sizeof name, "TX_CLEAN-%08llX-%016llX",
                static_cast<unsigned long long>(id.device),
                static_cast<unsigned long long>(id.inode));
  const HANDLE m = ::CreateMutexA(nullptr, FALSE, name);
  if (m == nullptr) return kNoHandle;
  const DWORD got = ::WaitForSingleObject(m, INFINITE);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
    ::CloseHandle(m);
    return kNoHandle;
  }
  return handle_from(m);
}

void unlock_dir(Handle lock) {
  if (lock == kNoHandle) return;
  ::ReleaseMutex(handle_of(lock));
  ::CloseHandle(handle_of(lock));
}

Lease take_lease(Handle log) {
  // Windows tells of a writer only through its sharing rules: a handle that
  // lets nobody write cannot be had while another has the file open for
  // writing. Writers that come later are not told of.
  const HANDLE probe =
      ::ReOpenFile(handle_of(log), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
  if (probe == INVALID_HANDLE_VALUE)
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? Lease::kWriterOpen : Lease::kUnavailable;
  ::CloseHandle(probe);
  return Lease::kUnavailable;
}

bool lease_broken() { return false; }

void drop_lease(Handle) {}

// Windows has no leases: nothing breaks one.
void wait_for_lease_break(unsigned ms) { ::Sleep(ms); }

std::int64_t wall_clock_ns() {
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  return ns_of(now);
}

// FAT keeps the time of a write to 2 seconds; NTFS takes it from the system
// time, which moves once a tick of about 16 ms.
std::int64_t time_step_ns(Handle h, const FileInfo&) {
  wchar_t fs[MAX_PATH + 1] = {};
  if (::GetVolumeInformationByHandleW(handle_of(h), nullptr, 0, nullptr, nullptr, nullptr, fs,
                                      MAX_PATH) &&
      fs[0] == L'F' && fs[1] == L'A' && fs[2] == L'T')
    return 2'000'000'000;
  return 40'000'000;
}

void sleep_us(unsigned us) { ::Sleep((us + 999) / 1000); }

std::uint64_t now_ms() { return ::GetTickCount64(); }

}  // namespace tx
