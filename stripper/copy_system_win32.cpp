// The copy onto the log's place on Windows: the system calls only (what
// every system shares is in copy_system.cpp).
#include <string>

#include "copy_system.h"
#include "handle_win32.h"
#include "run_error.h"

namespace tx {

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

// Windows has no call that copies between two open files; the shared code
// copies through a buffer.
std::uint64_t system_copy(Handle, std::uint64_t, std::uint64_t, Handle, Site, Site) { return 0; }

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

}  // namespace tx
