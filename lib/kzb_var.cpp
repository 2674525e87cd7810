#include "kzb_var.h"

#include <string>

namespace tx {

ShortString INTTOSTR(std::int64_t n) {
  char digits[24];
  std::size_t pos = sizeof digits;
  // Work on the magnitude as unsigned so that the most negative value is fine.
  std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  do {
    digits[--pos] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) digits[--pos] = '-';
  return ShortString(std::string_view(digits + pos, sizeof digits - pos));
}

ShortString STCENTER(ShortString s, std::uint8_t w) {
  const std::size_t len = s.size();
  const std::size_t half = (len + 1) / 2;
  const auto target = static_cast<std::uint8_t>(len + w - half - 1);
  if (target > len) {
    const std::string pad(target - len, ' ');
    s.insert1(1, pad);
  }
  return s;
}

ShortString BLANKAFTER(ShortString s, std::uint8_t n) {
  s.resize_down(n);
  while (s.size() < n) s += ' ';
  return s;
}

ShortString ADDBACKSLASH(ShortString s) {
  if (s.empty() || s.at1(s.size()) != '\\') s += '\\';
  return s;
}

}  // namespace tx
