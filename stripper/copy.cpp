// The copy of a log's lines, stripped, into a new file (copy_place.cpp says
// where). The copy follows the log as it grows: only whole lines go into it
// until the last pass.
#include <algorithm>
#include <cstring>

#include "progress.h"
#include "rewrite.h"
#include "run_error.h"
#include "strip.h"
#include "tx_clean.h"

namespace tx::clean {
namespace {

char IBUF[256 * 1024];
char OBUF[2 * sizeof IBUF];  // at least out_buffer_for(sizeof IBUF)
char g_raw[64 * 1024];       // lines longer than IBUF, and what follows a Ctrl-Z

// Bytes [offset, offset + length) of the log, read again into the copy.
void copy_bytes(CopyCursor& c, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof g_raw));
    const std::size_t n = read_at(reader_file(c.in), g_raw, want, offset, kReadLogAt);
    if (n == 0) run_error(kLogChanged, kReadLogAt);
    write_bytes(*c.out, std::string_view(g_raw, n));
    offset += n;
    length -= n;
  }
}

// An output buffer for an input buffer of in bytes: once it has been
// flushed, any one line of a block from the input fits, stripped.
constexpr std::size_t out_buffer_for(std::size_t in) { return in + 2 + kStripSlack; }

// A block of whole lines, stripped into the copy.
void copy_block(CopyCursor& c, std::string_view block) {
  OutFile& o = *c.out;
  while (!block.empty()) {
    StrippedLines s = strip_lines(block, o.buf + o.len, o.cap - o.len);
    if (s.lines == 0) {
      flush_out(o);
      s = strip_lines(block, o.buf, o.cap);
    }
    o.len += s.written;
    block.remove_prefix(s.taken);
    if (c.counts) progress_add(s.lines);
  }
}

// The line at offset, longer than the input buffer, whose first part the
// reader gave as line: the rest is read in pieces until its end, then the
// line is copied without its path, read again by its offsets. False, with
// nothing copied, when it runs to the end of the log without a line end and
// this is not the last pass.
bool copy_cut_line(CopyCursor& c, const LogLine& line, Pass pass) {
  StripScan scan;
  strip_feed(scan, line.text);
  std::string_view piece;
  while (next_piece(c.in, piece)) strip_feed(scan, piece);
  const std::uint64_t length = scan.fed;
  if (last_end(c.in) == LineEnd::kNone && !ended_at_ctrlz(c.in) && pass != Pass::kLast)
    return false;
  const std::uint64_t cut = strip_cut(scan, length);
  if (cut == 0) {
    copy_bytes(c, line.offset, length);
  } else {
    copy_bytes(c, line.offset, kFileFieldStart);
    copy_bytes(c, line.offset + cut, length - cut);
  }
  write_bytes(*c.out, "\r\n");
  if (c.counts) progress_add(1);
  return true;
}

// Behind a Ctrl-Z, every byte as it stands.
void copy_as_it_stands(CopyCursor& c) {
  for (;;) {
    const std::uint64_t limit = read_limit(c.in);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof g_raw, limit - c.done));
    const std::size_t n = want == 0 ? 0 : read_at(reader_file(c.in), g_raw, want, c.done, kReadLog);
    if (n == 0) return;
    if (c.at == CopyAt::kCtrlZToCome) {
      write_bytes(*c.out, "\x1a");
      c.at = CopyAt::kAsItStands;
    }
    write_bytes(*c.out, std::string_view(g_raw, n));
    c.done += n;
  }
}

// The lines of the log from c.done on; see copy_more.
void copy_lines(CopyCursor& c, Pass pass) {
  c.held = false;
  if (c.at == CopyAt::kLineStart || c.at == CopyAt::kAfterCR) {
    LineReader& r = c.in;
    restart_reader(r, {c.done, c.at == CopyAt::kAfterCR});
    hold_back_last_line(r, pass != Pass::kLast);
    LogBlock block;
    while (next_block(r, block)) {
      if (block.cut) {
        if (!copy_cut_line(c, LogLine{block.text, block.offset, true}, pass)) {
          c.held = true;
          return;
        }
      } else {
        copy_block(c, block.text);
      }
      c.done = read_place(r).offset;
      c.at = read_place(r).after_cr ? CopyAt::kAfterCR : CopyAt::kLineStart;
    }
    if (!ended_at_ctrlz(r)) {
      c.held = holds_bytes(r);
      return;
    }
    // A Ctrl-Z ends the lines; the one it stands in was complete.
    c.at = CopyAt::kCtrlZToCome;
    c.done = ctrlz_offset(r) + 1;
  }
  copy_as_it_stands(c);
}

// The sample of the bytes in front of R.copy.done, from what the reader
// holds where it can.
void take_sample(Rewrite& R) {
  const CopyCursor& c = R.copy;
  R.sample_len = static_cast<std::size_t>(std::min<std::uint64_t>(c.done, sizeof R.sample));
  const std::uint64_t from = c.done - R.sample_len;
  if (const char* held = buffered(c.in, from, R.sample_len)) {
    std::memcpy(R.sample, held, R.sample_len);
    return;
  }
  if (read_at(R.log, R.sample, R.sample_len, from, kReadLogAt) != R.sample_len)
    run_error(kLogChanged, kCheckLog);
}

}  // namespace

void start_copy(Rewrite& R, std::uint64_t unchanged) {
  attach_out(R.OUT, create_copy(R), OBUF, sizeof OBUF, kWriteTemp, kCloseTemp);
  R.OUT.writeback_step = 8 << 20;  // the copy goes to disk while it is made
  // The lines in front of the first change go over as they stand.
  copy_range(R.log, 0, unchanged, R.OUT.file, kReadLog, kWriteTemp);
  R.OUT.written = unchanged;
  R.unchanged = unchanged;
  R.copy = CopyCursor{};
  attach_reader_at_offsets(R.copy.in, R.log, IBUF, sizeof IBUF);
  R.copy.out = &R.OUT;
  R.copy.counts = true;
  R.copy.done = unchanged;
  take_sample(R);
}

bool copy_more(Rewrite& R, Pass pass) {
  const std::uint64_t seen_before = R.seen;
  check_sample(R);
  copy_lines(R.copy, pass);
  take_sample(R);
  // Behind a Ctrl-Z the copy reads the log's bytes itself, up to done.
  R.seen = std::max({R.seen, bytes_seen(R.copy.in), R.copy.done});
  return R.seen > seen_before;
}

void copy_held_as_it_stands(Rewrite& R) {
  if (!R.copy.held) return;
  const std::uint64_t rest = file_info(R.log, kStatLog).size - R.copy.done;
  copy_bytes(R.copy, R.copy.done, rest);
  R.copy.done += rest;
  R.copy.held = false;
  R.seen = std::max(R.seen, R.copy.done);
  take_sample(R);
}

void check_sample(Rewrite& R) {
  if (R.sample_len == 0) return;
  char now[sizeof R.sample];
  const std::uint64_t from = R.copy.done - R.sample_len;
  if (read_at(R.log, now, R.sample_len, from, kReadLogAt) != R.sample_len ||
      std::memcmp(now, R.sample, R.sample_len) != 0)
    run_error(kLogChanged, kCheckLog);
}

void sync_copy(Rewrite& R) {
  flush_out(R.OUT);
  if (R.OUT.written != R.synced) {
    sync_file(R.OUT.file, kSyncTemp);
    R.synced = R.OUT.written;
  }
}

bool copy_matches_log(Rewrite& R) {
  static char check_in[256 * 1024];
  static char check_out[sizeof OBUF];
  static_assert(sizeof check_out >= out_buffer_for(sizeof check_in));
  static_assert(sizeof OBUF >= out_buffer_for(sizeof IBUF));
  flush_out(R.OUT);
  OutFile against;
  attach_out(against, R.OUT.file, check_out, sizeof check_out, kWriteTemp, kCloseTemp);
  against.compare = true;
  CopyCursor c;
  attach_reader_at_offsets(c.in, R.log, check_in, sizeof check_in);
  set_read_limit(c.in, R.copy.done);
  c.out = &against;
  // The lines the copy took as they stand, then the rest as the copy was
  // made, read only as far as the copy reaches.
  copy_bytes(c, 0, R.unchanged);
  c.done = R.unchanged;
  copy_lines(c, Pass::kLast);
  flush_out(against);
  return !against.differs && against.written == R.OUT.written &&
         (c.at == CopyAt::kCtrlZToCome) == (R.copy.at == CopyAt::kCtrlZToCome);
}

}  // namespace tx::clean
