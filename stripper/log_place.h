// Where TX_CLEAN finds a log and what its directory is: the log's place.
// One implementation per system (log_place_posix.cpp, log_place_win32.cpp).
// Failures are reported as file.h says.
#pragma once

#include <cstdint>
#include <string>

#include "site.h"

namespace tx {

// The device of the current directory.
std::uint64_t current_dir_device(Site site);

// path with every symbolic link resolved, so that a rewrite replaces the file
// a link points to and keeps the link.
// Empty, with Missing::kAllowed, when path leads nowhere.
enum class Missing { kFails, kAllowed };
std::string resolved_path(const std::string& path, Site site, Missing missing = Missing::kFails);

// The directory part of path ("." when it has none), with a separator at the end.
std::string dir_prefix(const std::string& path);

// Makes the directory entry of path durable.
void sync_dir_of(const std::string& path, Site site);

}  // namespace tx
