#include "strip.h"

#include <algorithm>

#include "byte_scan.h"

namespace tx {
namespace {

// The indexes of strip.h as offsets into a line given in pieces.
constexpr std::uint64_t kSpecFrom = kSpecStart;
constexpr std::uint64_t kColonFrom = kColonAt;
constexpr std::uint64_t kFirstBackslash = kColonAt + 1;  // byte 19

}  // namespace

void strip_feed(StripScan& scan, std::string_view piece) {
  const std::uint64_t o = scan.fed;
  const std::uint64_t n = piece.size();
  scan.fed += n;
  if (scan.spec_end != StripScan::kNone || n == 0) return;
  if (o <= kColonFrom && kColonFrom < o + n)
    scan.colon = piece[static_cast<std::size_t>(kColonFrom - o)] == ':';

  // The first " -" at or after byte 17, also across the seam of two pieces.
  std::uint64_t limit = o + n;  // specification end within this piece, absolute
  if (scan.last_was_space && piece[0] == '-') {
    scan.spec_end = o - 1;
    limit = o;
  } else {
    // Hyphens are rare in a line, so look for them and check the byte before.
    std::uint64_t from = std::max(o + 1, kSpecFrom + 1);
    while (from < o + n) {
      const char* p = piece.data() + (from - o);
      const char* dash = find_byte(p, static_cast<std::size_t>(o + n - from), '-');
      if (dash == nullptr) break;
      const std::uint64_t at = o + static_cast<std::uint64_t>(dash - piece.data());
      if (dash[-1] == ' ') {
        scan.spec_end = at - 1;
        limit = scan.spec_end;
        break;
      }
      from = at + 1;
    }
  }
  if (limit > kFirstBackslash) {
    const std::uint64_t from = std::max(o, kFirstBackslash);
    if (from < limit) {
      const char* p = piece.data() + (from - o);
      if (const char* bs = find_last_byte(p, static_cast<std::size_t>(limit - from), '\\'))
        scan.last_backslash = o + static_cast<std::uint64_t>(bs - piece.data());
    }
  }
  scan.last_was_space = piece[piece.size() - 1] == ' ' && o + n - 1 >= kSpecFrom;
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
  std::size_t spec_end = line.size();
  for (const char* p = b + kColonAt; p < b + line.size(); ++p) {
    p = find_byte(p, static_cast<std::size_t>(b + line.size() - p), '-');
    if (p == nullptr) break;
    if (p[-1] == ' ') {
      spec_end = static_cast<std::size_t>(p - 1 - b);
      break;
    }
  }
  if (spec_end > kFirstBackslash) {
    if (const char* bs = find_last_byte(b + kFirstBackslash,
                                        static_cast<std::size_t>(spec_end - kFirstBackslash), '\\'))
      return static_cast<std::size_t>(bs - b) + 1;
  }
  return kColonAt + 1;
}

void STRIP(ShortString& BUFF) {
  const std::size_t cut = strip_cut(BUFF.view());
  if (cut != 0) BUFF.erase1(kSpecStart + 1, static_cast<std::size_t>(cut - kSpecStart));
}

}  // namespace tx
