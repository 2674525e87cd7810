#include "log_search.h"

#include <algorithm>
#include <cerrno>

#include "byte_scan.h"
#include "file.h"
#include "run_error.h"
#include "short_string.h"

namespace tx {
namespace {

// The window just mapped, in small pages or not.
void count_small_window(LogSearch& s) {
  s.small_windows = s.window.small_pages ? s.small_windows + 1 : 0;
}

// The log is read into the caller's buffer from pos on, at least four times
// read_after windows' worth of it. The places from pos on are searched
// again: none of them stopped the search, so they are passed again as they
// were.
void read_from_pos(LogSearch& s) {
  LogBuffer& b = s.b;
  const std::uint64_t keep = b.buf_offset + b.pos;
  unmap_window(s.window);
  s.mapped = false;
  s.read_since = 0;
  seek_file(b.file, keep, kReadLog);
  b.buf = s.read_buf;
  b.cap = s.read_cap;
  b.buf_offset = keep;
  b.pos = 0;
  b.end = 0;
  s.scanned = 0;
}

// The next window of a mapped log: from the page that holds pos, with the
// file's size looked at again when the last window reached it.
void map_more(LogSearch& s) {
  LogBuffer& b = s.b;
  const std::uint64_t keep = b.buf_offset + b.pos;
  const std::uint64_t known_end = b.buf_offset + b.end;
  if (known_end >= s.file_size) {
    std::uint64_t size = 0;
    if (!mappable_size(b.file, size) || size <= known_end) {
      b.at_eof = true;
      return;
    }
    s.file_size = size;
  }
  const std::uint64_t start = keep - keep % map_alignment();
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(s.window_cap, s.file_size - start));
  const std::uint64_t scanned = b.buf_offset + s.scanned;
  unmap_window(s.window);
  if (!map_window(b.file, start, size, s.window)) io_error(kReadLog);
  // Only ever read through buf.
  b.buf = const_cast<char*>(s.window.data);
  b.cap = s.window_cap;
  b.buf_offset = start;
  b.pos = static_cast<std::size_t>(keep - start);
  b.end = size;
  s.scanned = static_cast<std::size_t>(std::max(scanned, keep) - start);
  count_small_window(s);
}

// Reads on, or maps the next window. The bytes read are not searched for a
// Ctrl-Z as they come: the scan finds it.
void fill(LogSearch& s) {
  LogBuffer& b = s.b;
  if (b.at_eof) return;
  if (s.mapped && s.read_after != 0 && s.small_windows >= s.read_after) read_from_pos(s);
  if (!s.mapped && s.read_after != 0 && s.read_since >= 4 * s.read_after * s.window_cap) {
    // The next window looks again: in small pages, it is given back and the
    // log is read on.
    s.mapped = true;
    map_more(s);
    if (s.window.data == nullptr) {
      s.mapped = false;  // the log has ended
      return;
    }
    if (!s.window.small_pages) return;
    read_from_pos(s);
  } else if (s.mapped) {
    map_more(s);
    return;
  }
  const std::size_t dropped = drop_read_bytes(b);
  s.scanned = s.scanned > dropped ? s.scanned - dropped : 0;
  const std::size_t n = read_some(b.file, b.buf + b.end, b.cap - b.end, kReadLog);
  if (n == 0) b.at_eof = true;
  b.end += n;
  s.read_since += n;
}

// True when no more of the line that starts at start fits in the buffer.
bool fills_window(const LogSearch& s, std::size_t start) {
  return fills_buffer(s.b, start, s.mapped ? map_alignment() : 1);
}

// After bytes of a mapped window were read: if the file had shrunk under it,
// the log ends at the file's new size (the bytes past it read as zeros, which
// are neither line ends nor Ctrl-Z, so nothing was taken from them). True
// when that happened and the scan has to look again. Bytes lost inside the
// file are a failed read.
bool window_shrank(LogSearch& s) {
  LogBuffer& b = s.b;
  std::size_t lost = 0;
  if (!s.mapped || !window_lost_bytes(lost)) return false;
  std::uint64_t size = 0;
  if (!mappable_size(b.file, size)) size = b.buf_offset;
  if (size > b.buf_offset + lost) run_error(EIO, kReadLog);
  s.file_size = size;
  const std::uint64_t left = size > b.buf_offset ? size - b.buf_offset : 0;
  if (left < b.end) b.end = static_cast<std::size_t>(left);
  b.pos = std::min(b.pos, b.end);
  s.scanned = std::min(s.scanned, b.end);
  b.skip_lf = b.skip_lf && b.pos < b.end;
  return true;
}

// Counts the lines that end in [from, to).
void count_ends(LogSearch& s, std::size_t from, std::size_t to) {
  if (s.count) s.lines += static_cast<std::uint64_t>(std::count(s.b.buf + from, s.b.buf + to, kCR));
}

// The first CR or Ctrl-Z at or after from, or end. Bytes before from hold no
// Ctrl-Z; one found here ends the log.
std::size_t line_end_from(LogBuffer& b, std::size_t from) {
  const char* e = find_either(b.buf + from, b.end - from, kCR, kCtrlZ);
  if (e == nullptr) return b.end;
  const auto at = static_cast<std::size_t>(e - b.buf);
  if (*e == kCtrlZ) end_at_ctrlz(b, at);
  return at;
}

// The start of the line that holds index at; pos is a line start at or
// before it.
std::size_t line_start_of(const LogBuffer& b, std::size_t at) {
  const char* cr = find_last_byte(b.buf + b.pos, at - b.pos, kCR);
  if (cr == nullptr) return b.pos;
  auto start = static_cast<std::size_t>(cr - b.buf) + 1;
  if (start < b.end && b.buf[start] == kLF) ++start;
  return start;
}

// The rest of a cut line: the line was counted and decided when it was cut.
// A Ctrl-Z in it ends the log.
void skip_rest(LogSearch& s) {
  LogBuffer& b = s.b;
  const std::size_t e = line_end_from(b, b.pos);
  if (window_shrank(s)) return;
  if (e == b.end) {
    b.pos = b.end;
    return;
  }
  b.skipping = false;
  consume_line_end(b, e);
}

// Passes what stands between the search and the next line start, reading on
// as it needs; false when the log has ended.
bool reach_line_start(LogSearch& s) {
  for (;;) {
    switch (toward_line_start(s.b)) {
      case ToLineStart::kThere:
        return true;
      case ToLineStart::kEnded:
        return false;
      case ToLineStart::kRead:
        fill(s);
        break;
      case ToLineStart::kSkipRest:
        skip_rest(s);
        break;
    }
  }
}

}  // namespace

void attach_search(LogSearch& r, Handle h, char* buf, std::size_t cap) {
  r = LogSearch{};
  r.b = buffer_over(h, buf, cap);
}

void map_search(LogSearch& s, std::size_t window, unsigned read_after) {
  LogBuffer& b = s.b;
  std::uint64_t size = 0;
  if (!mappable_size(b.file, size) || size == 0 || b.end != 0) return;
  window = std::max(window, static_cast<std::size_t>(map_alignment()) + kMinHitBuffer);
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(window, size));
  // Where the system maps no file of this kind, the log is read as before.
  if (!map_window(b.file, 0, first, s.window)) return;
  s.mapped = true;
  s.file_size = size;
  s.read_buf = b.buf;
  s.read_cap = b.cap;
  s.window_cap = window;
  s.read_after = read_after;
  count_small_window(s);
  b.buf = const_cast<char*>(s.window.data);
  b.cap = window;
  b.end = first;
}

bool next_hit(LogSearch& s, const TextFinder& f, LogHit& hit) {
  LogBuffer& b = s.b;
  const std::size_t m = f.text.size();
  for (;;) {
    if (!reach_line_start(s)) {
      unmap_window(s.window);
      return false;
    }
    // pos is a line start with bytes after it. Places whose text would run
    // past the bytes read wait for the next read, unless the file has ended.
    s.scanned = std::max(s.scanned, b.pos);
    const std::size_t limit = b.at_eof ? b.end : b.end - std::min(b.end - b.pos, m - 1);
    std::size_t q = limit;
    if (limit > s.scanned)
      q = s.scanned + scan_text(f, b.buf + s.scanned, b.end - s.scanned, limit - s.scanned, kCtrlZ);
    if (window_shrank(s)) continue;
    if (q < limit && b.buf[q] == kCtrlZ) {
      end_at_ctrlz(b, q);
      s.scanned = q;
      continue;
    }
    if (q < limit) {
      // The text stands at q: the line around it decides.
      const std::size_t start = line_start_of(b, q);
      if (start > q) {
        // q is the LF of a CR LF line end, which no line holds.
        s.scanned = q + 1;
        continue;
      }
      const std::size_t e = line_end_from(b, q + m);
      if (window_shrank(s)) continue;
      const bool cut = e == b.end && !b.at_eof && fills_window(s, start);
      if (e == b.end && !b.at_eof && !cut) {
        // The line goes on in bytes not read yet.
        count_ends(s, b.pos, start);
        b.pos = start;
        s.scanned = q;
        fill(s);
        continue;
      }
      count_ends(s, b.pos, start);
      if (s.count) ++s.lines;
      // The first place in a line decides: a later one lies further back.
      const bool carries = q + m <= start + ShortString::kCapacity;
      hit = {std::string_view(b.buf + start, e - start), b.buf_offset + start};
      if (cut) {
        b.pos = b.end;
        s.scanned = b.end;
        b.skipping = true;
      } else if (e < b.end) {
        consume_line_end(b, e);
      } else {
        b.pos = b.end;
      }
      if (carries) return true;
      continue;
    }
    s.scanned = std::max(s.scanned, limit);
    if (b.at_eof) {
      // No more places: the rest are lines without the text.
      count_ends(s, b.pos, b.end);
      if (s.count && b.buf[b.end - 1] != kCR && line_start_of(b, b.end) < b.end) ++s.lines;
      b.pos = b.end;
      continue;
    }
    // Only the line that holds the unsearched places is kept for the next
    // read.
    if (const char* cr = find_last_byte(b.buf + b.pos, s.scanned - b.pos, kCR)) {
      const auto at = static_cast<std::size_t>(cr - b.buf);
      count_ends(s, b.pos, at);
      consume_line_end(b, at);
      if (s.count) ++s.lines;
      continue;
    }
    if (fills_window(s, b.pos)) {
      // One line fills the buffer, and the text stands nowhere in its first
      // 255 bytes: it is passed over.
      if (s.count) ++s.lines;
      b.pos = s.scanned;
      b.skipping = true;
      continue;
    }
    fill(s);
  }
}

}  // namespace tx
