// Reading a log line by line.
//
// A line is the run of bytes up to the next CR; the CR and an LF right after
// it are the line end. A lone LF is an ordinary byte. A Ctrl-Z ends the log
// wherever it stands, and so does the end of the file; the last line needs no
// line end. Only the first 255 bytes of a line go into BUFF.
//
// The reader works on one large buffer of the caller's and finds line ends
// with block scans. Besides READLOGLINE it hands out whole blocks of lines,
// and, for a search, only the lines that carry a given text (next_hit), found
// in the log's bytes in one pass, through the buffer or mapped windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_map.h"
#include "handle.h"
#include "short_string.h"
#include "text_scan.h"

namespace tx {

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
inline constexpr char kCtrlZ = '\x1a';

struct LogReader {
  Handle file = kNoHandle;
  char* buf = nullptr;
  std::size_t cap = 0;
  std::size_t pos = 0;           // next unread byte
  std::size_t end = 0;           // end of the bytes read into buf (or the Ctrl-Z)
  std::uint64_t buf_offset = 0;  // file offset of buf[0]
  bool at_eof = false;           // the file gave no more bytes, or a Ctrl-Z was found
  bool ctrlz = false;            // the log ended at a Ctrl-Z
  std::uint64_t ctrlz_offset = 0;
  bool skip_lf = false;          // the last line ended in a CR at the end of the data read
  bool skipping = false;         // inside the rest of a line longer than the buffer
  std::uint64_t cut_length = 0;  // full length of that line, counted while skipping
  // Used by next_hit only:
  std::size_t scanned = 0;  // places of buf below this have been searched (none below pos)
  bool count = false;       // count the lines passed in lines
  std::uint64_t lines = 0;
  // With mapped set, buf is a window of the file mapped into memory, not
  // the caller's buffer (see map_reader).
  bool mapped = false;
  std::uint64_t file_size = 0;  // as last seen
  MapWindow window;
};

// One line as read: text is all of it unless the line filled the whole
// buffer without its line end in sight (cut): then text is the buffer's worth
// and finish_cut_line tells the full length. offset is where it starts in
// the file.
struct LogLine {
  std::string_view text;
  std::uint64_t offset = 0;
  bool cut = false;
};

// Whole lines from the log: text starts at a line start and ends just after a
// CR, or at the end of the log (the last line without a line end). A line
// that fills the whole buffer comes as a block of its own with cut set.
struct LogBlock {
  std::string_view text;
  bool cut = false;
};

void attach_reader(LogReader& r, Handle h, char* buf, std::size_t cap);

// The next line, or false when the log has ended.
bool next_line(LogReader& r, LogLine& line);

// After next_line returned a cut line: skips the rest of it and returns the
// line's full length, line end not counted.
std::uint64_t finish_cut_line(LogReader& r);

// The next block of whole lines, or false when the log has ended.
bool next_block(LogReader& r, LogBlock& block);

// A line that carries the searched text in its first 255 bytes: text is
// all of it, or the buffer's worth for a line longer than the buffer;
// offset is where it starts in the file.
struct LogHit {
  std::string_view text;
  std::uint64_t offset = 0;
};

// The next line of the log that carries the finder's text in its first 255
// bytes, or false when the log has ended. The text must hold no CR and no
// Ctrl-Z (a user's name holds neither). With r.count set, every line passed, with the text or
// without, is counted in r.lines. The log is searched for the text and for the Ctrl-Z in one pass;
// only around a place where the text stands are line ends looked for. A reader is read either with
// next_hit alone or with the other functions, and needs a buffer of at least kMinHitBuffer bytes.
inline constexpr std::size_t kMinHitBuffer = 1024;
bool next_hit(LogReader& r, const TextFinder& f, LogHit& hit);

// Lets next_hit read a regular file through windows of the given size
// mapped into memory, one at a time, instead of copying it into the buffer
// (which goes unused); anything else, or a file the system does not map, it
// still reads. Call it before the first read. Lines longer than a window are
// cut as lines longer than the buffer are. If the file shrinks under a
// window, the log ends at its new size; bytes the system fails to read inside
// it are a failed read. The window is given back when the log has ended.
inline constexpr std::size_t kMapWindow = 2 * 1024 * 1024;
void map_reader(LogReader& r, std::size_t window = kMapWindow);

// Lets a log that ended at the end of its file go on, for a file that grows
// while it is read. No effect after a Ctrl-Z.
void resume_after_eof(LogReader& r);

// The line of block that holds the byte at index at: [start, end) of block.
struct LineBounds {
  std::size_t start;
  std::size_t end;
};
LineBounds line_around(std::string_view block, std::size_t at);

// Number of lines in a block.
std::uint64_t count_lines(const LogBlock& block);

// Reads the next line into BUFF (its first 255 bytes); false, BUFF untouched,
// when the log has ended.
bool READLOGLINE(LogReader& r, ShortString& BUFF);

}  // namespace tx
