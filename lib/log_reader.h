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
#include "log_line.h"
#include "short_string.h"
#include "text_scan.h"

namespace tx {

// How the last line that was passed ended.
enum class LineEnd {
  kCRLF,
  kLoneCR,  // a CR without an LF behind it (also a CR at the end of the log)
  kNone,    // the end of the log, or a Ctrl-Z
};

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
  LineEnd last_end = LineEnd::kNone;
  // For a copy of a log that may grow while it is read (see restart_reader):
  // next_line and next_block hold back a last line whose line end is not
  // whole yet: none, or a CR that is the last byte, whose LF may follow.
  bool whole_lines = false;
  bool at_offsets = false;  // reads name their offset: the file position plays no part
  std::uint64_t seen = 0;   // the end of the bytes read so far
  std::uint64_t limit = ~std::uint64_t{0};  // with at_offsets: the file is read only up to here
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

// The next line, or false when the log has ended. Once it returns, r.last_end
// tells how the line ended (for a line that is not cut): a CR is looked
// past for its LF, reading on when the CR ends the bytes read, except where
// the line fills the buffer up to its CR (see settle_line_end). With
// whole_lines set, a last line without a line end at the end of the file,
// or one whose CR is the file's last byte, is not returned (false) until the
// file has more or whole_lines is cleared; the line in front of a Ctrl-Z is
// whole.
bool next_line(LogReader& r, LogLine& line);

// After next_line returned a line whose CR was the last byte the buffer
// could hold (r.skip_lf set): reads on until r.last_end is known. The line's
// text is gone from the buffer then.
void settle_line_end(LogReader& r);

// After next_line returned a cut line: skips the rest of it and returns the
// line's full length, line end not counted; r.last_end tells how it ended.
std::uint64_t finish_cut_line(LogReader& r);

// After next_line returned a cut line: the next piece of the rest of it,
// up to its line end, a Ctrl-Z or the end of the file; false once the line
// has ended (then as after finish_cut_line).
bool next_piece(LogReader& r, std::string_view& piece);

// For a reader with at_offsets set: reads on from offset, a line start (the
// bytes buffered are dropped, so that what the file holds there now is read),
// with skip_lf telling that the line in front ended in a CR whose LF may
// still come. The log may have ended at a Ctrl-Z before: it is read afresh.
void restart_reader(LogReader& r, std::uint64_t offset, bool skip_lf);

// The next block of whole lines, or false when the log has ended; with
// whole_lines set, a last line is held back as next_line holds it.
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
// Each window costs a map and an unmap, and faults that map its pages: on
// two 1 GiB logs the system held in memory, 4 MiB windows took 6 to 8 % less
// time than 2 MiB ones (25 runs of each, in turns), and 8 MiB windows 10 to
// 13 % less, but those take the peak memory past 8 MiB.
inline constexpr std::size_t kMapWindow = 4 * 1024 * 1024;
void map_reader(LogReader& r, std::size_t window = kMapWindow);

// Reads the next line into BUFF (its first 255 bytes); false, BUFF untouched,
// when the log has ended.
bool READLOGLINE(LogReader& r, ShortString& BUFF);

}  // namespace tx
