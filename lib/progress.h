// The running line count on the console while a log is read.
#pragma once

#include <cstdint>

namespace tx {

// Lines read from the current log; progress_start sets it to 0 before each
// log. 64 bits, so that no log is long enough to make it wrap.
extern std::uint64_t LIN;

// Counts lines (one, or a whole block of them) in LIN and shows the count on
// the console after every 100th line: the bytes are those of one update per
// 100 lines, written in one go for all lines of the call.
void SHOWPROGRESS(std::uint64_t lines = 1);

// The count of one log as both programs keep it. Lines are handed over as
// they are read and reach SHOWPROGRESS in batches, so that a terminal gets
// the counts of many lines in one write; progress_end hands over the rest.
void progress_start();
void progress_add(std::uint64_t lines);
void progress_end();

// False where no count is shown (the console is not a terminal): a reader
// may then leave its lines uncounted.
bool progress_shown();

}  // namespace tx
