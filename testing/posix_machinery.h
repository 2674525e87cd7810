// POSIX machinery, for tests that skip elsewhere (see is_posix in
// machine.h): on Windows each of these does nothing and says so.
#pragma once

#include <string>

namespace txtest {

bool make_fifo(const std::string& path);
bool mount_tmpfs(const std::string& path, const std::string& size);  // root only
void unmount(const std::string& path);
bool set_owner(const std::string& path, unsigned owner, unsigned group);
bool owner_of(const std::string& path, unsigned& owner, unsigned& group);

}  // namespace txtest
