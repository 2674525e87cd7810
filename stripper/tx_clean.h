// TX_CLEAN: rewrites Torvexal logs in place without drive letters and
// directory paths in the file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site.h"

namespace tx::clean {

// The run-time error sites of TX_CLEAN's own unit, 0003: the rewrite of a log.
inline constexpr Site kWriteTemp{0x0003, 0x0001};
inline constexpr Site kSyncTemp{0x0003, 0x0002};
inline constexpr Site kCloseTemp{0x0003, 0x0003};
inline constexpr Site kReplaceLog{0x0003, 0x0004};
inline constexpr Site kSyncLogDir{0x0003, 0x0005};
inline constexpr Site kCopyAttributes{0x0003, 0x0006};  // owner, group, rights, attributes
inline constexpr Site kStatCurrentDir{0x0003, 0x0007};
inline constexpr Site kResolveLog{0x0003, 0x0008};
inline constexpr Site kCheckLog{0x0003, 0x0009};
inline constexpr Site kMoveCopy{0x0003, 0x000A};
inline constexpr Site kCheckRename{0x0003, 0x000B};

// Rewrites the log at path s. Ends the run itself when the log cannot be
// opened or the temporary file cannot be created.
void STRIP(const std::string& s);

// Notes, before the first log, the logs given: a log that bears a copy's
// name (TXCnnnnn.TMP) is never taken for a copy a killed run left.
void note_logs(const std::vector<std::string_view>& logs);

// The whole run over the program's arguments (none empty), once the program
// is set up (start_program); returns the exit code.
int run(const std::vector<std::string_view>& args);

}  // namespace tx::clean
