// Removing the drive letter and directory path from the file field of
// a log line.
//
// Bytes 1-9 of a line are the date, 11-15 the time, and from byte 17 on stands
// the file field, optionally "D:" and a path ending in "\", then the
// file name; a " -" after it begins the rest of the line. A line is stripped
// only when it has at least 18 bytes and byte 18 is ":". Then bytes 17 up to
// the last "\" of the file field go; the search for that "\" starts
// at the end of the file field (just before the first " -" at or after
// byte 17, or the end of the line), so a path in the text after the file name
// is left alone. With no "\" at byte 19 or later, only the drive letter and
// the colon go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "log_line.h"
#include "short_string.h"

namespace tx {

// Works through a line given in consecutive pieces, for lines too long to
// hold at once. The pieces must start at offset 0 and follow each other.
struct StripScan {
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  bool colon = false;               // byte 18 is ":"
  bool last_was_space = false;      // last byte fed was a space at byte 17 or later
  std::uint64_t field_end = kNone;  // 0-based index of the " -" that ends the file field
  std::uint64_t last_backslash = kNone;
  std::uint64_t fed = 0;
};

void strip_feed(StripScan& scan, std::string_view piece);

// 0-based end of the bytes to remove, which start at index 16; 0 when the
// line keeps all its bytes.
std::uint64_t strip_cut(const StripScan& scan, std::uint64_t line_length);

// The same for a line held whole.
std::size_t strip_cut(std::string_view line);

// What strip_lines did: bytes of the run taken, bytes written, lines.
struct StrippedLines {
  std::size_t taken = 0;
  std::size_t written = 0;
  std::size_t lines = 0;
};

// Room strip_lines keeps free behind what it writes: it stores whole
// vectors, past the end of a short line.
inline constexpr std::size_t kStripSlack = 128;

// How strip_lines looks at the bytes: one at a time, or 64 at a time in
// SSE2 vectors, where the processor has them (every x86-64 one).
enum class StripPath { kPortable, kSse2 };
StripPath best_strip_path();

// Strips whole lines from the front of run into out, each line's text
// followed by CR LF, as many as fit in room bytes with kStripSlack of them
// to spare. run holds lines as the log reader hands them out in blocks:
// each ends at a CR, an LF right after the CR belongs to its end, and the
// last may have no line end. Lines that cannot fit make it stop there.
StrippedLines strip_lines(std::string_view run, char* out, std::size_t room,
                          StripPath path = best_strip_path());

// Strips the line in BUFF in place.
void STRIP(ShortString& BUFF);

}  // namespace tx
