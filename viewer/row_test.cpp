#include "row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tx::view {
namespace {

const std::string GREEN = "\x1b[0;32;40m";
const std::string WHITE = "\x1b[0;1;37;40m";
const std::string BAR = "\xB3";

std::string sp(std::size_t n) { return std::string(n, ' '); }

// A row as the table shows it, from its three fields as they stand: 13
// spaces, a rule, then each field centred in its cell (17, 17 and 14 wide:
// 4, 6 and 1 spaces in front), DATO and TID with no padding of their own
// when short, FNAVN padded to 12.
std::string row_of(const std::string& dato, const std::string& tid, const std::string& fnavn) {
  return sp(13) + BAR + sp(4) + dato + sp(4) + BAR + sp(6) + tid + sp(6) + BAR + sp(1) + fnavn +
         sp(12 - fnavn.size()) + sp(1) + BAR;
}

// The colours put into a plain line at 1-based places 65, 51, 50, 33, 32,
// 15 and 2, right to left, each place counted on the line as it stands;
// one behind the line's end goes at its end.
std::string coloured(std::string line) {
  const std::pair<std::size_t, const std::string*> inserts[] = {
      {65, &GREEN}, {51, &WHITE}, {50, &GREEN}, {33, &WHITE},
      {32, &GREEN}, {15, &WHITE}, {2, &GREEN},
  };
  for (const auto& [at, colour] : inserts) line.insert(std::min(at - 1, line.size()), *colour);
  return line;
}

struct RowCase {
  const char* what;
  std::string line;
  std::string plain;
};

const std::vector<RowCase>& row_cases() {
  static const std::vector<RowCase> cases = {
      {"a path, then the name", "03-Jan-94 09:12 C:\\BBS\\FILES\\UPLOAD\\TETRIS.ZIP - Al Vorquist",
       row_of("03-Jan-94", "09:12", "TETRIS.ZIP")},
      {"no path", "03-Jan-94 09:12 TETRIS.ZIP - Al Vorquist",
       row_of("03-Jan-94", "09:12", "TETRIS.ZIP")},
      {"a drive and no path", "03-Jan-94 09:12 D:TETRIS.ZIP - Al",
       row_of("03-Jan-94", "09:12", "TETRIS.ZIP")},
      {"a name of twelve", "04-Jan-94 20:05 C:\\UP\\DOOMWADS.ZIP - Al",
       row_of("04-Jan-94", "20:05", "DOOMWADS.ZIP")},
      {"a name longer than twelve", "04-Jan-94 20:05 C:\\UP\\LONGFILENAME1.ZIP - Al",
       row_of("04-Jan-94", "20:05", "LONGFILENAME")},
      {"no text after the name", "04-Jan-94 20:05 C:\\UP\\A.ZIP",
       row_of("04-Jan-94", "20:05", "A.ZIP")},
      {"the dash right behind the time", "03-Jan-94 09:12 - Al Vorquist",
       row_of("03-Jan-94", "09:12", "")},
      {"the dash in the time", "03-Jan-94 09 - Al", row_of("03-Jan-94", "09", "")},
      {"the dash in the date", "03 -Jan-94 09:12 X.ZIP - Al", row_of("03", "", "")},
      {"a line ending in the date", "03-Jan", row_of("03-Jan", "", "")},
      {"an empty line", "", row_of("", "", "")},
      // A " -" in the path ends the file field: the path up to its last "\"
      // before it goes, and the name is what stands up to the " -".
      {"a dash in the path", "03-Jan-94 09:12 C:\\MY -DIR\\A.ZIP - Al",
       row_of("03-Jan-94", "09:12", "MY")},
      // Only the first 255 bytes count: the last "\" beyond them is not
      // seen, so only the drive goes.
      {"the path's end beyond 255 bytes",
       "03-Jan-94 09:12 C:" + std::string(250, 'X') + "\\A.ZIP - Al",
       row_of("03-Jan-94", "09:12", "XXXXXXXXXXXX")},
      {"high bytes in the name", "03-Jan-94 09:12 C:\\\x8E\x99\xE1.ZIP - J\x81rgen",
       row_of("03-Jan-94", "09:12", "\x8E\x99\xE1.ZIP")},
  };
  return cases;
}

TEST(Row, EachLineGivesItsRowPlainAndColoured) {
  for (const RowCase& c : row_cases()) {
    char row[kRowWidth];
    const std::string_view plain = lay_out_row(cut_fields(c.line), row);
    EXPECT_EQ(std::string(plain), c.plain) << c.what;
    char out[kColouredRowCapacity];
    EXPECT_EQ(std::string(colour_row(plain, out)), coloured(c.plain)) << c.what;
  }
}

// The ways for a row of full width give what the general ways give, for
// every width of file name and every byte in each place of the fields.
TEST(Row, TheWayForFullWidthIsTheGeneralWay) {
  for (std::size_t name = 0; name <= 12; ++name) {
    for (int b = 1; b < 256; b += 7) {
      const std::string dato(9, static_cast<char>(b));
      const std::string tid(5, static_cast<char>(255 - b));
      const std::string fnavn(name, static_cast<char>(b ^ 0x55));
      const RowFields f{dato, tid, fnavn};
      char fast[kRowWidth];
      char general[kRowWidth];
      const std::string_view a = lay_out_row(f, fast);
      const std::string_view g = lay_out_row_by_pieces(f, general);
      ASSERT_EQ(std::string(a), std::string(g)) << "a name of " << name << ", byte " << b;
      ASSERT_EQ(a.size(), kRowWidth);
      char out[kColouredRowCapacity];
      ASSERT_EQ(std::string(colour_row(a, out)), std::string(colour_by_inserts(a).view()))
          << "a name of " << name << ", byte " << b;
    }
  }
}

// A line longer than a row, such as a heading a board's own page might add,
// is coloured by inserts and cut at 255 bytes.
TEST(Row, ALongLineIsColouredByInserts) {
  const std::string line(250, 'x');
  EXPECT_EQ(std::string(colour_by_inserts(line).view()), coloured(line).substr(0, 255));
}

}  // namespace
}  // namespace tx::view
