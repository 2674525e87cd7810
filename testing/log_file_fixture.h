// For the unit tests of the reader and the scans: a log written to a
// temporary file and opened as a run opens it, and a reader or a search
// attached to one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "file.h"
#include "files.h"
#include "line_reader.h"
#include "log_search.h"
#include "temp_dir.h"

namespace tx {

// Closed, and removed with its directory, when the object goes. With block
// not 0, the file is written block bytes at a time, each block a write of
// its own, as a door that appends a line at a time writes its log.
class LogFile {
 public:
  explicit LogFile(const std::string& bytes, std::size_t block = 0) : path_(dir_.file("log")) {
    if (block == 0)
      txtest::write_file(path_, bytes);
    else
      txtest::write_file_in_blocks(path_, bytes, block);
    handle_ = open_log(path_, Accept::kAnyFile);
  }
  ~LogFile() { close_file(handle_, kCloseLog); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  Handle handle() const { return handle_; }
  const std::string& path() const { return path_; }

 private:
  txtest::TempDir dir_;
  std::string path_;
  Handle handle_;
};

// A line reader of a LogFile through a buffer of cap bytes.
class LogFileReader {
 public:
  LogFileReader(const std::string& bytes, std::size_t cap) : file_(bytes), buf_(cap) {
    attach_reader(reader_, file_.handle(), buf_.data(), buf_.size());
  }
  LogFileReader(const LogFileReader&) = delete;
  LogFileReader& operator=(const LogFileReader&) = delete;
  LineReader& reader() { return reader_; }
  // The reader, attached anew to read at offsets.
  LineReader& reader_at_offsets() {
    attach_reader_at_offsets(reader_, file_.handle(), buf_.data(), buf_.size());
    return reader_;
  }
  const std::string& path() const { return file_.path(); }

 private:
  LogFile file_;
  std::vector<char> buf_;
  LineReader reader_;
};

// The way a LogFileSearch reads its file: through mapped windows of the
// given size where the system maps the file (window 0: read into the
// buffer), read instead after read_after windows in small pages (as
// map_search), the file written block bytes at a time (as LogFile).
struct SearchWay {
  std::size_t window = 0;
  unsigned read_after = 0;
  std::size_t block = 0;
};

// A search of a LogFile through a buffer of cap bytes, in the given way.
class LogFileSearch {
 public:
  LogFileSearch(const std::string& bytes, std::size_t cap, SearchWay way = {})
      : file_(bytes, way.block), buf_(cap) {
    attach_search(search_, file_.handle(), buf_.data(), buf_.size());
    if (way.window != 0) map_search(search_, way.window, way.read_after);
  }
  LogFileSearch(const LogFileSearch&) = delete;
  LogFileSearch& operator=(const LogFileSearch&) = delete;
  LogSearch& search() { return search_; }
  const std::string& path() const { return file_.path(); }

 private:
  LogFile file_;
  std::vector<char> buf_;
  LogSearch search_;
};

}  // namespace tx
