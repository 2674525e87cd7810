// The look at what else runs, which lets the rewrite skip the wait for a
// writer still on its way to the old log after the rename.
#include "guards.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "probes.h"

namespace tx {
namespace {

TEST(NothingElseRuns, ToldByTheCountsOfProcStat) {
  struct Case {
    const char* stat;
    bool quiet;
  };
  const Case cases[] = {
      {"cpu  1 2 3\nprocesses 900\nprocs_running 1\nprocs_blocked 0\nsoftirq 1 2\n", true},
      {"procs_blocked 0\nprocs_running 1\n", true},
      {"procs_running 0\nprocs_blocked 0", true},  // no line end at the end
      {"procs_running 2\nprocs_blocked 0\n", false},
      {"procs_running 1\nprocs_blocked 1\n", false},
      {"procs_running 14\nprocs_blocked 3\n", false},
      {"procs_running 1\n", false},  // a count missing: it cannot tell
      {"procs_blocked 0\n", false},
      {"", false},
      {"procs_running x\nprocs_blocked 0\n", false},
      {"procs_running_x 1\nprocs_blocked 0\n", false},
      {"xprocs_running 1\nprocs_blocked 0\n", false},
      {"cpu0 procs_running 1\nprocs_running 3\nprocs_blocked 0\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(nothing_else_runs_in(c.stat), c.quiet) << c.stat;
}

TEST(NothingElseRuns, NotWhileAnotherThreadRuns) {
  SKIP_UNLESS_POSIX("/proc/stat");
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::thread spinner([&] {
    started = true;
    while (!stop) {
    }
  });
  while (!started) {
  }
  const bool quiet = nothing_else_runs();
  stop = true;
  spinner.join();
  EXPECT_FALSE(quiet);
}

}  // namespace
}  // namespace tx
