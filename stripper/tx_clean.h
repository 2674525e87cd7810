// TX_CLEAN: rewrites Torvexal logs in place without drive letters and
// directory paths in the file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tx::clean {

// Rewrites the log at path s. Ends the run itself when the log cannot be
// opened or the temporary file cannot be created.
void STRIP(const std::string& s);

// Notes, before the first log, whether TMP.LOG in the current directory is
// one of the logs given: then it is never taken for a left-over copy.
void note_logs(const std::vector<std::string_view>& logs);

// The whole run over the program's arguments (none empty); returns the
// exit code.
int RUN(const std::vector<std::string_view>& args);

}  // namespace tx::clean
