// What TX_CLEAN's copy needs from the system to take the log's place: the
// log's owner, rights and attributes onto it, its bytes copied, and the
// rules of replacing an open or read-only file. One implementation per
// system (copy_system_posix.cpp, copy_system_win32.cpp), with what the
// systems share in copy_system.cpp. Failures are reported as file.h says.
#pragma once

#include <cstdint>
#include <string>

#include "file.h"
#include "handle.h"
#include "site.h"

namespace tx {

// Gives the copy the log's owner and group where the run may (id), and its
// permission bits, access control list and other extended attributes; the
// copy is no marked temporary file from then on (mark_temp), and the log's
// own mark, where it bears one, is not copied.
void copy_owner_and_attributes(Handle copy, const std::string& copy_path, Handle log,
                               const std::string& log_path, const FileInfo& id, Site site);

// True when a file may be renamed, or replaced, while it is open (not on
// Windows, where both must be closed first).
bool open_files_can_be_replaced();

// Where the system will not replace a read-only file (Windows), the log
// loses the attribute for the rename: true when path had it, for
// put_read_only_back. Elsewhere false, and nothing changes.
bool lift_read_only(const std::string& path, Site site);

// Gives path the read-only attribute again once the replace (done) is
// over. After a failed one, a failure to do so goes unreported, and the
// system's last error stays the replace's own.
void put_read_only_back(const std::string& path, Replaced done, Site site);

// From now on every write to h goes to the end of the file, whatever another
// writer has put there meanwhile.
void append_from_now_on(Handle h, Site site);

// Appends length bytes of from, starting at offset, to to (at its position).
void copy_range(Handle from, std::uint64_t offset, std::uint64_t length, Handle to, Site read_site,
                Site write_site);

// Copies up to length bytes of from, starting at offset, to the end of to by
// the system's own means, without the bytes passing through the program;
// returns how many it copied, which falls short where the system cannot go
// on (another file system, an old kernel) and copy_range takes the rest
// through a buffer.
std::uint64_t system_copy(Handle from, std::uint64_t offset, std::uint64_t length, Handle to,
                          Site read_site, Site write_site);

}  // namespace tx
