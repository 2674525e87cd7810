#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "file_map.h"

namespace tx {
namespace {

// The mapped window, for the bus-error handler.
volatile std::uintptr_t g_window_start = 0;
volatile std::uintptr_t g_window_end = 0;
volatile sig_atomic_t g_lost = 0;
volatile std::uintptr_t g_lost_from = 0;  // the first page lost, while g_lost is set
struct sigaction g_previous;
bool g_installed = false;

std::uintptr_t page_size() {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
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
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(h),
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) return false;
  // No access advice: MADV_SEQUENTIAL measured slower here, on a log the
  // system holds in memory (bench/micro_bench, BM_NextHit).
  w.data = static_cast<const char*>(p);
  w.size = size;
  g_window_start = reinterpret_cast<std::uintptr_t>(p);
  g_window_end = g_window_start + size;
  return true;
}

void unmap_window(MapWindow& w) {
  if (w.data == nullptr) return;
  g_window_start = 0;
  g_window_end = 0;
  ::munmap(const_cast<char*>(w.data), w.size);
  w = MapWindow{};
}

bool window_lost_bytes(std::size_t& from) {
  if (g_lost == 0) return false;
  from = static_cast<std::size_t>(g_lost_from - g_window_start);
  g_lost = 0;
  return true;
}

}  // namespace tx
