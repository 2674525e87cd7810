// Throughput of the line reader and the path strip, in bytes per second.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_reader.h"
#include "strip.h"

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
    tx::LogReader r;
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
    tx::LogReader r;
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

void BM_StripCut(benchmark::State& state) {
  const std::string lines[] = {
      "12-Mar-94 14:05 C:\\BBS\\FILES\\UPLOAD\\TETRIS.ZIP - Mary Kettle",
      "13-Mar-94 01:12 C:GIFVIEW.LZH - Sven Strom",
      "13-Mar-94 09:44 PKZ204G.EXE - Bob Smith - see D:\\OLD\\PKZ110",
  };
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& l : lines) {
      benchmark::DoNotOptimize(tx::STRIPCUT(l));
      bytes += l.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StripCut);

}  // namespace

BENCHMARK_MAIN();
