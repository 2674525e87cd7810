// Finding a byte in a short run of bytes, from the front or from the back. Log lines are a few
// dozen bytes, where the fixed cost of a library memchr call outweighs the scan itself, so the
// first bytes are looked at inline, 16 at a time where the processor has SSE2, and the rest of a
// forward search is left to memchr. The C library has no standard backward search, so that one is
// done here whole.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tx {

inline const char* find_byte(const char* p, std::size_t n, char c) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  std::size_t i = 0;
  for (; i + 16 <= n && i < 128; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle));
    if (mask != 0) return p + i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return static_cast<const char*>(std::memchr(p + i, c, n - i));
#else
  return static_cast<const char*>(std::memchr(p, c, n));
#endif
}

// The first a or b in [p, p + n), or null.
inline const char* find_either(const char* p, std::size_t n, char a, char b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
    if (mask != 0) return p + i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return p + i;
  return nullptr;
}

// The last c in [p, p + n), or null.
inline const char* find_last_byte(const char* p, std::size_t n, char c) {
  std::size_t end = n;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  for (; end >= 16; end -= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end - 16));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle));
    if (mask != 0) return p + end - 16 + (31 - __builtin_clz(static_cast<unsigned>(mask)));
  }
#endif
  for (; end > 0; --end)
    if (p[end - 1] == c) return p + end - 1;
  return nullptr;
}

}  // namespace tx
