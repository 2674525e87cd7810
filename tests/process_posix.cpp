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

// The command line: the launcher's words, if any, the program, its arguments.
std::vector<std::string> command_line(const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (const char* launcher = std::getenv("TX_TEST_LAUNCHER"); launcher && *launcher) {
    std::istringstream in(launcher);
    for (std::string w; in >> w;) words.push_back(w);
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool broken_stderr) {
  std::vector<std::string> words = command_line(program, args);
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

namespace {

// A child with its standard descriptors on the null device, and closed_fd,
// when not -1, closed.
pid_t start_quietly(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int closed_fd) {
  std::vector<std::string> words = command_line(program, args);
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
