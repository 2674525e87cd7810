// The scan of one log for the user's lines, and the table rows they give.
#include <algorithm>
#include <array>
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

// Where the first " -" stands in the text of head and tail together, or
// the text's length.
std::size_t first_dash(std::string_view head, std::string_view tail) {
  if (const std::size_t at = head.find(" -"); at != std::string_view::npos) return at;
  if (!head.empty() && !tail.empty() && head.back() == ' ' && tail.front() == '-')
    return head.size() - 1;
  if (const std::size_t at = tail.find(" -"); at != std::string_view::npos) return head.size() + at;
  return head.size() + tail.size();
}

// The fields of a line as BUFF would hold it (its first 255 bytes), once
// its path is stripped (STRIP) and the text from its first " -" on is cut
// off. They stand in the line itself: the strip takes bytes out after the
// first 16, so the stripped line is those 16 and the line's bytes from the
// cut on.
RowFields cut_fields(std::string_view line) {
  line = line.substr(0, ShortString::kCapacity);
  const std::size_t cut = strip_cut(line);
  const std::string_view head = cut == 0 ? line : line.substr(0, kFileFieldStart);
  const std::string_view tail = cut == 0 ? std::string_view() : line.substr(cut);
  const std::size_t end = first_dash(head, tail);
  auto field = [&](std::size_t start, std::size_t len) -> std::string_view {
    if (start > end) return {};
    len = std::min(len, end - start);
    return start < head.size() ? head.substr(start, len) : tail.substr(start - head.size(), len);
  };
  return {field(kDateStart, kFieldWidth[0]), field(kTimeStart, kFieldWidth[1]),
          field(kFileFieldStart, kFieldWidth[2])};
}

// Where the fields stand in a row of full width, and that row with spaces
// in their places.
constexpr std::size_t kFieldAt[3] = {
    kRowPiece[0].size(),
    kRowPiece[0].size() + kFieldWidth[0] + kRowPiece[1].size(),
    kRowPiece[0].size() + kFieldWidth[0] + kRowPiece[1].size() + kFieldWidth[1] +
        kRowPiece[2].size(),
};
static_assert(kFieldAt[2] + kFieldWidth[2] + kRowPiece[3].size() == kRowWidth);
constexpr std::array<char, kRowWidth> kFullRow = [] {
  std::array<char, kRowWidth> row{};
  row.fill(' ');
  const std::size_t piece_at[4] = {0, kFieldAt[0] + kFieldWidth[0], kFieldAt[1] + kFieldWidth[1],
                                   kFieldAt[2] + kFieldWidth[2]};
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t i = 0; i < kRowPiece[k].size(); ++i)
      row[piece_at[k] + i] = kRowPiece[k].data()[i];
  return row;
}();

// The plain row (BUFF2) for the fields, laid out on the table's grid in row,
// piece by piece, with no text made for a piece first: this runs for every
// row of a large log. DATO and TID go as they stand; FNAVN is padded to its
// width.
std::string_view lay_out_row(const RowFields& f, char (&row)[kRowWidth]) {
  if (f.DATO.size() == kFieldWidth[0] && f.TID.size() == kFieldWidth[1]) {
    // The common row, of full width: the fields go into the places the
    // pieces leave them, with sizes known here but the file name's.
    std::memcpy(row, kFullRow.data(), kRowWidth);
    std::memcpy(row + kFieldAt[0], f.DATO.data(), kFieldWidth[0]);
    std::memcpy(row + kFieldAt[1], f.TID.data(), kFieldWidth[1]);
    if (!f.FNAVN.empty()) std::memcpy(row + kFieldAt[2], f.FNAVN.data(), f.FNAVN.size());
    return {row, kRowWidth};
  }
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
  // A log on disk is read where the system keeps it, without a copy.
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
