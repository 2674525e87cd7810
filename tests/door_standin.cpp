// A stand-in for the door: writes numbered log lines the way a door does, and
// checks a log for every numbered line afterwards.
//
//   door_standin base LOG COUNT                  COUNT lines, written at once
//   door_standin MODE LOG COUNT MICROSECONDS     COUNT lines appended, one
//                                                every MICROSECONDS, where MODE is
//     per-line    the log opened for appending for every line
//     held-open   the log opened once and held open for the whole time
//     two-pieces  every line written in two pieces, the log opened for each
//     cr-then-lf  every line written up to its CR, then its LF apart
//     ctrlz       every line followed by a Ctrl-Z, as a door that closes its
//                 file with one
//   door_standin check LOG BASE APPENDED
//
// Base lines carry a drive and path and the names B000000, B000001, ...; the
// door's lines D000000, ... The check prints
//   appended N lost L doubled D split S disordered O
// where a line is lost when it is not in the log, doubled when it is there
// more than once, split when a line of the log is no whole line of either
// kind, and disordered counts base lines out of their order. It exits 0 when
// all but the first are 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "log_fixtures.h"

namespace {

using txtest::kHead;

std::string number(char kind, long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%06ld", kind, n);
  return text;
}

std::string base_line(long n) {
  return kHead + "C:\\BBS\\FILES\\" + number('B', n) + ".ZIP - Al Vorquist\r\n";
}

std::string door_line(long n) { return kHead + "C:\\DOOR\\" + number('D', n) + ".ZIP - Door\r\n"; }

void append(const std::string& path, const std::string& bytes) {
  std::ofstream out;
  // A log that another program is replacing cannot be opened for a moment
  // on Windows; a door tries again.
  for (int tries = 0; tries < 1000; ++tries) {
    out.open(path, std::ios::binary | std::ios::app);
    if (out.is_open()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "door_standin: cannot append to " << path << "\n";
    std::exit(2);
  }
}

void pause_us(long us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The number of a whole line of kind in its stripped or its original form,
// or -1.
long whole_line_number(const std::string& line, char kind) {
  const std::string tail = kind == 'B' ? ".ZIP - Al Vorquist" : ".ZIP - Door";
  const std::string path = kind == 'B' ? "C:\\BBS\\FILES\\" : "C:\\DOOR\\";
  for (const std::string& lead : {kHead, kHead + path}) {
    if (line.size() != lead.size() + 7 + tail.size()) continue;
    if (line.compare(0, lead.size(), lead) != 0 || line[lead.size()] != kind) continue;
    if (line.compare(lead.size() + 7, tail.size(), tail) != 0) continue;
    const std::string digits = line.substr(lead.size() + 1, 6);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    return std::strtol(digits.c_str(), nullptr, 10);
  }
  return -1;
}

int check(const std::string& path, long base, long appended) {
  std::ifstream in(path, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  std::map<long, int> base_seen, door_seen;
  long split = 0, disordered = 0, last_base = -1;
  std::size_t i = 0;
  while (i < log.size()) {
    std::size_t end = log.find("\r\n", i);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(i, end - i);
    i = end + 2;
    // Behind a Ctrl-Z the door's own line ends and Ctrl-Zs stay as they are.
    while (!line.empty() && line[0] == '\x1a') line.erase(0, 1);
    if (line.empty()) continue;
    if (const long b = whole_line_number(line, 'B'); b >= 0) {
      if (b != last_base + 1) ++disordered;
      last_base = b;
      ++base_seen[b];
    } else if (const long d = whole_line_number(line, 'D'); d >= 0) {
      ++door_seen[d];
    } else {
      ++split;
    }
  }
  long lost = 0, doubled = 0;
  for (long n = 0; n < base; ++n) {
    if (base_seen[n] == 0) ++lost;
    if (base_seen[n] > 1) ++doubled;
  }
  for (long n = 0; n < appended; ++n) {
    if (door_seen[n] == 0) ++lost;
    if (door_seen[n] > 1) ++doubled;
  }
  std::cout << "appended " << appended << " lost " << lost << " doubled " << doubled << " split "
            << split << " disordered " << disordered << "\n";
  return lost == 0 && doubled == 0 && split == 0 && disordered == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: door_standin MODE LOG COUNT [MICROSECONDS | APPENDED]\n";
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  const long arg = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;
  if (mode == "check") return check(path, count, arg);
  if (mode == "base") {
    std::string bytes;
    for (long n = 0; n < count; ++n) bytes += base_line(n);
    append(path, bytes);
    return 0;
  }
  if (mode == "held-open") {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (long n = 0; n < count && out; ++n) {
      const std::string line = door_line(n);
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      out.flush();
      pause_us(arg);
    }
    return out ? 0 : 2;
  }
  for (long n = 0; n < count; ++n) {
    const std::string line = door_line(n);
    if (mode == "per-line") {
      append(path, line);
    } else if (mode == "two-pieces") {
      const std::size_t half = line.size() / 2;
      append(path, line.substr(0, half));
      pause_us(arg / 2);
      append(path, line.substr(half));
    } else if (mode == "cr-then-lf") {
      append(path, line.substr(0, line.size() - 1));
      pause_us(arg / 2);
      append(path, "\n");
    } else if (mode == "ctrlz") {
      append(path, line + "\x1a");
    } else {
      std::cerr << "door_standin: no mode " << mode << "\n";
      return 2;
    }
    pause_us(mode == "two-pieces" || mode == "cr-then-lf" ? arg / 2 : arg);
  }
  return 0;
}
