// Whether whole log lines would come out of a rewrite byte for byte as they
// stand: no line with a colon at byte 18 (a drive letter's), every line ended
// by CR LF, no Ctrl-Z. A log made only of such lines needs no rewrite.
//
// Two ways to find out, which must agree: line by line with the C library's
// byte search (any processor), and, on x86 processors, one pass of 16 bytes
// at a time (SSE2) or 64 (AVX2, where the processor has it) that looks for
// CRs not followed by LF, Ctrl-Zs, and colons 18 bytes behind a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu.h"
#include "log_line.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tx {

namespace clean_scan_detail {

// How far a vector looks back from a colon for the LF of the line end in
// front of its line.
constexpr std::size_t kLfBehind = kColonAt + 1;
// The bytes in front of this index are looked at one by one, so that the
// vectors' look back stays inside the bytes given.
constexpr std::size_t kVectorsFrom = kLfBehind + 1;

// The rule for one byte at q of [p, p + n), where p starts a line.
inline bool byte_changes(const char* p, std::size_t n, std::size_t q, std::uint64_t& lines) {
  const char c = p[q];
  if (c == kCtrlZ) return true;
  if (c == kCR) {
    if (q + 1 >= n || p[q + 1] != kLF) return true;
    ++lines;
    return false;
  }
  if (c != ':' || q < kColonAt) return false;
  const std::size_t start = q - kColonAt;
  if (start != 0 && (start < 2 || p[start - 1] != kLF || p[start - 2] != kCR)) return false;
  return std::memchr(p + start, kCR, kColonAt) == nullptr;
}

}  // namespace clean_scan_detail

// Line by line. [p, p + n) starts at a line start; lines counts the lines.
inline bool lines_unchanged_plain(const char* p, std::size_t n, std::uint64_t& lines) {
  std::size_t s = 0;
  while (s < n) {
    const auto* cr = static_cast<const char*>(std::memchr(p + s, kCR, n - s));
    const std::size_t end = cr ? static_cast<std::size_t>(cr - p) : n;
    if (std::memchr(p + s, kCtrlZ, end - s) != nullptr) return false;
    if (end - s > kColonAt && p[s + kColonAt] == ':') return false;
    if (cr == nullptr || end + 1 >= n || p[end + 1] != kLF) return false;
    ++lines;
    s = end + 2;
  }
  return true;
}

// The vector ways are for 64-bit x86 processors, which all have SSE2.
#if defined(__x86_64__) && defined(__SSE2__)
#define TX_CLEAN_SCAN_X86 1
#endif

#if defined(TX_CLEAN_SCAN_X86)
namespace clean_scan_detail {

// The part of [p, p + n) from index kVectorsFrom on, except the last bytes that a whole
// vector cannot cover: *at is where it stopped. False when a byte changes.
inline bool scan_sse2(const char* p, std::size_t n, std::size_t* at, std::uint64_t& counted) {
  const __m128i cr = _mm_set1_epi8(kCR);
  const __m128i lf = _mm_set1_epi8(kLF);
  const __m128i ctrlz = _mm_set1_epi8(kCtrlZ);
  const __m128i colon = _mm_set1_epi8(':');
  std::size_t i = *at;
  while (i + 17 <= n) {
    // CRs are counted per byte lane, each lane at most 255 before the lanes
    // are added up.
    __m128i lane_counts = _mm_setzero_si128();
    const std::size_t stop = i + 255 * 16;
    for (; i + 17 <= n && i < stop; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - kLfBehind));
      const __m128i crs = _mm_cmpeq_epi8(here, cr);
      lane_counts = _mm_sub_epi8(lane_counts, crs);
      // A CR without an LF behind it, a Ctrl-Z, or a colon 18 bytes behind an
      // LF: the last only changes when that LF ends a line (a CR before it)
      // and no line ends in between.
      const __m128i odd =
          _mm_or_si128(_mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(next, lf), crs),
                                    _mm_cmpeq_epi8(here, ctrlz)),
                       _mm_and_si128(_mm_cmpeq_epi8(here, colon), _mm_cmpeq_epi8(back, lf)));
      for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(odd)); bits != 0; bits &= bits - 1) {
        std::uint64_t unused = 0;
        if (byte_changes(p, n, i + static_cast<std::size_t>(__builtin_ctz(bits)), unused))
          return false;
      }
    }
    const __m128i sums = _mm_sad_epu8(lane_counts, _mm_setzero_si128());
    counted += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  *at = i;
  return true;
}

// The bytes of one AVX2 vector at p + i that may change: CRs without an LF
// behind them, Ctrl-Zs, colons 18 bytes behind an LF. crs gets the CRs.
__attribute__((target("avx2"))) inline __m256i odd_avx2(const char* p, std::size_t i,
                                                        __m256i& crs) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
  const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - kLfBehind));
  crs = _mm256_cmpeq_epi8(here, _mm256_set1_epi8(kCR));
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8(kLF)), crs),
                      _mm256_cmpeq_epi8(here, _mm256_set1_epi8(kCtrlZ))),
      _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8(':')),
                       _mm256_cmpeq_epi8(back, _mm256_set1_epi8(kLF))));
}

// The places of odd that change a line, looked at byte by byte from i on.
__attribute__((target("avx2"))) inline bool odd_change(const char* p, std::size_t n, std::size_t i,
                                                       __m256i odd) {
  for (auto bits = static_cast<unsigned>(_mm256_movemask_epi8(odd)); bits != 0; bits &= bits - 1) {
    std::uint64_t unused = 0;
    if (byte_changes(p, n, i + static_cast<std::size_t>(__builtin_ctz(bits)), unused)) return true;
  }
  return false;
}

// The same 64 bytes at a time, with one test for all of them (mostly nothing
// stands out), for processors with AVX2 (asked at run time).
__attribute__((target("avx2"))) inline bool scan_avx2(const char* p, std::size_t n, std::size_t* at,
                                                      std::uint64_t& counted) {
  std::size_t i = *at;
  while (i + 65 <= n) {
    // Each step adds at most two to a lane: 127 steps before the lanes are
    // added up.
    __m256i lane_counts = _mm256_setzero_si256();
    const std::size_t stop = i + 127 * 64;
    for (; i + 65 <= n && i < stop; i += 64) {
      __m256i crs0, crs1;
      const __m256i odd0 = odd_avx2(p, i, crs0);
      const __m256i odd1 = odd_avx2(p, i + 32, crs1);
      lane_counts = _mm256_sub_epi8(_mm256_sub_epi8(lane_counts, crs0), crs1);
      const __m256i any = _mm256_or_si256(odd0, odd1);
      if (_mm256_testz_si256(any, any)) continue;
      if (odd_change(p, n, i, odd0) || odd_change(p, n, i + 32, odd1)) return false;
    }
    const __m256i sums = _mm256_sad_epu8(lane_counts, _mm256_setzero_si256());
    counted += static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
               static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
               static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
               static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
  }
  *at = i;
  return true;
}

}  // namespace clean_scan_detail

enum class CleanScanWidth { k16, k64 };

// One pass over the bytes with vectors of the width given: the head and the
// tail byte by byte, the rest a vector at a time.
inline bool lines_unchanged_vector(const char* p, std::size_t n, std::uint64_t& lines,
                                   CleanScanWidth width) {
  using clean_scan_detail::byte_changes;
  // The last line needs its line end too.
  if (n > 0 && (n < 2 || p[n - 1] != kLF || p[n - 2] != kCR)) return false;
  std::uint64_t counted = 0;
  std::size_t i = n < clean_scan_detail::kVectorsFrom ? n : clean_scan_detail::kVectorsFrom;
  for (std::size_t q = 0; q < i; ++q)
    if (byte_changes(p, n, q, counted)) return false;
  if (width == CleanScanWidth::k64 && !clean_scan_detail::scan_avx2(p, n, &i, counted))
    return false;
  if (!clean_scan_detail::scan_sse2(p, n, &i, counted)) return false;
  for (; i < n; ++i)
    if (byte_changes(p, n, i, counted)) return false;
  lines += counted;
  return true;
}
#endif

// The fastest of the ways this processor has.
inline bool lines_unchanged(const char* p, std::size_t n, std::uint64_t& lines) {
#if defined(TX_CLEAN_SCAN_X86)
  return lines_unchanged_vector(p, n, lines,
                                cpu_has_avx2() ? CleanScanWidth::k64 : CleanScanWidth::k16);
#else
  return lines_unchanged_plain(p, n, lines);
#endif
}

}  // namespace tx
