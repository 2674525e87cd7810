// A new file under a temporary name, on its way to a name of its own: both
// programs make their files this way (TX_VIEW's reports, TX_CLEAN's copies)
// and put them in place with a rename.
//
// A temporary file has a life. Creating it names it for removal on a stop
// (run-time error, keyboard break, termination signal); putting it in place
// under its own name, or removing it, ends that. While its run lives, the
// file is marked in use (a lock on it, or on Windows the run's open handle),
// so that a later run can tell a file left by a run that was killed from one
// that is still being written: remove_left_over removes the first, and never
// touches the second. It is also marked as a temporary file (mark_temp)
// until it is put in place, so that a file that only bears such a name (a
// log, a file of the sysop's) is never taken for one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file.h"
#include "handle.h"
#include "site.h"

namespace tx {

// A temporary file's name and its life. The file's handle is not kept
// here: creating the file hands it to the caller, whose one owner (an
// OutFile) writes and closes it.
// A life has one holder: a TempFile is handed over (moved), never copied,
// and the one it was handed from holds no life any more.
struct TempFile {
  std::string path;
  int stop_slot = -1;  // where a stop finds its name; -1 while no life is under way
  bool alive() const { return stop_slot >= 0; }

  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& from) noexcept
      : path(std::move(from.path)), stop_slot(std::exchange(from.stop_slot, -1)) {}
  TempFile& operator=(TempFile&& from) noexcept {
    path = std::move(from.path);
    stop_slot = std::exchange(from.stop_slot, -1);
    return *this;
  }
};

// Creates a new file stem + five hex digits + ".TMP" in dir (see
// create_new_file for readers), trying further names while another file has
// the one tried, and returns its handle. kNoHandle when the create fails, or
// when a stop could not remove the file (more temporary files alive than the
// list of them holds): path then holds the name tried. site is the caller's
// for closing the file.
Handle create_temp_file(TempFile& t, const std::string& dir, std::string_view stem, Readers readers,
                        Site site);

// Removes the files stem + five hex digits + ".TMP" in dir that runs which
// were killed left (remove_if_unused): none of the files given, each
// marked, or holding nothing but the first bytes of like (kNoHandle: nothing).
void remove_left_over(const std::string& dir, std::string_view stem,
                      const std::vector<FileInfo>& given, Handle like);

// Creates exactly path, afresh: an old file or link of that name (one a
// killed run left) is removed, never written through. For a name that the
// caller keeps other runs away from. kNoHandle when that fails.
Handle create_temp_file_at(TempFile& t, const std::string& path, Site site);

// Puts the living file in the place of the entry to (replace_entry); once
// done, it is no temporary file any more. kFailed for a file whose life has
// ended.
Replaced put_temp_in_place(TempFile& t, const std::string& to);

// Removes the living file (open or closed); false when that fails or its
// life had ended. Its life ends either way.
bool remove_temp_file(TempFile& t);

// Ends the life of the living file and leaves it under its temporary name,
// unmarked, for a file that holds what nothing else does any more; a stop
// no longer removes it. The system's last error stays as it was.
void keep_temp_file(TempFile& t);

}  // namespace tx
