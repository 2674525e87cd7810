#include "report.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "credit.h"
#include "kzb_ans.h"
#include "kzb_var.h"
#include "out_file.h"
#include "tx_view.h"

namespace tx::view {

ShortString T7() { return spaces(8) + "Made by " + kCredit + "\n"; }

namespace {

// Where COLOR puts colour into a table line (1-based, on the line as it
// stands) and which: the rules green, the cells bright white, and the
// line's first byte in front of all colour.
struct ColourInsert {
  std::size_t at;
  std::uint8_t colour;
};
constexpr ColourInsert kRowColours[] = {
    {2, kGreen},          {rule_at(0) + 1, kBrightWhite},
    {rule_at(1), kGreen}, {rule_at(1) + 1, kBrightWhite},
    {rule_at(2), kGreen}, {rule_at(2) + 1, kBrightWhite},
    {rule_at(3), kGreen},
};
constexpr std::size_t kInserts = std::size(kRowColours);

// A row of full width coloured: the colour bytes stand in a template made
// once, with a place for each piece of the row between two inserts; a row's
// pieces are copied into their places. Where the pieces stand in the plain
// row is fixed; where they go in the template depends on the sequences'
// lengths, made once. Each copy has a size known here, so that a row costs
// a few moves of its bytes, not a call for every piece.
constexpr std::size_t kLongestColour = 14;  // "\x1b[0;1;5;37;47m", the longest ANSC gives
constexpr auto kPieceFrom = [] {
  std::array<std::size_t, kInserts + 1> from{};
  for (std::size_t k = 1; k <= kInserts; ++k) from[k] = kRowColours[k - 1].at - 1;
  return from;
}();
constexpr auto kPieceLength = [] {
  std::array<std::size_t, kInserts + 1> length{};
  for (std::size_t k = 0; k <= kInserts; ++k)
    length[k] = (k < kInserts ? kRowColours[k].at - 1 : kRowWidth) - kPieceFrom[k];
  return length;
}();

struct ColouredRow {
  char bytes[kRowWidth + kInserts * kLongestColour];
  std::size_t size = 0;
  std::size_t piece_at[kInserts + 1] = {};  // in bytes
};

ColouredRow make_coloured_row() {
  ColouredRow t{};
  for (std::size_t k = 0; k <= kInserts; ++k) {
    t.piece_at[k] = t.size;
    t.size += kPieceLength[k];
    if (k < kInserts) {
      const ShortString colour = ANSC(kRowColours[k].colour);
      if (colour.size() > kLongestColour) std::abort();  // ANSC gives at most 14 bytes
      std::memcpy(t.bytes + t.size, colour.data(), colour.size());
      t.size += colour.size();
    }
  }
  return t;
}

// The row of full width at plain, coloured into out.
std::string_view colour_full_row(const char* plain, char (&out)[sizeof ColouredRow::bytes]) {
  static const ColouredRow row = make_coloured_row();
  std::memcpy(out, row.bytes, sizeof row.bytes);
  for (std::size_t k = 0; k <= kInserts; ++k)
    std::memcpy(out + row.piece_at[k], plain + kPieceFrom[k], kPieceLength[k]);
  return {out, row.size};
}

}  // namespace

void write_coloured_line(OutFile& f, std::string_view line) {
  if (line.size() == kRowWidth) {
    char out[sizeof ColouredRow::bytes];
    write_line(f, colour_full_row(line.data(), out));
    return;
  }
  BUFF.assign(line);
  COLOR();
  write_line(f, BUFF);
}

void COLOR() {
  if (BUFF.size() == kRowWidth) {
    // A row of full width, the common case.
    char out[sizeof ColouredRow::bytes];
    BUFF.assign(colour_full_row(BUFF.data(), out));
    return;
  }
  // Right to left, so that each position still counts on the original line.
  static const auto colours = [] {
    std::array<ShortString, kInserts> c;
    for (std::size_t k = 0; k < kInserts; ++k) c[k] = ANSC(kRowColours[k].colour);
    return c;
  }();
  for (std::size_t k = kInserts; k-- > 0;) BUFF.insert1(kRowColours[k].at, colours[k]);
}

namespace {

// One line of the report: plain in ASC, after the colour in ANS.
void put_line(const ShortString& text, std::uint8_t colour) {
  write_line(ASC, text);
  write_line(ANS, ANSC(colour) + text);
}

// A section of the report: its heading, the table with a row for each line
// of the log that carries the user's name, and its count; the download
// section has the credit line in front of its count.
struct Section {
  ShortString heading;     // T5 or T6
  ShortString columns;     // B2 or B3
  std::string_view count;  // the count line's label
  bool credit;
};

void write_section(const Section& section, const std::string& log) {
  put_line(section.heading, kYellow);
  put_line(B1, kGreen);
  write_line(ASC, section.columns);
  BUFF = section.columns;
  COLOR();
  write_line(ANS, BUFF);
  put_line(B4, kGreen);

  CHECK(log);

  put_line(B5, kGreen);
  if (section.credit) put_line(T7(), kBrightGreen);
  put_line(
      STCENTER(ShortString(section.count) + INTTOSTR(static_cast<std::int64_t>(NUMFIL)), 40) + "\n",
      kYellow);
  put_line(T8, kBrightCyan);
}

}  // namespace

// The page, line by line, into both reports.
void write_page(const std::string& upload_log, const std::string& download_log) {
  put_line(T1, kGreen);
  put_line(T2, kBrightWhite);
  put_line(T3, kGreen);
  // The user line: the label bright cyan, the name yellow. STCENTER pads
  // only in front, and the label starts with no space.
  BUFF = STCENTER(T4 + USERNAME, 40);
  const std::size_t label_end = BUFF.view().find_first_not_of(' ') + T4.size();
  write_line(ASC, BUFF + "\n");
  write_line(ANS, ANSC(kBrightCyan) + BUFF.view().substr(0, label_end) + ANSC(kYellow) +
                      BUFF.view().substr(label_end) + "\n");

  write_section({T5, B2, "Number of uploaded files: ", false}, upload_log);
  write_section({T6, B3, "Number of downloaded files: ", true}, download_log);
}

}  // namespace tx::view
