// The locks and the look for a writer on Windows.
#include <string>

#include "file.h"
#include "guards.h"
#include "handle_win32.h"

namespace tx {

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

namespace {

// Windows tells of a writer only through its sharing rules: a handle that
// lets nobody write cannot be had while another has the file open for
// writing. Writers that come later are not told of.
bool writer_has_it_open(Handle log) {
  const HANDLE probe =
      ::ReOpenFile(handle_of(log), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
  if (probe == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(probe);
  return false;
}

}  // namespace

Lease take_lease(Handle log) {
  return writer_has_it_open(log) ? Lease::kWriterOpen : Lease::kUnavailable;
}

Writers look_for_writers(Handle log) {
  return writer_has_it_open(log) ? Writers::kMayBeThere : Writers::kNoneSeen;
}

// Windows tells of no open after the look.
void watch_opens(Handle) {}
Opens opens_now() { return Opens{}; }
void stop_watching_opens() {}

bool lease_broken() { return false; }

void drop_lease(Handle) {}

// Windows has no leases: nothing breaks one.
void wait_for_lease_break(unsigned ms) { ::Sleep(ms); }

}  // namespace tx
