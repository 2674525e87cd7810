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

Rewrite R;
bool g_tmp_log_is_named = false;
std::vector<FileInfo> g_logs;

namespace {

// How many times a rewrite starts again when the log was changed in place
// (not only appended to) under its copy.
constexpr int kMaxRewrites = 3;

// After a rewrite: the copy in the log's place, or the log left as it was.
void finish_rewrite() {
  if (R.OUT.file != kNoHandle) close_out(R.OUT);
  unlock_and_close();
}

// Copies that killed runs left, in the places this run may put its own:
// those marked as copies, and those that hold nothing but the first bytes
// of like, the log as it now stands (kNoHandle: nothing at all). No log this
// run was given is ever one of them.
void remove_left_over_copies(Handle like) {
  const std::string beside = dir_prefix(R.target);
  remove_left_over(beside, "TXC", g_logs, like);
  FileInfo here, there;
  if (!path_info(".", here) || !path_info(beside, there) || !same_file(here, there))
    remove_left_over("./", "TXC", g_logs, like);
}

// The same once the log holds its stripped text: a copy that a killed run
// made of it, unmarked where the file system keeps no mark, is its start.
// The log in its new file is a log given from now on, by its name too.
void remove_copies_of_the_log() {
  add_named_file(g_logs, R.target);
  const Handle now = open_log(R.target, Accept::kRegularFileOnly);
  remove_left_over_copies(now);
  if (now != kNoHandle) close_file(now, kCloseLog);
}

}  // namespace

void decline() { refuse(Refusal::kCannotOpen, R.s); }

void note_logs(const std::vector<std::string_view>& logs) {
  for (std::string_view log : logs) add_named_file(g_logs, std::string(log));
  FileInfo tmp_log, named;
  if (!path_info(kTempName, tmp_log)) return;
  for (std::string_view log : logs)
    if (path_info(std::string(log), named) && same_file(named, tmp_log)) g_tmp_log_is_named = true;
  // A link named as a log leads to it too.
  for (std::string_view log : logs) {
    const std::string real = resolved_path(std::string(log), kResolveLog, Missing::kAllowed);
    if (!real.empty() && path_info(real, named) && same_file(named, tmp_log))
      g_tmp_log_is_named = true;
  }
}

void STRIP(const std::string& s) {
  console_write("Stripping paths from " + shown_name(s));
  for (int rewrites = 1;; ++rewrites) {
    progress_start();
    R = Rewrite{};
    R.s = s;
    lock_and_open();
    remove_left_over_copies(kNoHandle);
    note_log_times();
    const std::uint64_t unchanged = first_change();
    if (unchanged == kNone) {
      // Nothing to change: the log stays as it is, the same file.
      remove_left_over_copies(R.log);
      unlock_and_close();
      break;
    }
    start_copy(unchanged);
    copy_more(Pass::kMoreMayCome);
    sync_copy();  // the bulk of the copy on disk before the door is waited for
    if (settle_and_replace()) {
      if (R.OUT.file != kNoHandle) close_out(R.OUT);
      sync_dir_of(R.target, kSyncLogDir);
      remove_copies_of_the_log();
      unlock_and_close();
      break;
    }
    // A writer changed lines the copy already holds: the copy goes, and the
    // rewrite starts again from the log as it is now.
    close_out(R.OUT);
    if (!remove_temp_file(R.temp)) io_error(kWriteTemp);
    finish_rewrite();
    if (rewrites == kMaxRewrites) run_error(kLogChanged, kCheckLog);
  }
  progress_end();
  console_write("\r\n");
}

}  // namespace tx::clean
