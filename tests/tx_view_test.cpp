// TX_VIEW run as a process in a temporary directory; both reports compared
// byte for byte with bytes written out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "log_fixtures.h"
#include "probes.h"
#include "process.h"
#include "report_bytes.h"
#include "temp_dir.h"

namespace txtest {
namespace {

namespace fs = std::filesystem;

// The whole text is compared with standard error, directly after the banner, so the line ends and
// the column the second line starts in count as much as the words.
const std::string kUsage =
    "Syntax : TX_VIEW path-to-txt-dir upload-log download-log full-name-of-user\r\n"
    "         TX_VIEW C:\\BBS\\TXT C:\\BBS\\UPLOADS.LOG C:\\BBS\\DOWNLOAD.LOG Al Vorquist\r\n";

// Each element of args reaches the program as one argument, so a word with spaces or an empty word
// stays distinct. Relative log names are looked up from cwd, which lets the tests pass plain
// "UP.LOG".
RunResult tx_view(const std::vector<std::string>& args, const std::string& cwd) {
  return run_program(TX_VIEW_PROGRAM, args, cwd);
}

// googletest builds a new fixture object for each test, so no test sees the logs or reports of
// another. SetUp asserts that the text directory is new; if that fails, the test body is not run.
class TxView : public ::testing::Test {
 protected:
  TempDir dir;
  std::string txt() const { return dir.file("txt"); }
  void SetUp() override { ASSERT_TRUE(fs::create_directory(txt())); }
  // Both logs are written, even when empty, because the program stops at a log it cannot open.
  // Tests about a missing or odd log write their files themselves.
  void logs(const std::string& up, const std::string& down) {
    write_file(dir.file("UP.LOG"), up);
    write_file(dir.file("DOWN.LOG"), down);
  }
  // Each element of name becomes an argument of its own after the three fixed ones; an empty name
  // therefore gives only three arguments.
  RunResult run_for(const std::vector<std::string>& name) {
    std::vector<std::string> args = {txt(), "UP.LOG", "DOWN.LOG"};
    args.insert(args.end(), name.begin(), name.end());
    return tx_view(args, dir.path());
  }
  // Rows are given as they stand on the page: the file name already cut or padded with spaces to
  // 12 bytes, in the order of the log. Both files are compared whole, so a stray byte anywhere
  // fails.
  void expect_reports(const std::string& name, const std::vector<Row>& up,
                      const std::vector<Row>& down) {
    const Reports want = expected_reports(name, up, down, TX_CREDIT_TEXT);
    EXPECT_EQ(read_file(report_path(txt(), "TX_VIEW.ASC")), want.asc);
    EXPECT_EQ(read_file(report_path(txt(), "TX_VIEW.ANS")), want.ans);
  }
};

TEST_F(TxView, FrameForAShortName) {
  logs("", "");
  const RunResult r = run_for({"Al", "Vorquist"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kViewBanner + "Scanning UP.LOG\r\nScanning DOWN.LOG\r\n");
  expect_reports("Al Vorquist", {}, {});
  // The user line of an 11-byte name has 16 leading spaces.
  const std::string asc = read_file(report_path(txt(), "TX_VIEW.ASC"));
  // The line ends in a bare LF followed by CR LF, not in two full line ends.
  EXPECT_NE(asc.find("\r\n" + rep(' ', 16) + "Up/down-load statistics on user : Al Vorquist\n\r\n"),
            std::string::npos);
  // The page must end in exactly these five bytes. On a report shorter than that the subtraction
  // would wrap round and substr would throw.
  EXPECT_EQ(asc.substr(asc.size() - 5), "\xEC\x01\n\r\n");
}

// A run killed at its start may leave a new, empty report under its
// temporary name; the next run removes it, but never one a run still going
// has in use, nor a file of such a name that holds anything, nor a log.
TEST_F(TxView, ReportsLeftByKilledRunsAreRemoved) {
  // Of the four files only TXV0A1B2 may go: TXV12345 is empty too but held open, TXV0A1B3 has
  // contents, and TXC0A1B2 starts with other letters.
  logs("", "");
  write_file(dir.file("txt/TXV0A1B2.TMP"), "");
  write_file(dir.file("txt/TXV12345.TMP"), "");
  write_file(dir.file("txt/TXV0A1B3.TMP"), "someone else's");
  write_file(dir.file("txt/TXC0A1B2.TMP"), "");
  // This object must outlive the run below. Without the hold, TXV12345.TMP would look just like
  // the abandoned file and be removed.
  const FileInUse going(dir.file("txt/TXV12345.TMP"));
  ASSERT_TRUE(going.held());
  EXPECT_EQ(run_for({"Al"}).exit_code, 0);
  EXPECT_FALSE(file_exists(dir.file("txt/TXV0A1B2.TMP")));
  EXPECT_TRUE(file_exists(dir.file("txt/TXV12345.TMP")));
  EXPECT_EQ(read_file(dir.file("txt/TXV0A1B3.TMP")), "someone else's");
  EXPECT_TRUE(file_exists(dir.file("txt/TXC0A1B2.TMP")));
}

// A log in the text directory that bears a temporary report's name is read
// as a log, by any name it is given, even empty or marked.
TEST_F(TxView, ALogNamedLikeATemporaryReport) {
  const std::string line = kHead + "C:\\A\\ONE.ZIP - Al Vorquist\r\n";
  const struct {
    const char* what;
    std::string up;  // the upload log as given
    std::string bytes;
    bool marked;
  } cases[] = {
      {"a log of lines", "txt/TXV00001.TMP", line, false},
      {"through ./", "./txt/TXV00002.TMP", line, false},
      {"an empty log", "txt/TXV00003.TMP", "", false},
      {"a log that bears the mark", "txt/TXV00004.TMP", "", true},
  };
  // The log is checked after the run for both presence and contents, as clearing away old
  // temporary reports could delete it, and creating a new one could overwrite it.
  for (const auto& c : cases) {
    const std::string path = dir.file(c.up);
    write_file(path, c.bytes);
    write_file(dir.file("DOWN.LOG"), "");
    // Where the mark cannot be set, the case would only repeat the empty log before it, so it is
    // passed over.
    if (c.marked && !mark_as_temp(path)) continue;  // no marks kept here
    const RunResult r = tx_view({txt(), c.up, "DOWN.LOG", "Al", "Vorquist"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    ASSERT_TRUE(file_exists(path)) << c.what;
    EXPECT_EQ(read_file(path), c.bytes) << c.what;
    // An empty log yields no row to look for; for those cases it is enough that the run succeeds
    // and the file survives.
    if (c.bytes.empty()) continue;
    expect_reports("Al Vorquist", {{"01-Jan-93", "12:00", "ONE.ZIP     "}}, {});
  }
}

TEST_F(TxView, FrameForLongNames) {
  logs("", "");
  // The joined names are 29, 169 and 309 bytes long. For 80 words that is 20 bytes for W0 to W9,
  // 210 for W10 to W79 and 79 spaces, so only the last name passes 255 bytes.
  for (std::size_t words : {10u, 45u, 80u}) {
    std::vector<std::string> name_words;
    std::string name;
    for (std::size_t i = 0; i < words; ++i) {
      name_words.push_back("W" + std::to_string(i));
      name += (i ? " " : "") + name_words.back();
    }
    const RunResult r = run_for(name_words);
    EXPECT_EQ(r.exit_code, 0) << words;
    expect_reports(cut255(name), {}, {});
  }
}

// The log holds the name with one space, and names are matched byte for byte, so a row appears
// only if the words were joined the same way. Spaces and tabs inside an argument split it, and an
// empty argument adds no extra space.
TEST_F(TxView, NameWordsAreJoinedBySingleSpaces) {
  const std::string log = "01-Jan-93 12:00 A.ZIP - Al Vorquist\r\n";
  logs(log, log);
  const Row a{"01-Jan-93", "12:00", "A.ZIP       "};
  for (const std::vector<std::string>& name : std::vector<std::vector<std::string>>{
           {"Al", "Vorquist"}, {"Al Vorquist"}, {"  Al \t  Vorquist "}, {"Al", "", "Vorquist"}}) {
    const RunResult r = run_for(name);
    EXPECT_EQ(r.exit_code, 0);
    expect_reports("Al Vorquist", {a}, {a});
  }
}

// Blank arguments do not count: the last three cases pass four arguments, but only three with
// anything in them. No logs are written here, so the usage text must come before any file is
// opened, and it ends with exit code 0.
TEST_F(TxView, UsageWithFewerThanFourArguments) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {txt()},
                                             {txt(), "UP.LOG", "DOWN.LOG"},
                                             {txt(), "UP.LOG", "DOWN.LOG", ""},
                                             {txt(), "UP.LOG", "DOWN.LOG", "   "},
                                             {txt(), "", "UP.LOG", "DOWN.LOG"}}) {
    const RunResult r = tx_view(args, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kViewBanner + kUsage);
    EXPECT_FALSE(file_exists(report_path(txt(), "TX_VIEW.ASC")));
  }
}

TEST_F(TxView, ReportPathsJoinTheDirectoryOnce) {
  logs("", "");
  const RunResult r = tx_view({txt() + separator(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(file_exists(report_path(txt(), "TX_VIEW.ASC")));
  EXPECT_TRUE(file_exists(report_path(txt(), "TX_VIEW.ANS")));
  // On POSIX a backslash is a byte of a name, not a separator.
  if (is_posix()) {
    EXPECT_FALSE(file_exists(dir.path() + "/txt\\TX_VIEW.ASC"));
  }
  // The message shows the path as joined: one separator.
  const std::string missing = dir.file("nowhere") + separator();
  // The path given already ends in a separator, so a second one added in joining would show up in
  // this exact comparison.
  EXPECT_EQ(tx_view({missing, "UP.LOG", "DOWN.LOG", "Al"}, dir.path()).err,
            kViewBanner + "Could not write to " + missing + "TX_VIEW.ASC\r\n");
}

// The directory is one argument and keeps its space, unlike the name of the user, whose words are
// split and joined again.
TEST_F(TxView, ADirectoryWithSpacesInItsName) {
  logs("", "");
  const std::string spaced = dir.file("my txt");
  ASSERT_TRUE(fs::create_directory(spaced));
  const RunResult r = tx_view({spaced, "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(file_exists(report_path(spaced, "TX_VIEW.ANS")));
}

// No "Scanning" line is expected: the reports are opened before the logs, and the plain one comes
// first, so it is the one named.
TEST_F(TxView, CouldNotWriteToAMissingDirectory) {
  logs("", "");
  const std::string missing = dir.file("nowhere");
  const RunResult r = tx_view({missing, "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            kViewBanner + "Could not write to " + report_path(missing, "TX_VIEW.ASC") + "\r\n");
}

TEST_F(TxView, CouldNotWriteTheColouredReport) {
  logs("", "");
  // A directory under the report's name cannot be replaced by a file, which blocks the second
  // report after the first has been opened.
  ASSERT_TRUE(fs::create_directory(report_path(txt(), "TX_VIEW.ANS")));
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            kViewBanner + "Could not write to " + report_path(txt(), "TX_VIEW.ANS") + "\r\n");
  // The plain report is left behind empty, as the run stops before anything is written to it.
  EXPECT_EQ(read_file(report_path(txt(), "TX_VIEW.ASC")), "");
}

TEST_F(TxView, ReplacesTheReportsOfTheLastRun) {
  logs("", "");
  // The old page is made far longer than an empty report, so writing over it in place would leave
  // a tail of x bytes and fail the comparison.
  write_file(report_path(txt(), "TX_VIEW.ASC"), std::string(100000, 'x'));
  const RunResult r = run_for({"Al", "Vorquist"});
  EXPECT_EQ(r.exit_code, 0);
  expect_reports("Al Vorquist", {}, {});
}

TEST_F(TxView, RowsFromTheUsersLines) {
  const std::string up =
      "01-Jan-93 12:00 C:\\FILES\\UP\\GAME.ZIP - Al Vorquist\r\n"
      "02-Jan-93 13:00 GAME.ZIP - Al Vorquist\r\n"                 // already stripped: same row
      "03-Jan-93 14:00 C:\\GAME.ZIP - Bob Smith\r\n"               // another user
      "04-Jan-93 15:00 C:\\OTHER.ZIP - al vorquist\r\n"            // other letter case
      "05-Jan-93 16:00 D:\\A\\VERYLONGNAME.ZIP - Al Vorquist\r\n"  // cut to 12
      "06-Jan-93 17:00 C:NODIR.ZIP - Al Vorquist\r\n"              // drive without a path
      "07-Jan-93 18:00 \\NET\\SHARE.ZIP - Al Vorquist\r\n"         // path without a drive
      "08-Jan-93 19:00 D:\\A\\B.TXT - see C:\\X Al Vorquist\r\n"   // a path in the tail
      "09-Jan-93 20:00 Al Vorquist.ZIP\r\n"                        // the name in the file name
      "12-Jan-93 22:00 C:\\-X.ZIP - Al Vorquist\r\n"  // " -" where the path was: no file name
      "10-Jan-93 21:00 C:\\PATH\\TAIL.ZIP - sent by Al Vorquist";  // no line end
  const std::string down = "11-Jan-93 08:30 C:\\DL\\NEWS.TXT - Al Vorquist\r\n";
  logs(up, down);
  const RunResult r = run_for({"Al", "Vorquist"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // Nine of the eleven upload lines give rows, in log order, which is why 12-Jan stands before
  // 10-Jan. The name may stand anywhere in the line but must match in letter case. Without a drive
  // letter the path is kept: "\NET\SHARE.ZIP" is 14 bytes and is cut to "\NET\SHARE.Z".
  expect_reports("Al Vorquist",
                 {
                     {"01-Jan-93", "12:00", "GAME.ZIP    "},
                     {"02-Jan-93", "13:00", "GAME.ZIP    "},
                     {"05-Jan-93", "16:00", "VERYLONGNAME"},
                     {"06-Jan-93", "17:00", "NODIR.ZIP   "},
                     {"07-Jan-93", "18:00", "\\NET\\SHARE.Z"},
                     {"08-Jan-93", "19:00", "B.TXT       "},
                     {"09-Jan-93", "20:00", "Al Vorquist."},
                     {"12-Jan-93", "22:00", "            "},
                     {"10-Jan-93", "21:00", "TAIL.ZIP    "},
                 },
                 {{"11-Jan-93", "08:30", "NEWS.TXT    "}});
}

TEST_F(TxView, TheNameMustStandInTheFirst255Bytes) {
  const std::string pad(240, 'p');
  // Date, time and file name with their spaces take 22 bytes. The first line adds 240 and 3 to
  // reach 265, past the limit; the second adds 210 and 3 to reach 235.
  logs("01-Jan-93 12:00 A.ZIP " + pad + " Al\r\n" +                    // the name ends at byte 265
           "02-Jan-93 12:00 B.ZIP " + pad.substr(0, 210) + " Al\r\n",  // ends at 235
       "");
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 0);
  // The padding counts as part of the file name, since no " -" ends it: "B.ZIP " and six of the p
  // bytes fill the 12 places.
  expect_reports("Al", {{"02-Jan-93", "12:00", "B.ZIP " + rep('p', 6)}}, {});
}

// The cells are not padded for a short date or time. A 9-byte date and a 5-byte time make a row of
// 65 bytes; here they are 2 and 0 bytes long, which leaves 53.
TEST_F(TxView, ShortLinesGiveShortRows) {
  logs("Al\r\n", "");
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 0);
  // DATO is "Al", TID and the file name are empty: the rules move left.
  const std::string plain =
      rep(' ', 13) + "\xB3    Al    \xB3            \xB3 " + rep(' ', 12) + " \xB3";
  const std::string asc = read_file(report_path(txt(), "TX_VIEW.ASC"));
  EXPECT_NE(asc.find(B4 + CRLF + plain + CRLF + B5), std::string::npos);
  // The 53-byte row coloured at 65 (behind its end: appended), 51, 50, 33,
  // 32, 15 and 2, which in a short row fall inside the cells.
  const std::string coloured = " " + GREEN + rep(' ', 12) + "\xB3" + WHITE +
                               "    Al    \xB3      " + GREEN + " " + WHITE + "     \xB3 " +
                               rep(' ', 10) + GREEN + " " + WHITE + "  \xB3" + GREEN;
  // The positions count from 1 in the uncoloured row and are listed from right to left, so that a
  // colour put in does not shift the places still to come. In a 65-byte row they fall beside the
  // vertical rules.
  const std::string ans = read_file(report_path(txt(), "TX_VIEW.ANS"));
  EXPECT_NE(ans.find(GREEN + B4 + CRLF + coloured + CRLF + GREEN + B5), std::string::npos);
}

TEST_F(TxView, CountsThatPass65535) {
  std::string up;
  // 65537 is one more than a 16-bit counter can wrap round to zero with, so such a counter would
  // show 1.
  for (int i = 0; i < 65537; ++i) up += "01-Jan-93 12:00 F.ZIP - Al\r\n";
  logs(up, "");
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string asc = read_file(report_path(txt(), "TX_VIEW.ASC"));
  EXPECT_NE(asc.find(centred("Number of uploaded files: 65537") + "\n\r\n"), std::string::npos);
}

TEST_F(TxView, AMissingDownloadLogStopsTheRun) {
  // Only the upload log is written; the logs helper would have created the other one as well.
  write_file(dir.file("UP.LOG"), "01-Jan-93 12:00 A.ZIP - Al\r\n");
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The line end after a log's name comes only once the log is open, so the error text follows the
  // name directly.
  EXPECT_EQ(r.err, kViewBanner + "Scanning UP.LOG\r\nScanning DOWN.LOGCould not open DOWN.LOG\r\n");
  EXPECT_TRUE(file_exists(report_path(txt(), "TX_VIEW.ASC")));
  EXPECT_TRUE(file_exists(report_path(txt(), "TX_VIEW.ANS")));
  // Left as it stands: the closing lines were never written.
  EXPECT_EQ(read_file(report_path(txt(), "TX_VIEW.ASC")).find("Made by"), std::string::npos);
}

TEST_F(TxView, ALogThatIsADirectoryCannotBeOpened) {
  // The download log exists, so the directory is the only obstacle. On POSIX a directory can be
  // opened for reading, so a successful open alone does not prove that there is a log to scan.
  write_file(dir.file("DOWN.LOG"), "");
  ASSERT_TRUE(fs::create_directory(dir.file("UP.LOG")));
  const RunResult r = run_for({"Al"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kViewBanner + "Scanning UP.LOGCould not open UP.LOG\r\n");
}

}  // namespace
}  // namespace txtest
