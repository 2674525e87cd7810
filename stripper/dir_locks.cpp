// The locks that keep two runs apart, and the opening of the log under them.
//
// The current directory, the directory the log is named in and the one it
// lies in (when a link leads elsewhere), each locked once, all in one fixed
// order (by device and inode), so that two runs that lock the same ones
// never wait for each other. The log is opened only once they are held: on
// Windows a log another run holds open cannot be replaced.
#include <algorithm>
#include <vector>

#include "rewrite.h"
#include "run_error.h"
#include "tx_clean.h"

namespace tx::clean {
namespace {

// How many times a run starts again with what the log's name leads to now,
// when another program replaced the log while it waited for the locks.
constexpr int kMaxRestarts = 50;

// dirs[0] is the current directory.
DirLocks lock_dirs(const std::vector<std::string>& dirs) {
  struct Dir {
    std::string path;
    FileInfo id;
  };
  std::vector<Dir> order;
  for (const std::string& d : dirs) {
    Dir dir{d, {}};
    if (!path_info(d, dir.id)) continue;  // the open of the log will tell
    bool seen = false;
    for (const Dir& o : order) seen = seen || same_file(o.id, dir.id);
    if (!seen) order.push_back(dir);
  }
  std::sort(order.begin(), order.end(), [](const Dir& a, const Dir& b) {
    return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.inode < b.id.inode;
  });
  FileInfo current;
  const bool current_known = path_info(dirs[0], current);
  DirLocks locks;
  for (std::size_t i = 0; i < order.size() && i < 3; ++i) {
    locks.held[i] = lock_dir(order[i].path);
    if (current_known && same_file(order[i].id, current) && locks.held[i] != kNoHandle)
      locks.current_dir = true;
  }
  return locks;
}

void unlock_dirs(DirLocks& locks) {
  for (std::size_t i = 3; i-- > 0;) unlock_dir(locks.held[i]);
  locks = DirLocks{};
}

}  // namespace

void lock_and_open(Rewrite& R) {
  // A log named through a symbolic link is rewritten where the link points.
  // Another run may have replaced the log, or the link been changed, while
  // this one waited: then it starts again with what the name leads to now, a
  // bounded number of times. A name whose path leads to no file at all (a
  // descriptor in /proc whose file has lost its name: ".../LOG (deleted)")
  // never leads back to the file opened, and is declined at once.
  const std::string& s = R.s;
  for (int restarts = 0;; ++restarts) {
    R.target = resolved_path(s, kResolveLog, Missing::kAllowed);
    R.locks =
        lock_dirs({".", dir_prefix(s), R.target.empty() ? dir_prefix(s) : dir_prefix(R.target)});
    R.log = open_log(s, Accept::kRegularFileOnly);
    if (R.log == kNoHandle) refuse(Refusal::kCannotOpen, s);
    R.id = file_info(R.log, kStatLog);
    if (R.id.links > 1) decline(R);
    const std::string now = resolved_path(s, kResolveLog, Missing::kAllowed);
    FileInfo at_name;
    const bool leads_somewhere = path_info(R.target, at_name);
    if (now == R.target && leads_somewhere && same_file(at_name, R.id)) return;
    if ((now == R.target && !leads_somewhere) || restarts == kMaxRestarts) decline(R);
    close_file(R.log, kCloseLog);
    R.log = kNoHandle;
    unlock_dirs(R.locks);
  }
}

void unlock_and_close(Rewrite& R) {
  stop_watching_opens();
  if (R.log != kNoHandle) close_file(R.log, kCloseLog);
  R.log = kNoHandle;
  unlock_dirs(R.locks);
}

}  // namespace tx::clean
