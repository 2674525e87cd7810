#include "log_reader.h"

#include <algorithm>
#include <cstring>

#include "byte_scan.h"
#include "shown_name.h"

namespace tx {
namespace {

// Moves the unread bytes to the front and reads once behind them. The bytes
// read are cut at a Ctrl-Z, after which the file is not read any further.
void fill(LogReader& r) {
  if (r.at_eof) return;
  if (r.pos > 0) {
    const std::size_t keep = r.end - r.pos;
    std::memmove(r.buf, r.buf + r.pos, keep);
    r.buf_offset += r.pos;
    r.pos = 0;
    r.end = keep;
  }
  const std::size_t n = read_some(r.file, r.buf + r.end, r.cap - r.end, Site::kReadLog);
  if (n == 0) {
    r.at_eof = true;
    return;
  }
  if (const char* z = find_byte(r.buf + r.end, n, kCtrlZ)) {
    r.end = static_cast<std::size_t>(z - r.buf);
    r.at_eof = true;
    r.ctrlz = true;
    r.ctrlz_offset = r.buf_offset + r.end;
    return;
  }
  r.end += n;
}

// Consumes the line end that starts with the CR at index cr.
void consume_line_end(LogReader& r, std::size_t cr) {
  r.pos = cr + 1;
  if (r.pos < r.end) {
    if (r.buf[r.pos] == kLF) ++r.pos;
  } else {
    r.skip_lf = true;
  }
}

// Brings the reader to the start of a line with at least one byte buffered.
// False when the log has ended.
bool at_line_start(LogReader& r) {
  for (;;) {
    if (r.pos == r.end) {
      if (r.at_eof) {
        // A long line that runs to the end of the file ends with it; text
        // the file may still grow by starts a line of its own.
        r.skipping = false;
        return false;
      }
      fill(r);
      continue;
    }
    if (r.skip_lf) {
      r.skip_lf = false;
      if (r.buf[r.pos] == kLF) ++r.pos;
      continue;
    }
    if (r.skipping) {
      const char* cr = find_byte(r.buf + r.pos, r.end - r.pos, kCR);
      if (cr == nullptr) {
        r.cut_length += r.end - r.pos;
        r.pos = r.end;
        continue;
      }
      const auto at = static_cast<std::size_t>(cr - r.buf);
      r.cut_length += at - r.pos;
      r.skipping = false;
      consume_line_end(r, at);
      continue;
    }
    return true;
  }
}

}  // namespace

Handle OPENLOG(const std::string& path, bool regular_only) {
  const Handle h = open_log(path, regular_only);
  if (h == kNoHandle) {
    console_write("Could not open " + shown_name(path) + "\r\n");
    stop_run(1);
  }
  return h;
}

void attach_reader(LogReader& r, Handle h, char* buf, std::size_t cap) {
  r = LogReader{};
  r.file = h;
  r.buf = buf;
  r.cap = cap;
}

bool next_line(LogReader& r, LogLine& line) {
  // Mostly the next line simply starts at pos.
  if ((r.pos == r.end || r.skip_lf || r.skipping) && !at_line_start(r)) return false;
  std::size_t scanned = r.pos;
  for (;;) {
    if (const char* cr = find_byte(r.buf + scanned, r.end - scanned, kCR)) {
      const auto at = static_cast<std::size_t>(cr - r.buf);
      line = {std::string_view(r.buf + r.pos, at - r.pos), r.buf_offset + r.pos, false};
      consume_line_end(r, at);
      return true;
    }
    if (r.at_eof) {
      line = {std::string_view(r.buf + r.pos, r.end - r.pos), r.buf_offset + r.pos, false};
      r.pos = r.end;
      return true;
    }
    if (r.pos == 0 && r.end == r.cap) {
      line = {std::string_view(r.buf, r.cap), r.buf_offset, true};
      r.pos = r.end;
      r.skipping = true;
      r.cut_length = r.cap;
      return true;
    }
    // Everything from pos to end has been searched; only new bytes need to be.
    const std::size_t searched = r.end - r.pos;
    fill(r);
    scanned = r.pos + searched;
  }
}

std::uint64_t finish_cut_line(LogReader& r) {
  at_line_start(r);
  return r.cut_length;
}

bool next_block(LogReader& r, LogBlock& block) {
  if (!at_line_start(r)) return false;
  for (;;) {
    if (const char* cr = find_last_byte(r.buf + r.pos, r.end - r.pos, kCR)) {
      const auto at = static_cast<std::size_t>(cr - r.buf);
      block = {std::string_view(r.buf + r.pos, at + 1 - r.pos), false};
      consume_line_end(r, at);
      return true;
    }
    if (r.at_eof) {
      block = {std::string_view(r.buf + r.pos, r.end - r.pos), false};
      r.pos = r.end;
      return true;
    }
    if (r.pos == 0 && r.end == r.cap) {
      block = {std::string_view(r.buf, r.cap), true};
      r.pos = r.end;
      r.skipping = true;
      r.cut_length = r.cap;
      return true;
    }
    fill(r);
  }
}

bool more_to_read(LogReader& r) { return at_line_start(r); }

void resume_after_eof(LogReader& r) {
  if (!r.ctrlz) r.at_eof = false;
}

LineBounds line_around(std::string_view block, std::size_t at) {
  std::size_t start = 0;
  if (const char* cr = find_last_byte(block.data(), at, kCR)) {
    start = static_cast<std::size_t>(cr - block.data()) + 1;
    if (block[start] == kLF) ++start;  // start <= at, so this byte exists
  }
  std::size_t end = block.size();
  if (const char* cr = find_byte(block.data() + at, block.size() - at, kCR))
    end = static_cast<std::size_t>(cr - block.data());
  return {start, end};
}

std::uint64_t count_lines(const LogBlock& block) {
  if (block.cut) return 1;
  const auto crs =
      static_cast<std::uint64_t>(std::count(block.text.begin(), block.text.end(), kCR));
  const bool unterminated = !block.text.empty() && block.text.back() != kCR;
  return crs + (unterminated ? 1 : 0);
}

bool READLOGLINE(LogReader& r, ShortString& BUFF) {
  LogLine line;
  if (!next_line(r, line)) return false;
  BUFF.assign(line.text);
  return true;
}

}  // namespace tx
