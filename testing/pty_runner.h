// Running a program with standard error (and input) on a real
// pseudo-terminal of a given width, standard output on a pipe of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace txtest {

struct PtyResult {
  int exit_code = -1;
  int signal = 0;
  std::string console;  // everything the terminal received
  std::string out;      // standard output
};

// on_output, when given, is called with the terminal's text so far each time
// more arrives, with a function that types bytes at the terminal.
using PtyWatcher = std::function<void(const std::string& console,
                                      const std::function<void(const std::string&)>& type)>;

PtyResult run_in_pty(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, unsigned short columns, bool echo_control = false,
                     const PtyWatcher& on_output = {});

}  // namespace txtest
