// Throughput of the line reader, the name scan and the path strip, in bytes
// per second. The name scan is measured on two kinds of log: other users
// with unlike names, and other users whose names start like the user's.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "line_reader.h"
#include "log_search.h"
#include "strip.h"
#include "text_scan.h"

namespace {

std::string sample_log(std::size_t bytes) {
  const char* const lines[] = {
      "12-Mar-94 14:05 C:\\BBS\\FILES\\UPLOAD\\TETRIS.ZIP - Mary Kettle\r\n",
      "12-Mar-94 14:07 D:\\INCOMING\\QWK\\NEWS123.ARJ - Al Vorquist\r\n",
      "13-Mar-94 01:12 C:GIFVIEW.LZH - Sven Strom\r\n",
      "13-Mar-94 09:44 PKZ204G.EXE - Bob Smith - see D:\\OLD\\PKZ110\r\n",
  };
  std::string log;
  for (std::size_t i = 0; log.size() < bytes; ++i) log += lines[i % 4];
  return log;
}

// A log in memory behind a file handle, as the programs see a cached file.
tx::Handle memory_log(const std::string& bytes) {
  const int fd = memfd_create("log", 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  return fd;
}

void rewind(tx::Handle h) { lseek(static_cast<int>(h), 0, SEEK_SET); }

void BM_NextLine(benchmark::State& state) {
  const std::string log = sample_log(64 << 20);
  const tx::Handle h = memory_log(log);
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rewind(h);
    tx::LineReader r;
    tx::attach_reader(r, h, buf.data(), buf.size());
    tx::LogLine line;
    std::size_t n = 0;
    while (tx::next_line(r, line)) n += line.text.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
  close(static_cast<int>(h));
}
BENCHMARK(BM_NextLine)->Arg(32 << 10)->Arg(256 << 10)->Arg(1 << 20);

void BM_BlocksAndNameSearch(benchmark::State& state) {
  const std::string log = sample_log(64 << 20);
  const tx::Handle h = memory_log(log);
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
  const std::string name = "Al Vorquist";
  for (auto _ : state) {
    rewind(h);
    tx::LineReader r;
    tx::attach_reader(r, h, buf.data(), buf.size());
    tx::LogBlock block;
    std::size_t hits = 0;
    while (tx::next_block(r, block)) {
      const char* p = block.text.data();
      const char* end = p + block.text.size();
      while (const void* hit =
                 memmem(p, static_cast<std::size_t>(end - p), name.data(), name.size())) {
        ++hits;
        p = static_cast<const char*>(hit) + name.size();
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
  close(static_cast<int>(h));
}
BENCHMARK(BM_BlocksAndNameSearch)->Arg(32 << 10)->Arg(256 << 10)->Arg(1 << 20);

// One line in a hundred names the user; the others name one of a board's
// other users, unlike or alike.
std::string profile_log(std::size_t bytes, bool alike) {
  const char* const unlike[] = {"Mary Kettle",  "Sven Strom", "Bob Smith",   "Jo Harlan",
                                "Dee Prentice", "Max Uhl",    "Tim O'Leary", "Carl Brandt"};
  const char* const like[] = {"Al Vorquin", "Alan Voss", "Al Vorq", "Al Vorquis",
                              "Al Vono",    "Al Vorqui", "Aloa",    "Al Vorquiun"};
  std::string log;
  for (std::size_t i = 0; log.size() < bytes; ++i) {
    log += "12-Mar-94 14:05 C:\\BBS\\FILES\\UPLOAD\\TETRIS.ZIP - ";
    log += i % 100 == 0 ? "Al Vorquist" : (alike ? like : unlike)[(i * 7) % 8];
    log += "\r\n";
  }
  return log;
}

// The scan kernel alone over a log in memory: range(0) is the path, range(1)
// 1 for the alike profile.
void BM_ScanKernel(benchmark::State& state) {
  const auto path = static_cast<tx::ScanPath>(state.range(0));
  const std::vector<tx::ScanPath> paths = tx::available_scan_paths();
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
    state.SkipWithError("path not available here");
    return;
  }
  state.SetLabel(std::string(tx::scan_path_name(path)) + (state.range(1) ? " alike" : " unlike"));
  // A quarter megabyte, as the reader hands it over, scanned again and again.
  const std::string log = profile_log(256 << 10, state.range(1) != 0);
  const tx::TextFinder f = tx::make_finder("Al Vorquist", path);
  for (auto _ : state) {
    std::size_t hits = 0;
    std::size_t q = 0;
    while (q < log.size()) {
      q += tx::scan_text(f, log.data() + q, log.size() - q, log.size() - q, '\x1a');
      if (q < log.size()) ++hits;
      ++q;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ScanKernel)->ArgsProduct({{0, 1, 2}, {0, 1}});

// The reader's next_hit, as TX_VIEW uses it, on the default path: range(0)
// 1 for the alike profile; range(1) 0 to read into a 256 KiB buffer aligned
// to a page, 1 to map windows of the file.
void BM_NextHit(benchmark::State& state) {
  const std::string log = profile_log(64 << 20, state.range(0) != 0);
  const bool mapped = state.range(1) != 0;
  state.SetLabel(std::string(state.range(0) ? "alike" : "unlike") + (mapped ? " mapped" : " read"));
  const tx::Handle h = memory_log(log);
  alignas(4096) static char buf[256 << 10];
  const tx::TextFinder f = tx::make_finder("Al Vorquist");
  for (auto _ : state) {
    rewind(h);
    tx::LogSearch r;
    tx::attach_search(r, h, buf, sizeof buf);
    if (mapped) tx::map_search(r);
    tx::LogHit hit;
    std::size_t n = 0;
    while (tx::next_hit(r, f, hit)) n += hit.text.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
  close(static_cast<int>(h));
}
BENCHMARK(BM_NextHit)->ArgsProduct({{0, 1}, {0, 1}});

void BM_StripCut(benchmark::State& state) {
  const std::string lines[] = {
      "12-Mar-94 14:05 C:\\BBS\\FILES\\UPLOAD\\TETRIS.ZIP - Mary Kettle",
      "13-Mar-94 01:12 C:GIFVIEW.LZH - Sven Strom",
      "13-Mar-94 09:44 PKZ204G.EXE - Bob Smith - see D:\\OLD\\PKZ110",
  };
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& l : lines) {
      benchmark::DoNotOptimize(tx::strip_cut(l));
      bytes += l.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StripCut);

}  // namespace

BENCHMARK_MAIN();
