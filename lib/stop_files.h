// The files a stop (run-time error, keyboard break, termination signal)
// removes, and the number that names them: kept by program.cpp for
// temp_file.cpp, the only file that changes the list.
#pragma once

#include <cstdint>
#include <string>

namespace tx {

// Names path for removal on a stop and returns its slot, for end_stop_file;
// -1 when the list is full (then a stop would not remove the file).
int add_stop_file(const std::string& path);
void end_stop_file(int slot);

// A number that differs between runs, for names of temporary files.
std::uint32_t run_nonce();

}  // namespace tx
