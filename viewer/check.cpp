// The scan of one log for the user's lines, and the table rows they give.
#include "file.h"
#include "log_search.h"
#include "program.h"
#include "progress.h"
#include "report.h"
#include "row.h"
#include "run_error.h"
#include "shown_name.h"
#include "tx_view.h"

namespace tx::view {
namespace {

// The log being scanned, and its input buffer: larger than a disk block by
// far, so that a scan costs about one read call per quarter megabyte.
// Aligned to a page, which lets the system copy into it fastest.
LogSearch INF;
alignas(4096) char IBUF[256 * 1024];

// One row of the table, in both reports, for a line of the log.
void add_row(std::string_view line) {
  ++NUMFIL;
  char row[kRowWidth];
  const std::string_view BUFF2 = lay_out_row(cut_fields(line), row);
  write_line(ASC, BUFF2);
  write_coloured_line(ANS, BUFF2);
}

// The rows of the user's lines in the log.
void scan_log(Handle log) {
  attach_search(INF, log, IBUF, sizeof IBUF);
  // Lines are only counted where the count is shown.
  if (progress_shown()) count_lines(INF);
  // The name is searched in the log's bytes, not line by line: only the
  // lines around the places where it stands are cut out. USERNAME holds at
  // least one word (the run shows the usage text otherwise).
  // A log on disk is read where the system keeps it, without a copy, but
  // for one it keeps in small pages (log_search.h).
  map_search(INF);
  const TextFinder finder = make_finder(USERNAME.view());
  LogHit hit;
  while (next_hit(INF, finder, hit)) {
    add_row(hit.text);
    progress_add(take_lines(INF));
  }
  progress_add(take_lines(INF));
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
