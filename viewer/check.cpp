// The scan of one log for the user's lines, and the table rows they give.
#include <cstring>

#include "file.h"
#include "log_search.h"
#include "program.h"
#include "progress.h"
#include "report.h"
#include "run_error.h"
#include "shown_name.h"
#include "strip.h"
#include "tx_view.h"

namespace tx::view {
namespace {

// The log being scanned, and its input buffer: larger than a disk block by
// far, so that a scan costs about one read call per quarter megabyte.
// Aligned to a page, which lets the system copy into it fastest.
LogSearch INF;
alignas(4096) char IBUF[256 * 1024];

// The fields of a row, as they stand in the log line.
struct RowFields {
  std::string_view DATO;   // bytes 1-9
  std::string_view TID;    // bytes 11-15
  std::string_view FNAVN;  // bytes 17-28: fewer where the line is shorter
};

// The fields of the line in BUFF (its first 255 bytes), once its path is
// stripped and the text from its first " -" on is cut off. They stand in
// BUFF.
RowFields cut_fields() {
  STRIP(BUFF);
  const auto dash = BUFF.view().find(" -");
  if (dash != std::string_view::npos) BUFF.resize_down(dash);
  const std::string_view line = BUFF.view();
  auto field = [&](std::size_t start, std::size_t len) -> std::string_view {
    if (start > line.size()) return {};
    return line.substr(start, len);
  };
  return {field(kDateStart, kFieldWidth[0]), field(kTimeStart, kFieldWidth[1]),
          field(kFileFieldStart, kFieldWidth[2])};
}

// The plain row (BUFF2) for the fields, laid out on the table's grid in row,
// piece by piece, with no text made for a piece first: this runs for every
// row of a large log. DATO and TID go as they stand; FNAVN is padded to its
// width.
std::string_view lay_out_row(const RowFields& f, char (&row)[kRowWidth]) {
  std::size_t len = 0;
  const auto put = [&](std::string_view piece) {
    if (piece.empty()) return;  // a field beyond the line's end has no bytes at all
    std::memcpy(row + len, piece.data(), piece.size());
    len += piece.size();
  };
  put(kRowPiece[0]);
  put(f.DATO);
  put(kRowPiece[1]);
  put(f.TID);
  put(kRowPiece[2]);
  put(f.FNAVN);
  std::memset(row + len, ' ', kFieldWidth[2] - f.FNAVN.size());
  len += kFieldWidth[2] - f.FNAVN.size();
  put(kRowPiece[3]);
  return {row, len};
}

// One row of the table, in both reports, for the line in BUFF.
void add_row() {
  ++NUMFIL;
  char row[kRowWidth];
  const std::string_view BUFF2 = lay_out_row(cut_fields(), row);
  write_line(ASC, BUFF2);
  BUFF.assign(BUFF2);
  COLOR();
  write_line(ANS, BUFF);
}

// The rows of the user's lines in the log.
void scan_log(Handle log) {
  INF.attach(log, IBUF, sizeof IBUF);
  // Lines are only counted where the count is shown.
  if (progress_shown()) INF.count_lines();
  // The name is searched in the log's bytes, not line by line: only the
  // lines around the places where it stands are cut out. USERNAME holds at
  // least one word (the run shows the usage text otherwise).
  // A log on disk is read where the system keeps it, without a copy.
  INF.map();
  const TextFinder finder = make_finder(USERNAME.view());
  LogHit hit;
  while (INF.next_hit(finder, hit)) {
    BUFF.assign(hit.text);
    add_row();
    progress_add(INF.take_lines());
  }
  progress_add(INF.take_lines());
}

}  // namespace

void CHECK(const std::string& s) {
  NUMFIL = 0;
  progress_start();
  console_write("Scanning " + shown_name(s));
  const Handle log = open_log(s, Accept::kAnyFile);
  if (log == kNoHandle) refuse(Refusal::kCannotOpen, s);
  // A device is no file of its own: it reads as an empty log, /dev/zero too,
  // which would never end.
  if (!is_device(log)) scan_log(log);
  progress_end();
  close_file(log, kCloseLog);
  console_write("\r\n");
}

}  // namespace tx::view
