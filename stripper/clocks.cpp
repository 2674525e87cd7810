// The steady clock and the sleeps of the rewrite, the same on every system.
#include "clocks.h"

#include <chrono>
#include <thread>

namespace tx {

void sleep_us(unsigned us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

std::uint64_t now_ms() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace tx
