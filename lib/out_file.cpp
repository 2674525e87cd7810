#include "out_file.h"

#include <algorithm>
#include <cstring>

#include "file.h"

namespace tx {

void attach_out(OutFile& f, Handle h, char* buf, std::size_t cap, Site write_site,
                Site close_site) {
  f = OutFile{};
  f.file = h;
  f.buf = buf;
  f.cap = cap;
  f.write_site = write_site;
  f.close_site = close_site;
}

namespace {

// Counts n bytes as written, and asks the system to start writing them to
// disk every writeback_step bytes.
void count_written(OutFile& f, std::size_t n) {
  f.written += n;
  if (f.writeback_step != 0 && f.written - f.written_back >= f.writeback_step) {
    start_writeback(f.file, f.written_back, f.written - f.written_back);
    f.written_back = f.written;
  }
}

// Writes n bytes, or compares them with the file's.
void put(OutFile& f, const char* p, std::size_t n) {
  if (!f.compare) {
    write_all(f.file, p, n, f.write_site);
    return;
  }
  char there[64 * 1024];
  for (std::size_t done = 0; done < n && !f.differs;) {
    const std::size_t want = std::min(n - done, sizeof there);
    const std::size_t got = read_at(f.file, there, want, f.written + done, f.write_site);
    f.differs = got != want || std::memcmp(there, p + done, want) != 0;
    done += want;
  }
}

}  // namespace

void flush_out(OutFile& f) {
  if (f.len == 0) return;
  put(f, f.buf, f.len);
  count_written(f, f.len);
  f.len = 0;
}

void write_bytes(OutFile& f, std::string_view bytes) {
  if (bytes.size() > f.cap - f.len) {
    flush_out(f);
    if (bytes.size() >= f.cap) {
      put(f, bytes.data(), bytes.size());
      count_written(f, bytes.size());
      return;
    }
  }
  std::memcpy(f.buf + f.len, bytes.data(), bytes.size());
  f.len += bytes.size();
}

void write_line(OutFile& f, std::string_view bytes) {
  if (bytes.size() + 2 <= f.cap - f.len) {
    std::memcpy(f.buf + f.len, bytes.data(), bytes.size());
    f.len += bytes.size();
    f.buf[f.len++] = '\r';
    f.buf[f.len++] = '\n';
    return;
  }
  write_bytes(f, bytes);
  write_bytes(f, "\r\n");
}

void close_out(OutFile& f) {
  flush_out(f);
  close_file(f.file, f.close_site);
  f.file = kNoHandle;
}

}  // namespace tx
