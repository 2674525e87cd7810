// Reading and writing the test's own files, the same on every system.
#pragma once

#include <string>

namespace txtest {

// Throws when the file cannot be read, saying whether it is there.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void append_file(const std::string& path, const std::string& bytes);
// True for anything under the name, a link to nowhere too.
bool file_exists(const std::string& path);

}  // namespace txtest
