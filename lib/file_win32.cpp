// The files of both programs on Windows: the system calls only (what every
// system shares is in file.cpp).
#include "file.h"
#include "handle_win32.h"
#include "per_system.h"
#include "run_error.h"
#include "temp_file_system.h"

namespace tx {
namespace {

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

}  // namespace

char sys::path_separator() { return '\\'; }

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

void seek_file(Handle h, std::uint64_t offset, Site site) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle_of(h), position, nullptr, FILE_BEGIN)) io_error(site);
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

bool read_exactly_at(Handle h, char* buf, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    if (!::ReadFile(handle_of(h), buf, want, &got, &at) || got == 0) return false;
    buf += got;
    n -= got;
    offset += got;
  }
  return true;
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
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  ::SetLastError(error);  // for a caller that reports the failure
  return ok;
}

bool target_info(const std::string& path, FileInfo& id) {
  const HANDLE h =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = info_of(h, id);
  ::CloseHandle(h);
  return ok;
}

Handle create_new_file(const std::string& path, Readers) {
  // Shared for deletion, so that a stop can remove the copy while it is open.
  const HANDLE h =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoHandle : handle_from(h);
}

Replaced replace_entry(const std::string& from, const std::string& to) {
  // A link of that name is replaced itself, not what it points to.
  for (unsigned waited = 0;; waited += 20) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Replaced::kDone;
    const DWORD e = ::GetLastError();
    if (e == ERROR_NOT_SAME_DEVICE) return Replaced::kOtherDevice;
    // A file that another program (a door, another run) has open cannot be
    // replaced until it lets go.
    const DWORD attributes = ::GetFileAttributesA(to.c_str());
    const bool a_file =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const bool in_use = (e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED) && a_file;
    if (!in_use || waited >= kInUsePatienceMs) {
      ::SetLastError(e);
      return in_use ? Replaced::kInUse : Replaced::kFailed;
    }
    ::Sleep(20);
  }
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

// A temporary file here is told by what it holds alone.
void mark_temp(Handle) {}
void unmark_temp(const std::string&) {}

Handle open_for_look(const std::string& path) {
  // Opened without sharing, which fails while any other process has it open,
  // and with the right to remove it by this handle.
  const HANDLE h = ::CreateFileA(path.c_str(), DELETE | GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoHandle : handle_from(h);
}

bool regular_file_info(Handle h, FileInfo& id) {
  return info_of(handle_of(h), id) &&
         (id.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool owner_may_be_a_run(const FileInfo&) { return true; }

bool unused_by_a_run(Handle) { return true; }

bool bears_temp_mark(Handle) { return false; }

bool remove_looked_at(Handle h, const std::string&, const FileInfo&) {
  // Removed as this handle closes: it shares nothing, so no other program
  // can have moved the file meanwhile.
  FILE_DISPOSITION_INFO gone{TRUE};
  return ::SetFileInformationByHandle(handle_of(h), FileDispositionInfo, &gone, sizeof gone) != 0;
}

void close_look(Handle h) { ::CloseHandle(handle_of(h)); }

bool remove_file(const std::string& path) {
  if (::DeleteFileA(path.c_str())) return true;
  // A link to a directory goes the way a directory does.
  return ::RemoveDirectoryA(path.c_str()) != 0;
}

}  // namespace tx
