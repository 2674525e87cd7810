// Windows has none of the POSIX machinery: each part does nothing and says so.
#include "posix_machinery.h"

namespace txtest {

bool make_fifo(const std::string&) { return false; }
FifoWriter::FifoWriter(const std::string&) {}
bool FifoWriter::write(const std::string&) { return false; }
void FifoWriter::close() {}
bool mount_tmpfs(const std::string&, const std::string&) { return false; }
void unmount(const std::string&) {}
bool set_owner(const std::string&, unsigned, unsigned) { return false; }
bool owner_of(const std::string&, unsigned&, unsigned&) { return false; }

}  // namespace txtest
