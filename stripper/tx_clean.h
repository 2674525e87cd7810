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

// The whole run over the program's arguments (none empty); returns the
// exit code.
int RUN(const std::vector<std::string_view>& args);

}  // namespace tx::clean
