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
char IBUF[256 * 1024];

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
  const ShortString DATO = field(1, 9);
  const ShortString TID = field(11, 5);
  const ShortString FNAVN = BLANKAFTER(field(17, 255), 12);

  ShortString BUFF2 = SPACES(13);
  BUFF2 += kBar;
  BUFF2 += SPACES(4);
  BUFF2 += DATO;
  BUFF2 += SPACES(4);
  BUFF2 += kBar;
  BUFF2 += SPACES(6);
  BUFF2 += TID;
  BUFF2 += SPACES(6);
  BUFF2 += kBar;
  BUFF2 += ' ';
  BUFF2 += FNAVN;
  BUFF2 += ' ';
  BUFF2 += kBar;
  write_line(ASC, BUFF2);

  BUFF = BUFF2;
  COLOR();
  write_line(ANS, BUFF);
}

// Every line of a block of whole lines that carries USERNAME in its first
// 255 bytes gives a row. The name is searched in the whole block at once.
void SCANBLOCK(std::string_view block) {
  const std::string_view name = USERNAME.view();
  if (name.empty()) return;
  std::size_t from = 0;
  while (from < block.size()) {
    const char* hit = find_text(block.data() + from, block.size() - from, name);
    if (hit == nullptr) return;
    const auto at = static_cast<std::size_t>(hit - block.data());
    const LineBounds line = line_around(block, at);
    // The first hit in a line decides: a later one cannot lie further in
    // front, nor end before a line end that this one runs past.
    if (line.start <= at && at + name.size() <= line.end &&
        at + name.size() <= line.start + ShortString::kCapacity) {
      BUFF.assign(block.substr(line.start, line.end - line.start));
      ADDROW();
    }
    from = line.end + 1;
  }
}

}  // namespace

void CHECK(const std::string& s) {
  NUMFIL = 0;
  LIN = 0;
  console_write("Scanning " + shown_name(s));
  const Handle log = OPENLOG(s, false);
  attach_reader(INF, log, IBUF, sizeof IBUF);
  // Lines are only counted when the count is shown.
  const bool counted = console_shows_counts();
  LogBlock block;
  while (next_block(INF, block)) {
    SCANBLOCK(block.text);
    if (counted) SHOWPROGRESS(count_lines(block));
  }
  close_file(log, Site::kCloseLog);
  console_write("\r\n");
}

}  // namespace tx::view
