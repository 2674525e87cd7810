#include "report.h"

#include <array>
#include <cstring>
#include <iterator>

#include "credit.h"
#include "kzb_ans.h"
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
// pieces are copied into their places.
struct ColouredRow {
  char bytes[kRowWidth + kInserts * ShortString::kCapacity];
  std::size_t size = 0;
  std::size_t piece_from[kInserts + 1] = {};  // 0-based, in the plain row
  std::size_t piece_length[kInserts + 1] = {};
  std::size_t piece_at[kInserts + 1] = {};  // in bytes
};

ColouredRow coloured_row() {
  ColouredRow t;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= kInserts; ++k) {
    const std::size_t to = k < kInserts ? kRowColours[k].at - 1 : kRowWidth;
    t.piece_from[k] = from;
    t.piece_length[k] = to - from;
    t.piece_at[k] = t.size;
    t.size += to - from;
    if (k < kInserts) {
      const ShortString colour = ANSC(kRowColours[k].colour);
      std::memcpy(t.bytes + t.size, colour.data(), colour.size());
      t.size += colour.size();
    }
    from = to;
  }
  return t;
}

}  // namespace

void COLOR() {
  if (BUFF.size() == kRowWidth) {
    // A row of full width, the common case.
    static const ColouredRow row = coloured_row();
    char out[sizeof row.bytes];
    std::memcpy(out, row.bytes, row.size);
    for (std::size_t k = 0; k <= kInserts; ++k)
      std::memcpy(out + row.piece_at[k], BUFF.data() + row.piece_from[k], row.piece_length[k]);
    BUFF.assign(std::string_view(out, row.size));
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

}  // namespace tx::view
