// The floor of any scan of the logs on one processor: reads every byte of
// each file named on the command line once, folding them together in the
// widest vectors the compiler has for this processor, and prints the fold
// (so that the reads cannot be left out). What TX_VIEW does beyond this is
// its own cost. Two ways, as a scan may take either:
//
//   scan_floor FILE...          one mapping of each file, whose pages are
//                               given back behind the reads, 2 MiB at a time
//   scan_floor --read FILE...   read() into one reused buffer
//
// POSIX only.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using Vec = std::uint64_t __attribute__((vector_size(32)));

// The bytes of [p, p + n) folded into fold. Four vectors of 32 bytes a
// step, folded apart: no step waits for the last, and each byte costs a
// share of one load.
void fold_bytes(const unsigned char* p, std::size_t n, std::uint64_t& fold) {
  Vec f0 = {}, f1 = {}, f2 = {}, f3 = {};
  std::size_t at = 0;
  for (; at + 128 <= n; at += 128) {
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
  for (; at < n; ++at) fold ^= p[at];
}

// The file mapped whole, read in steps of the system's large pages, each
// step unmapped once read, so that no more than one step is resident.
bool fold_mapped(int fd, std::size_t size, std::uint64_t& fold) {
  constexpr std::size_t kStep = 2 * 1024 * 1024;
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return false;
  auto* p = static_cast<unsigned char*>(map);
  for (std::size_t at = 0; at < size; at += kStep) {
    const std::size_t n = size - at < kStep ? size - at : kStep;
    fold_bytes(p + at, n, fold);
    ::munmap(p + at, n);
  }
  return true;
}

// Page-aligned, as the system copies into such a buffer fastest.
alignas(4096) unsigned char g_buf[256 * 1024];

bool fold_read(int fd, std::uint64_t& fold) {
  for (;;) {
    const ssize_t n = ::read(fd, g_buf, sizeof g_buf);
    if (n < 0) return false;
    if (n == 0) return true;
    fold_bytes(g_buf, static_cast<std::size_t>(n), fold);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t fold = 0;
  int first = 1;
  const bool by_read = argc > 1 && std::strcmp(argv[1], "--read") == 0;
  if (by_read) first = 2;
  for (int i = first; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      std::perror(argv[i]);
      return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const bool done = by_read ? fold_read(fd, fold) : size == 0 || fold_mapped(fd, size, fold);
    if (!done) {
      std::perror(argv[i]);
      return 1;
    }
    ::close(fd);
  }
  std::printf("%llu\n", static_cast<unsigned long long>(fold));
  return 0;
}
