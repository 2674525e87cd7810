// TX_CLEAN's system layer on Windows: the system calls only (what every
// system shares is in rewrite_system.cpp).
#include <cstdio>
#include <string>

#include "handle_win32.h"
#include "rewrite_system.h"
#include "run_error.h"

namespace tx {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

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

// Windows has no call that copies between two open files; the shared code
// copies through a buffer.
std::uint64_t system_copy(Handle, std::uint64_t, std::uint64_t, Handle, Site, Site) { return 0; }

std::uint64_t current_dir_device(Site site) {
  FileInfo id;
  if (!path_info(".", id)) io_error(site);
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
  if (n == 0 || n >= final.size()) {
    ::SetLastError(error);
    io_error(site);
  }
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

// One rename that replaces the log: the log's name never goes missing, even
// when the run is killed in it. (ReplaceFile, which would also carry the
// security descriptor over, does its work in steps: a run killed between
// them was seen to leave no log under the name. copy_owner_and_attributes
// has given the copy the log's access rights already.) A read-only log
// cannot be replaced so: it loses the attribute for the rename, and the new
// log gets it after. (The copy itself stays writable, so that it can be
// removed if the run stops.)
bool lift_read_only(const std::string& path, Site site) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
    return false;
  if (!::SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
    io_error(site);
  return true;
}

void put_read_only_back(const std::string& path, Replaced done, Site site) {
  const DWORD error = ::GetLastError();
  const DWORD now = ::GetFileAttributesA(path.c_str());
  const bool set = now != INVALID_FILE_ATTRIBUTES &&
                   ::SetFileAttributesA(path.c_str(), now | FILE_ATTRIBUTE_READONLY);
  if (done == Replaced::kDone && !set) io_error(site);
  ::SetLastError(error);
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
  FileInfo id;
  if (!path_info(dir, id)) return kNoHandle;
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
