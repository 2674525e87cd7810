// The end of a rewrite: the wait for the door to let go of the log, the
// check that the copy still holds what the log holds, and the replace.
//
// The door may append to the log while it is rewritten. The rename happens
// only while no other process has the log open for writing: a lease tells of
// every writer that opens it, and the lease's signal gives it up at once, so
// that the writer goes on. Nothing that waits for the disk (writing the copy
// to it) is done while the lease is held; the log may be read, which the
// lease's signal interrupts between two reads. A log that is never free of
// writers within a few seconds is left as it was.
//
// With the lease held and unbroken, nothing can be writing the log: a last
// line without its line end is complete once the log has not been written
// for a moment (its time of change tells), and after the rename only a
// writer that had already looked up the log's name can still reach the old
// file. Without a lease (another user's log, a network file system) the run
// watches the log itself: a last line waits until the log has been still for
// a moment, and the rename follows a look that found nothing new.
#include <algorithm>

#include "out_file.h"
#include "rewrite.h"
#include "run_error.h"
#include "tx_clean.h"

namespace tx::clean {
namespace {

// The longest the end of a rewrite waits for the door to let go of the log,
// and the longest a writer may hold it open without a pause.
constexpr std::uint64_t kSettleMs = 10'000;
constexpr std::uint64_t kHeldOpenMs = 3'000;
// A last line without its line end that has not grown for this long is taken
// as complete: the door that wrote it has moved on.
constexpr std::uint64_t kQuietMs = 200;
constexpr unsigned kPollUs = 1000;
// How long after the rename a writer that looked the old log's name up just
// before it may still open the old file: the rest of its open call. Measured
// with bench/late_open, such opens came at most 1 ms after the rename on a
// quiet machine and 4.1 ms with twice as many busy loops as processors. The
// wait is taken after every rename: nothing the system shows tells that no
// open is on its way (one held by an on-access scanner neither runs nor waits
// for the disk).
constexpr unsigned kLateMs = 5;
// Such a writer is watched closely while it holds the old file open: the
// lines it wrote there must reach the new log before it writes the next one
// (a door that writes a line in two pieces opens the log for each).
constexpr unsigned kLatePollUs = 50;

// Stops the run unless the names still lead where the rewrite began: the
// log's name to the file read, which has no other name and did not shrink,
// and the temporary name to the copy.
void check_names(Rewrite& R) {
  const FileInfo now = file_info(R.log, kStatLog);
  const FileInfo copy =
      file_info(R.OUT.file, kCheckLog);  // part of the check, not a look at the log
  FileInfo at_name, at_temp;
  if (!path_info(R.target, at_name) || !same_file(at_name, R.id) || now.size < R.copy.done ||
      !path_info(R.temp.path, at_temp) || !same_file(at_temp, copy))
    run_error(kLogChanged, kCheckLog);
  check_sample(R);
  if (now.links > 1) decline(R);
}

bool times_differ(const FileInfo& a, const FileInfo& b) {
  return a.size != b.size || a.modified_ns != b.modified_ns || a.changed_ns != b.changed_ns;
}

// True when a write after the moment at would change the log's times from
// those of id: the last write lies further back than the file system's step.
bool times_can_tell(Rewrite& R, const FileInfo& id, std::int64_t at) {
  return at - std::max(id.modified_ns, id.changed_ns) >= time_step_ns(R.log, id);
}

// Whether the copy still holds what the log held up to the copy's end; false
// when a writer changed lines the copy already holds. The log's times tell
// of every writer. The first one the run sees has the log read again
// against the copy, whatever it did; after that, one that only made the log
// longer is a door appending, which the copy follows, and any other write
// has the log read again. (A writer that changes lines in place while a door
// appends may go unnoticed: its write cannot be told from the door's. One
// that writes in place while the log is read again is seen at the next look,
// since the log's times then differ from those taken before the read.)
bool check_copy(Rewrite& R) {
  const FileInfo now = file_info(R.log, kStatLog);
  if (R.checked_valid && !times_differ(now, R.checked)) return true;
  const bool appended = R.checked_valid && R.read_again && now.size > R.checked.size;
  if (!appended && !copy_matches_log(R)) return false;
  R.checked = now;
  R.checked_valid = true;
  R.read_again = true;
  return true;
}

// What came into the old log since the rename, onto the end of the new one
// (append_from_now_on), a line not finished as it stands, for its writer
// to finish in the new log.
void copy_what_came(Rewrite& R) {
  copy_more(R, Pass::kMoreMayCome);
  copy_held_as_it_stands(R);
  flush_out(R.OUT);
}

// Lines a writer put into the old log while it was being replaced: it had
// looked the name up just before the rename. The lease on the old log tells
// of every such writer; once one has let go, what it wrote is appended to
// the new log.
void copy_late_lines(Rewrite& R) {
  wait_for_lease_break(kLateMs);
  if (!lease_broken()) return;
  append_from_now_on(R.OUT.file, kWriteTemp);
  do {
    const std::uint64_t deadline = now_ms() + kSettleMs;
    while (take_lease(R.log) == Lease::kWriterOpen && now_ms() < deadline) sleep_us(kLatePollUs);
    copy_what_came(R);
    wait_for_lease_break(kLateMs);
  } while (lease_broken());
}

// Whether a process that opened the log since the rewrite began (since
// watch_opens) may still have it open: the system told of its open and of
// no close that would end it. False where the system tells nothing.
bool opened_and_not_closed() {
  const Opens now = opens_now();
  return now.known && now.open_now > 0;
}

// Without a lease nothing tells of a writer that looked the log's name up
// just before the rename: the old log is watched after it, and what such a
// writer put there is appended to the new log as under the lease, a line it
// has not finished as it stands. The watch ends once the old log has been
// still for kLateMs and every open of it since the rewrite began has been
// closed, where the system tells of opens (at most kSettleMs in all).
void copy_late_lines_unleased(Rewrite& R) {
  if (R.log == kNoHandle) return;  // closed for the rename: no writer had it open
  bool appending = false;
  const std::uint64_t end = now_ms() + kSettleMs;
  for (std::uint64_t still_since = now_ms();;) {
    // Whether the watch may end is settled before the log is looked at: a
    // writer writes before it closes, so what it wrote before the close
    // that ends the watch is seen by the look that follows.
    const bool past_end = now_ms() >= end;
    const bool may_end =
        past_end || (now_ms() - still_since >= kLateMs && !opened_and_not_closed());
    if (file_info(R.log, kStatLog).size != R.seen) {
      if (!appending) append_from_now_on(R.OUT.file, kWriteTemp);
      appending = true;
      copy_what_came(R);
      still_since = now_ms();
      if (past_end) return;
      continue;
    }
    if (may_end) return;
    sleep_us(kLatePollUs);
  }
}

}  // namespace

void note_log_times(Rewrite& R) {
  R.checked = R.id;
  R.checked_valid = times_can_tell(R, R.id, wall_clock_ns());
}

namespace {

// The wait for the door, across the looks at the log.
struct Wait {
  std::uint64_t deadline = 0;      // when the log is left to the door
  std::uint64_t last_growth = 0;   // when the log was last seen to grow
  std::uint64_t writer_since = 0;  // when a writer was first seen holding it open, or 0
  bool moved = false;              // the copy was moved beside the log
  bool look_stands = false;        // a look found no writer, and none may have opened it since
};

// What a look at the log found: the copy is ready for the rename, the log is
// not settled yet, a writer changed lines the copy holds, or (without a
// lease) another process may have the log open for writing.
enum class Look { kReady, kNotYet, kChanged, kWriterOpen };

// The log is looked at under its lease: no writer has it open, and one that
// opens it now breaks the lease, which the run gives up at once. What came
// since the copy was synced (lines a door appended meanwhile) goes over now;
// it reaches the disk right after the rename. kReady leaves the lease held.
Look look_with_lease(Rewrite& R, std::uint64_t& last_growth) {
  if (copy_more(R, Pass::kMoreMayCome)) last_growth = now_ms();
  if (R.copy.held) {
    const FileInfo now = file_info(R.log, kStatLog);
    const bool still = wall_clock_ns() - now.modified_ns >= std::int64_t{kQuietMs} * 1'000'000 ||
                       now_ms() - last_growth >= kQuietMs;
    if (!still) {
      drop_lease(R.log);
      return Look::kNotYet;
    }
    copy_more(R, Pass::kLast);
  }
  // While the lease holds, nothing writes: the log's times now are those of
  // the bytes read now.
  const bool unchanged = check_copy(R);
  if (!unchanged || lease_broken()) {
    drop_lease(R.log);
    return unchanged ? Look::kNotYet : Look::kChanged;
  }
  return Look::kReady;
}

// Without a lease the log is watched: a last line without its line end
// waits until the log has been still for a moment, and the rename follows a
// look at the processes (look_for_writers) that found no writer holding the
// log open. Such a look misses a writer that opened the log after the look
// had passed it, and every writer the run may not look at, so where the
// system tells of opens (watch_opens, from the rewrite's start) a look
// stands only while every open of the log since the rewrite began has been
// closed again, for as long as that holds, across what the log gains
// meanwhile, which the copy follows; an open not closed has the run look
// again (which sees a writer that holds the log, and waits for it) and wait
// for its close. Where the system does not tell of opens, a look stands only
// for its own moment, and only when the log did not grow while it was under
// way. Then the look is taken once the log has not grown since the copy
// caught up with it, after the sync, which on a busy disk takes long, so
// that the look and the rename lie close together. What came during a look
// is copied, and a moment of quiet starts at its end. Once a last line is
// taken as complete, the rename follows without another sync in between, for
// a door to finish the line in the new log if it was not.
Look look_without_lease(Rewrite& R, bool grew, Wait& w) {
  if (!check_copy(R)) return Look::kChanged;
  if (opened_and_not_closed()) w.look_stands = false;
  if (w.look_stands) {
    if (copy_more(R, Pass::kMoreMayCome)) w.last_growth = now_ms();
  } else {
    if (grew || file_info(R.log, kStatLog).size != R.seen) {
      w.last_growth = now_ms();
      return Look::kNotYet;
    }
    if (R.copy.held && now_ms() - w.last_growth < kQuietMs) return Look::kNotYet;
    if (look_for_writers(R.log) == Writers::kMayBeThere) return Look::kWriterOpen;
    w.writer_since = 0;
    const bool grew_during = copy_more(R, Pass::kMoreMayCome);
    if (grew_during) w.last_growth = now_ms();
    const Opens after = opens_now();
    if (after.known ? after.open_now > 0 : grew_during) return Look::kNotYet;
    w.look_stands = after.known;
  }
  if (R.copy.held) {
    if (now_ms() - w.last_growth < kQuietMs) return Look::kNotYet;
    if (copy_more(R, Pass::kLast)) {
      w.last_growth = now_ms();
      return Look::kNotYet;
    }
  }
  return opened_and_not_closed() ? Look::kNotYet : Look::kReady;
}

// The copy put in the log's place: false when the rename cannot reach the
// log from where the copy is, which is then moved beside the log (once) for
// the next try.
bool put_in_place(Rewrite& R, bool& moved) {
  if (!open_files_can_be_replaced()) {
    // No writer is told of here, so the files are not needed again.
    close_out(R.OUT);
    close_file(R.log, kCloseLog);
    R.log = kNoHandle;
  }
  const bool read_only = lift_read_only(R.target, kReplaceLog);
  const Replaced done = put_temp_in_place(R.temp, R.target);
  if (read_only) put_read_only_back(R.target, done, kReplaceLog);
  if (done == Replaced::kDone) return true;
  if (done != Replaced::kOtherDevice || !open_files_can_be_replaced()) io_error(kReplaceLog);
  // Beside the log, another file system is a real fault.
  if (moved) io_error(kReplaceLog);
  drop_lease(R.log);
  move_copy_beside(R);
  moved = true;
  return false;
}

// After the rename the log's name must lead to the copy. Another program
// that removed the copy's name and made a file afresh under it in the moment
// before the rename has had that file put in the log's place: the copy,
// still open, goes there once more under a name of its own (true), and the
// run goes on to the lines that came into the old log meanwhile, then stops.
// What was written into the other program's file is not the log's. (Where
// the copy is closed for the rename, as on Windows, no other program can
// remove it while it is open.)
bool put_in_place_again_if_taken(Rewrite& R) {
  if (R.OUT.file == kNoHandle) return false;
  const FileInfo copy =
      file_info(R.OUT.file, kCheckLog);  // part of the check, not a look at the log
  FileInfo at_name;
  if (path_info(R.target, at_name) && same_file(at_name, copy)) return false;
  drop_lease(R.log);
  put_copy_in_place_again(R);
  return true;
}

}  // namespace

namespace {

// What the log holds now, into the copy (without the lease); true when it
// had grown.
bool copy_growth(Rewrite& R, Wait& w) {
  const bool grew = copy_more(R, Pass::kMoreMayCome);
  if (grew) w.last_growth = now_ms();
  return grew;
}

enum class Try { kReplaced, kChanged, kNotYet };

// A writer holds the log open: the log is left to it once it has done so
// for longer than kHeldOpenMs.
Try writer_holds_it(Rewrite& R, Wait& w) {
  if (w.writer_since == 0) w.writer_since = now_ms();
  if (now_ms() - w.writer_since > kHeldOpenMs) decline(R);
  return Try::kNotYet;
}

// One try at the replace: the copy on disk, a look at the log with the lease
// or without, and the rename once the look finds the log settled.
Try try_replace(Rewrite& R, Wait& w, bool grew) {
  // Behind a look that stands the copy is not synced again before the
  // rename: on a slow disk a door's next piece would come while the sync
  // runs, every time. What came since the last sync reaches the disk right
  // after the rename, as under the lease.
  if (!w.look_stands) sync_copy(R);
  const Lease lease = take_lease(R.log);
  if (lease != Lease::kUnavailable) w.look_stands = false;
  if (lease == Lease::kWriterOpen) return writer_holds_it(R, w);
  // Under a lease nobody holds the log open any more; without one the look
  // at the processes tells.
  if (lease == Lease::kHeld) w.writer_since = 0;
  const Look look =
      lease == Lease::kHeld ? look_with_lease(R, w.last_growth) : look_without_lease(R, grew, w);
  if (look == Look::kWriterOpen) return writer_holds_it(R, w);
  if (look != Look::kReady) return look == Look::kChanged ? Try::kChanged : Try::kNotYet;
  flush_out(R.OUT);
  check_names(R);
  if (lease == Lease::kHeld && lease_broken()) {
    drop_lease(R.log);
    return Try::kNotYet;
  }
  if (!put_in_place(R, w.moved)) return Try::kNotYet;
  const bool taken = put_in_place_again_if_taken(R);
  if (lease == Lease::kHeld && !taken)
    copy_late_lines(R);
  else
    copy_late_lines_unleased(R);
  drop_lease(R.log);
  if (R.OUT.file != kNoHandle) sync_copy(R);
  if (taken) {
    sync_dir_of(R.target, kSyncLogDir);
    run_error(kLogChanged, kCheckRename);
  }
  return Try::kReplaced;
}

}  // namespace

bool settle_and_replace(Rewrite& R) {
  Wait w;
  w.deadline = now_ms() + kSettleMs;
  w.last_growth = now_ms();
  bool grew = copy_growth(R, w);
  // Readable by its owner only until now, when it holds the whole log.
  copy_owner_and_attributes(R.OUT.file, R.temp.path, R.log, R.target, R.id, kCopyAttributes);
  Try t;
  while ((t = try_replace(R, w, grew)) == Try::kNotYet) {
    sleep_us(kPollUs);
    if (now_ms() > w.deadline) decline(R);
    grew = copy_growth(R, w);
  }
  return t == Try::kReplaced;
}

}  // namespace tx::clean
