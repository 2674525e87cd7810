#include "unique_file.h"

#include <cstdint>
#include <cstdio>

#include "platform.h"
#include "program.h"

namespace tx {

Handle create_unique_file(const std::string& dir, std::string_view stem, bool shared,
                          std::string& path) {
  std::uint32_t n = run_nonce();
  for (int tries = 0; tries < 1000; ++tries, n = n * 1103515245u + 12345u) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05X", static_cast<unsigned>(n & 0xFFFFF));
    path = join_path(dir, std::string(stem) + digits + ".TMP");
    FileId existing;
    if (path_id(path, existing)) continue;
    set_remove_on_stop(path);
    const Handle h = create_new_file(path, shared);
    if (h != kNoHandle) return h;
    set_remove_on_stop("");
    // Taken in the moment between the look and the create: the next name.
    if (path_id(path, existing)) continue;
    return kNoHandle;
  }
  return kNoHandle;
}

}  // namespace tx
