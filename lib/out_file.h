// A file written through a buffer of the caller's: writes are gathered and
// reach the file in large blocks. A failed write or close ends the run with
// the run-time error report for the sites given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "handle.h"
#include "site.h"

namespace tx {

struct OutFile {
  Handle file = kNoHandle;
  char* buf = nullptr;
  std::size_t cap = 0;
  std::size_t len = 0;
  Site write_site;
  Site close_site;
  // With writeback_step set, the system is asked to start writing every
  // writeback_step bytes to disk as they are written, so that a final sync
  // has little left to do.
  std::uint64_t writeback_step = 0;
  std::uint64_t written = 0;
  std::uint64_t written_back = 0;
  // With compare set, nothing is written: the bytes are compared with what
  // the file holds at their place, and differs tells whether any differ
  // (or the file ends before them).
  bool compare = false;
  bool differs = false;
};

void attach_out(OutFile& f, Handle h, char* buf, std::size_t cap, Site write_site, Site close_site);
void write_bytes(OutFile& f, std::string_view bytes);
// bytes followed by CR LF.
void write_line(OutFile& f, std::string_view bytes);
void flush_out(OutFile& f);
void close_out(OutFile& f);

}  // namespace tx
