// The rewrite of one log.
//
// The stripped copy is written to a new temporary file, flushed to disk and
// then put in the log's place with one rename, so that the log's name holds
// either its old text or the stripped text at every moment. The temporary
// file is TMP.LOG in the current directory when that lies on the log's file
// system; otherwise, and when the log itself is TMP.LOG, it is a file of its
// own name beside the log, so that the rename never crosses file systems.
#include <algorithm>
#include <cstdio>

#include "log_reader.h"
#include "out_file.h"
#include "platform.h"
#include "progress.h"
#include "strip.h"
#include "tx_clean.h"

namespace tx::clean {
namespace {

constexpr int kLogShrank = 100;  // the log got shorter while it was read

LogReader INF;
OutFile OUT;
char IBUF[256 * 1024];
char OBUF[256 * 1024];
char LONGBUF[64 * 1024];  // lines longer than IBUF pass through here

// Where the text behind a Ctrl-Z goes on, and whether the Ctrl-Z itself is
// still to be written (only when anything follows it).
std::uint64_t TAILPOS = 0;
bool CTRLZPENDING = false;

const std::string kTempName = "TMP.LOG";

[[noreturn]] void CANNOTWRITE(const std::string& temp) {
  console_write("Could not write to " + temp + "\r\n");
  stop_run(1);
}

// A temporary file that exists nowhere yet, in the directory dir.
Handle create_unique(const std::string& dir, std::string& temp) {
  std::uint32_t n = run_nonce();
  for (int tries = 0; tries < 1000; ++tries, n = n * 1103515245u + 12345u) {
    char name[32];
    std::snprintf(name, sizeof name, "TXC%05X.TMP", static_cast<unsigned>(n & 0xFFFFF));
    temp = dir + name;
    FileId existing;
    if (path_id(temp, existing)) continue;
    const Handle h = create_new_file(temp);
    if (h == kNoHandle) CANNOTWRITE(temp);
    return h;
  }
  CANNOTWRITE(temp);
}

// TMP.LOG in the current directory, created afresh: an old file or link of
// that name is removed, never written through.
Handle create_tmp_log() {
  FileId existing;
  if (path_id(kTempName, existing) && !remove_file(kTempName)) CANNOTWRITE(kTempName);
  const Handle h = create_new_file(kTempName);
  if (h == kNoHandle) CANNOTWRITE(kTempName);
  return h;
}

Handle create_temp(const std::string& s, const FileId& log, const std::string& target,
                   std::string& temp) {
  if (log.device != current_dir_device(Site::kStatCurrentDir))
    return create_unique(dir_prefix(target), temp);
  FileId tmp_log, named;
  const bool log_is_tmp_log =
      path_id(kTempName, tmp_log) &&
      ((tmp_log.device == log.device && tmp_log.inode == log.inode) ||
       (path_id(s, named) && named.device == tmp_log.device && named.inode == tmp_log.inode));
  if (log_is_tmp_log) return create_unique("./", temp);
  temp = kTempName;
  return create_tmp_log();
}

// Bytes [offset, offset + length) of the log, read again into the copy.
void COPYRANGE(Handle log, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof LONGBUF));
    const std::size_t n = read_at(log, LONGBUF, want, offset, Site::kReadLogAt);
    if (n == 0) RUNERROR(kLogShrank, Site::kReadLogAt);
    write_bytes(OUT, std::string_view(LONGBUF, n));
    offset += n;
    length -= n;
  }
}

// A line longer than the input buffer: found whole by reading it in pieces,
// then copied without its path.
void COPYLONGLINE(Handle log, std::uint64_t offset, std::uint64_t length) {
  StripScan scan;
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, sizeof LONGBUF));
    const std::size_t n = read_at(log, LONGBUF, want, offset + done, Site::kReadLogAt);
    if (n == 0) RUNERROR(kLogShrank, Site::kReadLogAt);
    strip_feed(scan, std::string_view(LONGBUF, n));
    done += n;
  }
  const std::uint64_t cut = strip_cut(scan, length);
  if (cut == 0) {
    COPYRANGE(log, offset, length);
  } else {
    COPYRANGE(log, offset, 16);
    COPYRANGE(log, offset + cut, length - cut);
  }
  write_bytes(OUT, "\r\n");
}

void COPYLINES(Handle log) {
  // Lines are handed to the progress count in batches, so that a terminal
  // gets the counts of many lines in one write.
  constexpr std::uint64_t kBatch = 4096;
  std::uint64_t unshown = 0;
  LogLine line;
  while (next_line(INF, line)) {
    if (++unshown == kBatch) {
      SHOWPROGRESS(unshown);
      unshown = 0;
    }
    if (line.cut) {
      COPYLONGLINE(log, line.offset, finish_cut_line(INF));
      continue;
    }
    const std::size_t cut = STRIPCUT(line.text);
    if (cut == 0) {
      write_line(OUT, line.text);
    } else {
      write_bytes(OUT, line.text.substr(0, 16));
      write_line(OUT, line.text.substr(cut));
    }
  }
  SHOWPROGRESS(unshown);
}

// Whatever stands behind a Ctrl-Z goes into the copy unchanged, the Ctrl-Z
// first; a Ctrl-Z that ends the file is dropped. True when anything came.
bool COPYTAIL(Handle log) {
  bool any = false;
  for (;;) {
    const std::size_t n = read_at(log, LONGBUF, sizeof LONGBUF, TAILPOS, Site::kReadLogAt);
    if (n == 0) return any;
    if (CTRLZPENDING) {
      write_bytes(OUT, "\x1a");
      CTRLZPENDING = false;
    }
    write_bytes(OUT, std::string_view(LONGBUF, n));
    TAILPOS += n;
    any = true;
  }
}

}  // namespace

void STRIP(const std::string& s) {
  LIN = 0;
  console_write("Stripping paths from " + s);
  const Handle log = OPENLOG(s, true);
  const FileId id = file_id(log, Site::kStatLog);
  // A log named through a symbolic link is rewritten where the link points.
  const std::string target = resolved_path(s, Site::kResolveLog);
  std::string temp;
  const Handle out = create_temp(s, id, target, temp);
  set_remove_on_stop(temp);
  keep_mode(out, id, Site::kKeepMode);
  attach_out(OUT, out, OBUF, sizeof OBUF, Site::kWriteTemp, Site::kCloseTemp);
  OUT.writeback_step = 8 << 20;  // the copy goes to disk while it is made
  attach_reader(INF, log, IBUF, sizeof IBUF);
  CTRLZPENDING = false;

  // Lines the door appends while the copy is made are copied too: after the
  // copy is on disk the log is read once more, until it has nothing new.
  for (bool grew = true; grew;) {
    const bool had_ctrlz = INF.ctrlz;
    COPYLINES(log);
    if (INF.ctrlz && !had_ctrlz) {
      TAILPOS = INF.ctrlz_offset + 1;
      CTRLZPENDING = true;
    }
    if (INF.ctrlz) COPYTAIL(log);
    flush_out(OUT);
    sync_file(OUT.file, Site::kSyncTemp);
    if (INF.ctrlz) {
      grew = COPYTAIL(log);
    } else {
      resume_after_eof(INF);
      grew = more_to_read(INF);
    }
  }

  close_file(log, Site::kCloseLog);
  close_out(OUT);
  replace_file(temp, target, Site::kReplaceLog);
  set_remove_on_stop("");
  sync_dir_of(target, Site::kSyncLogDir);
  console_write("\r\n");
}

}  // namespace tx::clean
