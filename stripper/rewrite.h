// The rewrite of one log, in the steps STRIP takes (rewrite.cpp), each in a
// file of its own:
//   copy_place.cpp where the copy goes, and the copies killed runs left
//   dir_locks.cpp  the locks that keep two runs apart, and the log's opening
//   unchanged.cpp  the look for the first line that the rewrite changes
//   copy.cpp       the copy of the log's lines, stripped
//   replace.cpp    the wait for the door, the check and the replace
// and below them what the rewrite needs of the system beyond the files both
// programs use, by job: log_place.h, copy_system.h, guards.h, clocks.h.
// The state of the rewrite under way is one plain struct, a Rewrite, which
// STRIP makes for each log and hands to every step as R.
#pragma once

#include <cstdint>
#include <string>

#include "clocks.h"
#include "copy_system.h"
#include "guards.h"
#include "handle.h"
#include "line_reader.h"
#include "log_place.h"
#include "out_file.h"
#include "temp_file.h"

namespace tx::clean {

// What stands at the place in the log up to which a copy holds it.
enum class CopyAt {
  kLineStart,    // a line starts there
  kAfterCR,      // the line in front ended in a CR: an LF there is part of its line end
  kCtrlZToCome,  // the lines ended at a Ctrl-Z in front of it, which the copy
                 // writes once a byte follows it; the rest goes as it stands
  kAsItStands,   // behind that Ctrl-Z, written: the rest goes as it stands
};

// Where a copy stands in the log, and where its lines go: the rewrite's own
// copy, or the check that reads the log again against it.
struct CopyCursor {
  LineReader in;           // the log's lines
  OutFile* out = nullptr;  // where the stripped lines go
  bool counts = false;     // lines copied show in the running count
  std::uint64_t done = 0;  // bytes of the log the copy holds
  CopyAt at = CopyAt::kLineStart;
  // In front of a Ctrl-Z: the bytes from done on are a last line whose line
  // end is not whole yet (none, or a CR that ends the log, whose LF may still
  // come).
  bool held = false;
};

// The directories locked, at most three, and whether the current directory
// is one of them: only then is TMP.LOG kept from other runs.
struct DirLocks {
  Handle held[3] = {kNoHandle, kNoHandle, kNoHandle};
  bool current_dir = false;
};

struct Rewrite {
  // The log.
  std::string s;       // as named on the command line
  std::string target;  // the file the name leads to, links resolved: what is replaced
  Handle log = kNoHandle;
  FileInfo id;  // the log as opened
  DirLocks locks;
  // The copy.
  TempFile temp;
  OutFile OUT;
  std::uint64_t unchanged = 0;  // bytes in front of the first line changed
  std::uint64_t synced = 0;     // bytes of the copy known to be on disk
  CopyCursor copy;
  std::uint64_t seen = 0;  // bytes of the log looked at so far
  // The last bytes of the log in front of copy.done, as they were read: a
  // log truncated and written anew meanwhile (a rotation that copies, then
  // truncates) has other bytes there, even once it has grown past them again.
  char sample[64] = {};
  std::size_t sample_len = 0;
  // The log's times at the last moment the copy was known to hold what the
  // log held up to copy.done; valid only when a later write would change them.
  FileInfo checked;
  bool checked_valid = false;
  bool read_again = false;  // the log has been read again against the copy
};

// The log is left as it was: another program holds it open for writing, or
// it has more names than the one given, which one rename cannot keep
// together. Ends the run.
[[noreturn]] void decline(const Rewrite& R);

// ---- copy_place.cpp ------------------------------------------------------

// Creates the copy (R.temp) and returns its handle.
Handle create_copy(Rewrite& R);

// Moves the copy beside the log, for a log that the rename cannot reach from
// the current directory (another mount of the same file system).
void move_copy_beside(Rewrite& R);

// For a copy whose rename put another file in the log's place (one made
// afresh under the copy's name in the moment before): what the copy holds
// goes into a new copy beside the log, which is renamed over it.
void put_copy_in_place_again(Rewrite& R);

// Removes the copies that killed runs left in the places this run may put
// its own: those marked as copies, and those that hold nothing but the first
// bytes of like, the log as it now stands (kNoHandle: nothing at all). No
// log this run was given is ever one of them.
void remove_left_over_copies(Rewrite& R, Handle like);

// The same once the log holds its stripped text, with the log as like: a
// copy that a killed run made of it, unmarked where the file system keeps no
// mark, is its start. The log in its new file counts as a log given from
// now on.
void remove_copies_of_the_log(Rewrite& R);

// ---- dir_locks.cpp -------------------------------------------------------

// Locks the directories, then opens the log: R.target, R.locks, R.log, R.id.
void lock_and_open(Rewrite& R);
// Closes the log, where it is still open, and lets the locks go.
void unlock_and_close(Rewrite& R);

// ---- unchanged.cpp -------------------------------------------------------

// The offset of the first line that the rewrite would change: one with a
// drive letter's colon at byte 18, a line end other than CR LF, a Ctrl-Z, or
// no line end at the end of the log. Everything before it comes out of the
// rewrite byte for byte as it stands. kNone when nothing would change.
inline constexpr std::uint64_t kNone = ~std::uint64_t{0};
std::uint64_t first_change(Rewrite& R);

// ---- copy.cpp ------------------------------------------------------------

// Creates the copy and puts the lines in front of unchanged into it as they
// stand.
void start_copy(Rewrite& R, std::uint64_t unchanged);

// Copies what the log holds from R.copy.done on: every whole line, stripped,
// and behind a Ctrl-Z every byte as it stands (the Ctrl-Z first, once
// anything follows it). A last line without a whole line end is left for a
// later call (R.copy.held), unless this is the last pass: then it gets CR LF.
// True when the log had bytes that no earlier look had seen.
enum class Pass { kMoreMayCome, kLast };
bool copy_more(Rewrite& R, Pass pass);

// A last line that is held goes over as it stands, for
// the writer to finish in the new log.
void copy_held_as_it_stands(Rewrite& R);

// Stops the run when the bytes in front of R.copy.done are no longer those
// that were copied.
void check_sample(Rewrite& R);

// The copy, written so far, on disk.
void sync_copy(Rewrite& R);

// True when the log still holds, up to R.copy.done, what the copy was made
// from: it is read again and stripped against the copy.
bool copy_matches_log(Rewrite& R);

// ---- replace.cpp ---------------------------------------------------------

// Notes the log's times as it was opened, against which later ones tell of
// a writer.
void note_log_times(Rewrite& R);

// Copies the rest of the log, waits until no writer has it open and it is
// complete, checks it, and puts the copy in its place. False when the log
// was changed in place meanwhile, for the rewrite to start again.
bool settle_and_replace(Rewrite& R);

}  // namespace tx::clean
