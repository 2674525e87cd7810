// The run of TX_VIEW: the command line and the report files.

#include "file.h"
#include "program.h"
#include "run_error.h"
#include "temp_file.h"
#include "tx_view.h"

namespace tx::view {

ShortString USERNAME;
std::uint64_t NUMFIL = 0;
ShortString BUFF;
OutFile ASC;
OutFile ANS;

namespace {

// The reports' buffers. A write costs the system about as much for each
// page it takes into the page cache as for the call itself: on logs of
// alike names, with 130 MB of reports, buffers of 1 MiB took a sixth less
// time than buffers of 64 KiB. Both are within the run's 16 MiB.
char g_asc_buf[1024 * 1024];
char g_ans_buf[1024 * 1024];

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

// USERNAME from every word of the arguments from the 4th on, joined by single
// spaces; false when there is none.
bool compose_username(const std::vector<std::string_view>& args) {
  USERNAME = {};
  std::size_t words = 0;
  for (std::size_t i = 3; i < args.size(); ++i)
    for_each_word(args[i], [&](std::string_view w) {
      USERNAME += w;
      USERNAME += ' ';
      ++words;
    });
  if (args.size() < 4 || words == 0) return false;
  if (USERNAME.at1(USERNAME.size()) == ' ') USERNAME.resize_down(USERNAME.size() - 1);
  return true;
}

// A report is made as a new file of its own in the text directory and put in
// the place of the old entry at once, before anything is written to it: the
// name never leads the text through a link, into a FIFO or a device, or into
// a file that shares the old one's data, and two runs at once each write a
// file of their own, so that a report is always one user's page.
void create_report(OutFile& f, const std::string& dir, std::string_view name, char* buf,
                   std::size_t cap, Site write_site, Site close_site) {
  const std::string path = join_path(dir, name);
  TempFile temp;
  const Handle file = create_temp_file(temp, dir, "TXV", Readers::kShared, close_site);
  if (file == kNoHandle) refuse(Refusal::kCannotWrite, path);
  // Where another run's report cannot be replaced while it is written, that
  // run is given a few seconds to finish (replace_entry).
  if (put_temp_in_place(temp, path) != Replaced::kDone) {
    close_file(file, close_site);
    refuse(Refusal::kCannotWrite, path);  // the stop removes the new file
  }
  attach_out(f, file, buf, cap, write_site, close_site);
}

}  // namespace

int run(const std::vector<std::string_view>& args) {
  console_write("\r\n\nKZB's torvexal up/down-load viewer for TORVEXAL logs 1.00\n\r\n");
  // The paths are used whole; the name is every word from the 4th on.
  NUMFIL = 0;
  if (!compose_username(args)) {
    console_write("Syntax : TX_VIEW path-to-txt-dir upload-log download-log full-name-of-user\r\n");
    console_write(
        "         TX_VIEW C:\\BBS\\TXT C:\\BBS\\UPLOADS.LOG C:\\BBS\\DOWNLOAD.LOG Al Vorquist\r\n");
    return 0;
  }
  const std::string dir(args[0]);
  // Reports that runs killed at their start left, empty: never a log given.
  std::vector<FileInfo> logs;
  add_named_file(logs, std::string(args[1]));
  add_named_file(logs, std::string(args[2]));
  remove_left_over(dir, "TXV", logs, kNoHandle);
  create_report(ASC, dir, "TX_VIEW.ASC", g_asc_buf, sizeof g_asc_buf, kWriteAsc, kCloseAsc);
  create_report(ANS, dir, "TX_VIEW.ANS", g_ans_buf, sizeof g_ans_buf, kWriteAns, kCloseAns);

  write_page(std::string(args[1]), std::string(args[2]));

  close_out(ASC);
  close_out(ANS);
  return 0;
}

}  // namespace tx::view
