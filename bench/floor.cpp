// The floor of any scan of the logs on one processor: maps each file named
// on the command line whole and reads every byte of it once, folding them
// together in the widest vectors the compiler has for this processor, and
// prints the fold (so that the reads cannot be left out). What
// TX_VIEW does beyond this is its own cost. POSIX only.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

using Vec = std::uint64_t __attribute__((vector_size(32)));

int main(int argc, char** argv) {
  std::uint64_t fold = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      std::perror(argv[i]);
      return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) continue;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      std::perror(argv[i]);
      return 1;
    }
    const auto* p = static_cast<const unsigned char*>(map);
    // Four vectors of 32 bytes a step, folded apart: no step waits for the
    // last, and each byte costs a share of one load.
    Vec f0 = {}, f1 = {}, f2 = {}, f3 = {};
    std::size_t at = 0;
    for (; at + 128 <= size; at += 128) {
      Vec v0, v1, v2, v3;
      std::memcpy(&v0, p + at, 32);
      std::memcpy(&v1, p + at + 32, 32);
      std::memcpy(&v2, p + at + 64, 32);
      std::memcpy(&v3, p + at + 96, 32);
      f0 |= v0;
      f1 |= v1;
      f2 |= v2;
      f3 |= v3;
    }
    const Vec all = f0 | f1 | f2 | f3;
    for (int k = 0; k < 4; ++k) fold ^= all[k];
    for (; at < size; ++at) fold ^= p[at];
    ::munmap(map, size);
    ::close(fd);
  }
  std::printf("%llu\n", static_cast<unsigned long long>(fold));
  return 0;
}
