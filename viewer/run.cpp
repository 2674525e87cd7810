// The run of TX_VIEW: command line, report files and every fixed line.

#include "kzb_ans.h"
#include "kzb_var.h"
#include "platform.h"
#include "report.h"
#include "shown_name.h"
#include "tx_view.h"
#include "unique_file.h"

namespace tx::view {

ShortString USERNAME;
std::uint64_t NUMFIL = 0;
ShortString BUFF;
OutFile ASC;
OutFile ANS;
LogReader INF;

namespace {

char ASC_BUF[64 * 1024];
char ANS_BUF[64 * 1024];

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The words of an argument, split at runs of bytes of value 0x20 or below.
template <class F>
void for_each_word(std::string_view arg, F&& f) {
  std::size_t i = 0;
  while (i < arg.size()) {
    while (i < arg.size() && is_blank(arg[i])) ++i;
    std::size_t j = i;
    while (j < arg.size() && !is_blank(arg[j])) ++j;
    if (j > i) f(arg.substr(i, j - i));
    i = j;
  }
}

constexpr int kInUseWaits = 500;
constexpr unsigned kInUseWaitUs = 20'000;

[[noreturn]] void cannot_write(const std::string& path) {
  console_write("Could not write to " + shown_name(path) + "\r\n");
  stop_run(1);
}

// A report is made as a new file of its own in the text directory and put in
// the place of the old entry at once, before anything is written to it: the
// name never leads the text through a link, into a FIFO or a device, or into
// a file that shares the old one's data, and two runs at once each write a
// file of their own, so that a report is always one user's page.
Handle create_report(const std::string& dir, const std::string& path) {
  std::string temp;
  const Handle h = create_unique_file(dir, "TXV", true, temp);
  if (h == kNoHandle) cannot_write(path);
  // Where another run's report cannot be replaced while it is written, that
  // run is given a few seconds to finish.
  Renamed done = rename_over(temp, path);
  for (int waits = 0; done == Renamed::kInUse && waits < kInUseWaits; ++waits) {
    sleep_us(kInUseWaitUs);
    done = rename_over(temp, path);
  }
  if (done != Renamed::kDone) {
    close_file(h, Site::kCloseAsc);
    cannot_write(path);  // the stop removes the new file
  }
  set_remove_on_stop("");
  return h;
}

// The section's count line, centred, with its line feed.
ShortString COUNTLINE(std::string_view label) {
  return STCENTER(ShortString(label) + INTTOSTR(static_cast<std::int64_t>(NUMFIL)), 40) + "\n";
}

}  // namespace

int RUN(const std::vector<std::string_view>& args) {
  platform_init();
  console_write("\r\n\nKZB's torvexal up/down-load viewer for TORVEXAL logs 1.00\n\r\n");

  // The paths are used whole; the name is every word from the 4th on.
  const std::vector<std::string_view>& given = args;
  USERNAME = {};
  NUMFIL = 0;
  std::size_t words = 0;
  for (std::size_t i = 3; i < given.size(); ++i)
    for_each_word(given[i], [&](std::string_view w) {
      USERNAME += w;
      USERNAME += ' ';
      ++words;
    });
  if (given.size() < 4 || words == 0) {
    console_write("Syntax : TX_VIEW path-to-txt-dir upload-log download-log full-name-of-user\r\n");
    console_write(
        "         TX_VIEW C:\\BBS\\TXT C:\\BBS\\UPLOADS.LOG C:\\BBS\\DOWNLOAD.LOG Al Vorquist\r\n");
    return 0;
  }
  if (USERNAME.at1(USERNAME.size()) == ' ') USERNAME.resize_down(USERNAME.size() - 1);

  const std::string dir(given[0]);
  const std::string upload_log(given[1]);
  const std::string download_log(given[2]);

  const std::string asc_path = join_path(dir, "TX_VIEW.ASC");
  attach_out(ASC, create_report(dir, asc_path), ASC_BUF, sizeof ASC_BUF, Site::kWriteAsc,
             Site::kCloseAsc);
  const std::string ans_path = join_path(dir, "TX_VIEW.ANS");
  attach_out(ANS, create_report(dir, ans_path), ANS_BUF, sizeof ANS_BUF, Site::kWriteAns,
             Site::kCloseAns);

  write_line(ASC, T1);
  write_line(ASC, T2);
  write_line(ASC, T3);
  write_line(ANS, ANSC(2) + T1);
  write_line(ANS, ANSC(15) + T2);
  write_line(ANS, ANSC(2) + T3);

  // The user line: the label bright cyan, the name yellow.
  BUFF = STCENTER(T4 + USERNAME, 40);
  const std::size_t label_end = BUFF.view().find("user : ") + 7;
  write_line(ASC, BUFF + "\n");
  write_line(ANS, ANSC(11) + BUFF.view().substr(0, label_end) + ANSC(14) +
                      BUFF.view().substr(label_end) + "\n");

  write_line(ASC, T5);
  write_line(ASC, B1);
  write_line(ASC, B2);
  write_line(ASC, B4);
  write_line(ANS, ANSC(14) + T5);
  write_line(ANS, ANSC(2) + B1);
  BUFF = B2;
  COLOR();
  write_line(ANS, BUFF);
  write_line(ANS, ANSC(2) + B4);

  CHECK(upload_log);

  const ShortString uploaded = COUNTLINE("Number of uploaded files: ");
  write_line(ASC, B5);
  write_line(ASC, uploaded);
  write_line(ASC, T8);
  write_line(ANS, ANSC(2) + B5);
  write_line(ANS, ANSC(14) + uploaded);
  write_line(ANS, ANSC(11) + T8);

  write_line(ASC, T6);
  write_line(ASC, B1);
  write_line(ASC, B3);
  write_line(ASC, B4);
  write_line(ANS, ANSC(14) + T6);
  write_line(ANS, ANSC(2) + B1);
  BUFF = B3;
  COLOR();
  write_line(ANS, BUFF);
  write_line(ANS, ANSC(2) + B4);

  CHECK(download_log);

  const ShortString downloaded = COUNTLINE("Number of downloaded files: ");
  write_line(ASC, B5);
  write_line(ASC, T7());
  write_line(ASC, downloaded);
  write_line(ASC, T8);
  write_line(ANS, ANSC(2) + B5);
  write_line(ANS, ANSC(10) + T7());
  write_line(ANS, ANSC(14) + downloaded);
  write_line(ANS, ANSC(11) + T8);

  close_out(ASC);
  close_out(ANS);
  return 0;
}

}  // namespace tx::view
