// Reading a log line by line, or in blocks of whole lines.
//
// A line is the run of bytes up to the next CR; the CR and an LF right after
// it are the line end. A lone LF is an ordinary byte. A Ctrl-Z ends the log
// wherever it stands, and so does the end of the file; the last line needs no
// line end. Only the first 255 bytes of a line go into BUFF.
//
// The reader works on one large buffer of the caller's and finds line ends
// with block scans. Besides READLOGLINE it hands out whole blocks of lines,
// and it can follow a log that grows while it is read: it reads at offsets,
// holds back a last line whose line end is not whole yet, and goes on later
// from a place it gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "handle.h"
#include "log_buffer.h"
#include "short_string.h"

namespace tx {

// One line as read: text is all of it unless the line filled the whole
// buffer without its line end in sight (cut): then text is the buffer's worth
// and finish_cut_line tells the full length. offset is where it starts in
// the file.
struct LogLine {
  std::string_view text;
  std::uint64_t offset = 0;
  bool cut = false;
};

// Whole lines from the log: text starts at a line start (offset, in the
// file) and ends just after a CR, or at the end of the log (the last line
// without a line end). A line that fills the whole buffer comes as a block
// of its own with cut set.
struct LogBlock {
  std::string_view text;
  std::uint64_t offset = 0;
  bool cut = false;
};

// Where a reader stands between two lines, for a reader to go on from there
// (restart): a line start, unless after_cr tells that the line in front
// ended in a CR whose LF, if it comes, is still to be passed.
struct ReadPlace {
  std::uint64_t offset = 0;
  bool after_cr = false;
};

// The reader: plain state, handed to the procedures below and read through
// them, not by its fields.
struct LineReader {
  LogBuffer b;
  bool whole_lines = false;  // a last line without its whole end is held back
  bool at_offsets = false;   // reads name their offset: the file position plays no part
  std::uint64_t limit = ~std::uint64_t{0};  // at offsets: the log is taken to end here for now
  std::uint64_t seen = 0;                   // the end of the bytes read so far
  std::uint64_t cut_length = 0;             // full length of a cut line, counted while skipping
};

// Reads h from the file's position on, through buf.
void attach_reader(LineReader& r, Handle h, char* buf, std::size_t cap);
// Reads h at offsets, from the file's start: the file position plays no
// part. A limit, if set, is where the log is taken to end for now.
void attach_reader_at_offsets(LineReader& r, Handle h, char* buf, std::size_t cap);
inline void set_read_limit(LineReader& r, std::uint64_t limit) { r.limit = limit; }
// For a copy of a log that may grow while it is read: next_line and
// next_block hold back a last line whose line end is not whole yet (none,
// or a CR that is the last byte, whose LF may follow). A line in front of a
// Ctrl-Z is whole.
inline void hold_back_last_line(LineReader& r, bool hold) { r.whole_lines = hold; }

// The next line, or false when the log has ended (or holds only a line held
// back). Once it returns, last_end tells how the line ended (for a line that
// is not cut): a CR is looked past for its LF, reading on when the CR ends
// the bytes read, except where the line fills the buffer up to its CR (see
// settle_line_end).
bool next_line(LineReader& r, LogLine& line);
// After next_line returned a line whose CR was the last byte the buffer
// could hold (lf_unknown): reads on until last_end is known. The line's
// text is gone from the buffer then.
void settle_line_end(LineReader& r);
// After next_line returned a cut line: skips the rest of it and returns the
// line's full length, line end not counted; last_end tells how it ended.
std::uint64_t finish_cut_line(LineReader& r);
// After a cut line or block: the next piece of the rest of it, up to its
// line end, a Ctrl-Z or the end of the file; false once the line has ended
// (then as after finish_cut_line).
bool next_piece(LineReader& r, std::string_view& piece);
// The next block of whole lines, or false when the log has ended.
bool next_block(LineReader& r, LogBlock& block);

// For a reader at offsets: reads on from at, a place an earlier reader gave.
// The bytes buffered are dropped, so that what the file holds there now is
// read, and a log that ended at a Ctrl-Z before is read afresh.
void restart_reader(LineReader& r, ReadPlace at);

// Where the reader stands: behind the last line or block it gave.
inline ReadPlace read_place(const LineReader& r) { return {r.b.buf_offset + r.b.pos, r.b.skip_lf}; }
// How the last line passed ended.
inline LineEnd last_end(const LineReader& r) { return r.b.last_end; }
// The last line's CR was the last byte read: whether an LF follows is not
// known yet.
inline bool lf_unknown(const LineReader& r) { return r.b.skip_lf; }
// Bytes read that no line or block took: a last line held back.
inline bool holds_bytes(const LineReader& r) { return r.b.pos < r.b.end; }
// The log ended at a Ctrl-Z, which stands at ctrlz_offset.
inline bool ended_at_ctrlz(const LineReader& r) { return r.b.ctrlz; }
inline std::uint64_t ctrlz_offset(const LineReader& r) { return r.b.ctrlz_offset; }
// The end of the bytes read so far.
inline std::uint64_t bytes_seen(const LineReader& r) { return r.seen; }
inline std::uint64_t read_limit(const LineReader& r) { return r.limit; }
inline Handle reader_file(const LineReader& r) { return r.b.file; }
// Bytes [from, from + n) of the log where the buffer holds them, or nullptr.
const char* buffered(const LineReader& r, std::uint64_t from, std::size_t n);

// Reads the next line into BUFF (its first 255 bytes); false, BUFF untouched,
// when the log has ended.
bool READLOGLINE(LineReader& r, ShortString& BUFF);

}  // namespace tx
