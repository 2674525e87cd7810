#include "report.h"

#include "credit.h"
#include "kzb_ans.h"
#include "tx_view.h"

namespace tx::view {

ShortString T7() { return SPACES(8) + "Made by " + kCredit + "\n"; }

void COLOR() {
  // Right to left, so that each position still counts on the original line.
  BUFF.insert1(65, ANSC(2));
  BUFF.insert1(51, ANSC(15));
  BUFF.insert1(50, ANSC(2));
  BUFF.insert1(33, ANSC(15));
  BUFF.insert1(32, ANSC(2));
  BUFF.insert1(15, ANSC(15));
  BUFF.insert1(2, ANSC(2));
}

}  // namespace tx::view
