// What TX_CLEAN's rewrite needs from the operating system beyond the files
// both programs use (file.h): the log's place and directory, its owner,
// rights and attributes onto the copy, the locks that keep runs apart, the
// lease that tells of a writer, and the clocks the rewrite waits by. One
// implementation per system (rewrite_system_posix.cpp,
// rewrite_system_win32.cpp), with what the systems share in
// rewrite_system.cpp. Failures are reported as file.h says.
#pragma once

#include <cstdint>
#include <string>

#include "file.h"
#include "handle.h"
#include "site.h"

namespace tx {

// ---- The log's place ----------------------------------------------------

// The device of the current directory.
std::uint64_t current_dir_device(Site site);

// path with every symbolic link resolved, so that a rewrite replaces the file
// a link points to and keeps the link.
// Empty, with Missing::kAllowed, when path leads nowhere.
enum class Missing { kFails, kAllowed };
std::string resolved_path(const std::string& path, Site site, Missing missing = Missing::kFails);

// The directory part of path ("." when it has none), with a separator at the end.
std::string dir_prefix(const std::string& path);

// ---- The copy in the log's place ----------------------------------------

// Gives the copy the log's owner and group where the run may (id), and its
// permission bits, access control list and other extended attributes.
void copy_owner_and_attributes(Handle copy, const std::string& copy_path, Handle log,
                               const std::string& log_path, const FileInfo& id, Site site);

// True when a file may be renamed, or replaced, while it is open (not on
// Windows, where both must be closed first).
bool open_files_can_be_replaced();

// Where the system will not replace a read-only file (Windows), the log
// loses the attribute for the rename: true when path had it, for
// put_read_only_back. Elsewhere false, and nothing changes.
bool lift_read_only(const std::string& path, Site site);

// Gives path the read-only attribute again once the replace (done) is
// over. After a failed one, a failure to do so goes unreported, and the
// system's last error stays the replace's own.
void put_read_only_back(const std::string& path, Replaced done, Site site);

// From now on every write to h goes to the end of the file, whatever another
// writer has put there meanwhile.
void append_from_now_on(Handle h, Site site);

// Appends length bytes of from, starting at offset, to to (at its position).
void copy_range(Handle from, std::uint64_t offset, std::uint64_t length, Handle to, Site read_site,
                Site write_site);

// Copies up to length bytes of from, starting at offset, to the end of to by
// the system's own means, without the bytes passing through the program;
// returns how many it copied, which falls short where the system cannot go
// on (another file system, an old kernel) and copy_range takes the rest
// through a buffer.
std::uint64_t system_copy(Handle from, std::uint64_t offset, std::uint64_t length, Handle to,
                          Site read_site, Site write_site);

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

// ---- The clocks the rewrite waits by -----------------------------------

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
