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
