#include "progress.h"

#include "platform.h"

namespace tx {

std::uint64_t LIN = 0;

void SHOWPROGRESS(std::uint64_t lines) {
  if (lines == 1) {
    if (++LIN % 100 == 0) console_count(LIN);
    return;
  }
  const std::uint64_t before = LIN;
  LIN += lines;
  // Every multiple of 100 passed gets shown, as if the lines came one by one.
  for (std::uint64_t shown = before / 100 + 1; shown <= LIN / 100; ++shown)
    console_count(shown * 100);
}

}  // namespace tx
