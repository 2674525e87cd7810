// The report's layout: its colours, the column grid of its table, and its
// fixed lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "short_string.h"

namespace tx::view {

// ---- Colours (ANSC attribute bytes, all on black) -------------------------

inline constexpr std::uint8_t kGreen = 2;         // frames and the table's rules
inline constexpr std::uint8_t kBrightGreen = 10;  // the credit line
inline constexpr std::uint8_t kBrightCyan = 11;   // the user line's label, the prompt
inline constexpr std::uint8_t kYellow = 14;       // headings, the user's name, the counts
inline constexpr std::uint8_t kBrightWhite = 15;  // the title, the table's cells

// ---- The table's column grid -----------------------------------------------

// Every table line: kIndent spaces, then a vertical rule in front of each of
// the three cells (date, time, file name) and one behind the last.
inline constexpr std::size_t kIndent = 13;
inline constexpr std::size_t kCellWidth[3] = {17, 17, 14};

// The 1-based byte of rule k (0 to 3) of a table line: 14, 32, 50 and 65.
constexpr std::size_t rule_at(std::size_t k) {
  std::size_t at = kIndent + 1;
  for (std::size_t i = 0; i < k; ++i) at += kCellWidth[i] + 1;
  return at;
}
inline constexpr std::size_t kRowWidth = rule_at(3);
static_assert(rule_at(0) == 14 && rule_at(1) == 32 && rule_at(2) == 50 && kRowWidth == 65);

// The fields of a row (DATO, TID, FNAVN), each centred in its cell.
inline constexpr std::size_t kFieldWidth[3] = {9, 5, 12};
constexpr std::size_t lead_of(std::size_t k) { return (kCellWidth[k] - kFieldWidth[k]) / 2; }
constexpr std::size_t trail_of(std::size_t k) {
  return kCellWidth[k] - kFieldWidth[k] - lead_of(k);
}

constexpr ShortString run_of(char c, std::size_t n) {
  ShortString s;
  while (n-- > 0) s += c;
  return s;
}

constexpr ShortString spaces(std::size_t n) { return run_of(' ', n); }

inline constexpr char kBar = '\xB3';  // vertical rule

// The fixed pieces of a row around its three fields: kRowPiece[k] stands in
// front of field k, kRowPiece[3] behind the last.
inline constexpr ShortString kRowPiece[4] = {
    spaces(kIndent) + kBar + spaces(lead_of(0)),
    spaces(trail_of(0)) + kBar + spaces(lead_of(1)),
    spaces(trail_of(1)) + kBar + spaces(lead_of(2)),
    spaces(trail_of(2)) + kBar,
};

// A rule line of the table: left, then each cell filled with fill, the
// cells joined by join, then right.
constexpr ShortString rule_line(char left, char fill, char join, char right) {
  return spaces(kIndent) + left + run_of(fill, kCellWidth[0]) + join + run_of(fill, kCellWidth[1]) +
         join + run_of(fill, kCellWidth[2]) + right;
}

// The column headings, one text a cell, each exactly as wide as its cell.
constexpr ShortString heading_line(const ShortString& a, const ShortString& b,
                                   const ShortString& c) {
  if (a.size() != kCellWidth[0] || b.size() != kCellWidth[1] || c.size() != kCellWidth[2])
    throw "a heading does not fill its cell";  // a build error where it is used
  return spaces(kIndent) + kBar + a + kBar + b + kBar + c + kBar;
}

// ---- The fixed lines ---------------------------------------------------------

inline constexpr ShortString T1 = ShortString(" ") + "\xDA" + run_of('\xC4', 76) + "\xBF";
inline constexpr ShortString T2 =
    ShortString("\t") + spaces(7) + "KZB's Online Torvexal up/down-load userstat version 3.0";
inline constexpr ShortString T3 = ShortString(" ") + "\xC0" + run_of('\xC4', 76) + "\xD9" + "\n";
inline constexpr ShortString T4 = "Up/down-load statistics on user : ";
inline constexpr ShortString T5 = spaces(35) + "\xEC" + " Uploads " + "\xEC";
inline constexpr ShortString T6 = spaces(34) + "\xEC" + " Downloads " + "\xEC";
inline constexpr ShortString T8 =
    spaces(25) + "\xEC" + " Press RETURN to continue " + "\xEC" + "\x01" + "\n";

// The credit line, with the credit text chosen at build time.
ShortString T7();

inline constexpr ShortString B1 = rule_line('\xDA', '\xC4', '\xC2', '\xBF');
inline constexpr ShortString B2 =
    heading_line("   Upload date   ", "   Upload time   ", "   Filename   ");
inline constexpr ShortString B3 =
    heading_line("  Download date  ", "  Download time  ", "   Filename   ");
inline constexpr ShortString B4 = rule_line('\xC3', '\xC4', '\xC5', '\xB4');
inline constexpr ShortString B5 = rule_line('\xD4', '\xCD', '\xCF', '\xBE') + "\n";

}  // namespace tx::view
