// TX_VIEW: a user's upload and download statistics as two display files in
// the BBS's text directory, TX_VIEW.ASC (plain) and TX_VIEW.ANS (coloured).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "out_file.h"
#include "short_string.h"
#include "site.h"

namespace tx::view {

// The run-time error sites of TX_VIEW's own unit, 0002: the report files.
inline constexpr Site kWriteAsc{0x0002, 0x0001};
inline constexpr Site kWriteAns{0x0002, 0x0002};
inline constexpr Site kCloseAsc{0x0002, 0x0003};
inline constexpr Site kCloseAns{0x0002, 0x0004};

// Module state shared by the run and the scan.
extern ShortString USERNAME;
extern std::uint64_t NUMFIL;  // rows of the section just scanned; never wraps
extern ShortString BUFF;
extern OutFile ASC;
extern OutFile ANS;

// Colours the table line in BUFF in place.
void COLOR();

// The table line coloured as COLOR colours it, then CR LF, into f; a row of
// full width goes straight from line, without BUFF.
void write_coloured_line(OutFile& f, std::string_view line);

// The page into both reports, open and empty: its heading, the user line,
// and the upload and download sections, each log scanned by CHECK.
void write_page(const std::string& upload_log, const std::string& download_log);

// Scans the log at path s for USERNAME and writes a row to both reports for
// every line that carries it.
void CHECK(const std::string& s);

// The whole run over the program's arguments (none empty), once the program
// is set up (start_program); returns the exit code.
int run(const std::vector<std::string_view>& args);

}  // namespace tx::view
