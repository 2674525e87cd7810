// The clocks the rewrite waits by: the steady clock and sleeps
// (clocks.cpp), and the wall clock as file times count it, with the step in
// which a file system keeps them (clocks_posix.cpp, clocks_win32.cpp).
#pragma once

#include <cstdint>

#include "file.h"
#include "handle.h"

namespace tx {

// The wall clock, in nanoseconds, as file times count.
std::int64_t wall_clock_ns();

// How far apart two file times of this file, id as it was looked at, can be
// told: a write less than this after the last one may leave its times as
// they were.
std::int64_t time_step_ns(Handle h, const FileInfo& id);

void sleep_us(unsigned us);
// Milliseconds from some fixed moment, never going back.
std::uint64_t now_ms();

}  // namespace tx
