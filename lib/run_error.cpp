#include "run_error.h"

#include <cstdio>

#include "program.h"
#include "shown_name.h"

namespace tx {
namespace {

// The report's line, with its line end.
std::string report_text(int code, Site site) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code,
                static_cast<unsigned>(site.unit), static_cast<unsigned>(site.operation));
  return text;
}

}  // namespace

void refuse(Refusal what, const std::string& path) {
  const char* const message =
      what == Refusal::kCannotOpen ? "Could not open " : "Could not write to ";
  console_write(message + shown_name(path) + "\r\n");
  stop_run(1);
}

void run_error(int code, Site site) {
  stdout_write(report_text(code, site));
  stop_run(code);
}

void io_error(Site site) { run_error(last_error_code(), site); }

}  // namespace tx
