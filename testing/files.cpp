// Reading and writing the test's own files, the same on every system.
#include "files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace txtest {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Whether the name is gone or the file cannot be opened tells a lost
    // file from one still held by a program that has just ended.
    std::error_code ec;
    const bool there = std::filesystem::exists(path, ec);
    throw std::runtime_error("cannot read " + path +
                             (there ? " (it is there)" : " (no such file)"));
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_file_in_blocks(const std::string& path, const std::string& bytes, std::size_t block) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t at = 0; at < bytes.size() && out; at += block) {
    const std::size_t n = std::min(block, bytes.size() - at);
    out.write(bytes.data() + at, static_cast<std::streamsize>(n));
    out.flush();
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

void append_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot append to " + path);
}

std::string report_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() != separator() ? dir + separator() + name : dir + name;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace txtest
