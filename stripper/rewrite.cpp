// The rewrite of one log.
//
// The stripped copy is written to a new temporary file, flushed to disk and
// then put in the log's place with one rename, so that the log's name holds
// either its old text or the stripped text at every moment. The temporary
// file is TMP.LOG in the current directory when that lies on the log's file
// system; otherwise, and when the log itself is TMP.LOG, it is a file of its
// own name beside the log, so that the rename never crosses file systems.
//
// The door may append to the log while it is rewritten. The copy follows
// the log as it grows: only whole lines go into it, a last line without its
// line end waits until the log has been still for a moment, and the rename
// happens only while no other process has the log open for writing (a lease
// tells of every writer that opens it). A log that is never free of writers
// within a few seconds is left as it was.
#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_scan.h"
#include "clean_scan.h"
#include "log_reader.h"
#include "out_file.h"
#include "platform.h"
#include "program.h"
#include "progress.h"
#include "run_error.h"
#include "shown_name.h"
#include "strip.h"
#include "tx_clean.h"
#include "unique_file.h"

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
// A writer that opened the old log in the moment of the rename is watched
// closely: the lines it wrote there must reach the new log before it writes
// the next one.
constexpr unsigned kLatePollUs = 50;
// How long after the rename, and after the last such writer, the old log is
// watched.
constexpr std::uint64_t kLateMs = 50;
// How many times a run starts again with what the log's name leads to now,
// when another program replaced the log while it waited for the locks.
constexpr int kMaxRestarts = 50;

OutFile OUT;
char IBUF[256 * 1024];
char OBUF[256 * 1024];
char g_long_buf[64 * 1024];  // lines longer than IBUF pass through here

// Where the copy stands in the log. Set afresh for every log.
struct CopyState {
  std::uint64_t done = 0;      // bytes of the log that the copy holds
  std::uint64_t seen = 0;      // bytes of the log looked at so far
  bool skip_lf = false;        // done follows a CR: an LF there is part of its line end
  bool ctrlz = false;          // done lies behind a Ctrl-Z: the rest is copied as it stands
  bool ctrlz_pending = false;  // that Ctrl-Z is still to be written (only when text follows)
  bool held = false;           // the bytes from done on are a last line without its line end
};
CopyState g_copy;
// The last bytes of the log in front of g_copy.done, as they were read: a log
// truncated and written anew meanwhile (a rotation that copies, then
// truncates) has other bytes there, even once it has grown past them again.
char g_sample[64];
std::size_t g_sample_len = 0;
std::uint64_t g_synced = 0;  // bytes of the copy known to be on disk

const std::string kTempName = "TMP.LOG";
bool g_tmp_log_is_named = false;  // TMP.LOG in the current directory is one of the logs given

// ---- Declining ----------------------------------------------------------

// The log is left as it was: another program holds it open for writing, or
// it has more names than the one given, which one rename cannot keep together.
[[noreturn]] void decline(const std::string& s) { refuse(Refusal::kCannotOpen, s); }

// ---- The locks that keep two runs apart ---------------------------------

// The current directory, the directory the log is named in and the one it
// lies in (when a link leads elsewhere), each locked once, all in one fixed
// order (by device and inode), so that two runs that lock the same ones
// never wait for each other. The log is opened only once they are held: on
// Windows a log another run holds open cannot be replaced.
struct DirLocks {
  Handle held[3] = {kNoHandle, kNoHandle, kNoHandle};
};

DirLocks lock_dirs(const std::vector<std::string>& dirs) {
  struct Dir {
    std::string path;
    FileId id;
  };
  std::vector<Dir> order;
  for (const std::string& d : dirs) {
    Dir dir{d, {}};
    if (!path_id(d, dir.id)) continue;  // the open of the log will tell
    bool seen = false;
    for (const Dir& o : order) seen = seen || same_file(o.id, dir.id);
    if (!seen) order.push_back(dir);
  }
  std::sort(order.begin(), order.end(), [](const Dir& a, const Dir& b) {
    return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.inode < b.id.inode;
  });
  DirLocks locks;
  for (std::size_t i = 0; i < order.size() && i < 3; ++i) locks.held[i] = lock_dir(order[i].path);
  return locks;
}

void unlock_dirs(DirLocks& locks) {
  for (std::size_t i = 3; i-- > 0;) unlock_dir(locks.held[i]);
  locks = DirLocks{};
}

// ---- The temporary file -------------------------------------------------

// A temporary file that exists nowhere yet, in the directory dir.
Handle create_unique(const std::string& dir, std::string& temp) {
  const Handle h = create_unique_file(dir, "TXC", false, temp);
  if (h == kNoHandle) refuse(Refusal::kCannotWrite, temp);
  return h;
}

// TMP.LOG in the current directory, created afresh: an old file or link of
// that name, left by a run that was killed, is removed, never written
// through. The directory lock keeps every other run away from it.
Handle create_tmp_log() {
  FileId existing;
  if (path_id(kTempName, existing) && !remove_file(kTempName))
    refuse(Refusal::kCannotWrite, kTempName);
  set_remove_on_stop(kTempName);
  const Handle h = create_new_file(kTempName);
  if (h == kNoHandle) {
    set_remove_on_stop("");
    refuse(Refusal::kCannotWrite, kTempName);
  }
  return h;
}

Handle create_temp(const std::string& s, const FileId& log, const std::string& target,
                   std::string& temp) {
  if (log.device != current_dir_device(kStatCurrentDir))
    return create_unique(dir_prefix(target), temp);
  FileId tmp_log, named;
  const bool log_is_tmp_log =
      path_id(kTempName, tmp_log) &&
      (same_file(tmp_log, log) || (path_id(s, named) && same_file(named, tmp_log)));
  // A TMP.LOG that is one of the logs this run was given is a log, not a
  // left-over copy: it stays, and the copy takes a name of its own.
  if (log_is_tmp_log || g_tmp_log_is_named) return create_unique("./", temp);
  temp = kTempName;
  return create_tmp_log();
}

// ---- Lines that need no change -------------------------------------------

// The offset of the first line that the rewrite would change: one with a
// drive letter's colon at byte 18, a line end other than CR LF, a Ctrl-Z, or
// no line end at the end of the log. Everything before it comes out of the
// rewrite byte for byte as it stands. kNone when nothing would change.
constexpr std::uint64_t kNone = ~std::uint64_t{0};

// Line by line from pos, a line start.
std::uint64_t first_change_from(Handle log, std::uint64_t pos) {
  for (;;) {
    const std::size_t n = read_at(log, IBUF, sizeof IBUF, pos, kReadLog);
    g_copy.seen = std::max(g_copy.seen, pos + n);
    if (n == 0) return kNone;
    const char* const b = IBUF;
    const char* z = find_byte(b, n, kCtrlZ);
    const std::size_t limit = z ? static_cast<std::size_t>(z - b) : n;
    std::size_t i = 0;
    std::uint64_t next = kNone;  // where to read on, when not right behind i
    for (;;) {
      const char* cr = find_byte(b + i, limit - i, kCR);
      if (cr == nullptr) break;
      const auto at = static_cast<std::size_t>(cr - b);
      if (at - i > kColonAt && b[i + kColonAt] == ':') return pos + i;
      char after = 0;
      if (at + 1 < n) {
        after = b[at + 1];
      } else if (read_at(log, &after, 1, pos + at + 1, kReadLogAt) != 1) {
        return pos + i;  // a lone CR at the end of the log
      }
      if (after != kLF) return pos + i;
      progress_add(1);
      if (at + 2 > n) {
        next = pos + at + 2;
        break;
      }
      i = at + 2;
    }
    if (next != kNone) {
      pos = next;
      continue;
    }
    if (z != nullptr) return pos + i;                      // the line that holds the Ctrl-Z
    if (n < sizeof IBUF) return i == n ? kNone : pos + i;  // a last line without its line end
    if (i > 0) {
      pos += i;
      continue;
    }
    // A line longer than the buffer: its byte 18 is here, its line end
    // further on.
    if (b[kColonAt] == ':') return pos;
    for (std::uint64_t at = pos + n;;) {
      const std::size_t m = read_at(log, g_long_buf, sizeof g_long_buf, at, kReadLogAt);
      g_copy.seen = std::max(g_copy.seen, at + m);
      if (m == 0) return pos;
      const char* lz = find_byte(g_long_buf, m, kCtrlZ);
      const char* cr =
          find_byte(g_long_buf, lz ? static_cast<std::size_t>(lz - g_long_buf) : m, kCR);
      if (cr == nullptr) {
        if (lz != nullptr) return pos;
        at += m;
        continue;
      }
      const std::uint64_t end = at + static_cast<std::uint64_t>(cr - g_long_buf);
      char after = 0;
      if (read_at(log, &after, 1, end + 1, kReadLogAt) != 1 || after != kLF) return pos;
      progress_add(1);
      pos = end + 2;
      break;
    }
  }
}

// Whole blocks of lines at a time, as long as they need no change; the
// block where that is not sure is looked at line by line.
std::uint64_t first_change(Handle log) {
  std::uint64_t pos = 0;
  for (;;) {
    const std::size_t n = read_at(log, IBUF, sizeof IBUF, pos, kReadLog);
    g_copy.seen = std::max(g_copy.seen, pos + n);
    if (n == 0) return kNone;
    // The block ends behind its last CR LF.
    const char* lf = find_last_byte(IBUF, n, kLF);
    const std::size_t end = lf ? static_cast<std::size_t>(lf - IBUF) + 1 : 0;
    std::uint64_t lines = 0;
    if (end < 2 || IBUF[end - 2] != kCR || !lines_unchanged(IBUF, end, lines))
      return first_change_from(log, pos);
    progress_add(lines);
    pos += end;
  }
}

// ---- Copying lines --------------------------------------------------------

// The bytes b[0, n) were just consumed: they end at g_copy.done.
void remember(const char* b, std::size_t n) {
  if (n >= sizeof g_sample) {
    std::memcpy(g_sample, b + n - sizeof g_sample, sizeof g_sample);
    g_sample_len = sizeof g_sample;
    return;
  }
  const std::size_t keep = std::min(g_sample_len, sizeof g_sample - n);
  std::memmove(g_sample, g_sample + g_sample_len - keep, keep);
  std::memcpy(g_sample + keep, b, n);
  g_sample_len = keep + n;
}

// The sample read afresh, for what was consumed without passing through it.
void take_sample(Handle log) {
  g_sample_len = static_cast<std::size_t>(std::min<std::uint64_t>(g_copy.done, sizeof g_sample));
  if (read_at(log, g_sample, g_sample_len, g_copy.done - g_sample_len, kReadLogAt) != g_sample_len)
    run_error(kLogChanged, kCheckLog);
}

// Stops the run when the bytes in front of g_copy.done are no longer those
// that were copied.
void check_sample(Handle log) {
  if (g_sample_len == 0) return;
  char now[sizeof g_sample];
  if (read_at(log, now, g_sample_len, g_copy.done - g_sample_len, kReadLogAt) != g_sample_len ||
      std::memcmp(now, g_sample, g_sample_len) != 0)
    run_error(kLogChanged, kCheckLog);
}

// Bytes [offset, offset + length) of the log, read again into the copy.
void copy_bytes(Handle log, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof g_long_buf));
    const std::size_t n = read_at(log, g_long_buf, want, offset, kReadLogAt);
    if (n == 0) run_error(kLogChanged, kReadLogAt);
    write_bytes(OUT, std::string_view(g_long_buf, n));
    offset += n;
    length -= n;
  }
}

void write_stripped(std::string_view line) {
  const std::size_t cut = strip_cut(line);
  if (cut == 0) {
    write_line(OUT, line);
  } else {
    write_bytes(OUT, line.substr(0, kSpecStart));
    write_line(OUT, line.substr(cut));
  }
  progress_add(1);
}

// The line at g_copy.done, longer than the input buffer: found whole by reading
// it in pieces, then copied without its path. False, with nothing copied,
// when it runs to the end of the log without a line end and final is not set.
bool copy_long_line(Handle log, bool final) {
  const std::uint64_t offset = g_copy.done;
  StripScan scan;
  std::uint64_t length = 0;
  char ender = 0;  // the CR or Ctrl-Z that ends the line; 0 for the end of the log
  for (;;) {
    const std::size_t n = read_at(log, g_long_buf, sizeof g_long_buf, offset + length, kReadLogAt);
    g_copy.seen = std::max(g_copy.seen, offset + length + n);
    if (n == 0) break;
    std::size_t take = n;
    const char* cr = find_byte(g_long_buf, n, kCR);
    const char* z =
        find_byte(g_long_buf, cr ? static_cast<std::size_t>(cr - g_long_buf) : n, kCtrlZ);
    if (z != nullptr) {
      take = static_cast<std::size_t>(z - g_long_buf);
      ender = kCtrlZ;
    } else if (cr != nullptr) {
      take = static_cast<std::size_t>(cr - g_long_buf);
      ender = kCR;
    }
    strip_feed(scan, std::string_view(g_long_buf, take));
    length += take;
    if (ender != 0) break;
  }
  if (ender == 0 && !final) {
    g_copy.held = true;
    return false;
  }
  const std::uint64_t cut = strip_cut(scan, length);
  if (cut == 0) {
    copy_bytes(log, offset, length);
  } else {
    copy_bytes(log, offset, kSpecStart);
    copy_bytes(log, offset + cut, length - cut);
  }
  write_bytes(OUT, "\r\n");
  progress_add(1);
  g_copy.done = offset + length;
  g_copy.held = false;
  if (ender == kCtrlZ) {
    g_copy.ctrlz = true;
    g_copy.ctrlz_pending = true;
    g_copy.done += 1;
  } else if (ender == kCR) {
    g_copy.done += 1;
    g_copy.skip_lf = true;
  }
  return true;
}

// Copies what the log holds from g_copy.done on: every whole line, stripped,
// and behind a Ctrl-Z every byte as it stands (the Ctrl-Z first, once
// anything follows it). A last line without its line end is left for a later
// call, unless final is set: then it gets CR LF. True when the log had bytes
// that no earlier look had seen.
bool copy_more(Handle log, bool final) {
  const std::uint64_t seen_before = g_copy.seen;
  g_copy.held = false;
  for (;;) {
    check_sample(log);
    const std::size_t n = read_at(log, IBUF, sizeof IBUF, g_copy.done, kReadLog);
    g_copy.seen = std::max(g_copy.seen, g_copy.done + n);
    if (n == 0) break;
    if (g_copy.ctrlz) {
      if (g_copy.ctrlz_pending) {
        write_bytes(OUT, "\x1a");
        g_copy.ctrlz_pending = false;
      }
      write_bytes(OUT, std::string_view(IBUF, n));
      g_copy.done += n;
      remember(IBUF, n);
      continue;
    }
    const char* const b = IBUF;
    std::size_t i = 0;
    if (g_copy.skip_lf) {
      g_copy.skip_lf = false;
      if (b[0] == kLF) i = 1;
    }
    const char* z = find_byte(b + i, n - i, kCtrlZ);
    const std::size_t limit = z ? static_cast<std::size_t>(z - b) : n;
    for (;;) {
      const char* cr = find_byte(b + i, limit - i, kCR);
      if (cr == nullptr) break;
      const auto at = static_cast<std::size_t>(cr - b);
      write_stripped(std::string_view(b + i, at - i));
      i = at + 1;
      if (i < n) {
        if (b[i] == kLF) ++i;
      } else {
        g_copy.skip_lf = true;
      }
    }
    if (z != nullptr) {
      // A Ctrl-Z ends the lines: the one it stands in is complete.
      if (i < limit) write_stripped(std::string_view(b + i, limit - i));
      g_copy.ctrlz = true;
      g_copy.ctrlz_pending = true;
      g_copy.done += limit + 1;
      remember(b, limit + 1);
      continue;
    }
    if (i > 0) {
      g_copy.done += i;
      remember(b, i);
      if (i == n || n == sizeof IBUF) continue;
    }
    // From i on: a line whose end is not in the buffer.
    if (i == 0 && n == sizeof IBUF) {
      if (!copy_long_line(log, final)) break;
      take_sample(log);
      continue;
    }
    // The log ends inside a line.
    if (!final) {
      g_copy.held = true;
      break;
    }
    write_stripped(std::string_view(b + i, n - i));
    g_copy.done += n - i;
    remember(b + i, n - i);
  }
  return g_copy.seen > seen_before;
}

// ---- The end of a rewrite ---------------------------------------------

// The copy, written so far, on disk.
void sync_copy() {
  flush_out(OUT);
  if (OUT.written != g_synced) {
    sync_file(OUT.file, kSyncTemp);
    g_synced = OUT.written;
  }
}

// The copy moved beside the log, for a log that the rename cannot reach from
// the current directory (another mount of the same file system).
void move_copy_beside(const std::string& target, std::string& temp, Handle log, const FileId& id) {
  flush_out(OUT);
  std::string beside;
  set_remove_on_stop(temp, 1);  // until the new copy is made, both go on a stop
  const Handle h = create_unique(dir_prefix(target), beside);
  copy_range(OUT.file, 0, OUT.written, h, kMoveCopy, kWriteTemp);
  copy_owner_and_attributes(h, beside, log, target, id, kCopyAttributes);
  sync_file(h, kSyncTemp);
  close_file(OUT.file, kCloseTemp);
  if (!remove_file(temp)) io_error(kMoveCopy);
  set_remove_on_stop("", 1);
  OUT.file = h;
  temp = beside;
}

// True when the names still lead where the rewrite began: the log's name to
// the file read, which has no other name and did not shrink, and the
// temporary name to the copy.
void check_names(Handle log, const FileId& id, const std::string& target, const std::string& temp,
                 const FileId& copy, const std::string& s) {
  const FileId now = file_id(log, kStatLog);
  FileId at_name, at_temp;
  if (!path_id(target, at_name) || !same_file(at_name, id) || now.size < g_copy.done ||
      !path_id(temp, at_temp) || !same_file(at_temp, copy))
    run_error(kLogChanged, kCheckLog);
  check_sample(log);
  if (now.links > 1) decline(s);
}

// Lines a writer put into the old log while it was being replaced: it had
// looked the name up just before the rename. The lease on the old log tells
// of every such writer for a while after the rename; once one has let go,
// what it wrote is appended to the new log, and a line it has not finished
// goes over as it stands, for it to finish in the new log.
void copy_late_lines(Handle log) {
  bool appending = false;
  std::uint64_t quiet_until = now_ms() + kLateMs;
  while (now_ms() < quiet_until) {
    sleep_us(kLatePollUs);
    if (!lease_broken()) continue;
    const std::uint64_t deadline = now_ms() + kSettleMs;
    while (take_lease(log) == Lease::kWriterOpen && now_ms() < deadline) sleep_us(kLatePollUs);
    if (!appending) append_from_now_on(OUT.file, kWriteTemp);
    appending = true;
    copy_more(log, false);
    if (g_copy.held) {
      const std::uint64_t rest = file_id(log, kStatLog).size - g_copy.done;
      copy_bytes(log, g_copy.done, rest);
      g_copy.done += rest;
    }
    flush_out(OUT);
    quiet_until = now_ms() + kLateMs;
  }
}

// Copies the rest of the log, waits until no writer has it open and it is
// complete, and puts the copy in its place.
void finish(const std::string& s, Handle log, const FileId& id, const std::string& target,
            std::string& temp) {
  const std::uint64_t deadline = now_ms() + kSettleMs;
  std::uint64_t last_growth = now_ms();
  bool attributes_set = false;
  bool moved = false;
  std::uint64_t writer_since = 0;  // when a writer was first seen holding the log open
  for (;; sleep_us(kPollUs)) {
    if (now_ms() > deadline) decline(s);
    const Lease lease = take_lease(log);
    if (lease == Lease::kWriterOpen) {
      if (writer_since == 0) writer_since = now_ms();
      if (now_ms() - writer_since > kHeldOpenMs) decline(s);
      continue;
    }
    writer_since = 0;
    const bool grew = copy_more(log, false);
    if (grew) last_growth = now_ms();
    if (g_copy.held && now_ms() - last_growth < kQuietMs) {
      drop_lease(log);
      continue;
    }
    if (g_copy.held) copy_more(log, true);
    if (!attributes_set) {
      // Readable by its owner only until now, when it holds the whole log.
      copy_owner_and_attributes(OUT.file, temp, log, target, id, kCopyAttributes);
      attributes_set = true;
    }
    sync_copy();
    // Without a lease only a look that found nothing new may lead to the
    // rename, so that the last look and the rename lie close together.
    if (lease != Lease::kHeld && grew) continue;
    const FileId copy = file_id(OUT.file, kStatLog);
    check_names(log, id, target, temp, copy, s);
    // A writer opened the log meanwhile, or (without a lease) the log may
    // have grown since the last look: look again.
    if (lease != Lease::kHeld && file_id(log, kStatLog).size != g_copy.seen) continue;
    if (lease == Lease::kHeld && lease_broken()) continue;
    if (!open_files_can_be_replaced()) {
      // No writer is told of here, so the files are not needed again.
      close_out(OUT);
      close_file(log, kCloseLog);
    }
    if (!replace_file(temp, target, kReplaceLog)) {
      if (!open_files_can_be_replaced()) io_error(kReplaceLog);
      // Beside the log, another file system is a real fault.
      if (moved) io_error(kReplaceLog);
      move_copy_beside(target, temp, log, id);
      moved = true;
      continue;
    }
    set_remove_on_stop("");
    if (lease == Lease::kHeld) copy_late_lines(log);
    drop_lease(log);
    return;
  }
}

}  // namespace

void note_logs(const std::vector<std::string_view>& logs) {
  FileId tmp_log, named;
  if (!path_id(kTempName, tmp_log)) return;
  for (std::string_view log : logs)
    if (path_id(std::string(log), named) && same_file(named, tmp_log)) g_tmp_log_is_named = true;
  // A link named as a log leads to it too.
  for (std::string_view log : logs) {
    const std::string real = resolved_path(std::string(log), kResolveLog, true);
    if (!real.empty() && path_id(real, named) && same_file(named, tmp_log))
      g_tmp_log_is_named = true;
  }
}

void STRIP(const std::string& s) {
  progress_start();
  g_copy = CopyState{};
  g_synced = 0;
  g_sample_len = 0;
  console_write("Stripping paths from " + shown_name(s));

  // The locks that keep other runs off the log and off the temporary file,
  // then the log. A log named through a symbolic link is rewritten where the
  // link points. Another run may have replaced the log, or the link been
  // changed, while this one waited: then it starts again with what the name
  // leads to now, a bounded number of times. A name whose path leads to no
  // file at all (a descriptor in /proc whose file has lost its name: ".../LOG
  // (deleted)") never leads back to the file opened, and is declined at once.
  Handle log = kNoHandle;
  FileId id;
  std::string target;
  DirLocks locks;
  for (int restarts = 0;; ++restarts) {
    target = resolved_path(s, kResolveLog, true);
    locks = lock_dirs({".", dir_prefix(s), target.empty() ? dir_prefix(s) : dir_prefix(target)});
    log = open_log(s, true);
    if (log == kNoHandle) refuse(Refusal::kCannotOpen, s);
    id = file_id(log, kStatLog);
    if (id.links > 1) decline(s);
    const std::string now = resolved_path(s, kResolveLog, true);
    FileId at_name;
    const bool leads_somewhere = path_id(target, at_name);
    if (now == target && leads_somewhere && same_file(at_name, id)) break;
    if ((now == target && !leads_somewhere) || restarts == kMaxRestarts) decline(s);
    close_file(log, kCloseLog);
    unlock_dirs(locks);
  }

  const std::uint64_t unchanged = first_change(log);
  if (unchanged == kNone) {
    // Nothing to change: the log stays as it is, the same file.
    progress_end();
    close_file(log, kCloseLog);
    unlock_dirs(locks);
    console_write("\r\n");
    return;
  }

  std::string temp;
  const Handle out = create_temp(s, id, target, temp);  // named for removal on a stop
  attach_out(OUT, out, OBUF, sizeof OBUF, kWriteTemp, kCloseTemp);
  OUT.writeback_step = 8 << 20;  // the copy goes to disk while it is made
  // The lines in front of the first change go over as they stand.
  copy_range(log, 0, unchanged, out, kReadLog, kWriteTemp);
  OUT.written = unchanged;
  g_copy.done = unchanged;
  take_sample(log);

  copy_more(log, false);
  sync_copy();  // the bulk of the copy on disk before the door is waited for
  finish(s, log, id, target, temp);
  progress_end();

  if (open_files_can_be_replaced()) {
    close_file(log, kCloseLog);
    close_out(OUT);
  }
  sync_dir_of(target, kSyncLogDir);
  unlock_dirs(locks);
  console_write("\r\n");
}

}  // namespace tx::clean
