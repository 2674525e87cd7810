#include "report.h"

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
    ShortString out = row.substr(0, 1);
    const struct {
      const ShortString& colour;
      std::size_t from, to;
    } pieces[] = {{green, 1, 14},  {white, 14, 31}, {green, 31, 32}, {white, 32, 49},
                  {green, 49, 50}, {white, 50, 64}, {green, 64, 65}};
    for (const auto& piece : pieces) {
      out += piece.colour;
      out += row.substr(piece.from, piece.to - piece.from);
    }
    BUFF = out;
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
