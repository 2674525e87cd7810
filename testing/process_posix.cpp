#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "process.h"

namespace txtest {

namespace {

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

// The processor an ELF file is built for: its class (32 or 64 bits) and
// machine, as "64-bit x86-64"; empty when it is no ELF file.
std::string elf_machine(const std::string& path) {
  unsigned char h[20] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t n = read(fd, h, sizeof h);
  close(fd);
  const unsigned char magic[4] = {0x7f, 'E', 'L', 'F'};
  if (n != static_cast<ssize_t>(sizeof h) || std::memcmp(h, magic, sizeof magic) != 0) return "";
  // e_machine, two bytes at offset 18 in the file's own byte order.
  const unsigned lo = h[5] == 2 ? h[19] : h[18], hi = h[5] == 2 ? h[18] : h[19];
  const unsigned machine = hi * 256 + lo;
  const std::string bits = h[4] == 2 ? "64-bit " : "32-bit ";
  switch (machine) {
    case 3:
      return bits + "i386";
    case 40:
      return bits + "ARM";
    case 62:
      return bits + "x86-64";
    case 183:
      return bits + "AArch64";
    default:
      return bits + "machine " + std::to_string(machine);
  }
}

RunResult run_words(std::vector<std::string> words, const std::string& cwd, bool broken_stderr) {
  std::vector<char*> argv = argv_of(words);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  if (broken_stderr) close(err_pipe[0]);  // before the child starts: no reader ever
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    close(out_pipe[0]);
    if (!broken_stderr) close(err_pipe[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {broken_stderr ? -1 : err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = broken_stderr ? 1 : 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

std::vector<std::string> launch_words(const std::vector<std::string>& wrapper,
                                      const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words = wrapper;
  if (const char* launcher = std::getenv("TX_TEST_LAUNCHER"); launcher && *launcher) {
    std::istringstream in(launcher);
    for (std::string w; in >> w;) words.push_back(w);
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool broken_stderr) {
  return run_words(launch_words({}, program, args), cwd, broken_stderr);
}

RunResult run_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd) {
  return run_words(launch_words(wrapper, program, args), cwd, false);
}

namespace {

// A child with its standard descriptors on the null device, and closed_fd,
// when not -1, closed.
pid_t start_quietly(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int closed_fd) {
  std::vector<std::string> words = launch_words({}, program, args);
  std::vector<char*> argv = argv_of(words);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    for (int i = 0; i <= 2; ++i) dup2(devnull, i);
    if (devnull > 2) close(devnull);
    if (closed_fd >= 0) close(closed_fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int run_with_closed_descriptor(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, int fd) {
  return wait_program(start_quietly(program, args, cwd, fd)).exit_code;
}

int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd) {
  return start_quietly(program, args, cwd, -1);
}

RunResult wait_program(int pid) {
  RunResult result;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool is_posix() { return true; }

void kill_program(int pid) { kill(pid, SIGKILL); }

void signal_program(int pid, int sig) { kill(pid, sig); }

std::vector<int> termination_signals() { return {SIGTERM, SIGHUP, SIGQUIT}; }

bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

bool mount_tmpfs(const std::string& path, const std::string& size) {
  mkdir(path.c_str(), 0755);
  return mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void unmount(const std::string& path) { umount2(path.c_str(), MNT_DETACH); }

bool set_owner(const std::string& path, unsigned owner, unsigned group) {
  return chown(path.c_str(), owner, group) == 0;
}

bool owner_of(const std::string& path, unsigned& owner, unsigned& group) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  owner = st.st_uid;
  group = st.st_gid;
  return true;
}

bool set_access_rights(const std::string&, const std::string&) { return false; }
std::string access_rights(const std::string&) { return ""; }

HeldOpen::HeldOpen(const std::string&) : handle_(nullptr) {
  throw std::logic_error("no sharing rules on POSIX");
}
HeldOpen::~HeldOpen() = default;

char separator() { return '/'; }

std::string report_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() != '/' ? dir + "/" + name : dir + name;
}

std::string null_device() { return "/dev/null"; }

bool running_as_root() { return geteuid() == 0; }

bool have_command(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool programs_sanitized() {
#ifdef TX_PROGRAMS_SANITIZED
  return true;
#else
  return false;
#endif
}

std::string fiu_cannot_act_on(const std::string& program) {
  const std::string library = "/usr/lib/fiu/fiu_posix_preload.so";
  const std::string lib_machine = elf_machine(library), program_machine = elf_machine(program);
  if (lib_machine.empty()) return "fiu's preloaded library " + library + " is missing";
  if (lib_machine != program_machine)
    return "fiu's preloaded library is built for " + lib_machine + ", the program for " +
           (program_machine.empty() ? "no ELF machine" : program_machine) +
           ": it would act on the emulator or loader that runs it, or not at all";
  return "";
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "txtest-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back rights a test may have taken away, so that all of it goes.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace txtest
