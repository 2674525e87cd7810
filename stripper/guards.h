// What keeps a rewrite apart from what runs beside it: the directory locks
// that keep two runs apart, and the lease (or, without one, the look at the
// processes) that tells of a writer. One implementation per system
// (guards_posix.cpp, guards_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "handle.h"

namespace tx {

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
  kUnavailable,  // this system or file cannot tell: look_for_writers
};
Lease take_lease(Handle log);

// Without a lease, a look at what the system shows of the other processes:
// whether one may have the log open for writing, or mapped to write into it.
// A process whose files the look may not read, but that may be a writer
// (one of the run's own user), counts as one. What the look cannot see at
// all (on Linux another user's processes, for a run that is not root) is
// not told of. The look takes time: a writer that opens the log while it
// is under way may be missed.
enum class Writers { kNoneSeen, kMayBeThere };
Writers look_for_writers(Handle log);

// Without a lease, the opens of the log that the system tells of, by any
// process of any user: on Linux an inotify watch on the file, from
// watch_opens on (again for the same file: nothing changes). open_now is
// how many opens since then have not been closed yet; a close of a file
// opened before does not count. known is false where nothing tells (no
// watch could be set, or the system lost count, or on Windows).
struct Opens {
  bool known = false;
  std::uint64_t open_now = 0;
};
void watch_opens(Handle log);
Opens opens_now();
void stop_watching_opens();
// True when a writer opened (or truncated) the log since take_lease.
bool lease_broken();
void drop_lease(Handle log);

// Sleeps until a writer breaks the lease (lease_broken), or ms have passed.
void wait_for_lease_break(unsigned ms);

}  // namespace tx
