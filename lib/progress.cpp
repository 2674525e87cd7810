#include "progress.h"

#include "platform.h"

namespace tx {

std::uint64_t LIN = 0;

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
    len += console_count_text(shown * 100, text + len);
  }
  console_write(std::string_view(text, len));
}

}  // namespace tx
