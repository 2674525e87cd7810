#include "strip.h"

#include <algorithm>
#include <cstring>

#include "byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tx {
namespace {

// The places of log_line.h as offsets into a line given in pieces.
constexpr std::uint64_t kFileFieldFrom = kFileFieldStart;
constexpr std::uint64_t kColonFrom = kColonAt;
constexpr std::uint64_t kBackslashFrom = kFirstBackslash;

}  // namespace

void strip_feed(StripScan& scan, std::string_view piece) {
  const std::uint64_t o = scan.fed;
  const std::uint64_t n = piece.size();
  scan.fed += n;
  if (scan.field_end != StripScan::kNone || n == 0) return;
  if (o <= kColonFrom && kColonFrom < o + n)
    scan.colon = piece[static_cast<std::size_t>(kColonFrom - o)] == ':';

  // The first " -" at or after byte 17, also across the seam of two pieces.
  std::uint64_t limit = o + n;  // field end within this piece, absolute
  if (scan.last_was_space && piece[0] == '-') {
    scan.field_end = o - 1;
    limit = o;
  } else {
    // Hyphens are rare in a line, so look for them and check the byte before.
    std::uint64_t from = std::max(o + 1, kFileFieldFrom + 1);
    while (from < o + n) {
      const char* p = piece.data() + (from - o);
      const char* dash = find_byte(p, static_cast<std::size_t>(o + n - from), '-');
      if (dash == nullptr) break;
      const std::uint64_t at = o + static_cast<std::uint64_t>(dash - piece.data());
      if (dash[-1] == ' ') {
        scan.field_end = at - 1;
        limit = scan.field_end;
        break;
      }
      from = at + 1;
    }
  }
  if (limit > kBackslashFrom) {
    const std::uint64_t from = std::max(o, kBackslashFrom);
    if (from < limit) {
      const char* p = piece.data() + (from - o);
      if (const char* bs = find_last_byte(p, static_cast<std::size_t>(limit - from), '\\'))
        scan.last_backslash = o + static_cast<std::uint64_t>(bs - piece.data());
    }
  }
  scan.last_was_space = piece[piece.size() - 1] == ' ' && o + n - 1 >= kFileFieldFrom;
}

std::uint64_t strip_cut(const StripScan& scan, std::uint64_t line_length) {
  if (line_length <= kColonFrom || !scan.colon) return 0;
  if (scan.last_backslash != StripScan::kNone) return scan.last_backslash + 1;
  return kColonFrom + 1;
}

std::size_t strip_cut(std::string_view line) {
  // The same rule as strip_feed, for a line held whole: this runs for every
  // line a rewrite copies.
  if (line.size() <= kColonAt || line[kColonAt] != ':') return 0;
  const char* const b = line.data();
  std::size_t field_end = line.size();
  for (const char* p = b + kColonAt; p < b + line.size(); ++p) {
    p = find_byte(p, static_cast<std::size_t>(b + line.size() - p), '-');
    if (p == nullptr) break;
    if (p[-1] == ' ') {
      field_end = static_cast<std::size_t>(p - 1 - b);
      break;
    }
  }
  if (field_end > kFirstBackslash) {
    if (const char* bs = find_last_byte(
            b + kFirstBackslash, static_cast<std::size_t>(field_end - kFirstBackslash), '\\'))
      return static_cast<std::size_t>(bs - b) + 1;
  }
  return kColonAt + 1;
}

namespace {

// The line at the front of the left bytes at p, stripped into out at
// s.written, and taken from the run; false, with nothing done, when it does
// not fit in room.
bool strip_one(const char* p, std::size_t left, char* out, std::size_t room, StrippedLines& s) {
  const char* cr = static_cast<const char*>(std::memchr(p, kCR, left));
  const std::size_t length = cr != nullptr ? static_cast<std::size_t>(cr - p) : left;
  const std::string_view line(p, length);
  const std::size_t cut = strip_cut(line);
  const std::size_t kept = cut == 0 ? length : kFileFieldStart + (length - cut);
  if (s.written + kept + 2 + kStripSlack > room) return false;
  char* to = out + s.written;
  if (cut == 0) {
    std::memcpy(to, p, length);
  } else {
    std::memcpy(to, p, kFileFieldStart);
    std::memcpy(to + kFileFieldStart, p + cut, length - cut);
  }
  to += kept;
  to[0] = kCR;
  to[1] = kLF;
  s.written = static_cast<std::size_t>(to + 2 - out);
  std::size_t next = length;
  if (cr != nullptr && ++next < left && p[next] == kLF) ++next;
  s.taken += next;
  ++s.lines;
  return true;
}

StrippedLines strip_portable(std::string_view run, char* out, std::size_t room) {
  StrippedLines s;
  while (s.taken < run.size() &&
         strip_one(run.data() + s.taken, run.size() - s.taken, out, room, s)) {
  }
  return s;
}

#if defined(__SSE2__)

// The 64 bytes at p, four vectors.
struct Window {
  __m128i v[4];
};

Window load_window(const char* p) {
  Window w;
  for (int i = 0; i < 4; ++i)
    w.v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  return w;
}

// Bit i set where byte i of the window is c.
std::uint64_t bits_of(const Window& w, char c) {
  const __m128i needle = _mm_set1_epi8(c);
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w.v[i], needle)));
    bits |= static_cast<std::uint64_t>(m) << (16 * i);
  }
  return bits;
}

// Bits below index i.
constexpr std::uint64_t below(std::size_t i) {
  return i >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << i) - 1;
}

// Most lines of a log are shorter than 64 bytes: each is looked at in one
// window, its line end, " -" and last backslash found as bits, and stored
// in whole vectors. A line that starts less than 128 bytes before the run's
// end (its window, and the window behind its cut, must lie inside the run),
// and a line of 64 bytes or more, goes the portable way.
StrippedLines strip_sse2(std::string_view run, char* out, std::size_t room) {
  StrippedLines s;
  const char* const b = run.data();
  const std::size_t n = run.size();
  while (s.taken < n) {
    const char* p = b + s.taken;
    if (s.taken + 128 > n) {
      if (!strip_one(p, n - s.taken, out, room, s)) break;
      continue;
    }
    const Window w = load_window(p);
    const std::uint64_t crs = bits_of(w, kCR);
    if (crs == 0) {
      if (!strip_one(p, n - s.taken, out, room, s)) break;
      continue;
    }
    const auto length = static_cast<std::size_t>(__builtin_ctzll(crs));
    std::size_t cut = 0;
    if (length > kColonAt && p[kColonAt] == ':') {
      // " -" at or after byte 17: its hyphen stands at index 17 or later.
      const std::uint64_t dashes =
          bits_of(w, '-') & (bits_of(w, ' ') << 1) & below(length) & ~below(kColonAt);
      const std::size_t field_end =
          dashes != 0 ? static_cast<std::size_t>(__builtin_ctzll(dashes)) - 1 : length;
      const std::uint64_t backslashes =
          bits_of(w, '\\') & below(field_end) & ~below(kFirstBackslash);
      cut = backslashes != 0 ? 64 - static_cast<std::size_t>(__builtin_clzll(backslashes))
                             : kColonAt + 1;
    }
    const std::size_t kept = cut == 0 ? length : kFileFieldStart + (length - cut);
    if (s.written + kept + 2 + kStripSlack > room) break;
    char* to = out + s.written;
    if (cut == 0) {
      for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i), w.v[i]);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), w.v[0]);
      const Window rest = load_window(p + cut);
      for (int i = 0; i < 4; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kFileFieldStart + 16 * i), rest.v[i]);
    }
    to += kept;
    to[0] = kCR;
    to[1] = kLF;
    s.written = static_cast<std::size_t>(to + 2 - out);
    s.taken += length + (p[length + 1] == kLF ? 2 : 1);
    ++s.lines;
  }
  return s;
}

#endif

}  // namespace

StripPath best_strip_path() {
#if defined(__SSE2__)
  return StripPath::kSse2;
#else
  return StripPath::kPortable;
#endif
}

StrippedLines strip_lines(std::string_view run, char* out, std::size_t room, StripPath path) {
#if defined(__SSE2__)
  if (path == StripPath::kSse2) return strip_sse2(run, out, room);
#endif
  (void)path;
  return strip_portable(run, out, room);
}

void STRIP(ShortString& BUFF) {
  const std::size_t cut = strip_cut(BUFF.view());
  if (cut != 0) BUFF.erase1(kFileFieldStart + 1, static_cast<std::size_t>(cut - kFileFieldStart));
}

}  // namespace tx
