// A temporary file's life (created, then put in place or removed), and the
// sweep of those that killed runs left: what it takes for one, and what it
// never touches.
#include "temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file.h"
#include "files.h"
#include "posix_machinery.h"
#include "probes.h"
#include "site.h"
#include "temp_dir.h"

namespace tx {
namespace {

using txtest::file_exists;
using txtest::FileInUse;
using txtest::has_temp_mark;
using txtest::mark_as_temp;
using txtest::read_file;
using txtest::TempDir;
using txtest::write_file;

constexpr Site kSite{0x0009, 0x0001};

std::string name_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

TEST(TempFile, ALifeEndsInPlaceOrRemoved) {
  TempDir dir;
  TempFile t;
  const Handle h = create_temp_file(t, dir.path(), "TXV", Readers::kOwnerOnly, kSite);
  ASSERT_NE(h, kNoHandle);
  EXPECT_TRUE(t.alive());
  const std::string name = name_of(t.path);
  ASSERT_EQ(name.size(), 12u) << name;
  EXPECT_EQ(name.substr(0, 3), "TXV");
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 3), 8u) << name;
  EXPECT_EQ(name.substr(8), ".TMP");
  const bool marks_kept = has_temp_mark(t.path);

  write_all(h, "report", 6, kSite);
  close_file(h, kSite);
  EXPECT_EQ(put_temp_in_place(t, dir.file("TX_VIEW.ASC")), Replaced::kDone);
  EXPECT_FALSE(t.alive());
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ASC")), "report");
  EXPECT_FALSE(has_temp_mark(dir.file("TX_VIEW.ASC"))) << "a file in place bears no mark";
  // Once its life has ended, nothing more is done under its old name.
  write_file(t.path, "another file of that name");
  EXPECT_EQ(put_temp_in_place(t, dir.file("TX_VIEW.ASC")), Replaced::kFailed);
  EXPECT_FALSE(remove_temp_file(t));
  EXPECT_EQ(read_file(t.path), "another file of that name");
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ASC")), "report");

  TempFile gone;
  const Handle g = create_temp_file(gone, dir.path(), "TXC", Readers::kOwnerOnly, kSite);
  ASSERT_NE(g, kNoHandle);
  EXPECT_EQ(has_temp_mark(gone.path), marks_kept);
  close_file(g, kSite);
  EXPECT_TRUE(remove_temp_file(gone));
  EXPECT_FALSE(gone.alive());
  EXPECT_FALSE(file_exists(gone.path));
}

// More temporary files alive than a stop could remove: the one too many is
// not made at all, rather than made and left behind by a stop.
TEST(TempFile, OneTooManyForTheStopListIsNotMade) {
  TempDir dir;
  std::vector<TempFile> alive;
  std::vector<Handle> handles;
  for (;;) {
    TempFile t;
    const Handle h = create_temp_file(t, dir.path(), "TXC", Readers::kOwnerOnly, kSite);
    if (h == kNoHandle) {
      EXPECT_FALSE(t.alive());
      EXPECT_FALSE(file_exists(t.path)) << t.path;
      break;
    }
    alive.push_back(std::move(t));
    handles.push_back(h);
    ASSERT_LE(alive.size(), 64u) << "the list of files a stop removes has no end";
  }
  EXPECT_GE(alive.size(), 2u) << "a copy and the copy it is moved from";
  for (std::size_t i = 0; i < alive.size(); ++i) {
    close_file(handles[i], kSite);
    EXPECT_TRUE(remove_temp_file(alive[i]));
  }
  TempFile again;
  const Handle h = create_temp_file(again, dir.path(), "TXC", Readers::kOwnerOnly, kSite);
  ASSERT_NE(h, kNoHandle) << "the slots come back as lives end";
  close_file(h, kSite);
  EXPECT_TRUE(remove_temp_file(again));
}

// What stands under a left-over's name: a file of its own, a second name of
// a file (a hard link, beside its first name NAME.KEPT), a directory or a
// FIFO.
enum class Kind { kFile, kSecondName, kDirectory, kFifo };

// What the sweep takes for a killed run's file, and what it leaves.
TEST(TempFile, TheSweepRemovesOnlyWhatTellsItselfForALeftOver) {
  TempDir dir;
  const std::string log_bytes = "01-Jan-93 12:00 ONE.ZIP - Al\r\n01-Jan-93 12:00 TWO.ZIP - Al\r\n";
  write_file(dir.file("UP.LOG"), log_bytes);
  const struct {
    const char* name;
    std::string bytes;
    bool mark;  // set as a run sets it, where the file system keeps one
    bool given;
    bool in_use;
    bool removed;
    const char* why;
    Kind kind = Kind::kFile;
  } cases[] = {
      {"TXC00001.TMP", "", false, false, false, true, "empty"},
      {"TXC00002.TMP", log_bytes.substr(0, 20), false, false, false, true, "the log's start"},
      {"TXC00003.TMP", log_bytes, false, false, false, true, "the whole log"},
      {"TXC00004.TMP", log_bytes + "more", false, false, false, false, "longer than the log"},
      {"TXC00005.TMP", "someone else's", false, false, false, false, "other bytes"},
      {"TXC00006.TMP", "a killed run's", true, false, false, true, "marked"},
      {"TXC00007.TMP", "", false, true, false, false, "a file the run was given"},
      {"TXC00008.TMP", "a given log", true, true, false, false, "given, even marked"},
      {"TXC00009.TMP", "", true, false, true, false, "a living run's"},
      {"TXV0000A.TMP", "", false, false, false, false, "another program's stem"},
      {"TXC0000B.TMP.OLD", "", false, false, false, false, "another name"},
      {"TXC0000C.TMP", "", false, false, false, false, "a file of two names", Kind::kSecondName},
      {"TXC0000D.TMP", "", true, false, false, false, "a marked file of two names",
       Kind::kSecondName},
      {"TXC0000E.TMP", "", false, false, false, false, "a directory", Kind::kDirectory},
      {"TXC0000F.TMP", "", false, false, false, false, "a FIFO", Kind::kFifo},
  };
  std::vector<FileInfo> given;
  std::vector<std::string> unmarked_here;
  std::vector<std::string> not_made_here;
  for (const auto& c : cases) {
    switch (c.kind) {
      case Kind::kFile:
        write_file(dir.file(c.name), c.bytes);
        break;
      case Kind::kSecondName:
        write_file(dir.file(std::string(c.name) + ".KEPT"), c.bytes);
        std::filesystem::create_hard_link(dir.file(std::string(c.name) + ".KEPT"),
                                          dir.file(c.name));
        break;
      case Kind::kDirectory:
        std::filesystem::create_directory(dir.file(c.name));
        break;
      case Kind::kFifo:
        if (!txtest::make_fifo(dir.file(c.name))) {
          ASSERT_FALSE(txtest::is_posix()) << "no FIFO made: " << c.name;
          not_made_here.push_back(c.name);
        }
        break;
    }
    if (c.mark && !mark_as_temp(dir.file(c.name))) unmarked_here.push_back(c.name);
    if (c.given) add_named_file(given, dir.file(c.name));
  }
  std::vector<std::unique_ptr<FileInUse>> in_use;
  for (const auto& c : cases) {
    if (!c.in_use) continue;
    in_use.push_back(std::make_unique<FileInUse>(dir.file(c.name)));
    ASSERT_TRUE(in_use.back()->held()) << c.name;
  }
  const Handle log = open_log(dir.file("UP.LOG"), Accept::kRegularFileOnly);
  ASSERT_NE(log, kNoHandle);
  remove_left_over(dir.path(), "TXC", given, log);
  close_file(log, kSite);
  for (const auto& c : cases) {
    if (std::find(not_made_here.begin(), not_made_here.end(), c.name) != not_made_here.end())
      continue;
    bool removed = c.removed;
    // Where no mark can be kept, a marked file of other bytes is no copy.
    for (const std::string& n : unmarked_here)
      if (n == c.name && !c.bytes.empty() && c.bytes != log_bytes) removed = false;
    EXPECT_EQ(!file_exists(dir.file(c.name)), removed) << c.name << ": " << c.why;
  }
  EXPECT_EQ(read_file(dir.file("UP.LOG")), log_bytes);

  // Without a log to compare with, only the empty and the marked go.
  write_file(dir.file("TXC00002.TMP"), log_bytes.substr(0, 20));
  write_file(dir.file("TXC00001.TMP"), "");
  remove_left_over(dir.path(), "TXC", {}, kNoHandle);
  EXPECT_TRUE(file_exists(dir.file("TXC00002.TMP")));
  EXPECT_FALSE(file_exists(dir.file("TXC00001.TMP")));
}

// Root's runs give their copies the log's owner: a root run takes a killed
// one's copy for one whoever owns it; another user's run leaves another
// user's file alone.
TEST(TempFile, TheSweepOfARunAsRoot) {
  if (!txtest::running_as_root()) GTEST_SKIP() << "needs root to give a file another owner";
  TempDir dir;
  write_file(dir.file("UP.LOG"), "01-Jan-93 12:00 ONE.ZIP - Al\r\n");
  write_file(dir.file("TXC00001.TMP"), "01-Jan-93 12:00 ONE");
  write_file(dir.file("TXC00002.TMP"), "someone else's");
  for (const char* name : {"TXC00001.TMP", "TXC00002.TMP"})
    ASSERT_TRUE(txtest::set_owner(dir.file(name), 65534, 65534));
  const Handle log = open_log(dir.file("UP.LOG"), Accept::kRegularFileOnly);
  ASSERT_NE(log, kNoHandle);
  remove_left_over(dir.path(), "TXC", {}, log);
  close_file(log, kSite);
  EXPECT_FALSE(file_exists(dir.file("TXC00001.TMP")));
  EXPECT_EQ(read_file(dir.file("TXC00002.TMP")), "someone else's");
}

// A link of a left-over's name is never followed, nor removed.
TEST(TempFile, TheSweepLeavesLinks) {
  SKIP_UNLESS_POSIX("symbolic links without privileges");
  TempDir dir;
  write_file(dir.file("UP.LOG"), "");
  std::filesystem::create_symlink("UP.LOG", dir.file("TXC00001.TMP"));
  remove_left_over(dir.path(), "TXC", {}, kNoHandle);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("TXC00001.TMP")));
  EXPECT_TRUE(file_exists(dir.file("UP.LOG")));
}

}  // namespace
}  // namespace tx
