#include "report.h"

#include "credit.h"
#include "kzb_ans.h"
#include "kzb_var.h"
#include "out_file.h"
#include "row.h"
#include "tx_view.h"

namespace tx::view {

ShortString T7() { return spaces(8) + "Made by " + kCredit + "\n"; }

void write_coloured_line(OutFile& f, std::string_view line) {
  if (line.size() <= kRowWidth) {
    char out[kColouredRowCapacity];
    write_line(f, colour_row(line, out));
    return;
  }
  write_line(f, colour_by_inserts(line));
}

void COLOR() {
  if (BUFF.size() <= kRowWidth) {
    char out[kColouredRowCapacity];
    BUFF.assign(colour_row(BUFF.view(), out));
    return;
  }
  BUFF = colour_by_inserts(BUFF.view());
}

namespace {

// One line of the report: plain in ASC, after the colour in ANS.
void put_line(const ShortString& text, std::uint8_t colour) {
  write_line(ASC, text);
  write_line(ANS, ANSC(colour) + text);
}

// A section of the report: its heading, the table with a row for each line
// of the log that carries the user's name, and its count; the download
// section has the credit line in front of its count.
struct Section {
  ShortString heading;     // T5 or T6
  ShortString columns;     // B2 or B3
  std::string_view count;  // the count line's label
  bool credit;
};

void write_section(const Section& section, const std::string& log) {
  put_line(section.heading, kYellow);
  put_line(B1, kGreen);
  write_line(ASC, section.columns);
  BUFF = section.columns;
  COLOR();
  write_line(ANS, BUFF);
  put_line(B4, kGreen);

  CHECK(log);

  put_line(B5, kGreen);
  if (section.credit) put_line(T7(), kBrightGreen);
  put_line(
      STCENTER(ShortString(section.count) + INTTOSTR(static_cast<std::int64_t>(NUMFIL)), 40) + "\n",
      kYellow);
  put_line(T8, kBrightCyan);
}

}  // namespace

// The page, line by line, into both reports.
void write_page(const std::string& upload_log, const std::string& download_log) {
  put_line(T1, kGreen);
  put_line(T2, kBrightWhite);
  put_line(T3, kGreen);
  // The user line: the label bright cyan, the name yellow. STCENTER pads
  // only in front, and the label starts with no space.
  BUFF = STCENTER(T4 + USERNAME, 40);
  const std::size_t label_end = BUFF.view().find_first_not_of(' ') + T4.size();
  write_line(ASC, BUFF + "\n");
  write_line(ANS, ANSC(kBrightCyan) + BUFF.view().substr(0, label_end) + ANSC(kYellow) +
                      BUFF.view().substr(label_end) + "\n");

  write_section({T5, B2, "Number of uploaded files: ", false}, upload_log);
  write_section({T6, B3, "Number of downloaded files: ", true}, download_log);
}

}  // namespace tx::view
