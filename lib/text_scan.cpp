#include "text_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define TX_HAVE_AVX2_KERNEL 1
#endif

namespace tx {
namespace {

// How common a byte is in log text, roughly: dates, times and separators
// most, then the upper-case letters of file and directory names, then the
// letters of people's names; rare letters, other marks and bytes above 127
// least.
int commonness(unsigned char c) {
  if (c == ' ') return 255;
  if ((c >= '0' && c <= '9') || c == '-' || c == ':' || c == '\\' || c == '.') return 200;
  if (c >= 'A' && c <= 'Z') return c == 'Q' || c == 'X' || c == 'Z' || c == 'J' ? 60 : 150;
  if (c >= 'a' && c <= 'z') {
    if (std::strchr("eaoinrstl", c) != nullptr) return 120;
    if (c == 'q' || c == 'x' || c == 'z' || c == 'j') return 30;
    return 80;
  }
  if (c >= 0x80) return 20;
  if (c < 0x20) return 10;
  return 50;
}

// Whether text stands at p; inline, as most candidates fail in the first bytes.
inline bool text_at(const char* p, std::string_view text) {
  const char* t = text.data();
  std::size_t m = text.size();
  for (; m >= 8; m -= 8, p += 8, t += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, t, 8);
    if (a != b) return false;
  }
  for (; m > 0; --m)
    if (*p++ != *t++) return false;
  return true;
}

// Without vector instructions of its own, the scan leaves the byte search
// to the C library's memchr, which is fast on most processors: a stretch at a
// time is searched for the stop byte, and the stretch up to it for the
// rarest of the text's bytes.
std::size_t scan_portable(const TextFinder& f, const char* p, std::size_t n, std::size_t limit,
                          char stop) {
  constexpr std::size_t kStretch = 2048;
  const std::size_t m = f.text.size();
  const char c1 = f.text[f.at1];
  const char c2 = f.text[f.at2];
  // Places below last_start have their whole text inside the n bytes.
  const std::size_t last_start = n >= m ? n - m + 1 : 0;
  for (std::size_t from = 0; from < limit;) {
    const std::size_t to = std::min(limit, from + kStretch);
    const void* z = std::memchr(p + from, stop, to - from);
    const std::size_t bound = z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : to;
    std::size_t q = from;
    const std::size_t q_end = std::min(bound, last_start);
    while (q < q_end) {
      const void* c = std::memchr(p + q + f.at1, c1, q_end - q);
      if (c == nullptr) break;
      q = static_cast<std::size_t>(static_cast<const char*>(c) - p) - f.at1;
      if (p[q + f.at2] == c2 && text_at(p + q, f.text)) return q;
      ++q;
    }
    if (z != nullptr) return bound;
    from = to;
  }
  return limit;
}

#if defined(__SSE2__)
// The places from q on, one at a time.
std::size_t scan_bytes(const TextFinder& f, const char* p, std::size_t n, std::size_t q,
                       std::size_t limit, char stop) {
  const char* t = f.text.data();
  const std::size_t m = f.text.size();
  const char c1 = t[f.at1];
  const char c2 = t[f.at2];
  for (; q < limit; ++q) {
    if (p[q] == stop) return q;
    if (q + m <= n && p[q + f.at1] == c1 && p[q + f.at2] == c2 && text_at(p + q, f.text)) return q;
  }
  return limit;
}

// The first place of a vector step, of those whose bits are set in cands
// (the places where both tried bytes stand) and stops (where the stop byte
// stands), that ends the scan; width when none does.
inline unsigned settle(const TextFinder& f, const char* at, unsigned cands, unsigned stops,
                       unsigned width) {
  if (stops != 0) cands &= (stops & (0u - stops)) - 1;  // places before the first stop
  while (cands != 0) {
    const auto bit = static_cast<unsigned>(__builtin_ctz(cands));
    if (text_at(at + bit, f.text)) return bit;
    cands &= cands - 1;
  }
  return stops != 0 ? static_cast<unsigned>(__builtin_ctz(stops)) : width;
}

// With the first tried byte at offset 0 (first_at_0), the load of the
// places' own bytes, which the stop test needs, serves it too.
template <bool first_at_0>
std::size_t scan_sse2_with(const TextFinder& f, const char* p, std::size_t n, std::size_t limit,
                           char stop) {
  const std::size_t m = f.text.size();
  const __m128i vstop = _mm_set1_epi8(stop);
  const __m128i v1 = _mm_set1_epi8(f.text[f.at1]);
  const __m128i v2 = _mm_set1_epi8(f.text[f.at2]);
  std::size_t q = 0;
  // A step takes 16 places below limit whose whole text lies inside the n bytes.
  for (; q + 16 <= limit && q + 16 + m - 1 <= n; q += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q));
    const __m128i b =
        first_at_0 ? a : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q + f.at1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q + f.at2));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, vstop)));
    const auto cands = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b, v1), _mm_cmpeq_epi8(c, v2))));
    if ((stops | cands) != 0) {
      const unsigned at = settle(f, p + q, cands, stops, 16);
      if (at < 16) return q + at;
    }
  }
  return scan_bytes(f, p, n, q, limit, stop);
}

std::size_t scan_sse2(const TextFinder& f, const char* p, std::size_t n, std::size_t limit,
                      char stop) {
  return f.at1 == 0 ? scan_sse2_with<true>(f, p, n, limit, stop)
                    : scan_sse2_with<false>(f, p, n, limit, stop);
}
#endif

#if defined(TX_HAVE_AVX2_KERNEL)
__attribute__((target("avx2"))) inline __m256i avx2_load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Where both tried bytes stand, for the 32 places from at, whose own bytes
// are a: with the first tried byte at offset 0 (first_at_0), a serves it.
template <bool first_at_0>
__attribute__((target("avx2"))) inline __m256i avx2_pair(const TextFinder& f, const char* at,
                                                         __m256i a, __m256i v1, __m256i v2) {
  const __m256i b = first_at_0 ? a : avx2_load(at + f.at1);
  return _mm256_and_si256(_mm256_cmpeq_epi8(b, v1), _mm256_cmpeq_epi8(avx2_load(at + f.at2), v2));
}

// How far ahead of its places a step asks for the bytes, one cache line of
// 64 bytes after the other: they come in while the places before them are
// tried, and across the page boundaries where the processor's own
// prefetching stops. On two cached 1 GiB logs with few hits, 1536 bytes
// ahead took a sixth less time than none, 1024 and 2048 nearly as much
// less; one line a step, or two 512 bytes ahead, no less than none, and
// 4096 bytes ahead more.
constexpr std::size_t kPrefetchAhead = 1536;

// The place of the 32 from at that ends the scan, or 32.
template <bool first_at_0>
__attribute__((target("avx2"))) inline unsigned avx2_settle32(const TextFinder& f, const char* at,
                                                              __m256i vstop, __m256i v1,
                                                              __m256i v2) {
  const __m256i a = avx2_load(at);
  const auto stops = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, vstop)));
  const auto cands =
      static_cast<unsigned>(_mm256_movemask_epi8(avx2_pair<first_at_0>(f, at, a, v1, v2)));
  return (stops | cands) != 0 ? settle(f, at, cands, stops, 32) : 32;
}

// One step of 128 places from at, with one test for all of them: mostly
// nothing stands. Where something does, the step is looked at again 32
// places at a time. The place that ends the scan, or 128.
template <bool first_at_0>
__attribute__((target("avx2"), always_inline)) inline unsigned avx2_step(const TextFinder& f,
                                                                         const char* at,
                                                                         __m256i vstop, __m256i v1,
                                                                         __m256i v2) {
  const __m256i a0 = avx2_load(at);
  const __m256i a1 = avx2_load(at + 32);
  const __m256i a2 = avx2_load(at + 64);
  const __m256i a3 = avx2_load(at + 96);
  const __m256i stops =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a0, vstop), _mm256_cmpeq_epi8(a1, vstop)),
                      _mm256_or_si256(_mm256_cmpeq_epi8(a2, vstop), _mm256_cmpeq_epi8(a3, vstop)));
  const __m256i cands =
      _mm256_or_si256(_mm256_or_si256(avx2_pair<first_at_0>(f, at, a0, v1, v2),
                                      avx2_pair<first_at_0>(f, at + 32, a1, v1, v2)),
                      _mm256_or_si256(avx2_pair<first_at_0>(f, at + 64, a2, v1, v2),
                                      avx2_pair<first_at_0>(f, at + 96, a3, v1, v2)));
  const __m256i any = _mm256_or_si256(stops, cands);
  if (_mm256_testz_si256(any, any)) return 128;
  for (unsigned k = 0; k < 128; k += 32) {
    const unsigned here = avx2_settle32<first_at_0>(f, at + k, vstop, v1, v2);
    if (here < 32) return k + here;
  }
  return 128;
}

template <bool first_at_0>
__attribute__((target("avx2"))) std::size_t scan_avx2_with(const TextFinder& f, const char* p,
                                                           std::size_t n, std::size_t limit,
                                                           char stop) {
  const std::size_t m = f.text.size();
  const __m256i vstop = _mm256_set1_epi8(stop);
  const __m256i v1 = _mm256_set1_epi8(f.text[f.at1]);
  const __m256i v2 = _mm256_set1_epi8(f.text[f.at2]);
  // Places below vec_end are below limit and have their text inside n.
  const std::size_t vec_end = std::min(limit, n >= m ? n - m + 1 : 0);
  std::size_t q = 0;
  // Steps whose bytes ahead lie inside the n bytes, then the others.
  for (; q + 128 <= vec_end && q + kPrefetchAhead + 128 <= n; q += 128) {
    __builtin_prefetch(p + q + kPrefetchAhead);
    __builtin_prefetch(p + q + kPrefetchAhead + 64);
    const unsigned at = avx2_step<first_at_0>(f, p + q, vstop, v1, v2);
    if (at < 128) return q + at;
  }
  for (; q + 128 <= vec_end; q += 128) {
    const unsigned at = avx2_step<first_at_0>(f, p + q, vstop, v1, v2);
    if (at < 128) return q + at;
  }
  for (; q + 32 <= vec_end; q += 32) {
    const unsigned at = avx2_settle32<first_at_0>(f, p + q, vstop, v1, v2);
    if (at < 32) return q + at;
  }
  return scan_sse2(f, p + q, n - q, limit - q, stop) + q;
}

std::size_t scan_avx2(const TextFinder& f, const char* p, std::size_t n, std::size_t limit,
                      char stop) {
  return f.at1 == 0 ? scan_avx2_with<true>(f, p, n, limit, stop)
                    : scan_avx2_with<false>(f, p, n, limit, stop);
}

#endif

ScanKernel kernel_of(ScanPath path) {
  switch (path) {
#if defined(__SSE2__)
    case ScanPath::kSse2:
      return scan_sse2;
#endif
#if defined(TX_HAVE_AVX2_KERNEL)
    case ScanPath::kAvx2:
      return cpu_has_avx2() ? scan_avx2 : nullptr;
#endif
    case ScanPath::kPortable:
      return scan_portable;
    default:
      return nullptr;
  }
}

bool g_path_chosen = false;
ScanPath g_chosen_path = ScanPath::kPortable;

}  // namespace

TextFinder make_finder(std::string_view text, ScanPath path) {
  TextFinder f;
  f.text = text;
  f.kernel = kernel_of(path);
  if (f.kernel == nullptr) f.kernel = scan_portable;
  // The second byte is the last one: names that start alike, a board's
  // usual near-misses, differ most often at their ends.
  f.at2 = text.size() - 1;
  if (f.kernel != scan_portable) {
    // A vector kernel loads each place's own bytes for the stop test: its
    // first tried byte is the text's first, from that load, which costs
    // less than a second load at the rarest byte's offset (two 1 GiB logs:
    // a fifth of the time).
    f.at1 = 0;
    return f;
  }
  // The portable kernel leaves the search to memchr, for the rarest byte.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 1; i < text.size(); ++i)
    if (commonness(byte(i)) < commonness(byte(f.at1))) f.at1 = i;
  // Where the rarest byte is the last, the second is the rarest of the
  // others.
  if (f.at2 == f.at1 && f.at1 > 0) {
    f.at2 = 0;
    for (std::size_t i = 1; i < f.at1; ++i)
      if (commonness(byte(i)) < commonness(byte(f.at2))) f.at2 = i;
  }
  return f;
}

TextFinder make_finder(std::string_view text) { return make_finder(text, default_scan_path()); }

std::vector<ScanPath> available_scan_paths() {
  std::vector<ScanPath> paths;
  for (ScanPath p : {ScanPath::kPortable, ScanPath::kSse2, ScanPath::kAvx2})
    if (kernel_of(p) != nullptr) paths.push_back(p);
  return paths;
}

ScanPath default_scan_path() {
  if (g_path_chosen) return g_chosen_path;
  return available_scan_paths().back();
}

void choose_scan_path(ScanPath path) {
  g_path_chosen = true;
  g_chosen_path = path;
}

const char* scan_path_name(ScanPath path) {
  switch (path) {
    case ScanPath::kSse2:
      return "SSE2";
    case ScanPath::kAvx2:
      return "AVX2";
    case ScanPath::kPortable:
      break;
  }
  return "portable";
}

}  // namespace tx
