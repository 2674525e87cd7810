// Running the programs under test on Windows (and under Wine).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <map>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "process.h"

namespace txtest {

namespace {

// One argument quoted so that the C runtime's argv gives it back unchanged.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, '\\');
  q += '"';
  return q;
}

std::string full_path(const std::string& program) {
  char buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(program.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) throw std::runtime_error("GetFullPathName " + program);
  return std::string(buf, n);
}

std::string command_line(const std::string& program, const std::vector<std::string>& args) {
  std::string line = quoted(program);
  for (const auto& a : args) line += " " + quoted(a);
  return line;
}

HANDLE null_handle() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     OPEN_EXISTING, 0, nullptr);
}

PROCESS_INFORMATION start(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, HANDLE in, HANDLE out, HANDLE err) {
  const std::string app = full_path(program);
  std::string line = command_line(app, args);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &si, &pi))
    throw std::runtime_error("CreateProcess " + app + ": error " + std::to_string(GetLastError()));
  CloseHandle(pi.hThread);
  return pi;
}

void read_all(HANDLE from, std::string* into) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(from, buf, sizeof buf, &n, nullptr) && n > 0) into->append(buf, n);
}

std::map<int, HANDLE>& spawned() {
  static std::map<int, HANDLE> processes;
  return processes;
}

RunResult finish(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  RunResult result;
  result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool broken_stderr) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out_r, out_w, err_r, err_w;
  if (!CreatePipe(&out_r, &out_w, &sa, 0) || !CreatePipe(&err_r, &err_w, &sa, 0))
    throw std::runtime_error("CreatePipe");
  SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
  if (broken_stderr) {  // before the child starts: no reader ever
    CloseHandle(err_r);
    err_r = nullptr;
  }
  const HANDLE in = null_handle();
  PROCESS_INFORMATION pi;
  try {
    pi = start(program, args, cwd, in, out_w, err_w);
  } catch (...) {
    for (HANDLE h : {in, out_r, out_w, err_r, err_w})
      if (h) CloseHandle(h);
    throw;
  }
  CloseHandle(in);
  CloseHandle(out_w);
  CloseHandle(err_w);
  RunResult result;
  std::thread err_reader;
  if (err_r) err_reader = std::thread(read_all, err_r, &result.err);
  read_all(out_r, &result.out);
  if (err_reader.joinable()) err_reader.join();
  CloseHandle(out_r);
  if (err_r) CloseHandle(err_r);
  const RunResult ended = finish(pi.hProcess);
  result.exit_code = ended.exit_code;
  return result;
}

namespace {

// The launch words of a wrapped program as a program and its arguments.
std::pair<std::string, std::vector<std::string>> wrapped(const std::vector<std::string>& wrapper,
                                                         const std::string& program,
                                                         const std::vector<std::string>& args) {
  std::vector<std::string> words = launch_words(wrapper, program, args);
  const std::string first = words.front();
  words.erase(words.begin());
  return {first, words};
}

}  // namespace

RunResult run_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd) {
  if (wrapper.empty()) return run_program(program, args, cwd);
  const auto [first, rest] = wrapped(wrapper, program, args);
  return run_program(first, rest, cwd);
}

int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd) {
  const HANDLE nul = null_handle();
  const PROCESS_INFORMATION pi = start(program, args, cwd, nul, nul, nul);
  CloseHandle(nul);
  const int pid = static_cast<int>(pi.dwProcessId);
  spawned()[pid] = pi.hProcess;
  return pid;
}

int spawn_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                  const std::vector<std::string>& args, const std::string& cwd) {
  if (wrapper.empty()) return spawn_program(program, args, cwd);
  const auto [first, rest] = wrapped(wrapper, program, args);
  return spawn_program(first, rest, cwd);
}

RunResult wait_program(int pid) {
  const HANDLE process = spawned().at(pid);
  spawned().erase(pid);
  return finish(process);
}

void kill_program(int pid) { TerminateProcess(spawned().at(pid), 137); }

int run_with_closed_descriptor(const std::string&, const std::vector<std::string>&,
                               const std::string&, int) {
  throw std::logic_error("no descriptor numbers on Windows");
}

void signal_program(int, int) { throw std::logic_error("no signals on Windows"); }

std::vector<int> termination_signals() { return {}; }

int input_signal() { return 0; }

}  // namespace txtest
