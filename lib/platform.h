// What the programs need from the operating system for their files, one
// implementation per system (platform_posix.cpp, platform_win32.cpp), with
// what the systems share in platform.cpp. Functions named for an expected
// failure return a failure value; every other failure ends the run with the
// run-time error report for the site given (run_error.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handle.h"
#include "site.h"

namespace tx {

// ---- Files ---------------------------------------------------------------

// Which files open_log takes.
enum class Accept { kAnyFile, kRegularFileOnly };

// Opens a log read-only. Fails (kNoHandle) when it is missing, unreadable or
// a directory, and with kRegularFileOnly, when it is not a regular file.
Handle open_log(const std::string& path, Accept accept);

// True when an open log is a device (the null device, /dev/zero, a
// terminal): no file of its own, whatever reading it would give.
bool is_device(Handle h);

// Reads up to n bytes; 0 at the end of the file.
std::size_t read_some(Handle h, char* buf, std::size_t n, Site site);

// Reads up to n bytes at offset without moving the file position.
std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site);

// Writes all n bytes.
void write_all(Handle h, const char* buf, std::size_t n, Site site);

void sync_file(Handle h, Site site);

// Asks the system to start writing bytes [offset, offset + length) of the
// file to disk now, without waiting; a later sync_file still decides. Only
// a hint: a system without it does nothing.
void start_writeback(Handle h, std::uint64_t offset, std::uint64_t length);
void close_file(Handle h, Site site);

// The path of name inside directory dir, used whole, never cut.
std::string join_path(std::string_view dir, std::string_view name);

// ---- Rewriting a file in place ------------------------------------------

// What the system tells of a file: where it lives, its rights and owner,
// its names, its size and its times.
struct FileInfo {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The permission, set-id and sticky bits on POSIX; the file attributes
  // (read-only, hidden, system, archive) on Windows.
  std::uint32_t attributes = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t links = 1;  // names the file has
  std::uint64_t size = 0;
  // When its bytes last changed, and when the file itself last changed (a
  // write, a truncation, new rights), in nanoseconds of the wall clock.
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
};

inline bool same_file(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

FileInfo file_info(Handle h, Site site);

// The file that path names itself (a symbolic link is not followed); false
// when there is none.
bool path_info(const std::string& path, FileInfo& info);

// The device of the current directory.
std::uint64_t current_dir_device(Site site);

// path with every symbolic link resolved, so that a rewrite replaces the file
// a link points to and keeps the link.
// Empty, with Missing::kAllowed, when path leads nowhere.
enum class Missing { kFails, kAllowed };
std::string resolved_path(const std::string& path, Site site, Missing missing = Missing::kFails);

// The directory part of path ("." when it has none), with a separator at the end.
std::string dir_prefix(const std::string& path);

// Who may read a file made new: only its owner, or anyone the system's
// defaults allow.
enum class Readers { kOwnerOnly, kShared };

// Creates path as a new, empty file, open for reading and writing, readable
// as readers says: never opens an existing file or follows a link.
// kNoHandle when that fails.
Handle create_new_file(const std::string& path, Readers readers = Readers::kOwnerOnly);

// Puts from in the place of the entry to, whatever that is (a file, a link,
// a FIFO), without following it. kInUse where the system cannot replace a
// file another program has open (Windows), for the caller to try again.
enum class Renamed { kDone, kInUse, kFailed };
Renamed rename_over(const std::string& from, const std::string& to);

// Removes path (a file or a link, never what a link points to); false when
// that fails.
bool remove_file(const std::string& path);

// The names of the entries in directory dir; none when it cannot be read.
std::vector<std::string> names_in_dir(const std::string& dir);

// Marks a file this run made as in use for as long as the run has it open.
void mark_in_use(Handle h);

// Removes path when it is a regular file of this user's, of one name, that
// no process has marked in use (mark_in_use); false when it stays.
bool remove_if_unused(const std::string& path);

// Gives the copy the log's owner and group where the run may (id), and its
// permission bits, access control list and other extended attributes.
void copy_owner_and_attributes(Handle copy, const std::string& copy_path, Handle log,
                               const std::string& log_path, const FileInfo& id, Site site);

// True when a file may be renamed, or replaced, while it is open (not on
// Windows, where both must be closed first).
bool open_files_can_be_replaced();

// Puts from in the place of to in one atomic step. False, with nothing
// changed, when the two lie on different file systems or mounts.
bool replace_file(const std::string& from, const std::string& to, Site site);

// From now on every write to h goes to the end of the file, whatever another
// writer has put there meanwhile.
void append_from_now_on(Handle h, Site site);

// Appends length bytes of from, starting at offset, to to (at its position).
void copy_range(Handle from, std::uint64_t offset, std::uint64_t length, Handle to, Site read_site,
                Site write_site);

// Makes the directory entry of path durable.
void sync_dir_of(const std::string& path, Site site);

// ---- Guarding a rewrite against what runs beside it -------------------

// An exclusive lock on a directory that only rewrites take, so that two runs
// never share a temporary file nor rewrite one log at once. Waits while
// another run holds it. kNoHandle where the directory cannot be locked (the
// rewrite then goes on without).
Handle lock_dir(const std::string& dir);
void unlock_dir(Handle lock);

// Whether another process may be writing to a log.
enum class Lease {
  kHeld,         // none has it open for writing; one that opens it later is let
                 // through at once, and lease_broken() tells of it
  kWriterOpen,   // another process has it open for writing
  kUnavailable,  // this system or file cannot tell
};
Lease take_lease(Handle log);
// True when a writer opened (or truncated) the log since take_lease.
bool lease_broken();
void drop_lease(Handle log);

// Sleeps until a writer breaks the lease (lease_broken), or ms have passed.
void wait_for_lease_break(unsigned ms);

// The wall clock, in nanoseconds, as file times count.
std::int64_t wall_clock_ns();

// How far apart two file times of this file, id as it was looked at, can be
// told: a write less than this after the last one may leave its times as
// they were.
std::int64_t time_step_ns(Handle h, const FileInfo& id);

void sleep_us(unsigned us);
// Milliseconds from some fixed moment, never going back.
std::uint64_t now_ms();

}  // namespace tx
