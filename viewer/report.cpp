#include "report.h"

#include <cstring>

#include "credit.h"
#include "kzb_ans.h"
#include "tx_view.h"

namespace tx::view {

ShortString T7() { return SPACES(8) + "Made by " + kCredit + "\n"; }

void COLOR() {
  // The two colours are made once; every row uses them.
  static const ShortString green = ANSC(2);
  static const ShortString white = ANSC(15);
  if (BUFF.size() == 65) {
    // A row of full width, the common case: the colours go between its
    // pieces in one pass, as the inserts below would place them.
    const std::string_view row = BUFF.view();
    const struct {
      const ShortString& colour;
      std::size_t from, to;
    } pieces[] = {{green, 1, 14},  {white, 14, 31}, {green, 31, 32}, {white, 32, 49},
                  {green, 49, 50}, {white, 50, 64}, {green, 64, 65}};
    char out[65 + 7 * ShortString::kCapacity];
    std::memcpy(out, row.data(), 1);
    std::size_t len = 1;
    for (const auto& piece : pieces) {
      std::memcpy(out + len, piece.colour.data(), piece.colour.size());
      len += piece.colour.size();
      std::memcpy(out + len, row.data() + piece.from, piece.to - piece.from);
      len += piece.to - piece.from;
    }
    BUFF.assign(std::string_view(out, len));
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
