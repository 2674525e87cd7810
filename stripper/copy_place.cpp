// Where TX_CLEAN's copy of a log goes: its name, the copies that killed runs
// left in the places a copy may go, making the copy, and moving it beside
// the log.
//
// The copy is TMP.LOG in the current directory when that lies on the log's
// file system; otherwise, and when TMP.LOG is itself a log of the run, a file
// of its own name (TXCnnnnn.TMP) beside the log or in the current directory,
// so that the rename never crosses file systems.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rewrite.h"
#include "run_error.h"
#include "tx_clean.h"

namespace tx::clean {
namespace {

// The name TX_CLEAN gives its copy in the current directory, and the stem of
// the names of the copies of their own.
const std::string kTempName = "TMP.LOG";
constexpr std::string_view kCopyStem = "TXC";

// Every file the run was given as a log, by every name that leads to it,
// and the logs it has rewritten since: never taken for a left-over copy.
std::vector<FileInfo> g_logs;

Handle create_named_copy(TempFile& t, const std::string& dir) {
  const Handle h = create_temp_file(t, dir, kCopyStem, Readers::kOwnerOnly, kCloseTemp);
  if (h == kNoHandle) refuse(Refusal::kCannotWrite, t.path);
  return h;
}

}  // namespace

void note_logs(const std::vector<std::string_view>& logs) {
  for (std::string_view log : logs) add_named_file(g_logs, std::string(log));
}

void remove_left_over_copies(Rewrite& R, Handle like) {
  const std::string beside = dir_prefix(R.target);
  remove_left_over(beside, kCopyStem, g_logs, like);
  FileInfo here, there;
  if (!path_info(".", here) || !path_info(beside, there) || !same_file(here, there))
    remove_left_over("./", kCopyStem, g_logs, like);
}

void remove_copies_of_the_log(Rewrite& R) {
  add_named_file(g_logs, R.target);
  const Handle now = open_log(R.target, Accept::kRegularFileOnly);
  remove_left_over_copies(R, now);
  if (now != kNoHandle) close_file(now, kCloseLog);
}

Handle create_copy(Rewrite& R) {
  if (R.id.device != current_dir_device(kStatCurrentDir))
    return create_named_copy(R.temp, dir_prefix(R.target));
  // A TMP.LOG that is one of the logs this run was given, by any name or
  // link, is a log, not a left-over copy: it stays, and the copy takes a
  // name of its own. So does the copy of a run that could not lock the
  // current directory (one it may write to but not read, a file system
  // without locks): another run there may make TMP.LOG afresh at any
  // moment, and the rename would put that file in the log's place.
  FileInfo tmp_log;
  if (!R.locks.current_dir ||
      (path_info(kTempName, tmp_log) && (same_file(tmp_log, R.id) || is_one_of(tmp_log, g_logs))))
    return create_named_copy(R.temp, "./");
  // The directory lock keeps every other run away from TMP.LOG.
  const Handle h = create_temp_file_at(R.temp, kTempName, kCloseTemp);
  if (h == kNoHandle) refuse(Refusal::kCannotWrite, kTempName);
  return h;
}

namespace {

// What the copy holds, into a new copy beside the log with the log's owner
// and rights, which takes its place in R; returns the old copy's name and
// life, for the caller to end.
TempFile copy_again_beside(Rewrite& R) {
  flush_out(R.OUT);
  TempFile beside;
  const Handle h = create_named_copy(beside, dir_prefix(R.target));
  copy_range(R.OUT.file, 0, R.OUT.written, h, kMoveCopy, kWriteTemp);
  copy_owner_and_attributes(h, beside.path, R.log, R.target, R.id, kCopyAttributes);
  sync_file(h, kSyncTemp);
  close_file(R.OUT.file, kCloseTemp);
  R.OUT.file = h;
  std::swap(R.temp, beside);
  return beside;
}

}  // namespace

void move_copy_beside(Rewrite& R) {
  TempFile old = copy_again_beside(R);
  if (!remove_temp_file(old)) io_error(kMoveCopy);
}

void put_copy_in_place_again(Rewrite& R) {
  copy_again_beside(R);  // the old one's life ended with its rename
  // Where this rename fails too, the log's text is nowhere but in this copy,
  // which then stays beside the log.
  if (put_temp_in_place(R.temp, R.target) != Replaced::kDone) {
    keep_temp_file(R.temp);
    io_error(kReplaceLog);
  }
}

}  // namespace tx::clean
