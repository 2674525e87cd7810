// How long after TX_CLEAN's rename a door that looked the log's name up just
// before it reaches the old file: the time from the rename to the lease's
// break by such an open, which bounds the wait after the rename.
//
//   late_open DIR ROUNDS
//
// A door process opens DIR/LOG for appending, writes a byte and closes it,
// over and over. Each round takes a read lease on LOG, renames a new file
// over it at once, and gives the lease 20 ms to break. A break after the
// rename is a door's open that had looked up the old name before it.
// Prints how many rounds saw one and how long after the rename it came
// (median, 99th and 99.9th percentile, largest). Run it beside a load to
// measure under it (busy loops on every core, a disk being synced).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void door(const std::string& log) {
  for (;;) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
      if (::write(fd, "x", 1) < 0) _exit(1);
      ::close(fd);
    }
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The moment the lease broke, taken as TX_CLEAN takes the break: the lease
// is given up at once, so that the door goes on.
std::atomic<long long> g_broke_ns{0};
std::atomic<int> g_lease_fd{-1};
extern "C" void on_break(int) {
  const int fd = g_lease_fd.exchange(-1);
  if (fd >= 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  g_broke_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: late_open DIR ROUNDS\n");
    return 2;
  }
  const std::string log = std::string(argv[1]) + "/LOG";
  const std::string next = std::string(argv[1]) + "/NEXT";
  const long rounds = std::atol(argv[2]);
  struct sigaction sa {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGIO, &sa, nullptr);
  ::close(::open(log.c_str(), O_WRONLY | O_CREAT, 0644));
  const pid_t pid = ::fork();
  if (pid == 0) door(log);
  std::vector<double> late_ms;
  long before = 0;
  for (long r = 0; r < rounds; ++r) {
    ::close(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    int fd = -1;
    // The lease is granted only in a moment when the door has the log closed.
    for (;;) {
      fd = ::open(log.c_str(), O_RDONLY);
      g_broke_ns = 0;
      g_lease_fd = fd;
      if (fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) break;
      g_lease_fd = -1;
      if (fd >= 0) ::close(fd);
    }
    const auto renamed = Clock::now();
    if (::rename(next.c_str(), log.c_str()) != 0) return 1;
    // Far longer than any late open should take.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (const long long at = g_broke_ns; at != 0) {
      const double ms =
          static_cast<double>(
              at - std::chrono::duration_cast<std::chrono::nanoseconds>(renamed.time_since_epoch())
                       .count()) /
          1e6;
      if (ms > 0)
        late_ms.push_back(ms);
      else
        ++before;
    }
    if (g_lease_fd.exchange(-1) >= 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  std::printf(
      "%ld renames: %zu with a late open, %ld broken before the rename; a late open after the "
      "rename (ms): median %.3f, 99%% %.3f, 99.9%% %.3f, largest %.3f; over 5 ms: %ld\n",
      rounds, late_ms.size(), before, percentile(late_ms, 0.5), percentile(late_ms, 0.99),
      percentile(late_ms, 0.999), percentile(late_ms, 1.0),
      static_cast<long>(
          std::count_if(late_ms.begin(), late_ms.end(), [](double ms) { return ms > 5.0; })));
  return 0;
}
