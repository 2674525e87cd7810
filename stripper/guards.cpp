// What the guards of every system share.
#include "guards.h"

#include <algorithm>
#include <charconv>

namespace tx {
namespace {

// The number after the word that starts a line of text; false when no line
// starts with it.
bool count_of(std::string_view text, std::string_view word, unsigned long& n) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.size() > word.size() && line.substr(0, word.size()) == word &&
        line[word.size()] == ' ') {
      line.remove_prefix(word.size() + 1);
      return std::from_chars(line.data(), line.data() + line.size(), n).ec == std::errc{};
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

bool nothing_else_runs_in(std::string_view proc_stat) {
  unsigned long running = 0, blocked = 0;
  return count_of(proc_stat, "procs_running", running) &&
         count_of(proc_stat, "procs_blocked", blocked) && running <= 1 && blocked == 0;
}

}  // namespace tx
