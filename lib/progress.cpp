#include "progress.h"

#include "kzb_var.h"
#include "program.h"

namespace tx {

std::uint64_t LIN = 0;

namespace {

// Lines handed over but not yet counted in LIN.
std::uint64_t g_pending = 0;
constexpr std::uint64_t kBatch = 4096;

// The longest text that shows one count: the move to column 60 and up to
// 20 digits.
constexpr std::size_t kCountTextMax = 32;

// The bytes that show one count: at column 60 where the console has one,
// where the cursor stands otherwise.
std::size_t count_text(std::uint64_t count, char* out) {
  std::size_t len = 0;
  if (console_has_column60()) len = kColumn60.copy(out, kColumn60.size());
  const ShortString digits = INTTOSTR(static_cast<std::int64_t>(count));
  return len + digits.view().copy(out + len, digits.size());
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
    len += count_text(shown * 100, text + len);
  }
  console_write(std::string_view(text, len));
}

void progress_start() {
  LIN = 0;
  g_pending = 0;
}

void progress_add(std::uint64_t lines) {
  g_pending += lines;
  if (g_pending < kBatch) return;
  SHOWPROGRESS(g_pending);
  g_pending = 0;
}

void progress_end() {
  SHOWPROGRESS(g_pending);
  g_pending = 0;
}

bool progress_shown() { return console_shows_counts(); }

}  // namespace tx
