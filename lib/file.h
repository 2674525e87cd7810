// What both programs need from the operating system for their files, one
// implementation per system (file_posix.cpp, file_win32.cpp), with what the
// systems share in file.cpp. What only TX_CLEAN's rewrite needs (attributes,
// locks, leases) is TX_CLEAN's own (stripper/log_place.h, copy_system.h,
// guards.h, clocks.h), and what only temporary files need (their create,
// their marks, the sweep's look at left-overs) is temp_file.cpp's own
// (temp_file_system.h). Functions named for an expected failure return a
// failure value; every other failure ends the run with the run-time error
// report for the site given (run_error.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handle.h"
#include "site.h"

namespace tx {

// ---- Files ---------------------------------------------------------------

// Which files open_log takes.
enum class Accept { kAnyFile, kRegularFileOnly };

// Opens a log read-only. Fails (kNoHandle) when it is missing, unreadable or
// a directory, and with kRegularFileOnly, when it is not a regular file.
Handle open_log(const std::string& path, Accept accept);

// True when an open log is a device (the null device, /dev/zero, a
// terminal): no file of its own, whatever reading it would give.
bool is_device(Handle h);

// Reads up to n bytes; 0 at the end of the file.
std::size_t read_some(Handle h, char* buf, std::size_t n, Site site);

// Moves the file position to offset, for the reads that follow.
void seek_file(Handle h, std::uint64_t offset, Site site);

// Reads up to n bytes at offset without moving the file position.
std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site);

// Writes all n bytes.
void write_all(Handle h, const char* buf, std::size_t n, Site site);

void sync_file(Handle h, Site site);

// Asks the system to start writing bytes [offset, offset + length) of the
// file to disk now, without waiting; a later sync_file still decides. Only
// a hint: a system without it does nothing.
void start_writeback(Handle h, std::uint64_t offset, std::uint64_t length);
void close_file(Handle h, Site site);

// The path of name inside directory dir, used whole, never cut.
std::string join_path(std::string_view dir, std::string_view name);

// ---- What a file is, and new files in the place of old ones ------------

// What the system tells of a file: where it lives, its rights and owner,
// its names, its size and its times.
struct FileInfo {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The permission, set-id and sticky bits on POSIX; the file attributes
  // (read-only, hidden, system, archive) on Windows.
  std::uint32_t attributes = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t links = 1;  // names the file has
  std::uint64_t size = 0;
  // When its bytes last changed, and when the file itself last changed (a
  // write, a truncation, new rights), in nanoseconds of the wall clock.
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
};

inline bool same_file(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

FileInfo file_info(Handle h, Site site);

// The file that path names itself (a symbolic link is not followed); false
// when there is none.
bool path_info(const std::string& path, FileInfo& info);

// The file that path leads to, links followed; false when there is none.
bool target_info(const std::string& path, FileInfo& info);

// True when id is one of the files in ids.
bool is_one_of(const FileInfo& id, const std::vector<FileInfo>& ids);

// Adds to ids the file that path names and, through links, the file it
// leads to: the files a run was given by that name.
void add_named_file(std::vector<FileInfo>& ids, const std::string& path);

// Who may read a file made new (create_temp_file, temp_file.h): only its
// owner, or anyone the system's defaults allow.
enum class Readers { kOwnerOnly, kShared };

// Puts from in the place of the entry to, whatever that is (a file, a link,
// a FIFO), in one atomic step and without following it. Where the system
// cannot replace a file that another program has open (Windows), it tries
// again for up to kInUsePatienceMs: a door appending a line, or another run
// writing its report, is given that long to let go. kOtherDevice, with
// nothing changed, when the two lie on different file systems or mounts.
// On failure the system's last error is the rename's own (io_error).
enum class Replaced { kDone, kInUse, kOtherDevice, kFailed };
inline constexpr unsigned kInUsePatienceMs = 10'000;
Replaced replace_entry(const std::string& from, const std::string& to);

// Removes path (a file or a link, never what a link points to); false when
// that fails.
bool remove_file(const std::string& path);

// Takes the mark of one of the programs' own temporary files (temp_file.h)
// off the file at path before it gets a name of its own. It does not fail:
// without the mark a file is only harder to tell.
void unmark_temp(const std::string& path);
// The attribute that is the mark, where the file system keeps one, for a
// copy of a log's attributes to leave out.
inline constexpr std::string_view kTempMarkName = "user.torvexal.temp";

}  // namespace tx
