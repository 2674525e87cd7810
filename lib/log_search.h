// The search of a log for the lines that carry a text in their first 255
// bytes (a user's name), in one pass over the log's bytes: only around a
// place where the text stands are line ends looked for. Lines are the
// reader's (line_reader.h): up to a CR, with an LF behind it part of the line
// end, and the log ends at a Ctrl-Z. The log is read through a buffer of the
// caller's, or through windows of it mapped into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_map.h"
#include "handle.h"
#include "log_buffer.h"
#include "text_scan.h"

namespace tx {

// A line that carries the searched text in its first 255 bytes: text is
// all of it, or the buffer's worth for a line longer than the buffer;
// offset is where it starts in the file.
struct LogHit {
  std::string_view text;
  std::uint64_t offset = 0;
};

inline constexpr std::size_t kMinHitBuffer = 1024;

// Each window costs a map and an unmap, and faults that map its pages: on
// two 1 GiB logs the system held in memory, 4 MiB windows took 6 to 8 % less
// time than 2 MiB ones (25 runs of each, in turns), and 8 MiB windows 10 to
// 13 % less, but those take the peak memory past 8 MiB.
inline constexpr std::size_t kMapWindow = 4 * 1024 * 1024;

// A log the system keeps in small pages (one written a line or a block at a
// time, as a door writes it) costs more to map than to read: on two 1 GiB
// logs copied 4 KiB at a time, TX_VIEW through mapped windows took 1.2
// times as long as through reads into its buffer, where on logs kept in
// large pages reads took 1.7 times as long as windows. So once this many
// windows in a row showed small pages, the log is read; after four times as
// many windows' worth of bytes read, the next window is mapped to look
// again (a look costs a map and the faults of the window's first 512 KiB:
// a look after every eight windows' worth took 2 % of the time), and where
// it shows large pages the log is mapped on. A log of both kinds (parts of
// it dropped from the page cache and read in again by the system, in large
// pages) is so read only where its windows show small pages. Not from the
// first windows alone: a log the system read in again comes back in small
// pages at its start (there, up to the fourth window).
inline constexpr unsigned kSmallWindowsToRead = 8;

// The search: plain state, handed to the procedures below and read through
// them, not by its fields.
struct LogSearch {
  LogBuffer b;
  std::size_t scanned = 0;  // places of buf below this have been searched (none below pos)
  bool count = false;       // count the lines passed in lines
  std::uint64_t lines = 0;
  // With mapped set, buf is a window of the file mapped into memory, not
  // the caller's buffer.
  bool mapped = false;
  std::uint64_t file_size = 0;  // as last seen
  MapWindow window;
  // A mapped search reads into the caller's buffer once read_after windows
  // in a row showed the log kept in small pages (0: never), and maps a
  // window again after 4 * read_after windows' worth of bytes read.
  char* read_buf = nullptr;
  std::size_t read_cap = 0;
  std::size_t window_cap = 0;
  unsigned read_after = 0;
  unsigned small_windows = 0;    // in a row, up to the window mapped
  std::uint64_t read_since = 0;  // bytes read since the last window
};

// Reads h from its file position on, through buf: at least kMinHitBuffer
// bytes.
void attach_search(LogSearch& r, Handle h, char* buf, std::size_t cap);
// Reads a regular file through windows of the given size mapped into
// memory, one at a time, instead of copying it into the buffer; anything
// else, or a file the system does not map, it still reads. Where read_after
// windows in a row show the file kept in small pages, it is read into the
// buffer until a window mapped again to look, after 4 * read_after windows'
// worth, shows large ones (read_after 0: never; kSmallWindowsToRead). Call
// it before the first next_hit. Lines longer than a window are cut as lines
// longer than the buffer are. If the file shrinks under a window, the log
// ends at its new size; bytes the system fails to read inside it are a
// failed read. The window is given back when the log has ended.
void map_search(LogSearch& r, std::size_t window = kMapWindow,
                unsigned read_after = kSmallWindowsToRead);
// True while the search reads the file through mapped windows, and after
// the end of a log it read so last.
inline bool search_mapped(const LogSearch& r) { return r.mapped; }
// Count every line passed, with the text or without.
inline void count_lines(LogSearch& r) { r.count = true; }

// The next line of the log that carries the finder's text in its first 255
// bytes, or false when the log has ended. The text must hold no CR and no
// Ctrl-Z (a user's name holds neither).
bool next_hit(LogSearch& r, const TextFinder& f, LogHit& hit);

// The lines passed since the last call, where they are counted.
inline std::uint64_t take_lines(LogSearch& r) {
  const std::uint64_t n = r.lines;
  r.lines = 0;
  return n;
}

}  // namespace tx
