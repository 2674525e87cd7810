// The rewrite of one log.
//
// The stripped copy is written to a new temporary file, flushed to disk and
// then put in the log's place with one rename, so that the log's name holds
// either its old text or the stripped text at every moment.
#include "rewrite.h"

#include "program.h"
#include "progress.h"
#include "run_error.h"
#include "shown_name.h"
#include "tx_clean.h"

namespace tx::clean {

namespace {

// How many times a rewrite starts again when the log was changed in place
// (not only appended to) under its copy.
constexpr int kMaxRewrites = 3;

// What one try at the rewrite of the open log came to: the log holds its
// stripped text (or needed none), or a writer changed lines the copy
// already held, and the copy is gone.
enum class Rewritten { kDone, kChangedUnderIt };

Rewritten rewrite_open_log(Rewrite& R) {
  // Without a lease, the opens of the log from now on tell of writers that
  // no look can see.
  watch_opens(R.log);
  note_log_times(R);
  const std::uint64_t unchanged = first_change(R);
  if (unchanged == kNone) {
    // Nothing to change: the log stays as it is, the same file, and is what
    // a killed run's copy of it holds the start of.
    remove_left_over_copies(R, R.log);
    return Rewritten::kDone;
  }
  // Killed runs' copies that tell themselves for copies, before this run
  // makes its own beside them.
  remove_left_over_copies(R, kNoHandle);
  start_copy(R, unchanged);
  copy_more(R, Pass::kMoreMayCome);
  sync_copy(R);  // the bulk of the copy on disk before the door is waited for
  if (!settle_and_replace(R)) {
    close_out(R.OUT);
    if (!remove_temp_file(R.temp)) io_error(kWriteTemp);
    return Rewritten::kChangedUnderIt;
  }
  if (R.OUT.file != kNoHandle) close_out(R.OUT);
  sync_dir_of(R.target, kSyncLogDir);
  remove_copies_of_the_log(R);
  return Rewritten::kDone;
}

}  // namespace

void decline(const Rewrite& R) { refuse(Refusal::kCannotOpen, R.s); }

void STRIP(const std::string& s) {
  console_write("Stripping paths from " + shown_name(s));
  // A writer that changes lines the copy already holds has the rewrite
  // start again from the log as it is then.
  for (int rewrites = 1;; ++rewrites) {
    progress_start();
    // The rewrite under way, made afresh for each try.
    Rewrite R;
    R.s = s;
    lock_and_open(R);
    const Rewritten done = rewrite_open_log(R);
    unlock_and_close(R);
    if (done == Rewritten::kDone) break;
    if (rewrites == kMaxRewrites) run_error(kLogChanged, kCheckLog);
  }
  progress_end();
  console_write("\r\n");
}

}  // namespace tx::clean
