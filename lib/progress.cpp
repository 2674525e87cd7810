#include "progress.h"

#include <cstring>

#include "platform.h"

namespace tx {

std::uint64_t LIN = 0;

namespace {

constexpr std::size_t kCountTextMax = 32;

// The bytes that show one count: at column 60 where the console has one,
// where the cursor stands otherwise. At most kCountTextMax of them.
std::size_t COUNTTEXT(std::uint64_t count, char* out) {
  char digits[24];
  std::size_t pos = sizeof digits;
  do {
    digits[--pos] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  std::size_t len = 0;
  if (console_has_column60()) len = kColumn60.copy(out, kColumn60.size());
  std::memcpy(out + len, digits + pos, sizeof digits - pos);
  return len + sizeof digits - pos;
}

}  // namespace

void SHOWPROGRESS(std::uint64_t lines) {
  const std::uint64_t before = LIN;
  LIN += lines;
  if (LIN / 100 == before / 100 || !console_shows_counts()) return;
  // Every multiple of 100 passed is shown, as if the lines came one by one;
  // the counts of one call go to the console in one write.
  char text[4096];
  std::size_t len = 0;
  for (std::uint64_t shown = before / 100 + 1; shown <= LIN / 100; ++shown) {
    if (len + kCountTextMax > sizeof text) {
      console_write(std::string_view(text, len));
      len = 0;
    }
    len += COUNTTEXT(shown * 100, text + len);
  }
  console_write(std::string_view(text, len));
}

}  // namespace tx
