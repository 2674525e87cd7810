#include "row.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "kzb_ans.h"
#include "strip.h"

namespace tx::view {
namespace {

// Where the first " -" stands in the text of head and tail together, or
// the text's length.
std::size_t first_dash(std::string_view head, std::string_view tail) {
  if (const std::size_t at = head.find(" -"); at != std::string_view::npos) return at;
  if (!head.empty() && !tail.empty() && head.back() == ' ' && tail.front() == '-')
    return head.size() - 1;
  if (const std::size_t at = tail.find(" -"); at != std::string_view::npos) return head.size() + at;
  return head.size() + tail.size();
}

// Where the fields stand in a row of full width, and that row with spaces
// in their places.
constexpr std::size_t kFieldAt[3] = {
    kRowPiece[0].size(),
    kRowPiece[0].size() + kFieldWidth[0] + kRowPiece[1].size(),
    kRowPiece[0].size() + kFieldWidth[0] + kRowPiece[1].size() + kFieldWidth[1] +
        kRowPiece[2].size(),
};
static_assert(kFieldAt[2] + kFieldWidth[2] + kRowPiece[3].size() == kRowWidth);
constexpr std::array<char, kRowWidth> kFullRow = [] {
  std::array<char, kRowWidth> row{};
  row.fill(' ');
  const std::size_t piece_at[4] = {0, kFieldAt[0] + kFieldWidth[0], kFieldAt[1] + kFieldWidth[1],
                                   kFieldAt[2] + kFieldWidth[2]};
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t i = 0; i < kRowPiece[k].size(); ++i)
      row[piece_at[k] + i] = kRowPiece[k].data()[i];
  return row;
}();

// A row of full width coloured: the colour bytes stand in a template made
// once, with a place for each piece of the row between two inserts; a row's
// pieces are copied into their places. Where the pieces stand in the plain
// row is fixed; where they go in the template depends on the sequences'
// lengths, made once. Each copy has a size known here, so that a row costs
// a few moves of its bytes, not a call for every piece.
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
  char bytes[kColouredRowCapacity];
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

}  // namespace

// The fields stand in the line itself: the strip takes bytes out after the
// first 16, so the stripped line is those 16 and the line's bytes from the
// cut on.
RowFields cut_fields(std::string_view line) {
  line = line.substr(0, ShortString::kCapacity);
  const std::size_t cut = strip_cut(line);
  const std::string_view head = cut == 0 ? line : line.substr(0, kFileFieldStart);
  const std::string_view tail = cut == 0 ? std::string_view() : line.substr(cut);
  const std::size_t end = first_dash(head, tail);
  auto field = [&](std::size_t start, std::size_t len) -> std::string_view {
    if (start > end) return {};
    len = std::min(len, end - start);
    return start < head.size() ? head.substr(start, len) : tail.substr(start - head.size(), len);
  };
  return {field(kDateStart, kFieldWidth[0]), field(kTimeStart, kFieldWidth[1]),
          field(kFileFieldStart, kFieldWidth[2])};
}

// The common row, of full width: the fields go into the places the pieces
// leave them, with sizes known here but the file name's.
std::string_view lay_out_row(const RowFields& f, char (&row)[kRowWidth]) {
  if (f.DATO.size() != kFieldWidth[0] || f.TID.size() != kFieldWidth[1])
    return lay_out_row_by_pieces(f, row);
  std::memcpy(row, kFullRow.data(), kRowWidth);
  std::memcpy(row + kFieldAt[0], f.DATO.data(), kFieldWidth[0]);
  std::memcpy(row + kFieldAt[1], f.TID.data(), kFieldWidth[1]);
  if (!f.FNAVN.empty()) std::memcpy(row + kFieldAt[2], f.FNAVN.data(), f.FNAVN.size());
  return {row, kRowWidth};
}

std::string_view lay_out_row_by_pieces(const RowFields& f, char (&row)[kRowWidth]) {
  std::size_t len = 0;
  const auto put = [&](std::string_view piece) {
    if (piece.empty()) return;  // a field beyond the line's end has no bytes at all
    std::memcpy(row + len, piece.data(), piece.size());
    len += piece.size();
  };
  put(kRowPiece[0]);
  put(f.DATO);
  put(kRowPiece[1]);
  put(f.TID);
  put(kRowPiece[2]);
  put(f.FNAVN);
  std::memset(row + len, ' ', kFieldWidth[2] - f.FNAVN.size());
  len += kFieldWidth[2] - f.FNAVN.size();
  put(kRowPiece[3]);
  return {row, len};
}

std::string_view colour_row(std::string_view line, char (&out)[kColouredRowCapacity]) {
  if (line.size() != kRowWidth) {
    const ShortString coloured = colour_by_inserts(line);
    std::memcpy(out, coloured.data(), coloured.size());
    return {out, coloured.size()};
  }
  static const ColouredRow row = make_coloured_row();
  std::memcpy(out, row.bytes, sizeof row.bytes);
  for (std::size_t k = 0; k <= kInserts; ++k)
    std::memcpy(out + row.piece_at[k], line.data() + kPieceFrom[k], kPieceLength[k]);
  return {out, row.size};
}

// Right to left, so that each position still counts on the original line.
ShortString colour_by_inserts(std::string_view line) {
  static const auto colours = [] {
    std::array<ShortString, kInserts> c;
    for (std::size_t k = 0; k < kInserts; ++k) c[k] = ANSC(kRowColours[k].colour);
    return c;
  }();
  ShortString s;
  s.assign(line);
  for (std::size_t k = kInserts; k-- > 0;) s.insert1(kRowColours[k].at, colours[k]);
  return s;
}

}  // namespace tx::view
