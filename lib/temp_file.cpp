#include "temp_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "stop_files.h"
#include "temp_file_system.h"

namespace tx {
namespace {

// The names create_temp_file makes: stem, five hex digits, ".TMP".
bool is_temp_name(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + 9 || name.substr(0, stem.size()) != stem ||
      name.substr(stem.size() + 5) != ".TMP")
    return false;
  for (char c : name.substr(stem.size(), 5))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// True when the first size bytes of like are the bytes of file, size long;
// false when like is kNoHandle and size is not 0.
bool begins_like(Handle file, std::uint64_t size, Handle like) {
  if (size == 0) return true;
  if (like == kNoHandle) return false;
  static char mine[64 * 1024];
  static char theirs[sizeof mine];
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, sizeof mine));
    if (!read_exactly_at(file, mine, n, at) || !read_exactly_at(like, theirs, n, at) ||
        std::memcmp(mine, theirs, n) != 0)
      return false;
    at += n;
  }
  return true;
}

// Removes path when it is a temporary file that a killed run left: a regular
// file of one name, of an owner that a run may have given it
// (owner_may_be_a_run), that no process has marked in use (mark_in_use),
// that is none of the files given, and that can be told for one of the
// programs' own: it bears their mark (mark_temp), or it holds nothing but the
// first bytes of the file like (nothing at all when like is kNoHandle), so
// that its removal loses nothing. False when it stays. The steps go in this
// order, each only once the one before it holds: the lock of the in-use
// test is taken only on a file that may be a left-over, and its bytes are
// read last.
bool remove_if_unused(const std::string& path, const std::vector<FileInfo>& given, Handle like) {
  const Handle h = open_for_look(path);
  if (h == kNoHandle) return false;
  FileInfo id;
  const bool removed = regular_file_info(h, id) && id.links == 1 && owner_may_be_a_run(id) &&
                       !is_one_of(id, given) && unused_by_a_run(h) &&
                       (bears_temp_mark(h) || begins_like(h, id.size, like)) &&
                       remove_looked_at(h, path, id);
  close_look(h);
  return removed;
}

void end_life(TempFile& t) {
  end_stop_file(t.stop_slot);
  t.stop_slot = -1;
}

enum class Made { kDone, kTaken, kFailed };

// Made and marked in use, into h. kTaken when another file had the name
// first, or a cleaning run took the new file for a left-over one in the
// moment before the mark; kFailed too when a stop could not remove it.
Made make(TempFile& t, Readers readers, Site site, Handle& h) {
  t.stop_slot = add_stop_file(t.path);
  if (!t.alive()) return Made::kFailed;
  h = create_new_file(t.path, readers);
  FileInfo at_name;
  if (h == kNoHandle) {
    end_life(t);
    return path_info(t.path, at_name) ? Made::kTaken : Made::kFailed;
  }
  mark_in_use(h);
  mark_temp(h);
  if (path_info(t.path, at_name) && same_file(at_name, file_info(h, site))) return Made::kDone;
  close_file(h, site);
  h = kNoHandle;
  end_life(t);
  return Made::kTaken;
}

}  // namespace

void remove_left_over(const std::string& dir, std::string_view stem,
                      const std::vector<FileInfo>& given, Handle like) {
  for (const std::string& name : names_in_dir(dir))
    if (is_temp_name(name, stem)) remove_if_unused(join_path(dir, name), given, like);
}

Handle create_temp_file(TempFile& t, const std::string& dir, std::string_view stem, Readers readers,
                        Site site) {
  std::uint32_t n = run_nonce();
  for (int tries = 0; tries < 1000; ++tries, n = n * 1103515245u + 12345u) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05X", static_cast<unsigned>(n & 0xFFFFF));
    t.path = join_path(dir, std::string(stem) + digits + ".TMP");
    FileInfo existing;
    if (path_info(t.path, existing)) continue;
    // Taken in the moment between the look and the create: the next name.
    Handle h = kNoHandle;
    const Made made = make(t, readers, site, h);
    if (made != Made::kTaken) return made == Made::kDone ? h : kNoHandle;
  }
  return kNoHandle;
}

Handle create_temp_file_at(TempFile& t, const std::string& path, Site site) {
  t.path = path;
  FileInfo existing;
  if (path_info(path, existing) && !remove_file(path)) return kNoHandle;
  Handle h = kNoHandle;
  return make(t, Readers::kOwnerOnly, site, h) == Made::kDone ? h : kNoHandle;
}

Replaced put_temp_in_place(TempFile& t, const std::string& to) {
  if (!t.alive()) return Replaced::kFailed;
  // Under its own name it is no temporary file: a later sweep must not take
  // it for one, whatever it is named then.
  unmark_temp(t.path);
  const Replaced done = replace_entry(t.path, to);
  if (done == Replaced::kDone) end_life(t);
  return done;
}

void keep_temp_file(TempFile& t) {
  const int saved = errno;
  if (t.alive()) unmark_temp(t.path);
  end_life(t);
  errno = saved;
}

bool remove_temp_file(TempFile& t) {
  const bool removed = t.alive() && remove_file(t.path);
  end_life(t);
  return removed;
}

}  // namespace tx
