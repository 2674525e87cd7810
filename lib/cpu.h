// What the processor offers beyond the baseline of its kind, asked once at
// run time.
#pragma once

namespace tx {

#if defined(__x86_64__) || defined(__i386__)
inline bool cpu_has_avx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return has;
}
#endif

}  // namespace tx
