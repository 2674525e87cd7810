#include "report.h"

#include <cstring>

#include "credit.h"
#include "kzb_ans.h"
#include "tx_view.h"

namespace tx::view {

ShortString T7() { return SPACES(8) + "Made by " + kCredit + "\n"; }

namespace {

// A row of full width (65 bytes) coloured: its 8 pieces, the colours between
// them as the inserts in COLOR place them. The colour bytes stand in a
// template made once; a row's pieces are copied into their places in it.
constexpr std::size_t kPieceFrom[] = {0, 1, 14, 31, 32, 49, 50, 64};
constexpr std::size_t kPieceLength[] = {1, 13, 17, 1, 17, 1, 14, 1};

struct ColouredRow {
  char bytes[65 + 7 * ShortString::kCapacity];
  std::size_t size = 0;
  std::size_t piece_at[8] = {};
};

ColouredRow coloured_row(const ShortString& green, const ShortString& white) {
  const ShortString* const before[] = {nullptr, &green, &white, &green,
                                       &white,  &green, &white, &green};
  ColouredRow t;
  for (std::size_t k = 0; k < 8; ++k) {
    if (before[k] != nullptr) {
      std::memcpy(t.bytes + t.size, before[k]->data(), before[k]->size());
      t.size += before[k]->size();
    }
    t.piece_at[k] = t.size;
    t.size += kPieceLength[k];
  }
  return t;
}

}  // namespace

void COLOR() {
  // The two colours are made once; every row uses them.
  static const ShortString green = ANSC(2);
  static const ShortString white = ANSC(15);
  if (BUFF.size() == 65) {
    // A row of full width, the common case.
    static const ColouredRow row = coloured_row(green, white);
    char out[sizeof row.bytes];
    std::memcpy(out, row.bytes, row.size);
    for (std::size_t k = 0; k < 8; ++k)
      std::memcpy(out + row.piece_at[k], BUFF.data() + kPieceFrom[k], kPieceLength[k]);
    BUFF.assign(std::string_view(out, row.size));
    return;
  }
  // Right to left, so that each position still counts on the original line.
  BUFF.insert1(65, green);
  BUFF.insert1(51, white);
  BUFF.insert1(50, green);
  BUFF.insert1(33, white);
  BUFF.insert1(32, green);
  BUFF.insert1(15, white);
  BUFF.insert1(2, green);
}

}  // namespace tx::view
