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

// A file held the way a living run of the programs holds its temporary
// file (locked on POSIX, open on Windows), until the object goes.
class FileInUse {
 public:
  explicit FileInUse(const std::string& path);
  ~FileInUse();
  FileInUse(const FileInUse&) = delete;
  FileInUse& operator=(const FileInUse&) = delete;
  bool held() const { return held_; }

 private:
  [[maybe_unused]] void* handle_ = nullptr;
  [[maybe_unused]] int fd_ = -1;
  bool held_ = false;
};

}  // namespace txtest
