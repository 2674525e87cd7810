#include "run_error.h"

#include <cstdio>

#include "platform.h"

namespace tx {

std::string RUNERROR_TEXT(int code, Site site) {
  const auto where = static_cast<std::uint32_t>(site);
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", code,
                static_cast<unsigned>(where >> 16), static_cast<unsigned>(where & 0xFFFF));
  return text;
}

void RUNERROR(int code, Site site) {
  std::string report = RUNERROR_TEXT(code, site);
  report += "\r\n";
  stdout_write(report);
  stop_run(code);
}

void IOFAIL(Site site) { RUNERROR(last_error_code(), site); }

}  // namespace tx
