#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "file_map.h"

namespace tx {
namespace {

// The mapped window, for the bus-error handler: all that is mapped, which
// reaches past the window's bytes on either side (map_window).
volatile std::uintptr_t g_window_start = 0;
volatile std::uintptr_t g_window_end = 0;
std::uintptr_t g_window_data = 0;  // the window's first byte
volatile sig_atomic_t g_lost = 0;
volatile std::uintptr_t g_lost_from = 0;  // the first page lost, while g_lost is set
struct sigaction g_previous;
bool g_installed = false;

std::uintptr_t page_size() {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// The system keeps a file it read ahead, or that was written in large
// blocks, in large pages of 2 MiB in its page cache, and maps one of them
// with a single fault only where the mapping holds all of it, at an address
// that lies on the same 2 MiB grid as its offset (the system picks such an
// address for a mapping that starts on the grid). A window a few pages off
// the grid took six times the faults and three times the system time on a
// cached 1 GiB log; so every window is mapped from the grid line below its
// first byte to the one above its last.
constexpr std::uint64_t kLargePage = 2 * 1024 * 1024;

// The page faults the process has taken.
std::uint64_t faults_taken() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_minflt) + static_cast<std::uint64_t>(usage.ru_majflt);
}

// Whether the system keeps the bytes at p, of which there are n, in small
// pages: a byte of each 64 KiB of the first 512 KiB is touched (as the scan
// would touch it, so this maps nothing the scan would not), and where more
// than a quarter of the touches fault, the system maps no more than 256 KiB
// of them at a time. A large page takes one fault for 2 MiB, so the touches
// take one or two; a small one, one for each 64 KiB around it (Linux's
// fault-around), so each touch faults.
bool in_small_pages(const char* p, std::size_t n) {
  constexpr std::size_t kStride = 64 * 1024;
  constexpr std::size_t kLooked = 512 * 1024;
  const std::uint64_t before = faults_taken();
  std::size_t touches = 0;
  for (std::size_t at = 0; at < n && at < kLooked; at += kStride, ++touches)
    static_cast<void>(static_cast<const volatile char*>(p)[at]);
  return (faults_taken() - before) * 4 > touches;
}

// Touching a page of the window past the end of a file that has shrunk, or
// one the system fails to read, raises SIGBUS. Zero pages take the place of the rest of the window,
// and the read is made again, on them; the reader sees the mark and goes by the file's new size. A
// bus error anywhere else is not ours: the handler that was there before gets it.
void on_bus_error(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= g_window_start && at < g_window_end) {
    const std::uintptr_t from = at - at % page_size();
    void* p = ::mmap(reinterpret_cast<void*>(from), g_window_end - from, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (p != MAP_FAILED) {
      if (g_lost == 0 || from < g_lost_from) g_lost_from = from;
      g_lost = 1;
      return;
    }
  }
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(sig, info, context);
    return;
  }
  // The default action: the fault happens again once the handler returns.
  ::sigaction(SIGBUS, &g_previous, nullptr);
}

void install_handler() {
  if (g_installed) return;
  struct sigaction sa = {};
  sa.sa_sigaction = on_bus_error;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGBUS, &sa, &g_previous);
  g_installed = true;
}

}  // namespace

std::uint64_t map_alignment() { return page_size(); }

bool mappable_size(Handle h, std::uint64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  // Window offsets must fit the system's file offsets (32 bits on some
  // 32-bit systems); a larger file is read instead.
  return size <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

bool map_window(Handle h, std::uint64_t offset, std::size_t size, MapWindow& w) {
  install_handler();
  // Past the file's end the mapping holds no pages, and the window's bytes
  // never reach there.
  const std::uint64_t from = offset - offset % kLargePage;
  const std::uint64_t to = (offset + size + kLargePage - 1) / kLargePage * kLargePage;
  const auto length = static_cast<std::size_t>(to - from);
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, static_cast<int>(h),
                   static_cast<off_t>(from));
  if (p == MAP_FAILED) return false;
  // No access advice: MADV_SEQUENTIAL measured slower here, on a log the
  // system holds in memory (bench/micro_bench, BM_NextHit).
  w.data = static_cast<const char*>(p) + (offset - from);
  w.size = size;
  w.mapped = p;
  w.mapped_size = length;
  g_window_start = reinterpret_cast<std::uintptr_t>(p);
  g_window_end = g_window_start + length;
  g_window_data = reinterpret_cast<std::uintptr_t>(w.data);
  w.small_pages = in_small_pages(w.data, size);
  return true;
}

void unmap_window(MapWindow& w) {
  if (w.data == nullptr) return;
  g_window_start = 0;
  g_window_end = 0;
  g_window_data = 0;
  ::munmap(w.mapped, w.mapped_size);
  w = MapWindow{};
}

bool window_lost_bytes(std::size_t& from) {
  if (g_lost == 0) return false;
  // Only the window's bytes are read, so no page in front of them is lost.
  from = static_cast<std::size_t>(g_lost_from - g_window_data);
  g_lost = 0;
  return true;
}

}  // namespace tx
