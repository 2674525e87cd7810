#include "kzb_ans.h"

#include "kzb_var.h"

namespace tx {
namespace {

// PC colours number blue as bit 0 and red as bit 2; ANSI the other way round.
constexpr std::uint8_t swap_red_blue(std::uint8_t c) {
  return static_cast<std::uint8_t>((c & 2) | ((c & 1) << 2) | ((c & 4) >> 2));
}

}  // namespace

ShortString ANSC(std::uint8_t a) {
  ShortString s = ESC;
  s += "0;";
  if (a & 0x08) s += "1;";
  if (a & 0x80) s += "5;";
  s += INTTOSTR(30 + swap_red_blue(a & 7));
  s += ";";
  s += INTTOSTR(40 + swap_red_blue((a >> 4) & 7));
  s += "m";
  return s;
}

}  // namespace tx
