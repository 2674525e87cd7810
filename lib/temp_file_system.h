// What temporary files need of the system beyond file.h: their create, the
// marks a run puts on them, and the sweep's look at the files of their names
// that killed runs left. Private to temp_file.cpp, which makes the files and
// holds the rule of what the sweep takes for a left-over (remove_if_unused),
// and to the systems' files that implement it (file_posix.cpp,
// file_win32.cpp). Nothing here ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file.h"
#include "handle.h"

namespace tx {

// ---- Making a temporary file --------------------------------------------

// Creates path as a new, empty file, open for reading and writing, readable
// as readers says: never opens an existing file or follows a link.
// kNoHandle when that fails.
Handle create_new_file(const std::string& path, Readers readers);

// Marks a file this run made as in use for as long as the run has it open.
void mark_in_use(Handle h);

// Marks a new file as one of the programs' own temporary files, where the
// file system keeps such a mark (kTempMarkName; none on Windows). It does
// not fail: without the mark a file is only harder to tell.
void mark_temp(Handle h);

// ---- The sweep's look at a file -----------------------------------------

// The names of the entries in directory dir; none when it cannot be read.
std::vector<std::string> names_in_dir(const std::string& dir);

// Opens path to look at it, never following a link and without waiting on a
// FIFO: kNoHandle when it cannot be opened. On Windows the open shares
// nothing, so that it also fails while another process has the file open.
Handle open_for_look(const std::string& path);

// What the system tells of the file h is open on, when it is a regular file:
// no directory, link, device or FIFO (on Windows, no reparse point). False
// for anything else, or when the system cannot tell.
bool regular_file_info(Handle h, FileInfo& id);

// True when a file of that owner may be one of this run's kind: on POSIX
// the run's own user's, or anyone's for root, whose runs give their copies
// the log's owner. Windows keeps no owner here: true.
bool owner_may_be_a_run(const FileInfo& id);

// True when no living run holds the file marked in use (mark_in_use); the
// look holds the mark itself from then on, until it is closed. On Windows
// the open told already: true.
bool unused_by_a_run(Handle h);

// True when the file bears the mark of mark_temp.
bool bears_temp_mark(Handle h);

// Reads exactly n bytes at offset; false when the file has fewer there or
// the read fails.
bool read_exactly_at(Handle h, char* buf, std::size_t n, std::uint64_t offset);

// Removes the file h is open on, whose info is id, only while path still
// names it; false when it stays.
bool remove_looked_at(Handle h, const std::string& path, const FileInfo& id);

// Closes a look's handle: it wrote nothing, so there is no failure to tell.
void close_look(Handle h);

}  // namespace tx
