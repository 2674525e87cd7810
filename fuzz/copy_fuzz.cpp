// TX_CLEAN's copy itself against the plain reference: the input is a log,
// written to a file as a door writes it, which the copy starts on when the
// log holds only its first part (the first input byte picks where that
// ends), and follows through a pass that holds back an unfinished last line,
// the rest appended, a second such pass and the last one. The copy must hold
// what the reference makes of the whole log, and the check that reads the
// log again against it must agree.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "reference_copy.h"
#include "rewrite.h"

namespace {

void write_log(const std::string& bytes, int flags) {
  const int fd = ::open("UP.LOG", O_WRONLY | O_CREAT | flags, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string read_all(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

}  // namespace

// The run's files go to a directory of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/tx-copy-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(dir) != nullptr && ::chdir(dir) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tx::clean;
  if (size == 0) return 0;
  const std::string log(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t grown = log.size() * data[0] / 255u;
  write_log(log.substr(0, grown), O_TRUNC);
  Rewrite R;
  R.s = "UP.LOG";
  lock_and_open(R);
  const std::uint64_t unchanged = first_change(R);
  if (unchanged == kNone) {
    unlock_and_close(R);
    // Nothing to change: the log as it stood is its own copy.
    FUZZ_CHECK(txtest::reference_copy(log.substr(0, grown)) == log.substr(0, grown));
    return 0;
  }
  start_copy(R, unchanged);
  copy_more(R, Pass::kMoreMayCome);
  write_log(log.substr(grown), O_APPEND);
  copy_more(R, Pass::kMoreMayCome);
  copy_more(R, Pass::kLast);
  tx::flush_out(R.OUT);
  FUZZ_CHECK(copy_matches_log(R));
  FUZZ_CHECK(read_all(R.temp.path) == txtest::reference_copy(log));
  tx::close_out(R.OUT);
  FUZZ_CHECK(tx::remove_temp_file(R.temp));
  unlock_and_close(R);
  return 0;
}
