// A stand-in for a door whose hold on the log the first listing of a
// process's descriptors in /proc does not show (Linux only):
//
//   hidden_writer MODE LOG COUNT MICROSECONDS
//
// appends COUNT numbered door lines, one every MICROSECONDS, as the door
// stand-in does, holding the log open (or mapped) all the while, where
// MODE is
//   not-dumpable  a process that gave up root without an exec, or was
//                 started set-id: the system hides its files from its own
//                 user
//   own-table     a thread with a descriptor table of its own
//                 (unshare(CLONE_FILES)) writes; the others' table has no log
//   first-ended   the process's first thread has ended; another one writes
//   mapped        the log made longer by all the lines at once, mapped
//                 shared and written through the mapping, its descriptor
//                 closed
//   mapped-later  the same, mapped to be read only at first and made
//                 writable a moment later
//   seteuid       started as root, acts as user UID (a sixth argument) with
//                 root's real and saved user, as a daemon that gives up root
//                 with seteuid
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct Job {
  std::string log;
  long count = 0;
  long interval_us = 0;
  bool own_table = false;
  bool writable_later = false;
};

std::string door_line(long n) {
  char line[96];
  std::snprintf(line, sizeof line, "01-Jan-93 12:00 C:\\DOOR\\D%06ld.ZIP - Door\r\n", n);
  return line;
}

void pause_us(long us) {
  const struct timespec t { static_cast<time_t>(us / 1'000'000), (us % 1'000'000) * 1000L };
  ::nanosleep(&t, nullptr);
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::_Exit(2);
}

void write_lines(const Job& job) {
  if (job.own_table && ::unshare(CLONE_FILES) != 0) fail("unshare");
  const int fd = ::open(job.log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) fail("open");
  for (long n = 0; n < job.count; ++n) {
    const std::string line = door_line(n);
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) fail("write");
    pause_us(job.interval_us);
  }
  ::close(fd);
}

void* writer_thread(void* job) {
  write_lines(*static_cast<const Job*>(job));
  return nullptr;
}

void write_through_a_mapping(const Job& job) {
  const int fd = ::open(job.log.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) fail("open");
  const std::size_t start = static_cast<std::size_t>(st.st_size);
  const std::size_t length = door_line(0).size() * static_cast<std::size_t>(job.count);
  if (::ftruncate(fd, static_cast<off_t>(start + length)) != 0) fail("ftruncate");
  const int rights = job.writable_later ? PROT_READ : PROT_READ | PROT_WRITE;
  void* map = ::mmap(nullptr, start + length, rights, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) fail("mmap");
  ::close(fd);
  if (job.writable_later) {
    pause_us(1'000'000);
    if (::mprotect(map, start + length, PROT_READ | PROT_WRITE) != 0) fail("mprotect");
  }
  char* at = static_cast<char*>(map) + start;
  for (long n = 0; n < job.count; ++n) {
    const std::string line = door_line(n);
    std::memcpy(at, line.data(), line.size());
    at += line.size();
    pause_us(job.interval_us);
  }
  if (::msync(map, start + length, MS_SYNC) != 0) fail("msync");
  ::munmap(map, start + length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: hidden_writer MODE LOG COUNT MICROSECONDS [UID]\n");
    return 2;
  }
  static Job job;
  const std::string mode = argv[1];
  job.log = argv[2];
  job.count = std::strtol(argv[3], nullptr, 10);
  job.interval_us = std::strtol(argv[4], nullptr, 10);
  if (mode == "not-dumpable") {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) fail("prctl");
    write_lines(job);
    return 0;
  }
  if (mode == "mapped" || mode == "mapped-later") {
    job.writable_later = mode == "mapped-later";
    write_through_a_mapping(job);
    return 0;
  }
  if (mode == "seteuid") {
    const uid_t user = static_cast<uid_t>(std::strtoul(argc == 6 ? argv[5] : "", nullptr, 10));
    if (::setresgid(static_cast<gid_t>(-1), user, static_cast<gid_t>(-1)) != 0 ||
        ::setresuid(static_cast<uid_t>(-1), user, static_cast<uid_t>(-1)) != 0)
      fail("setresuid");
    write_lines(job);
    // Ends at once: a leak checker that runs at the exit cannot read the
    // process's own files any more.
    std::_Exit(0);
  }
  if (mode != "own-table" && mode != "first-ended") {
    std::fprintf(stderr, "hidden_writer: no mode %s\n", mode.c_str());
    return 2;
  }
  job.own_table = mode == "own-table";
  pthread_t writer;
  if (::pthread_create(&writer, nullptr, writer_thread, &job) != 0) fail("pthread_create");
  // The first thread ends by itself, with no unwinding of main (which
  // pthread_exit would do, and some C++ runtimes stop the process for);
  // the process ends with the writer.
  if (mode == "first-ended") ::syscall(SYS_exit, 0);
  ::pthread_join(writer, nullptr);
  return 0;
}
