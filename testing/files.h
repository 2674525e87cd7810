// The test's own files, read and written the same on every system, and
// where the programs put theirs.
#pragma once

#include <cstddef>
#include <string>

namespace txtest {

// Where TX_VIEW puts a report: the directory and the name joined with the
// system's separator, unless the directory already ends in one.
std::string report_path(const std::string& dir, const std::string& name);
char separator();
// The device that reads as an empty file.
std::string null_device();

// Throws when the file cannot be read, saying whether it is there.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// The same, block bytes a write, each written through to the system before
// the next (a file the system then keeps in small pages).
void write_file_in_blocks(const std::string& path, const std::string& bytes, std::size_t block);
void append_file(const std::string& path, const std::string& bytes);
// True for anything under the name, a link to nowhere too.
bool file_exists(const std::string& path);

// The mark the programs give their temporary files where the file system
// keeps one (the extended attribute user.torvexal.temp): set as a killed run
// leaves it, or looked for. Both false where there is no such mark.
bool mark_as_temp(const std::string& path);
bool has_temp_mark(const std::string& path);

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
