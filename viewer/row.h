// A row of the report's tables: the fields a log line gives, laid out on
// the table's grid, plain and coloured. Each has a way for the row of full
// width, which nearly every line gives and which runs for every row of a
// large log, and the general way beside it for any row; the two give the
// same bytes for a row of full width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "report.h"
#include "short_string.h"

namespace tx::view {

// The fields of a row, as they stand in the log line.
struct RowFields {
  std::string_view DATO;   // bytes 1-9
  std::string_view TID;    // bytes 11-15
  std::string_view FNAVN;  // bytes 17-28: fewer where the line is shorter
};

// The fields of a line as the report takes them: from its first 255 bytes,
// once its path is stripped and the text from its first " -" on is cut off.
// They point into the line.
RowFields cut_fields(std::string_view line);

// The plain row for the fields, in row: DATO and TID as they stand, FNAVN
// padded to its width. lay_out_row takes the way for full width where the
// fields have it; lay_out_row_by_pieces goes piece by piece for any.
std::string_view lay_out_row(const RowFields& f, char (&row)[kRowWidth]);
std::string_view lay_out_row_by_pieces(const RowFields& f, char (&row)[kRowWidth]);

// Where colour goes into a table line (1-based, on the line as it stands)
// and which: the rules green, the cells bright white, and the line's first
// byte in front of all colour.
struct ColourInsert {
  std::size_t at;
  std::uint8_t colour;
};
inline constexpr ColourInsert kRowColours[] = {
    {2, kGreen},          {rule_at(0) + 1, kBrightWhite},
    {rule_at(1), kGreen}, {rule_at(1) + 1, kBrightWhite},
    {rule_at(2), kGreen}, {rule_at(2) + 1, kBrightWhite},
    {rule_at(3), kGreen},
};
inline constexpr std::size_t kInserts = std::size(kRowColours);
inline constexpr std::size_t kLongestColour = 14;  // "\x1b[0;1;5;37;47m", the longest ANSC gives
inline constexpr std::size_t kColouredRowCapacity = kRowWidth + kInserts * kLongestColour;

// A table line of at most kRowWidth bytes coloured: colour_row into out,
// by a template made once for a line of full width, else by inserts;
// colour_by_inserts inserts each colour into any line, right to left.
std::string_view colour_row(std::string_view line, char (&out)[kColouredRowCapacity]);
ShortString colour_by_inserts(std::string_view line);

}  // namespace tx::view
