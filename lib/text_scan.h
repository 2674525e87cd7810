// Finding a short text, such as a user's name, in a large run of bytes, and a
// stop byte (the log's Ctrl-Z) in the same pass.
//
// Each place is first tried by two of the text's bytes at their offsets in
// the text, and only where both stand is the text compared whole: the vector
// kernels try its first byte, from the load the stop test makes anyway, and
// its last; the portable one its rarest byte in log text and its last. The scan is done by one of
// several kernels: a portable one, one with SSE2 (16 places at a time) and one with AVX2 (128 at a
// time) where the processor has them. All give the same answers; the fastest the processor runs is
// the default.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tx {

enum class ScanPath { kPortable, kSse2, kAvx2 };

struct TextFinder;

// Looks at the places q = 0, 1, ... limit - 1 of [p, p + n) in order and
// returns the first q where p[q] is stop or where text starts (all of it
// inside the n bytes); limit when there is none. limit <= n.
using ScanKernel = std::size_t (*)(const TextFinder& f, const char* p, std::size_t n,
                                   std::size_t limit, char stop);

struct TextFinder {
  std::string_view text;  // not empty
  std::size_t at1 = 0;    // offsets in text of the two bytes tried first
  std::size_t at2 = 0;
  ScanKernel kernel = nullptr;
};

// A finder for text (not empty; the caller keeps its bytes alive) that scans
// with the given path.
TextFinder make_finder(std::string_view text, ScanPath path);

// A finder that scans with the default path.
TextFinder make_finder(std::string_view text);

inline std::size_t scan_text(const TextFinder& f, const char* p, std::size_t n, std::size_t limit,
                             char stop) {
  return f.kernel(f, p, n, limit, stop);
}

// The paths this build and this processor can run, the portable one first.
std::vector<ScanPath> available_scan_paths();

// The path make_finder(text) uses: the fastest available unless another was
// chosen with choose_scan_path (for tests that run a whole program in
// process on each path).
ScanPath default_scan_path();
void choose_scan_path(ScanPath path);

const char* scan_path_name(ScanPath path);

}  // namespace tx
