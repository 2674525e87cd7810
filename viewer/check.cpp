// The scan of one log for the user's lines, and the table rows they give.
#include <algorithm>
#include <cstring>

#include "kzb_var.h"
#include "platform.h"
#include "progress.h"
#include "report.h"
#include "shown_name.h"
#include "strip.h"
#include "tx_view.h"

namespace tx::view {
namespace {

// The input buffer of the scans; larger than a disk block by far, so that a
// scan costs about one read call per quarter megabyte.
// Aligned to a page, which lets the system copy into it fastest.
alignas(4096) char IBUF[256 * 1024];

// One row of the table for the line in BUFF (its first 255 bytes).
void ADDROW() {
  ++NUMFIL;
  STRIP(BUFF);
  const auto dash = BUFF.view().find(" -");
  if (dash != std::string_view::npos) BUFF.resize_down(dash);
  const std::string_view line = BUFF.view();
  auto field = [&](std::size_t pos1, std::size_t len) -> std::string_view {
    if (pos1 > line.size()) return {};
    return line.substr(pos1 - 1, len);
  };
  const std::string_view DATO = field(1, 9);
  const std::string_view TID = field(11, 5);
  const std::string_view FNAVN = field(17, 12);  // padded to 12 bytes below

  // The row is put together in place, piece by piece, with no text made
  // for a piece first: this runs for every row of a large log. It has at
  // most 65 bytes.
  constexpr std::string_view kSpaces = "             ";
  char row[80];
  std::size_t len = 0;
  const auto put = [&](std::string_view piece) {
    if (piece.empty()) return;  // a field beyond the line's end has no bytes at all
    std::memcpy(row + len, piece.data(), piece.size());
    len += piece.size();
  };
  put(kSpaces.substr(0, 13));
  put({&kBar, 1});
  put(kSpaces.substr(0, 4));
  put(DATO);
  put(kSpaces.substr(0, 4));
  put({&kBar, 1});
  put(kSpaces.substr(0, 6));
  put(TID);
  put(kSpaces.substr(0, 6));
  put({&kBar, 1});
  put(kSpaces.substr(0, 1));
  put(FNAVN);
  put(kSpaces.substr(0, 12 - FNAVN.size()));
  put(kSpaces.substr(0, 1));
  put({&kBar, 1});
  const std::string_view BUFF2(row, len);
  write_line(ASC, BUFF2);

  BUFF.assign(BUFF2);
  COLOR();
  write_line(ANS, BUFF);
}

}  // namespace

void CHECK(const std::string& s) {
  NUMFIL = 0;
  LIN = 0;
  console_write("Scanning " + shown_name(s));
  const Handle log = OPENLOG(s, false);
  attach_reader(INF, log, IBUF, sizeof IBUF);
  // Lines are only counted when the count is shown, and shown in batches.
  INF.count = console_shows_counts();
  std::uint64_t shown = 0;
  const auto show = [&](std::uint64_t batch) {
    if (INF.lines - shown < batch) return;
    SHOWPROGRESS(INF.lines - shown);
    shown = INF.lines;
  };
  // The name is searched in the log's bytes, not line by line: only the
  // lines around the places where it stands are cut out.
  if (USERNAME.size() == 0) {
    // No name to search for, so no rows; the lines are still counted.
    LogBlock block;
    while (next_block(INF, block))
      if (INF.count) SHOWPROGRESS(count_lines(block));
    close_file(log, Site::kCloseLog);
    console_write("\r\n");
    return;
  }
  // A log on disk is read where the system keeps it, without a copy.
  map_reader(INF);
  const TextFinder finder = make_finder(USERNAME.view());
  LogHit hit;
  while (next_hit(INF, finder, hit)) {
    BUFF.assign(hit.text);
    ADDROW();
    if (INF.count) show(4096);
  }
  if (INF.count) show(1);
  close_file(log, Site::kCloseLog);
  console_write("\r\n");
}

}  // namespace tx::view
