// The copy onto the log's place on POSIX systems: the system calls only
// (what every system shares is in copy_system.cpp).
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "copy_system.h"
#include "run_error.h"

namespace tx {

namespace {

// Failures to copy attributes come back as the call's result; libattr's own
// messages are not wanted on the console.
void quiet_error(struct error_context*, const char*, ...) {}
const char* quiet_quote(struct error_context*, const char* name) { return name; }
void quiet_quote_free(struct error_context*, const char*) {}

// Every extended attribute but the access control lists, which the
// permission copy takes care of.
int copy_other_attribute(const char* name, struct error_context* ctx) {
  const std::string_view n(name);
  if (n.rfind("system.posix_acl_", 0) == 0 || n.rfind("system.nfs4", 0) == 0) return 0;
  // A temporary file's mark is the copy's own until now, never the log's.
  if (n == kTempMarkName) return 0;
  return attr_copy_check_permissions(name, ctx);
}

}  // namespace

std::uint64_t system_copy(Handle from, std::uint64_t offset, std::uint64_t length, Handle to,
                          Site read_site, Site write_site) {
  auto in_off = static_cast<off_t>(offset);
  std::uint64_t copied = 0;
  while (copied < length) {
    const std::uint64_t left = length - copied;
    const std::size_t want = left > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(left);
    const ssize_t n =
        ::copy_file_range(static_cast<int>(from), &in_off, static_cast<int>(to), nullptr, want, 0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) run_error(kLogChanged, read_site);
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
        errno != EPERM)
      io_error(errno == EIO ? read_site : write_site);
    break;
  }
  return copied;
}

void copy_owner_and_attributes(Handle copy, const std::string& copy_path, Handle log,
                               const std::string& log_path, const FileInfo& id, Site site) {
  const int fd = static_cast<int>(copy);
  const int from = static_cast<int>(log);
  // The copy puts off its mark while its owner may still change it: the
  // log's rights may be read-only, and a user attribute needs write access.
  unmark_temp(copy_path);
  // Owner and group first: changing them may clear set-id bits, which the
  // permissions below then put back. Only a privileged run may give a file
  // away; otherwise the copy belongs to whoever runs the rewrite.
  if ((id.owner != ::geteuid() || id.group != ::getegid()) &&
      ::fchown(fd, static_cast<uid_t>(id.owner), static_cast<gid_t>(id.group)) != 0 &&
      errno != EPERM)
    io_error(site);
  struct error_context quiet = {quiet_error, quiet_quote, quiet_quote_free};
  // Other extended attributes (user attributes, security labels), while the
  // copy is still writable by its owner: a user attribute needs write
  // access, and the log's rights may be read-only. A log with none, or a
  // file system without them, has nothing to copy.
  errno = 0;
  if (::attr_copy_fd(log_path.c_str(), from, copy_path.c_str(), fd, copy_other_attribute, &quiet) !=
          0 &&
      errno != ENOTSUP && errno != 0)
    io_error(site);
  // The permission bits with the access control list, if the log has one.
  errno = 0;
  if (::perm_copy_fd(log_path.c_str(), from, copy_path.c_str(), fd, &quiet) != 0) io_error(site);
  // The set-id and sticky bits, which the copy above leaves out. The
  // permission bits are the log's own, so an access control list's mask
  // stays as it was.
  if ((id.attributes & 07000) != 0 && ::fchmod(fd, static_cast<mode_t>(id.attributes)) != 0)
    io_error(site);
}

bool open_files_can_be_replaced() { return true; }

bool lift_read_only(const std::string&, Site) { return false; }

void put_read_only_back(const std::string&, Replaced, Site) {}

void append_from_now_on(Handle h, Site site) {
  const int fd = static_cast<int>(h);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) io_error(site);
}

}  // namespace tx
