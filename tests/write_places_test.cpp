// Both programs write only where they mean to: not through an entry someone
// planted in the text directory, not into another run's report, not into a
// file that took the number of a closed standard descriptor, and no control
// byte of a name reaches the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "files.h"
#include "log_fixtures.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "temp_dir.h"

namespace txtest {
namespace {

namespace fs = std::filesystem;

std::string count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return std::to_string(n);
}

// Whatever stands under a report's name is replaced by a new report; what it
// led to stays as it was, and a FIFO cannot stall the run.
TEST(WritePlaces, PlantedEntriesInTheTextDirectory) {
  SKIP_UNLESS_POSIX("symbolic links, FIFOs and devices");
  if (!have_command("timeout")) GTEST_SKIP() << "timeout (coreutils) is not installed";
  const struct {
    const char* name;
    std::string plant;  // what the report names are made into
  } cases[] = {
      {"a symbolic link to a private file", "symlink"},
      {"a hard link to another file", "hardlink"},
      {"a FIFO", "fifo"},
      {"a symbolic link to the full device", "devfull"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("LOG"), kHead + "C:\\A\\GAME.ZIP - Al\r\n");
    write_file(dir.file("SECRET"), "root only");
    fs::permissions(dir.file("SECRET"), fs::perms(0600));
    fs::create_directory(dir.file("txt"));
    for (const std::string report : {"TX_VIEW.ASC", "TX_VIEW.ANS"}) {
      const std::string at = dir.file("txt/" + report);
      if (c.plant == "symlink") fs::create_symlink(dir.file("SECRET"), at);
      if (c.plant == "hardlink") fs::create_hard_link(dir.file("SECRET"), at);
      if (c.plant == "fifo") {
        ASSERT_TRUE(make_fifo(at));
      }
      if (c.plant == "devfull") fs::create_symlink("/dev/full", at);
    }
    const RunResult r = run_wrapped({"/usr/bin/timeout", "20"}, TX_VIEW_PROGRAM,
                                    {"txt", "LOG", "LOG", "Al"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.out;
    EXPECT_EQ(read_file(dir.file("SECRET")), "root only") << c.name;
    for (const std::string report : {"TX_VIEW.ASC", "TX_VIEW.ANS"}) {
      const std::string at = dir.file("txt/" + report);
      // A FIFO still there would hold the read below for ever.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << c.name << ", " << report;
      EXPECT_EQ(fs::hard_link_count(at), 1u) << c.name << ", " << report;
      const std::string page = read_file(at);
      EXPECT_EQ(count_of(page, "GAME.ZIP"), "2") << c.name << ", " << report;
    }
  }
}

// Two callers on two nodes ask for their pages at once, into one text
// directory: each report file is one user's whole page.
TEST(WritePlaces, TwoRunsIntoOneTextDirectory) {
  TempDir dir;
  std::string al, bo;
  for (int i = 0; i < 60000; ++i) {
    const std::string n = std::to_string(100000 + i);
    al += kHead + "C:\\UP\\AL" + n + ".ZIP - Al Vorquist\r\n";
    bo += kHead + "C:\\UP\\BO" + n + ".ZIP - Bo Lindqvist\r\n";
  }
  write_file(dir.file("AL.LOG"), al);
  write_file(dir.file("BO.LOG"), bo);
  for (int round = 0; round < 5; ++round) {
    const int first =
        spawn_program(TX_VIEW_PROGRAM, {".", "AL.LOG", "AL.LOG", "Al", "Vorquist"}, dir.path());
    const int second =
        spawn_program(TX_VIEW_PROGRAM, {".", "BO.LOG", "BO.LOG", "Bo", "Lindqvist"}, dir.path());
    EXPECT_EQ(wait_program(first).exit_code, 0);
    EXPECT_EQ(wait_program(second).exit_code, 0);
    for (const std::string report : {"TX_VIEW.ASC", "TX_VIEW.ANS"}) {
      const std::string page = read_file(dir.file(report));
      const bool al_page = page.find(" AL1") != std::string::npos;
      const bool bo_page = page.find(" BO1") != std::string::npos;
      EXPECT_NE(al_page, bo_page) << report << ": one user's rows, round " << round;
      EXPECT_EQ(count_of(page, "Number of uploaded files: 60000"), "1") << report;
      EXPECT_EQ(count_of(page, "Number of downloaded files: 60000"), "1") << report;
      EXPECT_EQ(page.size() >= 5 ? page.substr(page.size() - 5) : page, "\xEC\x01\n\r\n") << report;
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 4u) << "no temporary file is left";
  }
}

// A scheduler that starts a program with a standard descriptor closed: the
// console text and the run-time error report still never land in a file the
// program writes.
TEST(WritePlaces, ClosedStandardDescriptors) {
  SKIP_UNLESS_POSIX("descriptor numbers");
  const std::string log = kHead + "C:\\A\\GAME.ZIP - Al\r\n";
  for (const int fd : {0, 1, 2}) {
    TempDir dir;
    write_file(dir.file("LOG"), log);
    EXPECT_EQ(
        run_with_closed_descriptor(TX_VIEW_PROGRAM, {".", "LOG", "LOG", "Al"}, dir.path(), fd), 0);
    for (const std::string report : {"TX_VIEW.ASC", "TX_VIEW.ANS"}) {
      const std::string page = read_file(dir.file(report));
      EXPECT_EQ(page.find("Scanning"), std::string::npos) << "fd " << fd << ", " << report;
      EXPECT_EQ(page.find("KZB's torvexal"), std::string::npos) << "fd " << fd;
    }
    EXPECT_EQ(run_with_closed_descriptor(TX_CLEAN_PROGRAM, {"LOG"}, dir.path(), fd), 0);
    EXPECT_EQ(read_file(dir.file("LOG")), kHead + "GAME.ZIP - Al\r\n") << "fd " << fd;
  }
  // With standard output closed and a read that fails, the report of it goes
  // nowhere, not into TX_VIEW.ASC.
  if (!fiu_unusable_for(TX_VIEW_PROGRAM).empty()) return;
  TempDir dir;
  write_file(dir.file("LOG"), log);
  const std::vector<std::string> words =
      fiu_no_mapping(5, {TX_VIEW_PROGRAM, ".", "LOG", "LOG", "Al"});
  const int code =
      run_with_closed_descriptor(words[0], {words.begin() + 1, words.end()}, dir.path(), 1);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ASC")).find("Runtime error"), std::string::npos);
}

// Names come from outside; their control bytes are shown as "?" on the
// console, and the files keep their own bytes.
TEST(WritePlaces, ControlBytesOfNamesNeverReachTheConsole) {
  const std::string esc_name = "A\x1b[2J\x07.LOG";
  const std::string shown = "A?[2J?.LOG";
  TempDir dir;
  const RunResult missing = run_program(TX_CLEAN_PROGRAM, {esc_name}, dir.path());
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("Stripping paths from " + shown + "Could not open " + shown + "\r\n"),
            std::string::npos);
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);

  if (!is_posix()) return;  // Windows takes no ESC in a file name
  write_file(dir.file(esc_name), kHead + "C:\\A\\GAME.ZIP - Al\r\n");
  const RunResult cleaned = run_program(TX_CLEAN_PROGRAM, {esc_name}, dir.path());
  EXPECT_EQ(cleaned.exit_code, 0);
  EXPECT_NE(cleaned.err.find("Stripping paths from " + shown + "\r\n"), std::string::npos);
  EXPECT_EQ(cleaned.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(read_file(dir.file(esc_name)), kHead + "GAME.ZIP - Al\r\n");

  const RunResult viewed =
      run_program(TX_VIEW_PROGRAM, {".", esc_name, "NONE\x1b.LOG", "Al"}, dir.path());
  EXPECT_EQ(viewed.exit_code, 1);
  EXPECT_NE(viewed.err.find("Scanning " + shown), std::string::npos);
  EXPECT_NE(viewed.err.find("Scanning NONE?.LOGCould not open NONE?.LOG\r\n"), std::string::npos);
  EXPECT_EQ(viewed.err.find('\x1b'), std::string::npos);

  const RunResult no_dir = run_program(TX_VIEW_PROGRAM,
                                       {"NO\x1b"
                                        "DIR",
                                        esc_name, esc_name, "Al"},
                                       dir.path());
  EXPECT_EQ(no_dir.exit_code, 1);
  EXPECT_NE(no_dir.err.find("Could not write to NO?DIR/TX_VIEW.ASC"), std::string::npos);
  EXPECT_EQ(no_dir.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace txtest
